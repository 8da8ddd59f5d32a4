// The layer's own memory allocator: a fixed set of samples over memory of its own, handed out by
// GetBuffer while committed, back in the pool when their last reference goes.
#pragma once

#include "combase.h"
#include "mediasamplebase.h"

#include <condition_variable>
#include <mutex>
#include <vector>

class CMemAllocator;

class CMediaSample final : public CMediaSampleBase
{
public:
    CMediaSample(CMemAllocator* pAllocator, BYTE* pBuffer, LONG length);

    // The last Release gives the sample back to its allocator.
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // Back to an empty sample when it returns to the pool.
    void ResetProperties();
    // Someone still holds a reference (the allocator's lock keeps the answer meaningful).
    bool IsReferenced() const { return m_cRef > 0; }

private:
    volatile LONG m_cRef;
    CMemAllocator* m_pAllocator;
};

class CMemAllocator final : public CUnknown, public IMemAllocator
{
public:
    CMemAllocator(LPCWSTR pName, LPUNKNOWN pUnk, HRESULT* phr);
    ~CMemAllocator() override;

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) override;
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* pProps) override;
    STDMETHODIMP Commit() override;
    STDMETHODIMP Decommit() override;
    // Waits for a free sample unless AM_GBF_NOWAIT is given; VFW_E_NOT_COMMITTED when decommitted.
    STDMETHODIMP GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime, REFERENCE_TIME* pEndTime,
                           DWORD dwFlags) override;
    STDMETHODIMP ReleaseBuffer(IMediaSample* pBuffer) override;

private:
    void FreeIdleMemory();

    std::mutex m_mutex;
    std::condition_variable m_sampleFree;
    ALLOCATOR_PROPERTIES m_props;
    bool m_bPropertiesSet;
    bool m_bCommitted;
    std::vector<CMediaSample*> m_freeSamples;
    std::vector<CMediaSample*> m_allSamples;  // every sample of the pool, free or out
    std::vector<std::vector<BYTE>> m_memory;  // one block per sample while any sample exists
    LONG m_lOutstanding;                      // samples handed out and not yet returned
};

// Decommits the allocator and drops the reference; on a failed Decommit it is kept.
HRESULT DecommitAndRelease(IMemAllocator** ppAllocator);

// A new CMemAllocator with a reference for the caller.
HRESULT CreateMemoryAllocator(IMemAllocator** ppAllocator);
