// Helpers of the DirectShow stand-in's tests: COM for the whole program, the tests' interface pointer
// and an outer object for aggregation that counts what reaches it.
#pragma once

#include "tests/support/comref.h"

#include <streams.h>

#include <atomic>

// The controlling unknown of an aggregate: counts its references and queries, and passes
// queries for anything but IUnknown to the inner object's non-delegating IUnknown.
class CCountingOuter final : public IUnknown
{
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        ++m_queries;
        if (riid == IID_IUnknown) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        if (m_pInner == nullptr) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return m_pInner->QueryInterface(riid, ppv);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_refs); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--m_refs); }

    IUnknown* m_pInner = nullptr;   // the inner object's non-delegating IUnknown
    std::atomic<long> m_refs{1};
    std::atomic<long> m_queries{0};
};

// Makes a media type of the test stream (see the test filters) in one call.
CMediaType TestType(const GUID& major, const GUID& subtype, const GUID& format, DWORD formatByte);
// The format byte of a test type (0 when it has no four-byte block).
DWORD FormatByteOf(const AM_MEDIA_TYPE& mt);

// A filter made by one of the creation functions of a class-factory table, asked for T.
template <class T>
ComRef<T> CreateFilter(CUnknown*(CALLBACK* create)(LPUNKNOWN, HRESULT*), REFIID riid)
{
    HRESULT hr = S_OK;
    CUnknown* pObject = create(nullptr, &hr);
    ComRef<T> result;
    if (pObject == nullptr)
        return result;
    pObject->NonDelegatingAddRef();
    pObject->NonDelegatingQueryInterface(riid, result.OutVoid());
    pObject->NonDelegatingRelease();
    return result;
}

// The first pin of a filter.
ComRef<IPin> FirstPin(IBaseFilter* pFilter);
