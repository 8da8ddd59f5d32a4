/*
 * Logs each stream call as a short string and lets a test steer how Receive answers. Delivering
 * threads append through Record, while the test thread waits for a number of events and opens or
 * closes the gate. One mutex guards the log, batch sizes, thread list, gate and flush count. One
 * condition variable serves both the waiting test and a sample held at the gate, so wake-ups go to
 * all waiters.
 */
#include "recordingpin.h"

#include <chrono>

STDMETHODIMP CRecordingPin::QueryInterface(REFIID riid, void** ppv)
{
    // Both bases derive from IUnknown, so the IPin one is always given out to keep a single COM
    // identity. The seeking branch returns early because its reference belongs to the other
    // object, not to this pin.
    if (riid == IID_IUnknown || riid == IID_IPin)
        *ppv = static_cast<IPin*>(this);
    else if (riid == IID_IMemInputPin)
        *ppv = static_cast<IMemInputPin*>(this);
    else if (riid == IID_IMediaSeeking && m_pSeeking != nullptr)
        return m_pSeeking->QueryInterface(riid, ppv);
    else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP CRecordingPin::ConnectedTo(IPin** ppPin)
{
    *ppPin = m_pConnectedTo;
    if (m_pConnectedTo == nullptr)
        return VFW_E_NOT_CONNECTED;
    m_pConnectedTo->AddRef();
    return S_OK;
}

STDMETHODIMP CRecordingPin::QueryPinInfo(PIN_INFO* pInfo)
{
    *pInfo = PIN_INFO{};
    pInfo->pFilter = m_pFilter;
    if (m_pFilter != nullptr)
        m_pFilter->AddRef();
    pInfo->dir = PINDIR_OUTPUT;
    return S_OK;
}

STDMETHODIMP CRecordingPin::EndOfStream()
{
    Record("E");
    return S_OK;
}

STDMETHODIMP CRecordingPin::BeginFlush()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Changed under the same lock as the gate, so a held Receive sees both together; the
        // notify in Record below wakes it.
        ++m_flushes;
        if (m_flushReleases)
            m_gateClosed = false;
    }
    Record("B");
    return S_OK;
}

STDMETHODIMP CRecordingPin::EndFlush()
{
    Record("F");
    return S_OK;
}

STDMETHODIMP CRecordingPin::NewSegment(REFERENCE_TIME, REFERENCE_TIME, double)
{
    Record("N");
    return S_OK;
}

STDMETHODIMP CRecordingPin::Receive(IMediaSample* pSample)
{
    REFERENCE_TIME tStart = -1, tStop = -1;
    pSample->GetTime(&tStart, &tStop);
    // Probes the thread's COM state: S_OK means it was not initialised, S_FALSE that it already
    // was. Either success needs its CoUninitialize.
    HRESULT hrCom = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(hrCom))
        CoUninitialize();
    unsigned flushes;   // taken before the sample shows in the log, which tests wait for
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_comInitOnDeliveryThread = hrCom;
        m_threads.push_back(GetCurrentThreadId());
        flushes = m_flushes;
    }
    Record("S" + std::to_string(tStart));
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_gateClosed; });
    // Tells a held sample from a later one: with flushes at 0 and m_flushes now 1 the sample is
    // refused, while one arriving after the flush reads 1 and passes.
    if (m_flushReleases && m_flushes != flushes) {
        // Other calls can be logged during the delay only if the mutex is free.
        lock.unlock();
        Sleep(m_releasedAnswerDelayMs);
        return S_FALSE;
    }
    // With m_refuseFrom at 3000, a sample at 2000 gets S_OK and one at 3000 gets S_FALSE, though
    // it is already in the log. A negative value refuses nothing.
    return m_refuseFrom >= 0 && tStart >= m_refuseFrom ? S_FALSE : S_OK;
}

STDMETHODIMP CRecordingPin::ReceiveMultiple(IMediaSample** pSamples, long nSamples, long* nSamplesProcessed)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_batchSizes.push_back(nSamples);
    }
    *nSamplesProcessed = 0;
    for (long i = 0; i < nSamples; ++i) {
        HRESULT hr = Receive(pSamples[i]);
        // The refused sample is not counted: if the second of three is refused, the count is 1 and
        // the third is never tried.
        if (hr != S_OK)
            return hr;
        ++*nSamplesProcessed;
    }
    return S_OK;
}

void CRecordingPin::Record(const std::string& event)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(event);
    }
    m_changed.notify_all();
}

std::string CRecordingPin::Log()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string log;
    for (const std::string& event : m_events)
        log += (log.empty() ? "" : " ") + event;
    return log;
}

std::vector<long> CRecordingPin::BatchSizes()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_batchSizes;
}

std::vector<DWORD> CRecordingPin::Threads()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_threads;
}

void CRecordingPin::WaitForEvents(size_t count)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // A timeout is not reported, so the caller has to check the log itself.
    m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_events.size() >= count; });
}

void CRecordingPin::CloseGate()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_gateClosed = true;
}

void CRecordingPin::OpenGate()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_gateClosed = false;
    }
    m_changed.notify_all();
}
