// COutputQueue: delivers samples, end of stream, flushes and new segments to one input pin,
// in the order given, in batches, either on the caller's thread or on a worker thread of its own.
#pragma once

#include "dshowsdk.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// The expected number of queued items when the caller gives none.
constexpr LONG DEFAULTCACHE = 10;

class COutputQueue
{
public:
    // bAuto: make a worker thread only when the pin's Receive can block (ReceiveCanBlock);
    // otherwise bQueue decides. Samples go out in batches of at most lBatchSize; with
    // bBatchExact a batch waits until it is full (or until EOS or NewSegment),
    // without it whatever has arrived is sent. lListSize is a hint for the queue's size,
    // dwPriority the worker thread's priority. Failures are written to phr.
    COutputQueue(IPin* pInputPin, HRESULT* phr, BOOL bAuto = TRUE, BOOL bQueue = TRUE, LONG lBatchSize = 1,
                 BOOL bBatchExact = FALSE, LONG lListSize = DEFAULTCACHE,
                 DWORD dwPriority = THREAD_PRIORITY_NORMAL);
    COutputQueue(const COutputQueue&) = delete;
    COutputQueue& operator=(const COutputQueue&) = delete;
    // Ends the worker thread; samples not yet sent are released.
    ~COutputQueue();

    // Discards what is waiting and passes the flush on at once, so that a blocked pin wakes up.
    void BeginFlush();
    // Waits until nothing from before the flush is being sent, then passes the end on.
    void EndFlush();
    void EOS();
    void NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);

    // Each takes over one reference on every sample given. The result is S_OK until the pin
    // refuses a batch; from then on that result, and samples are dropped, until EndFlush.
    HRESULT Receive(IMediaSample* pSample);
    HRESULT ReceiveMultiple(IMediaSample** ppSamples, long nSamples, long* nSamplesProcessed);
    BOOL IsQueued() const { return m_worker.joinable(); }

private:
    enum class ItemKind { Sample, EndOfStream, NewSegment };
    struct Item
    {
        ItemKind kind;
        IMediaSample* pSample;
        REFERENCE_TIME tStart;
        REFERENCE_TIME tStop;
        double dRate;
    };

    void Enqueue(const Item& item);
    void ThreadProc(DWORD dwPriority);
    // Sends out the samples, at most lBatchSize to a call, and releases them (the lock is not held;
    // the caller counted the delivery in m_nDelivering). generation is m_flushGeneration when the
    // samples were taken: after a flush no further batch goes out and the pin's answer is not kept.
    // Returns S_OK, the pin's refusal, or S_FALSE when a flush came in between.
    HRESULT DeliverBatch(std::vector<IMediaSample*>& batch, unsigned generation);
    void EndDelivery();
    void Perform(const Item& item);
    // Without a thread: sends the samples that wait for a full batch.
    void SendWaitingBatch();
    void DiscardPending();
    static void ReleaseSamples(std::vector<IMediaSample*>& samples);

    IPin* m_pPin;
    IMemInputPin* m_pInputPin;
    const LONG m_lBatchSize;
    const bool m_bBatchExact;

    std::mutex m_mutex;
    std::condition_variable m_changed;   // new item, termination or a finished delivery
    std::deque<Item> m_queue;
    std::vector<IMediaSample*> m_batch;   // samples waiting for a full batch
    bool m_bFlushing;
    bool m_bTerminate;
    int m_nDelivering;                   // deliveries running without the lock (worker or callers)
    unsigned m_flushGeneration;          // counts flushes; a delivery from before one is stale
    HRESULT m_hr;                        // the pin's last refusal, S_OK while it takes samples
    std::thread m_worker;
};
