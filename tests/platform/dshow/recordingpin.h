// A downstream input pin for tests that writes down, in order, what reaches it: "N" for a new
// segment, "S<start time>" for a sample, "E" for end of stream, "B" and "F" for a flush. It can
// hold a sample in Receive until the test opens a gate, and refuse chosen samples.
#pragma once

#include "comtestsupport.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

class CRecordingPin final : public IPin, public IMemInputPin
{
public:
    // IUnknown, shared by both interfaces; the test owns the object.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(InterlockedDecrement(&m_refs)); }

    // IPin: only the stream calls are recorded; the rest is not needed.
    STDMETHODIMP Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP Disconnect() override { return E_NOTIMPL; }
    STDMETHODIMP ConnectedTo(IPin** ppPin) override;
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryPinInfo(PIN_INFO* pInfo) override;
    STDMETHODIMP QueryDirection(PIN_DIRECTION* pDir) override
    {
        *pDir = PINDIR_INPUT;
        return S_OK;
    }
    STDMETHODIMP QueryId(LPWSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes**) override { return E_NOTIMPL; }
    STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override;

    // IMemInputPin
    STDMETHODIMP GetAllocator(IMemAllocator**) override { return VFW_E_NO_ALLOCATOR; }
    STDMETHODIMP NotifyAllocator(IMemAllocator*, BOOL) override { return S_OK; }
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP ReceiveMultiple(IMediaSample** pSamples, long nSamples, long* nSamplesProcessed) override;
    STDMETHODIMP ReceiveCanBlock() override { return m_canBlock; }

    void Record(const std::string& event);
    std::string Log();
    std::vector<long> BatchSizes();
    std::vector<DWORD> Threads();
    // Waits until the log has this many events (or a few seconds have passed).
    void WaitForEvents(size_t count);
    void CloseGate();
    void OpenGate();

    HRESULT m_canBlock = S_FALSE;
    REFERENCE_TIME m_refuseFrom = -1;        // samples from this start time on get S_FALSE
    // As a flushing pin does, BeginFlush opens the gate and a sample held there gets S_FALSE,
    // returned only after this delay (a late answer from the old stream).
    bool m_flushReleases = false;
    DWORD m_releasedAnswerDelayMs = 50;
    IPin* m_pConnectedTo = nullptr;          // what ConnectedTo reports (no reference held)
    IBaseFilter* m_pFilter = nullptr;        // what QueryPinInfo reports
    IMediaSeeking* m_pSeeking = nullptr;     // answered to a query for IMediaSeeking
    HRESULT m_comInitOnDeliveryThread = E_FAIL;   // CoInitializeEx's answer on the last sample's thread

private:
    volatile LONG m_refs = 1;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
    std::vector<long> m_batchSizes;
    std::vector<DWORD> m_threads;
    bool m_gateClosed = false;
    unsigned m_flushes = 0;
};
