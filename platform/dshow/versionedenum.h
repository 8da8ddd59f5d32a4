// COM enumerator over a numbered collection whose contents may change (the pins of a filter,
// the media types of a pin). It goes out of step when the collection's version changes;
// Reset brings it back to the start of the new contents.
#pragma once

#include "combase.h"

#include <new>

// TTraits provides, for a TSource:
//   static LONG Version(TSource*);
//   static HRESULT Item(TSource*, int position, TItem** ppItem);  // S_FALSE past the end
//   static void Free(TItem*);
//   static IUnknown* Owner(TSource*);                             // kept alive by the enumerator
template <class TEnum, class TItem, class TSource, class TTraits>
class CVersionedEnumerator final : public TEnum
{
public:
    // A new enumerator at the start of the source's current contents, with one reference.
    static HRESULT Create(TSource* pSource, TEnum** ppEnum)
    {
        CheckPointer(ppEnum, E_POINTER);
        *ppEnum = nullptr;
        auto* pEnum = new (std::nothrow) CVersionedEnumerator(pSource, 0, TTraits::Version(pSource));
        if (pEnum == nullptr)
            return E_OUTOFMEMORY;
        return GetInterface(static_cast<TEnum*>(pEnum), reinterpret_cast<void**>(ppEnum));
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        CheckPointer(ppv, E_POINTER);
        if (riid == IID_IUnknown || riid == __uuidof(TEnum))
            return GetInterface(static_cast<TEnum*>(this), ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }

    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }

    STDMETHODIMP_(ULONG) Release() override
    {
        LONG lRef = InterlockedDecrement(&m_cRef);
        if (lRef == 0)
            delete this;
        return static_cast<ULONG>(lRef);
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
        auto* pClone = new (std::nothrow) CVersionedEnumerator(m_pSource, m_position, m_version);
        if (pClone == nullptr)
            return E_OUTOFMEMORY;
        return GetInterface(static_cast<TEnum*>(pClone), reinterpret_cast<void**>(ppEnum));
    }

private:
    CVersionedEnumerator(TSource* pSource, int position, LONG version)
        : m_cRef(0), m_pSource(pSource), m_position(position), m_version(version)
    {
        TTraits::Owner(m_pSource)->AddRef();
    }

    ~CVersionedEnumerator() { TTraits::Owner(m_pSource)->Release(); }

    bool IsOutOfSync() const { return m_version != TTraits::Version(m_pSource); }

    volatile LONG m_cRef;
    TSource* m_pSource;
    int m_position;
    LONG m_version;
};
