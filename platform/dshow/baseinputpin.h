// CBaseInputPin: an input pin with IMemInputPin. Receive checks the stream state and records the
// sample's properties in m_SampleProps before a derived pin looks at the data.
#pragma once

#include "basepin.h"

#include <atomic>

class CBaseInputPin : public CBasePin, public IMemInputPin
{
public:
    CBaseInputPin(LPCWSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName);
    ~CBaseInputPin() override;

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IMemInputPin
    // The pin's allocator, a memory allocator of this layer made on first use.
    STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP ReceiveMultiple(IMediaSample** pSamples, long nSamples, long* nSamplesProcessed) override;
    STDMETHODIMP ReceiveCanBlock() override;

    // IPin
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    // IQualityControl: sends a quality message to the sink set on the pin, else upstream.
    HRESULT PassNotify(Quality& q);

    HRESULT BreakConnect() override;
    HRESULT Inactive() override;
    // S_OK when a sample may be taken: VFW_E_WRONG_STATE when stopped, S_FALSE while flushing,
    // VFW_E_RUNTIME_ERROR after a run-time error.
    virtual HRESULT CheckStreaming();

    AM_SAMPLE2_PROPERTIES* SampleProps() { return &m_SampleProps; }

protected:
    IMemAllocator* m_pAllocator;    // one reference
    BOOL m_bReadOnly;
    std::atomic<BOOL> m_bFlushing;   // set by flushes, read on the streaming thread
    AM_SAMPLE2_PROPERTIES m_SampleProps;

private:
    HRESULT RecordSampleProperties(IMediaSample* pSample);

    CMediaType m_mtReceived;   // the type change of the last sample read through the single getters
};
