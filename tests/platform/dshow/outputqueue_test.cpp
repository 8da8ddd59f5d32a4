/*
 * Checks how COutputQueue passes samples, segments, flushes and the end of a stream to a pin, on
 * the caller's thread or on one of its own. The log of CRecordingPin shows the calls in order: N
 * for a new segment, S with the start time for a sample, B and F for the two ends of a flush, E
 * for the end of the stream. The queue takes over the reference of each sample it is given, even
 * of one it refuses, and TearDown counts the pool to prove that all came back. Where a queue
 * thread delivers, a test waits for the expected number of events before it compares the final
 * log.
 */
#include "failingallocations.h"
#include "recordingpin.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// Sample does not wait for a free buffer, so the pool must exceed what one test can have out at
// once; the largest test sends seven.
constexpr long kPoolSize = 16;

class COutputQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(CreateMemoryAllocator(m_allocator.Out()), S_OK);
        ALLOCATOR_PROPERTIES request{kPoolSize, 16, 1, 0}, actual{};
        ASSERT_EQ(m_allocator->SetProperties(&request, &actual), S_OK);
        ASSERT_EQ(m_allocator->Commit(), S_OK);
    }

    void TearDown() override
    {
        // The queue goes first: deleting it ends its thread and releases what still waits, and not
        // before then is the count final.
        m_queue.reset();
        EXPECT_EQ(FreeSamples(), kPoolSize) << "every sample given to the queue comes back";
        // Decommit comes after the count, because GetBuffer fails on a decommitted allocator and
        // FreeSamples would find none.
        m_allocator->Decommit();
    }

    // With bAuto the pin's answer decides whether there is a thread, and bQueue has no say;
    // without bAuto, bQueue decides. The constructor cannot return an error, so it reports through
    // hr.
    void MakeQueue(BOOL bAuto, BOOL bQueue, LONG batchSize = 1, BOOL batchExact = FALSE)
    {
        HRESULT hr = S_OK;
        m_queue = std::make_unique<COutputQueue>(static_cast<IPin*>(&m_pin), &hr, bAuto, bQueue, batchSize, batchExact);
        ASSERT_EQ(hr, S_OK);
    }

    // A sample whose start time names it; the queue takes the reference.
    IMediaSample* Sample(REFERENCE_TIME tStart)
    {
        IMediaSample* pSample = nullptr;
        EXPECT_EQ(m_allocator->GetBuffer(&pSample, nullptr, nullptr, AM_GBF_NOWAIT), S_OK);
        REFERENCE_TIME tStop = tStart + 1;
        pSample->SetTime(&tStart, &tStop);
        return pSample;
    }

    HRESULT Send(REFERENCE_TIME tStart) { return m_queue->Receive(Sample(tStart)); }

    // Counts by taking samples until the pool refuses. They must all be held until the loop ends:
    // a sample released inside it would be handed out again and the loop would not finish.
    long FreeSamples()
    {
        std::vector<IMediaSample*> taken;
        IMediaSample* pSample = nullptr;
        while (m_allocator->GetBuffer(&pSample, nullptr, nullptr, AM_GBF_NOWAIT) == S_OK)
            taken.push_back(pSample);
        for (IMediaSample* p : taken)
            p->Release();
        return static_cast<long>(taken.size());
    }

    // Declared before the queue and so destroyed after it, which keeps a queue thread from calling
    // a pin that is gone.
    CRecordingPin m_pin;
    ComRef<IMemAllocator> m_allocator;
    std::unique_ptr<COutputQueue> m_queue;
};

TEST_F(COutputQueueTest, WithoutAThreadDeliversOnTheCallersThreadInOrder)
{
    // S_FALSE says that the pin does not block. The TRUE for bQueue below shows that this answer
    // overrides it.
    m_pin.m_canBlock = S_FALSE;
    MakeQueue(TRUE, TRUE);
    EXPECT_FALSE(m_queue->IsQueued());
    m_queue->NewSegment(0, 100, 1.0);
    for (REFERENCE_TIME t : {0, 10, 20})
        EXPECT_EQ(Send(t), S_OK);
    m_queue->EOS();
    EXPECT_EQ(m_pin.Log(), "N S0 S10 S20 E");
    for (DWORD thread : m_pin.Threads())
        EXPECT_EQ(thread, GetCurrentThreadId());
}

TEST_F(COutputQueueTest, WithAThreadDeliversFromItInOrderWithComInitialised)
{
    m_pin.m_canBlock = S_OK;   // bAuto: a pin that can block gets a thread
    MakeQueue(TRUE, FALSE);
    EXPECT_TRUE(m_queue->IsQueued());
    m_queue->NewSegment(0, 100, 1.0);
    for (REFERENCE_TIME t : {0, 10, 20})
        EXPECT_EQ(Send(t), S_OK);
    m_queue->EOS();
    m_pin.WaitForEvents(5);
    EXPECT_EQ(m_pin.Log(), "N S0 S10 S20 E");
    std::vector<DWORD> threads = m_pin.Threads();
    // Five events but three entries: the list has one for each sample.
    ASSERT_EQ(threads.size(), 3u);
    EXPECT_NE(threads[0], GetCurrentThreadId());
    EXPECT_EQ(threads[1], threads[0]);
    EXPECT_EQ(threads[2], threads[0]);
    // COM initialisation answers S_FALSE on a thread that already has it, so the queue must have
    // done it before this delivery.
    EXPECT_EQ(m_pin.m_comInitOnDeliveryThread, S_FALSE) << "the queue's thread initialises COM itself";
}

struct BatchCase
{
    const char* name;
    BOOL bQueue;
    BOOL bBatchExact;
    LONG batchSize;
    std::vector<long> batches;
};

// Seven samples in exact batches of 3 leave after the third and the sixth, and the end of the
// stream pushes out the last one: 3, 3, 1. Without exact batches a direct queue passes each
// Receive on at once, which gives seven batches of 1.
const BatchCase kBatchCases[] = {
    {"DirectExact", FALSE, TRUE, 3, {3, 3, 1}},
    {"DirectAsTheyCome", FALSE, FALSE, 3, {1, 1, 1, 1, 1, 1, 1}},
    {"QueuedExact", TRUE, TRUE, 3, {3, 3, 1}},
};

class COutputQueueBatchTest : public COutputQueueTest, public ::testing::WithParamInterface<BatchCase>
{
};

TEST_P(COutputQueueBatchTest, SendsBatchesOfTheGivenSizeAndTheRestAtEndOfStream)
{
    const BatchCase& c = GetParam();
    MakeQueue(FALSE, c.bQueue, c.batchSize, c.bBatchExact);
    for (REFERENCE_TIME t = 0; t < 7; ++t)
        EXPECT_EQ(Send(t), S_OK);
    m_queue->EOS();
    // Seven samples and the end of the stream.
    m_pin.WaitForEvents(8);
    EXPECT_EQ(m_pin.Log(), "S0 S1 S2 S3 S4 S5 S6 E");
    EXPECT_EQ(m_pin.BatchSizes(), c.batches);
}

INSTANTIATE_TEST_SUITE_P(Cases, COutputQueueBatchTest, ::testing::ValuesIn(kBatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(COutputQueueTest, FlushDropsWhatWaitsAndOvertakesABlockedDelivery)
{
    MakeQueue(FALSE, TRUE);
    m_pin.CloseGate();
    EXPECT_EQ(Send(0), S_OK);
    m_pin.WaitForEvents(1);   // the thread now waits inside Receive
    EXPECT_EQ(Send(10), S_OK);
    EXPECT_EQ(Send(20), S_OK);
    m_queue->BeginFlush();
    // The flush reached the pin while sample 0 was still inside Receive, and 10 and 20 are not in
    // the log.
    EXPECT_EQ(m_pin.Log(), "S0 B");
    // The one sample missing is number 0, which the blocked delivery still holds.
    EXPECT_EQ(FreeSamples(), kPoolSize - 1) << "the waiting samples were dropped";
    EXPECT_EQ(Send(25), S_FALSE) << "samples are refused while flushing";
    m_pin.OpenGate();
    m_queue->EndFlush();
    EXPECT_EQ(Send(30), S_OK);
    m_queue->EOS();
    m_pin.WaitForEvents(5);
    EXPECT_EQ(m_pin.Log(), "S0 B F S30 E");
}

TEST_F(COutputQueueTest, WithoutAThreadAnAnswerOvertakenByAFlushDoesNotStallTheNewStream)
{
    m_pin.m_canBlock = S_FALSE;
    MakeQueue(TRUE, TRUE);
    m_pin.m_flushReleases = true;
    m_pin.CloseGate();
    // Without a queue thread Receive blocks its caller at the closed gate, so the sample needs a
    // thread of its own.
    std::thread sender([this] { EXPECT_EQ(Send(0), S_FALSE) << "the flushed sample's own answer"; });
    m_pin.WaitForEvents(1);   // the sender now waits inside Receive
    m_queue->BeginFlush();    // releases it; its S_FALSE comes back late
    // The flush ends before the join, so the old answer may arrive when the new stream has already
    // begun. If the queue stored it, sample 10 would be refused.
    m_queue->EndFlush();
    sender.join();
    EXPECT_EQ(Send(10), S_OK);
    EXPECT_EQ(m_pin.Log(), "S0 B F S10");
}

TEST_F(COutputQueueTest, ANewSegmentGivenDuringAFlushIsKept)
{
    MakeQueue(FALSE, TRUE);
    m_queue->BeginFlush();
    m_queue->NewSegment(0, 100, 1.0);
    m_queue->EndFlush();
    m_queue->EOS();
    m_pin.WaitForEvents(4);
    // The segment goes out between the two ends of the flush and is not dropped as waiting samples
    // are.
    EXPECT_EQ(m_pin.Log(), "B N F E");
}

TEST_F(COutputQueueTest, AutoMakesAThreadUnlessThePinSaysItNeverBlocks)
{
    // E_NOTIMPL leaves open whether the pin blocks and counts like S_OK. In the second round the
    // new queue is built before the old one is deleted, so both exist for a moment.
    for (HRESULT canBlock : {S_OK, E_NOTIMPL}) {
        m_pin.m_canBlock = canBlock;
        MakeQueue(TRUE, FALSE);
        EXPECT_TRUE(m_queue->IsQueued()) << std::hex << canBlock;
    }
}

TEST_F(COutputQueueTest, ARefusalIsReportedUntilTheNextFlush)
{
    MakeQueue(FALSE, FALSE);
    m_pin.m_refuseFrom = 10;
    EXPECT_EQ(Send(0), S_OK);
    EXPECT_EQ(Send(10), S_FALSE);
    EXPECT_EQ(Send(20), S_FALSE);   // dropped without reaching the pin
    // The pin would accept again from here on, but the queue keeps the refusal until the flush
    // clears it.
    m_pin.m_refuseFrom = -1;
    m_queue->BeginFlush();
    m_queue->EndFlush();
    EXPECT_EQ(Send(30), S_OK);
    EXPECT_EQ(m_pin.Log(), "S0 S10 B F S30");
}

struct QueueMode
{
    const char* name;
    BOOL bQueue;
    BOOL bBatchExact;
};

const QueueMode kQueueModes[] = {
    {"Direct", FALSE, FALSE},
    {"DirectExact", FALSE, TRUE},
    {"Queued", TRUE, FALSE},
};

class COutputQueueMemoryTest : public COutputQueueTest, public ::testing::WithParamInterface<QueueMode>
{
};

TEST_P(COutputQueueMemoryTest, WithoutMemoryTheSamplesTakenOverAreReleased)
{
    MakeQueue(FALSE, GetParam().bQueue, 2, GetParam().bBatchExact);
    IMediaSample* samples[2] = {Sample(0), Sample(1)};
    // Starts at -1 so that the 0 checked below must have been written by the call.
    long processed = -1;
    HRESULT hr = S_OK;
    {
        // The block ends before the checks, because the vector in FreeSamples, the log and the
        // test framework need memory themselves. The samples are taken before it for the same
        // reason.
        CFailingAllocations noMemory;
        hr = m_queue->ReceiveMultiple(samples, 2, &processed);
    }
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    EXPECT_EQ(processed, 0);
    // Although the call failed and processed none, both references were consumed; the caller must
    // not release them again.
    EXPECT_EQ(FreeSamples(), kPoolSize);
    EXPECT_EQ(m_pin.Log(), "");
}

INSTANTIATE_TEST_SUITE_P(Modes, COutputQueueMemoryTest, ::testing::ValuesIn(kQueueModes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(COutputQueueTest, DeletingTheQueueEndsItsThreadAndReleasesWaitingSamples)
{
    MakeQueue(FALSE, TRUE, 3, TRUE);
    EXPECT_EQ(Send(0), S_OK);
    EXPECT_EQ(Send(1), S_OK);   // a batch of three is not full yet
    // Gives the queue's thread time to pick up the two samples, so that the deletion meets a
    // thread at work.
    Sleep(20);
    m_queue.reset();
    // Deleting the queue drops an unfinished batch, whereas EOS would send it.
    EXPECT_EQ(m_pin.Log(), "");
}

TEST_F(COutputQueueTest, APinWithoutMemoryTransportIsRefused)
{
    // An object that does not offer the interface the queue asks for. The cast works as long as no
    // more than the IUnknown methods are called, which come first in every COM interface.
    CCountingOuter notAPin;
    HRESULT hr = S_OK;
    COutputQueue queue(reinterpret_cast<IPin*>(&notAPin), &hr);
    EXPECT_EQ(hr, E_NOINTERFACE);
}

} // namespace
