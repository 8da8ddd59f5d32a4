// The test source: one output pin whose thread, started when the filter leaves Stopped, pushes
// a new segment, the numbered samples and an end of stream, directly or through COutputQueue.
#include "testfilters.h"

#include "platform/com/interfacetable.h"

#include <atomic>
#include <memory>
#include <thread>

namespace {

class CTestSource;

// Streams on its own thread: Active creates the optional queue and starts Stream, Inactive stops
// and joins it. The queue is built before the thread starts and destroyed after the join, so
// Stream uses m_pQueue without a lock.
class CTestSourcePin final : public CBaseOutputPin
{
public:
    CTestSourcePin(CTestSource* pFilter, CCritSec* pLock, HRESULT* phr);
    // A std::thread destroyed while still joinable ends the process, so the join must come before
    // the members go.
    ~CTestSourcePin() override { StopThread(); }

    HRESULT CheckMediaType(const CMediaType* pmt) override
    {
        bool known = *pmt->Type() == MEDIATYPE_DshowTest && *pmt->FormatType() == FORMAT_DshowTest &&
                     pmt->FormatLength() == sizeof(DWORD) &&
                     (*pmt->Subtype() == MEDIASUBTYPE_DshowTestA || *pmt->Subtype() == MEDIASUBTYPE_DshowTestB);
        return known ? S_OK : S_FALSE;
    }

    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override
    {
        // Position 0 offers subtype A and 1 offers B; 2 and above end the enumeration, and a
        // negative position is an error.
        if (iPosition < 0)
            return E_INVALIDARG;
        if (iPosition > 1)
            return VFW_S_NO_MORE_ITEMS;
        MakeDshowTestType(pmt, iPosition == 0 ? MEDIASUBTYPE_DshowTestA : MEDIASUBTYPE_DshowTestB,
                          iPosition == 0 ? kSourceFormatA : kSourceFormatB);
        return S_OK;
    }

    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    // Written by the streaming thread and read from calls on other threads, hence atomic. The
    // value outlives the thread and stays 0 until the first one runs.
    std::atomic<DWORD> m_threadId{0};
    std::atomic<HRESULT> m_lastDeliveryResult{S_OK};

private:
    void Stream(long sampleCount, long bytesPerSample);
    void StopThread();

    CTestSource* m_pSource;
    std::unique_ptr<COutputQueue> m_pQueue;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};

class CTestSource final : public CBaseFilter, public IDshowTestSource
{
public:
    // m_lock is declared before m_pPin, so it is already constructed when the pin is handed its
    // address.
    CTestSource(LPUNKNOWN pUnk, HRESULT* phr)
        : CBaseFilter(L"Dshow Test Source", pUnk, &m_lock, CLSID_DshowTestSource),
          m_pPin(new CTestSourcePin(this, &m_lock, phr))
    {
    }
    ~CTestSource() override { delete m_pPin; }

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        using Entry = Platform::InterfaceEntry<CTestSource>;
        static constexpr Entry kInterfaces[] = {{IID_IDshowTestSource, Entry::As<IDshowTestSource>}};
        return Platform::QueryInterfaceFromTable(this, kInterfaces, riid, ppv,
                                                 [&] { return CBaseFilter::NonDelegatingQueryInterface(riid, ppv); });
    }

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pPin : nullptr; }
    LPAMOVIESETUP_FILTER GetSetupData() override { return const_cast<LPAMOVIESETUP_FILTER>(&g_DshowTestSourceSetup); }

    STDMETHODIMP SetStream(long sampleCount, long bytesPerSample) override
    {
        // Zero samples is valid and streams just a new segment and an end of stream; a sample
        // needs at least one byte.
        if (sampleCount < 0 || bytesPerSample <= 0)
            return E_INVALIDARG;
        CAutoLock lock(&m_lock);
        m_sampleCount = sampleCount;
        m_bytesPerSample = bytesPerSample;
        return S_OK;
    }

    STDMETHODIMP SetOutputQueue(BOOL useQueue, BOOL bAuto, BOOL bQueue, long batchSize, BOOL batchExact) override
    {
        CAutoLock lock(&m_lock);
        m_useQueue = useQueue;
        m_bAuto = bAuto;
        m_bQueue = bQueue;
        m_batchSize = batchSize;
        m_batchExact = batchExact;
        return S_OK;
    }

    STDMETHODIMP GetStreamingThreadId(DWORD* pThreadId) override
    {
        CheckPointer(pThreadId, E_POINTER);
        *pThreadId = m_pPin->m_threadId;
        return S_OK;
    }

    STDMETHODIMP GetLastDeliveryResult(HRESULT* pResult) override
    {
        CheckPointer(pResult, E_POINTER);
        *pResult = m_pPin->m_lastDeliveryResult;
        return S_OK;
    }

    CCritSec m_lock;
    long m_sampleCount = 10;
    long m_bytesPerSample = 64;
    BOOL m_useQueue = FALSE;
    BOOL m_bAuto = TRUE;
    BOOL m_bQueue = TRUE;
    long m_batchSize = 1;
    BOOL m_batchExact = FALSE;

private:
    CTestSourcePin* m_pPin;
};

CTestSourcePin::CTestSourcePin(CTestSource* pFilter, CCritSec* pLock, HRESULT* phr)
    : CBaseOutputPin(L"Dshow Test Source Output", pFilter, pLock, phr, L"Output"), m_pSource(pFilter)
{
}

HRESULT CTestSourcePin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest)
{
    return DecideTestSourceBuffers(pAlloc, pRequest, m_pSource->m_bytesPerSample);
}

HRESULT CTestSourcePin::Active()
{
    HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr))
        return hr;
    if (m_pSource->m_useQueue) {
        // COutputQueue writes to hr on failure, so it has to hold a success code beforehand.
        hr = S_OK;
        m_pQueue = std::make_unique<COutputQueue>(m_Connected, &hr, m_pSource->m_bAuto, m_pSource->m_bQueue,
                                                  m_pSource->m_batchSize, m_pSource->m_batchExact);
        if (FAILED(hr)) {
            m_pQueue.reset();
            return hr;
        }
    }
    // The previous stop left this flag true; it must be cleared before the thread starts or the
    // sample loop would end at once.
    m_stop = false;
    m_lastDeliveryResult = S_OK;
    // The thread gets copies of the two settings, so a later SetStream takes effect at the next
    // start.
    m_thread = std::thread(&CTestSourcePin::Stream, this, m_pSource->m_sampleCount, m_pSource->m_bytesPerSample);
    return S_OK;
}

HRESULT CTestSourcePin::Inactive()
{
    // The flag goes up first so that the woken thread leaves its loop; joining before the decommit
    // could wait forever on a thread blocked in GetDeliveryBuffer.
    m_stop = true;
    // Decommitting wakes a thread that waits for a buffer.
    HRESULT hr = CBaseOutputPin::Inactive();
    StopThread();
    m_pQueue.reset();
    return hr;
}

void CTestSourcePin::StopThread()
{
    m_stop = true;
    // Not joinable means never started or already joined, so the destructor may call this after
    // Inactive.
    if (m_thread.joinable())
        m_thread.join();
}

void CTestSourcePin::Stream(long sampleCount, long bytesPerSample)
{
    HRESULT hrCom = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    m_threadId = GetCurrentThreadId();
    // With 10 samples the segment ends at 10 * kSampleDuration, which is the stop time of sample
    // 9.
    REFERENCE_TIME streamEnd = sampleCount * kSampleDuration;
    // Once a queue exists, the segment, the samples and the end of stream go through it, so they
    // keep their order.
    if (m_pQueue)
        m_pQueue->NewSegment(0, streamEnd, 1.0);
    else
        DeliverNewSegment(0, streamEnd, 1.0);
    for (long i = 0; i < sampleCount && !m_stop; ++i) {
        IMediaSample* pSample = nullptr;
        REFERENCE_TIME tStart = i * kSampleDuration;
        REFERENCE_TIME tStop = tStart + kSampleDuration;
        // A failure here, as after a decommit, ends the loop without changing
        // m_lastDeliveryResult.
        if (FAILED(GetDeliveryBuffer(&pSample, &tStart, &tStop, 0)))
            break;
        BYTE* pData = nullptr;
        pSample->GetPointer(&pData);
        for (long j = 0; j < bytesPerSample; ++j)
            pData[j] = TestSampleByte(i, j);
        pSample->SetActualDataLength(bytesPerSample);
        pSample->SetTime(&tStart, &tStop);
        pSample->SetSyncPoint(TRUE);
        pSample->SetDiscontinuity(i == 0);
        HRESULT hr;
        // COutputQueue::Receive uses up one reference to the sample and Deliver does not; the
        // extra AddRef lets the Release below serve both paths.
        if (m_pQueue) {
            pSample->AddRef();   // the queue's
            hr = m_pQueue->Receive(pSample);
        } else {
            hr = Deliver(pSample);
        }
        pSample->Release();
        // S_FALSE from downstream, meaning no more data is wanted, stops the stream just as an
        // error does.
        if (hr != S_OK) {
            m_lastDeliveryResult = hr;
            break;
        }
    }
    // A delivery failure still leads to an end of stream; a requested stop does not.
    if (!m_stop) {
        if (m_pQueue)
            m_pQueue->EOS();
        else
            DeliverEndOfStream();
    }
    if (SUCCEEDED(hrCom))
        CoUninitialize();
}

} // namespace

CUnknown* CALLBACK CreateDshowTestSource(LPUNKNOWN pUnk, HRESULT* phr)
{
    auto* pFilter = new (std::nothrow) CTestSource(pUnk, phr);
    if (pFilter == nullptr && phr != nullptr)
        *phr = E_OUTOFMEMORY;
    return pFilter;
}

HRESULT DecideTestSourceBuffers(IMemAllocator* pAlloc, const ALLOCATOR_PROPERTIES* pRequest, long bytesPerSample)
{
    ALLOCATOR_PROPERTIES request = *pRequest;
    // Asked for 1 buffer of 16 bytes with 64-byte samples, this requests 4 buffers of 64.
    request.cBuffers = std::max<long>(request.cBuffers, 4);
    request.cbBuffer = std::max<long>(request.cbBuffer, bytesPerSample);
    ALLOCATOR_PROPERTIES actual{};
    HRESULT hr = pAlloc->SetProperties(&request, &actual);
    if (FAILED(hr))
        return hr;
    // An allocator can succeed with less than was requested, so the granted values are checked
    // too.
    return actual.cbBuffer < request.cbBuffer || actual.cBuffers < request.cBuffers ? E_FAIL : S_OK;
}
