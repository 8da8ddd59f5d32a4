/*
 * Passes samples, end of stream and new segments to a pin, either on the calling thread or through
 * m_queue and a worker thread. On both paths samples gather in m_batch, leave it under m_mutex
 * together with the current m_flushGeneration, and go to the pin through DeliverBatch with the
 * lock released. m_nDelivering counts such runs so that EndFlush can wait for them. A refusal by
 * the pin stays in m_hr and turns later samples away until EndFlush. BeginFlush must come before
 * EndFlush, because it empties the queue and frees a blocked delivery.
 */
#include "outputqueue.h"

#include <algorithm>
#include <new>

// phr is written on failure alone, so the caller sets it to S_OK beforehand. The thread starts
// last, when the fields it reads are set.
COutputQueue::COutputQueue(IPin* pInputPin, HRESULT* phr, BOOL bAuto, BOOL bQueue, LONG lBatchSize,
                           BOOL bBatchExact, LONG lListSize, DWORD dwPriority)
    : m_pPin(pInputPin),
      m_pInputPin(nullptr),
      m_lBatchSize(std::max<LONG>(lBatchSize, 1)),
      m_bBatchExact(bBatchExact != FALSE),
      m_bFlushing(false),
      m_bTerminate(false),
      m_nDelivering(0),
      m_flushGeneration(0),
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
    try {
        m_batch.reserve(static_cast<size_t>(m_lBatchSize));
    } catch (const std::bad_alloc&) {
        if (phr != nullptr)
            *phr = E_OUTOFMEMORY;
        return;
    }
    (void)lListSize;   // the queue grows as needed
    // Only S_FALSE says that Receive never blocks; a failing answer may mean it does.
    bool queued = bAuto ? m_pInputPin->ReceiveCanBlock() != S_FALSE : bQueue != FALSE;
    if (queued) {
        // If the thread cannot start, m_worker stays unjoinable and IsQueued answers FALSE, so
        // calls take the direct path.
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
    // Negative priorities travel as a DWORD: THREAD_PRIORITY_BELOW_NORMAL, -1, arrives as
    // 0xFFFFFFFF and the cast turns it back into -1.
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
            try {
                m_batch.push_back(item.pSample);
            } catch (const std::bad_alloc&) {
                // The sample is lost: the stream reports it until the next flush.
                item.pSample->Release();
                if (m_hr == S_OK)
                    m_hr = E_OUTOFMEMORY;
            }
            // With lBatchSize 4 and three samples queued, the first two stay in m_batch because
            // the queue still holds more; the third finds it empty and all three go out. With
            // bBatchExact they wait for a fourth.
            sendBatch = static_cast<LONG>(m_batch.size()) >= m_lBatchSize || (!m_bBatchExact && m_queue.empty());
        } else {
            // End of stream and a new segment push a partial batch out first, so they cannot
            // overtake earlier samples.
            sendBatch = !m_batch.empty();
        }
        std::vector<IMediaSample*> batch;
        if (sendBatch)
            batch.swap(m_batch);
        unsigned generation = m_flushGeneration;
        // Counted even when the batch is empty, since Perform below also calls the pin and
        // EndFlush has to wait for that too.
        ++m_nDelivering;
        lock.unlock();
        DeliverBatch(batch, generation);
        if (item.kind != ItemKind::Sample) {
            // An item taken before a flush began is flushed with it; one queued during the
            // flush (a new segment) belongs to the new stream.
            bool stale;
            {
                std::lock_guard<std::mutex> check(m_mutex);
                stale = m_flushGeneration != generation;
            }
            if (!stale)
                Perform(item);
        }
        lock.lock();
        --m_nDelivering;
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
        try {
            m_queue.push_back(item);
        } catch (const std::bad_alloc&) {
            // The stream lost an item: the following samples are refused until the next flush.
            if (m_hr == S_OK)
                m_hr = E_OUTOFMEMORY;
        }
    }
    m_changed.notify_all();
}

HRESULT COutputQueue::DeliverBatch(std::vector<IMediaSample*>& batch, unsigned generation)
{
    HRESULT hrResult = S_OK;
    size_t sent = 0;
    while (sent < batch.size()) {
        {
            // Looked at again before each call, so a flush or a refusal stops the rest of a long
            // batch.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_bFlushing || m_flushGeneration != generation) {
                hrResult = S_FALSE;
                break;
            }
            if (m_hr != S_OK) {
                hrResult = m_hr;
                break;
            }
        }
        // Ten samples with lBatchSize 4 go out as 4, 4 and 2.
        long count = static_cast<long>(std::min<size_t>(batch.size() - sent, static_cast<size_t>(m_lBatchSize)));
        long processed = 0;
        HRESULT hr = m_pInputPin->ReceiveMultiple(&batch[sent], count, &processed);
        sent += static_cast<size_t>(count);
        if (hr != S_OK) {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A refusal that a flush overtook belongs to the old stream.
            bool stale = m_bFlushing || m_flushGeneration != generation;
            if (!stale)
                m_hr = hr;
            hrResult = stale ? S_FALSE : hr;
            break;
        }
    }
    // Sent or not, each sample loses the one reference the queue took over, also when the loop
    // broke off early.
    ReleaseSamples(batch);
    return hrResult;
}

// Counterpart of the increments in SendWaitingBatch and ReceiveMultiple; the worker counts down by
// itself because it holds the lock again at that point.
void COutputQueue::EndDelivery()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_nDelivering;
    }
    m_changed.notify_all();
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
        // Flag and generation change before anything is discarded: from here ReceiveMultiple
        // refuses new samples, and a running delivery stops before its next call.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bFlushing = true;
        ++m_flushGeneration;
    }
    DiscardPending();
    // Called without the lock, because the delivery this frees needs the lock to finish and be
    // counted down.
    m_pPin->BeginFlush();
}

void COutputQueue::EndFlush()
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The pin's BeginFlush has released any delivery blocked in it; none may reach the pin
        // after its EndFlush, nor leave its refusal for the new stream.
        m_changed.wait(lock, [this] { return m_nDelivering == 0 && m_queue.empty(); });
    }
    // m_bFlushing stays set during this call, so samples are refused until the pin has left its
    // flush.
    m_pPin->EndFlush();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bFlushing = false;
    m_hr = S_OK;
}

void COutputQueue::EOS()
{
    {
        // An end of stream given during a flush is dropped as part of the old stream. The lock
        // ends with this block, as Enqueue and SendWaitingBatch lock the same non-recursive mutex.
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
    unsigned generation;
    {
        // Batch, generation and count are taken in one step, so a flush that starts later finds
        // the delivery counted and its batch stale.
        std::lock_guard<std::mutex> lock(m_mutex);
        batch.swap(m_batch);
        generation = m_flushGeneration;
        ++m_nDelivering;
    }
    DeliverBatch(batch, generation);
    EndDelivery();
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
    if (nSamplesProcessed != nullptr)
        *nSamplesProcessed = 0;
    std::vector<IMediaSample*> samples;
    try {
        samples.assign(ppSamples, ppSamples + std::max<long>(nSamples, 0));
    } catch (const std::bad_alloc&) {
        for (long i = 0; i < nSamples; ++i)
            if (ppSamples[i] != nullptr)
                ppSamples[i]->Release();
        return E_OUTOFMEMORY;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    // A flush outranks an earlier refusal, so the answer is S_FALSE while one runs. The references
    // are given up here too, since the caller has handed them over in any case.
    if (m_bFlushing || m_hr != S_OK) {
        HRESULT hr = m_bFlushing ? S_FALSE : m_hr;
        lock.unlock();
        ReleaseSamples(samples);
        return hr;
    }
    if (IsQueued()) {
        // The old length marks where to undo: with 5 items queued and a failure on the third new
        // one, everything from index 5 goes and the call leaves the queue as it was.
        size_t queued = m_queue.size();
        try {
            for (IMediaSample* pSample : samples)
                m_queue.push_back(Item{ItemKind::Sample, pSample, 0, 0, 0.0});
        } catch (const std::bad_alloc&) {
            m_queue.erase(m_queue.begin() + static_cast<std::ptrdiff_t>(queued), m_queue.end());
            lock.unlock();
            ReleaseSamples(samples);
            return E_OUTOFMEMORY;
        }
        lock.unlock();
        m_changed.notify_all();
        if (nSamplesProcessed != nullptr)
            *nSamplesProcessed = nSamples;
        return S_OK;
    }
    std::vector<IMediaSample*> batch;
    try {
        // With room for all, neither copy below allocates.
        m_batch.reserve(m_batch.size() + samples.size());
        batch.reserve(m_batch.size() + samples.size());
    } catch (const std::bad_alloc&) {
        lock.unlock();
        ReleaseSamples(samples);
        return E_OUTOFMEMORY;
    }
    if (nSamplesProcessed != nullptr)
        *nSamplesProcessed = nSamples;
    m_batch.insert(m_batch.end(), samples.begin(), samples.end());
    if (m_bBatchExact) {
        // Only whole batches go out; the rest waits for more samples.
        size_t whole = m_batch.size() - m_batch.size() % static_cast<size_t>(m_lBatchSize);
        // With lBatchSize 4, 3 samples waiting and 7 new ones, 10 - 10 % 4 = 8 go out and 2 stay.
        batch.assign(m_batch.begin(), m_batch.begin() + static_cast<std::ptrdiff_t>(whole));
        m_batch.erase(m_batch.begin(), m_batch.begin() + static_cast<std::ptrdiff_t>(whole));
    } else {
        batch.swap(m_batch);
    }
    unsigned generation = m_flushGeneration;
    ++m_nDelivering;
    lock.unlock();
    HRESULT hr = DeliverBatch(batch, generation);
    EndDelivery();
    return hr;
}

void COutputQueue::DiscardPending()
{
    {
        // Released under the lock: taking them out first would need memory.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Item& item : m_queue)
            if (item.kind == ItemKind::Sample && item.pSample != nullptr)
                item.pSample->Release();
        m_queue.clear();
        ReleaseSamples(m_batch);
    }
    // The emptied queue may be what EndFlush is waiting for.
    m_changed.notify_all();
}

void COutputQueue::ReleaseSamples(std::vector<IMediaSample*>& samples)
{
    for (IMediaSample* pSample : samples)
        if (pSample != nullptr)
            pSample->Release();
    samples.clear();
}
