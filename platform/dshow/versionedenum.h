// COM enumerator over a numbered collection whose contents may change (the pins of a filter,
// the media types of a pin). It goes out of step when the collection's version changes;
// Reset brings it back to the start of the new contents.
#pragma once

#include "combase.h"
#include "platform/com/comobject.h"

#include <new>

// TTraits provides, for a TSource:
//   static LONG Version(TSource*);
//   static HRESULT Item(TSource*, int position, TItem** ppItem);  // S_FALSE past the end
//   static void Free(TItem*);
//   static IUnknown* Owner(TSource*);                             // kept alive by the enumerator
template <class TEnum, class TItem, class TSource, class TTraits>
class CVersionedEnumerator final : public Platform::ComObject<TEnum>
{
public:
    // A new enumerator at the start of the source's current contents, with one reference.
    static HRESULT Create(TSource* pSource, TEnum** ppEnum)
    {
        CheckPointer(ppEnum, E_POINTER);
        *ppEnum = nullptr;
        *ppEnum = new (std::nothrow) CVersionedEnumerator(pSource, 0, TTraits::Version(pSource));
        return *ppEnum != nullptr ? S_OK : E_OUTOFMEMORY;
    }

    STDMETHODIMP Next(ULONG cItems, TItem** ppItems, ULONG* pcFetched) override
    {
        CheckPointer(ppItems, E_POINTER);
        if (pcFetched != nullptr)
            *pcFetched = 0;
        else if (cItems > 1)
            return E_INVALIDARG;
        if (IsOutOfSync())
            return VFW_E_ENUM_OUT_OF_SYNC;
        ULONG fetched = 0;
        while (fetched < cItems) {
            HRESULT hr = TTraits::Item(m_pSource, m_position, &ppItems[fetched]);
            if (FAILED(hr)) {
                while (fetched > 0)
                    TTraits::Free(ppItems[--fetched]);
                return hr;
            }
            if (hr != S_OK)
                break;
            ++m_position;
            ++fetched;
        }
        if (pcFetched != nullptr)
            *pcFetched = fetched;
        return fetched == cItems ? S_OK : S_FALSE;
    }

    STDMETHODIMP Skip(ULONG cItems) override
    {
        if (IsOutOfSync())
            return VFW_E_ENUM_OUT_OF_SYNC;
        for (; cItems > 0; --cItems) {
            TItem* pItem = nullptr;
            HRESULT hr = TTraits::Item(m_pSource, m_position, &pItem);
            if (hr != S_OK)
                return FAILED(hr) ? hr : S_FALSE;
            TTraits::Free(pItem);
            ++m_position;
        }
        return S_OK;
    }

    STDMETHODIMP Reset() override
    {
        m_position = 0;
        m_version = TTraits::Version(m_pSource);
        return S_OK;
    }

    STDMETHODIMP Clone(TEnum** ppEnum) override
    {
        CheckPointer(ppEnum, E_POINTER);
        *ppEnum = nullptr;
        if (IsOutOfSync())
            return VFW_E_ENUM_OUT_OF_SYNC;
        *ppEnum = new (std::nothrow) CVersionedEnumerator(m_pSource, m_position, m_version);
        return *ppEnum != nullptr ? S_OK : E_OUTOFMEMORY;
    }

private:
    CVersionedEnumerator(TSource* pSource, int position, LONG version)
        : m_pSource(pSource), m_position(position), m_version(version)
    {
        TTraits::Owner(m_pSource)->AddRef();
    }

    ~CVersionedEnumerator() override { TTraits::Owner(m_pSource)->Release(); }

    bool IsOutOfSync() const { return m_version != TTraits::Version(m_pSource); }

    TSource* m_pSource;
    int m_position;
    LONG m_version;
};
