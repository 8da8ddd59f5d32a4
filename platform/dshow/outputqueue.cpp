#include "outputqueue.h"

#include <algorithm>

COutputQueue::COutputQueue(IPin* pInputPin, HRESULT* phr, BOOL bAuto, BOOL bQueue, LONG lBatchSize,
                           BOOL bBatchExact, LONG lListSize, DWORD dwPriority)
    : m_pPin(pInputPin),
      m_pInputPin(nullptr),
      m_lBatchSize(std::max<LONG>(lBatchSize, 1)),
      m_bBatchExact(bBatchExact != FALSE),
      m_bFlushing(false),
      m_bTerminate(false),
      m_bDelivering(false),
      m_hr(S_OK)
{
    if (m_pPin == nullptr) {
        if (phr != nullptr)
            *phr = E_POINTER;
        return;
    }
    m_pPin->AddRef();
    HRESULT hr = m_pPin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&m_pInputPin));
    if (FAILED(hr)) {
        m_pInputPin = nullptr;
        if (phr != nullptr)
            *phr = hr;
        return;
    }
    m_batch.reserve(static_cast<size_t>(m_lBatchSize));
    (void)lListSize;   // the queue grows as needed
    bool queued = bAuto ? m_pInputPin->ReceiveCanBlock() == S_OK : bQueue != FALSE;
    if (queued) {
        try {
            m_worker = std::thread(&COutputQueue::ThreadProc, this, dwPriority);
        } catch (const std::system_error&) {
            if (phr != nullptr)
                *phr = E_OUTOFMEMORY;
        }
    }
}

COutputQueue::~COutputQueue()
{
    if (m_worker.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bTerminate = true;
        }
        m_changed.notify_all();
        m_worker.join();
    }
    DiscardPending();
    if (m_pInputPin != nullptr)
        m_pInputPin->Release();
    if (m_pPin != nullptr)
        m_pPin->Release();
}

void COutputQueue::ThreadProc(DWORD dwPriority)
{
    // Pins called from here may report failures through COM error information.
    HRESULT hrCom = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    SetThreadPriority(GetCurrentThread(), static_cast<int>(dwPriority));
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_bTerminate || !m_queue.empty(); });
        if (m_bTerminate)
            break;
        Item item = m_queue.front();
        m_queue.pop_front();
        bool sendBatch;
        if (item.kind == ItemKind::Sample) {
            m_batch.push_back(item.pSample);
            sendBatch = static_cast<LONG>(m_batch.size()) >= m_lBatchSize || (!m_bBatchExact && m_queue.empty());
        } else {
            sendBatch = !m_batch.empty();
        }
        std::vector<IMediaSample*> batch;
        if (sendBatch)
            batch.swap(m_batch);
        m_bDelivering = true;
        lock.unlock();
        DeliverBatch(batch);
        if (item.kind != ItemKind::Sample)
            Perform(item);
        lock.lock();
        m_bDelivering = false;
        m_changed.notify_all();
    }
    lock.unlock();
    if (SUCCEEDED(hrCom))
        CoUninitialize();
}

void COutputQueue::Enqueue(const Item& item)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(item);
    }
    m_changed.notify_all();
}

void COutputQueue::DeliverBatch(std::vector<IMediaSample*>& batch)
{
    size_t sent = 0;
    while (sent < batch.size()) {
        HRESULT hrBefore;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            hrBefore = m_hr;
        }
        if (hrBefore != S_OK)
            break;
        long count = static_cast<long>(std::min<size_t>(batch.size() - sent, static_cast<size_t>(m_lBatchSize)));
        long processed = 0;
        HRESULT hr = m_pInputPin->ReceiveMultiple(&batch[sent], count, &processed);
        sent += static_cast<size_t>(count);
        if (hr != S_OK) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_hr = hr;
        }
    }
    ReleaseSamples(batch);
}

void COutputQueue::Perform(const Item& item)
{
    switch (item.kind) {
    case ItemKind::EndOfStream:
        m_pPin->EndOfStream();
        break;
    case ItemKind::NewSegment:
        m_pPin->NewSegment(item.tStart, item.tStop, item.dRate);
        break;
    case ItemKind::Sample:
        break;
    }
}

void COutputQueue::BeginFlush()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bFlushing = true;
    }
    DiscardPending();
    m_pPin->BeginFlush();
}

void COutputQueue::EndFlush()
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_bDelivering && m_queue.empty(); });
    }
    m_pPin->EndFlush();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bFlushing = false;
    m_hr = S_OK;
}

void COutputQueue::EOS()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bFlushing)
            return;
    }
    if (IsQueued()) {
        Enqueue(Item{ItemKind::EndOfStream, nullptr, 0, 0, 0.0});
        return;
    }
    SendWaitingBatch();
    m_pPin->EndOfStream();
}

void COutputQueue::SendWaitingBatch()
{
    std::vector<IMediaSample*> batch;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        batch.swap(m_batch);
    }
    DeliverBatch(batch);
}

void COutputQueue::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    Item item{ItemKind::NewSegment, nullptr, tStart, tStop, dRate};
    if (IsQueued()) {
        Enqueue(item);
        return;
    }
    SendWaitingBatch();
    Perform(item);
}

HRESULT COutputQueue::Receive(IMediaSample* pSample)
{
    long processed = 0;
    return ReceiveMultiple(&pSample, 1, &processed);
}

HRESULT COutputQueue::ReceiveMultiple(IMediaSample** ppSamples, long nSamples, long* nSamplesProcessed)
{
    std::vector<IMediaSample*> samples(ppSamples, ppSamples + std::max<long>(nSamples, 0));
    if (nSamplesProcessed != nullptr)
        *nSamplesProcessed = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_bFlushing || m_hr != S_OK) {
        HRESULT hr = m_bFlushing ? S_FALSE : m_hr;
        lock.unlock();
        ReleaseSamples(samples);
        return hr;
    }
    if (nSamplesProcessed != nullptr)
        *nSamplesProcessed = nSamples;
    if (IsQueued()) {
        for (IMediaSample* pSample : samples)
            m_queue.push_back(Item{ItemKind::Sample, pSample, 0, 0, 0.0});
        lock.unlock();
        m_changed.notify_all();
        return S_OK;
    }
    m_batch.insert(m_batch.end(), samples.begin(), samples.end());
    std::vector<IMediaSample*> batch;
    if (m_bBatchExact) {
        // Only whole batches go out; the rest waits for more samples.
        size_t whole = m_batch.size() - m_batch.size() % static_cast<size_t>(m_lBatchSize);
        batch.assign(m_batch.begin(), m_batch.begin() + static_cast<std::ptrdiff_t>(whole));
        m_batch.erase(m_batch.begin(), m_batch.begin() + static_cast<std::ptrdiff_t>(whole));
    } else {
        batch.swap(m_batch);
    }
    lock.unlock();
    DeliverBatch(batch);
    std::lock_guard<std::mutex> relock(m_mutex);
    return m_hr;
}

void COutputQueue::DiscardPending()
{
    std::vector<IMediaSample*> samples;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Item& item : m_queue)
            if (item.kind == ItemKind::Sample)
                samples.push_back(item.pSample);
        m_queue.clear();
        samples.insert(samples.end(), m_batch.begin(), m_batch.end());
        m_batch.clear();
    }
    ReleaseSamples(samples);
    m_changed.notify_all();
}

void COutputQueue::ReleaseSamples(std::vector<IMediaSample*>& samples)
{
    for (IMediaSample* pSample : samples)
        if (pSample != nullptr)
            pSample->Release();
    samples.clear();
}
