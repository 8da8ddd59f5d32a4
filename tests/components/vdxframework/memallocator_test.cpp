/*
 * Drives a DirectShow sample allocator through IMemAllocator and checks how it sizes, hands out,
 * takes back and frees its samples. A test starts either from the unconfigured allocator made in
 * SetUp or from the one Prepare puts in its place. Samples leave through GetBuffer and return when
 * their last reference is released, and Counts shows the effect on the pool. Commit and Decommit
 * decide whether samples exist and may be handed out, so the order of calls matters throughout.
 * Blocking and sharing between threads are tested with std::async.
 */
#include "tests/components/vdxframework/comtest.h"

#include "include/vdxinterfaces.h"

#include <gtest/gtest.h>
#include <vfwmsgs.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>


namespace {

class SampleAllocatorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // This allocator has no sizes yet: Commit on it answers VFW_E_SIZENOTSET until
        // SetProperties has succeeded.
        m_allocator = ComTest::CreateAllocator();
        ASSERT_NE(m_allocator.Get(), nullptr);
    }

    // Replaces the allocator from SetUp with one that is already committed, so a test can call Get
    // at once. Call it before taking samples or starting threads that use m_allocator.
    void Prepare(LONG count, LONG size) { m_allocator = ComTest::CreateAllocator(count, size); }

    // With flags 0 the call blocks while no sample is free. A test on a single thread must
    // therefore keep one free or pass AM_GBF_NOWAIT. A failure is recorded but does not end the
    // test, and the reference returned is then empty.
    ComRef<IMediaSample> Get(DWORD flags = 0)
    {
        ComRef<IMediaSample> sample;
        EXPECT_EQ(m_allocator->GetBuffer(sample.Out(), nullptr, nullptr, flags), S_OK);
        return sample;
    }

    // Gives the samples that exist first and the free ones second; the difference is what callers
    // hold. With two samples and one handed out the pair is (2, 1).
    std::pair<LONG, LONG> Counts()
    {
        ComRef<IVDxMemAllocator> marker = ComTest::Query<IVDxMemAllocator>(m_allocator.Get(), IID_IVDxMemAllocator);
        // Starting at -1 keeps a call that writes nothing from looking like an empty pool.
        LONG allocated = -1;
        LONG free = -1;
        EXPECT_EQ(marker->GetBufferCounts(&allocated, &free), S_OK);
        return { allocated, free };
    }

    // Starts a GetBuffer on another thread and comes back once that call waits: it has been entered
    // and has not returned within 50 ms. The future gives the call's result.
    std::future<HRESULT> WaitingGetBuffer()
    {
        // The promise is shared because this function can pass entered.wait() while the other
        // thread is still inside set_value; the lambda's own reference keeps it alive until then.
        auto calling = std::make_shared<std::promise<void>>();
        std::future<void> entered = calling->get_future();
        // The destructor of a future from std::async waits for its thread. The caller must
        // therefore let the GetBuffer end, by freeing a sample or by Decommit, before the future
        // goes out of scope.
        std::future<HRESULT> result = std::async(std::launch::async, [this, calling] {
            IMediaSample* sample = nullptr;
            calling->set_value();
            const HRESULT hr = m_allocator->GetBuffer(&sample, nullptr, nullptr, 0);
            // Only the result is of interest, so the sample goes straight back and does not stay
            // counted as handed out.
            if (sample != nullptr)
                sample->Release();
            return hr;
        });
        entered.wait();
        EXPECT_EQ(result.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
            << "GetBuffer returned while no sample was free";
        return result;
    }

    ComRef<IMemAllocator> m_allocator;
};

// --- Properties -------------------------------------------------------------------------------------

struct RequestCase { const char* name; ALLOCATOR_PROPERTIES request; };

class AllocatorGrantTest : public SampleAllocatorTest, public testing::WithParamInterface<RequestCase> {};

// The grant must match the request exactly, with no rounding up of size or count, and the samples
// made by Commit must then bear it out.
TEST_P(AllocatorGrantTest, GrantsExactlyWhatIsAsked)
{
    ALLOCATOR_PROPERTIES request = GetParam().request;
    ALLOCATOR_PROPERTIES actual = {};
    ASSERT_EQ(m_allocator->SetProperties(&request, &actual), S_OK);
    EXPECT_EQ(actual.cBuffers, request.cBuffers);
    EXPECT_EQ(actual.cbBuffer, request.cbBuffer);
    EXPECT_EQ(actual.cbAlign, request.cbAlign);
    EXPECT_EQ(actual.cbPrefix, request.cbPrefix);
    ALLOCATOR_PROPERTIES current = {};
    ASSERT_EQ(m_allocator->GetProperties(&current), S_OK);
    EXPECT_EQ(current.cbBuffer, request.cbBuffer);

    ASSERT_EQ(m_allocator->Commit(), S_OK);
    EXPECT_EQ(Counts(), std::make_pair(request.cBuffers, request.cBuffers));
    // Holding the references keeps the samples from returning, so the loop has to empty the pool.
    std::vector<ComRef<IMediaSample>> samples;
    for (LONG i = 0; i < request.cBuffers; ++i) {
        samples.push_back(Get());
        IMediaSample* sample = samples.back().Get();
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(sample->GetSize(), request.cbBuffer);
        BYTE* data = nullptr;
        ASSERT_EQ(sample->GetPointer(&data), S_OK);
        // The data pointer itself must be aligned, also when a prefix is asked for. Odd sizes make
        // this matter: buffers of 1001 bytes laid end to end would put the second one 9 bytes past
        // a multiple of 16.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % request.cbAlign, 0u);
        data[0] = 1; // the whole buffer is the sample's own
        data[request.cbBuffer - 1] = 1;
    }
    // The pool is empty now; without AM_GBF_NOWAIT this call would block for good.
    ComRef<IMediaSample> none;
    EXPECT_EQ(m_allocator->GetBuffer(none.Out(), nullptr, nullptr, AM_GBF_NOWAIT), VFW_E_TIMEOUT);
}

// The four numbers are count, size, alignment and prefix: { 2, 7, 64, 5 } asks for two buffers of
// 7 bytes, aligned to 64, with 5 bytes of prefix. The case name becomes part of the test name, so
// it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Requests, AllocatorGrantTest, testing::Values(
    RequestCase{ "OneLarge", { 1, 8192, 1, 0 } },
    RequestCase{ "OddSizeAligned", { 3, 1001, 16, 0 } },
    RequestCase{ "WithPrefix", { 2, 7, 64, 5 } },
    RequestCase{ "TwoBytes", { 5, 2, 1, 0 } }),
    [](const testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.name); });

struct RefusedRequest { const char* name; ALLOCATOR_PROPERTIES request; HRESULT expected; };

class AllocatorRefusalTest : public SampleAllocatorTest, public testing::WithParamInterface<RefusedRequest> {};

// Commit serves as the probe here: had a count of 1 and a size of 100 been stored despite the
// refusal, it would no longer report that the size is not set.
TEST_P(AllocatorRefusalTest, RefusesTheRequestAndKeepsItsProperties)
{
    ALLOCATOR_PROPERTIES request = GetParam().request;
    ALLOCATOR_PROPERTIES actual = {};
    EXPECT_EQ(m_allocator->SetProperties(&request, &actual), GetParam().expected);
    EXPECT_EQ(m_allocator->Commit(), VFW_E_SIZENOTSET);
}

// An alignment must be a power of two, which rules out 12 (binary 1100), and zero is refused with
// the same code. Negative numbers get E_INVALIDARG instead.
INSTANTIATE_TEST_SUITE_P(Requests, AllocatorRefusalTest, testing::Values(
    RefusedRequest{ "AlignZero", { 1, 100, 0, 0 }, VFW_E_BADALIGN },
    RefusedRequest{ "AlignNotPowerOfTwo", { 1, 100, 12, 0 }, VFW_E_BADALIGN },
    RefusedRequest{ "NegativeCount", { -1, 100, 1, 0 }, E_INVALIDARG },
    RefusedRequest{ "NegativeSize", { 1, -100, 1, 0 }, E_INVALIDARG },
    RefusedRequest{ "NegativePrefix", { 1, 100, 1, -1 }, E_INVALIDARG }),
    [](const testing::TestParamInfo<RefusedRequest>& info) { return std::string(info.param.name); });

TEST_F(SampleAllocatorTest, FollowsThePlatformRulesOfCommitment)
{
    ALLOCATOR_PROPERTIES request = { 2, 64, 1, 0 };
    ALLOCATOR_PROPERTIES actual = {};
    EXPECT_EQ(m_allocator->SetProperties(nullptr, &actual), E_POINTER);
    EXPECT_EQ(m_allocator->SetProperties(&request, nullptr), E_POINTER);
    EXPECT_EQ(m_allocator->Commit(), VFW_E_SIZENOTSET);
    ComRef<IMediaSample> sample;
    EXPECT_EQ(m_allocator->GetBuffer(sample.Out(), nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);

    ASSERT_EQ(m_allocator->SetProperties(&request, &actual), S_OK);
    ASSERT_EQ(m_allocator->Commit(), S_OK);
    // A repeated Commit succeeds and changes nothing, whereas the properties are locked from the
    // first one on.
    EXPECT_EQ(m_allocator->Commit(), S_OK);
    EXPECT_EQ(m_allocator->SetProperties(&request, &actual), VFW_E_ALREADY_COMMITTED);

    sample = Get();
    ASSERT_EQ(m_allocator->Decommit(), S_OK);
    // Decommit alone does not unlock the properties; the sample still held has to come back first.
    EXPECT_EQ(m_allocator->SetProperties(&request, &actual), VFW_E_BUFFERS_OUTSTANDING);
    // Out() must drop the held sample here, since the next call can succeed only once it is back.
    EXPECT_EQ(m_allocator->GetBuffer(sample.Out(), nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
    EXPECT_EQ(m_allocator->SetProperties(&request, &actual), S_OK);
}

// --- Samples going out and coming back ------------------------------------------------------------

TEST_F(SampleAllocatorTest, DecommitReleasesEverythingOnceTheSamplesAreBack)
{
    Prepare(2, 128);
    ComRef<IMediaSample> sample = Get();
    EXPECT_EQ(Counts(), std::make_pair(2L, 1L));

    ASSERT_EQ(m_allocator->Decommit(), S_OK);
    EXPECT_EQ(Counts(), std::make_pair(2L, 1L)); // one sample still out
    // This release completes the pending decommit: the counts go from (2, 1) straight to (0, 0),
    // without the sample becoming free in between.
    sample.Reset();
    EXPECT_EQ(Counts(), std::make_pair(0L, 0L));

    ASSERT_EQ(m_allocator->Commit(), S_OK); // a new commit makes them again
    EXPECT_EQ(Counts(), std::make_pair(2L, 2L));
    ASSERT_EQ(m_allocator->Decommit(), S_OK);
    EXPECT_EQ(Counts(), std::make_pair(0L, 0L));
}

// The second Commit cancels the pending decommit, so the returning sample joins the free ones and
// the count stays at 1 instead of dropping to 0.
TEST_F(SampleAllocatorTest, RecommitWhileSamplesAreOutKeepsThem)
{
    Prepare(1, 16);
    ComRef<IMediaSample> sample = Get();
    ASSERT_EQ(m_allocator->Decommit(), S_OK);
    ASSERT_EQ(m_allocator->Commit(), S_OK);
    sample.Reset();
    EXPECT_EQ(Counts(), std::make_pair(1L, 1L));
    EXPECT_NE(Get().Get(), nullptr);
}

TEST_F(SampleAllocatorTest, GetBufferWaitsForAFreeSample)
{
    Prepare(1, 16);
    ComRef<IMediaSample> first = Get();
    std::future<HRESULT> waiting = WaitingGetBuffer();
    // The waiting call can only be served by this one sample, so its S_OK shows that the release
    // woke it.
    first.Reset();
    EXPECT_EQ(waiting.get(), S_OK);
}

TEST_F(SampleAllocatorTest, DecommitEndsAWaitingGetBuffer)
{
    Prepare(1, 16);
    ComRef<IMediaSample> first = Get();
    std::future<HRESULT> waiting = WaitingGetBuffer();
    // The first sample is still held, so it is the decommit and not a returned sample that ends
    // the wait.
    ASSERT_EQ(m_allocator->Decommit(), S_OK);
    EXPECT_EQ(waiting.get(), VFW_E_NOT_COMMITTED);
}

TEST_F(SampleAllocatorTest, SamplesKeepTheirAllocatorAlive)
{
    Prepare(1, 16);
    ComRef<IMediaSample> sample = Get();
    ASSERT_EQ(m_allocator->Decommit(), S_OK);
    // From here the sample holds the last link to the allocator; the component must stay loaded
    // and the sample usable.
    m_allocator.Reset();
    EXPECT_EQ(ComTest::ComponentCanUnloadNow(), S_FALSE);
    EXPECT_EQ(sample->SetActualDataLength(4), S_OK);
    sample.Reset(); // the last reference to the allocator goes with it
    EXPECT_EQ(ComTest::ComponentCanUnloadNow(), S_OK);
}

TEST_F(SampleAllocatorTest, ReleaseBufferRefusesAForeignOrFreeSample)
{
    Prepare(1, 16);
    ComRef<IMemAllocator> other = ComTest::CreateAllocator(1, 16);
    ComRef<IMediaSample> foreign;
    ASSERT_EQ(other->GetBuffer(foreign.Out(), nullptr, nullptr, 0), S_OK);

    // The foreign sample has the same size and comes from the same class, so the allocator has to
    // tell by ownership. The unchanged (1, 1) below shows that it did not enter this pool.
    EXPECT_EQ(m_allocator->ReleaseBuffer(foreign.Get()), E_INVALIDARG);
    EXPECT_EQ(m_allocator->ReleaseBuffer(nullptr), E_POINTER);
    EXPECT_EQ(Counts(), std::make_pair(1L, 1L));
}

// A sample given back while a caller holds it would be handed out a second time.
TEST_F(SampleAllocatorTest, ReleaseBufferRefusesASampleStillHeld)
{
    Prepare(2, 16);
    ComRef<IMediaSample> held = Get();
    EXPECT_EQ(m_allocator->ReleaseBuffer(held.Get()), E_INVALIDARG);
    EXPECT_EQ(Counts(), std::make_pair(2L, 1L));

    // One of the two samples is free, so this succeeds without waiting, and it must not be the one
    // whose return was refused.
    ComRef<IMediaSample> other = Get(AM_GBF_NOWAIT);
    EXPECT_NE(other.Get(), held.Get());
    IMediaSample* none = nullptr;
    EXPECT_EQ(m_allocator->GetBuffer(&none, nullptr, nullptr, AM_GBF_NOWAIT), VFW_E_TIMEOUT);

    held.Reset();
    other.Reset();
    // A sample entered twice would show up as a free count above 2.
    EXPECT_EQ(Counts(), std::make_pair(2L, 2L)) << "each came back once";
}

// Four threads compete for two samples over 2000 rounds in total, so calls have to wait for each
// other. A lost wakeup would hang the test, and a lost or doubled sample would spoil the final
// counts.
TEST_F(SampleAllocatorTest, StreamingAndGraphThreadsShareItSafely)
{
    Prepare(2, 32);
    constexpr int kThreads = 4;
    constexpr int kRounds = 500;
    std::vector<std::future<int>> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.push_back(std::async(std::launch::async, [&] {
            int failures = 0;
            for (int i = 0; i < kRounds; ++i) {
                IMediaSample* sample = nullptr;
                if (m_allocator->GetBuffer(&sample, nullptr, nullptr, 0) != S_OK) {
                    // Failures are counted per thread and handed over through the future. A failed
                    // call leaves no sample to release, hence the continue.
                    ++failures;
                    continue;
                }
                // The length stays within 0 to 31 and so fits the 32-byte buffer.
                failures += sample->SetActualDataLength(i % 32) != S_OK;
                sample->Release();
            }
            return failures;
        }));
    }
    // Each get() waits for its worker, so the counts are read after the samples have been
    // returned.
    for (auto& worker : workers)
        EXPECT_EQ(worker.get(), 0);
    EXPECT_EQ(Counts(), std::make_pair(2L, 2L));
}

} // namespace
