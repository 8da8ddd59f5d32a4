// The layer's own memory allocator: a fixed set of samples over memory of its own, handed out by
// GetBuffer while committed, back in the pool when their last reference goes.
#pragma once

#include "combase.h"

#include <condition_variable>
#include <mutex>
#include <vector>

class CMemAllocator;

class CMediaSample final : public IMediaSample2
{
public:
    CMediaSample(CMemAllocator* pAllocator, BYTE* pBuffer, LONG length);
    CMediaSample(const CMediaSample&) = delete;
    CMediaSample& operator=(const CMediaSample&) = delete;
    ~CMediaSample();

    // IUnknown: the last Release gives the sample back to its allocator.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IMediaSample
    STDMETHODIMP GetPointer(BYTE** ppBuffer) override;
    STDMETHODIMP_(LONG) GetSize() override;
    STDMETHODIMP GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) override;
    STDMETHODIMP SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) override;
    STDMETHODIMP IsSyncPoint() override;
    STDMETHODIMP SetSyncPoint(BOOL bIsSyncPoint) override;
    STDMETHODIMP IsPreroll() override;
    STDMETHODIMP SetPreroll(BOOL bIsPreroll) override;
    STDMETHODIMP_(LONG) GetActualDataLength() override;
    STDMETHODIMP SetActualDataLength(LONG length) override;
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** ppMediaType) override;
    STDMETHODIMP SetMediaType(AM_MEDIA_TYPE* pMediaType) override;
    STDMETHODIMP IsDiscontinuity() override;
    STDMETHODIMP SetDiscontinuity(BOOL bDiscontinuity) override;
    STDMETHODIMP GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) override;
    STDMETHODIMP SetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) override;

    // IMediaSample2: the properties record, or as much of it as the size given covers.
    STDMETHODIMP GetProperties(DWORD cbProperties, BYTE* pbProperties) override;
    STDMETHODIMP SetProperties(DWORD cbProperties, const BYTE* pbProperties) override;

    // Back to an empty sample when it returns to the pool.
    void ResetProperties();
    // Someone still holds a reference (the allocator's lock keeps the answer meaningful).
    bool IsReferenced() const { return m_cRef > 0; }

private:
    HRESULT SetFlag(DWORD flag, BOOL on);
    // S_OK when the flag is set, else S_FALSE: the answer of the Is... methods.
    HRESULT FlagState(DWORD flag) const;

    volatile LONG m_cRef;
    CMemAllocator* m_pAllocator;
    BYTE* m_pBuffer;
    LONG m_cbBuffer;
    LONG m_lActual;
    DWORD m_dwFlags;              // AM_SAMPLE_* flags
    DWORD m_dwTypeSpecificFlags;
    DWORD m_dwStreamId;
    REFERENCE_TIME m_tStart;
    REFERENCE_TIME m_tStop;
    LONGLONG m_mtStart;
    LONGLONG m_mtStop;
    BOOL m_bMediaTimeValid;
    AM_MEDIA_TYPE* m_pMediaType;  // task-allocated; null without a type change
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
