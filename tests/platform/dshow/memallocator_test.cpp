/*
 * Checks the memory allocator and its media samples through their COM interfaces. An allocator
 * goes through SetProperties, Commit and GetBuffer in this order, and the first tests ask for
 * steps too early or too late and check the refusal. A sample goes back to its pool when its last
 * reference is released, so the tests steer the pool by resetting a ComRef and probe it with
 * AM_GBF_NOWAIT, which answers VFW_E_TIMEOUT when nothing is free. The two CMediaSampleTest groups
 * work on a pool of one, where the next GetBuffer hands out the same sample again and shows what
 * the pool cleared.
 */
#include "comtestsupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <chrono>
#include <future>
#include <memory>

namespace {

// Gives an allocator that is ready for GetBuffer. The checks are EXPECT and not ASSERT because
// ASSERT returns from the function without a value, which does not compile here; after a failure
// the helper therefore carries on.
ComRef<IMemAllocator> CommittedAllocator(long count, long size, long align)
{
    ComRef<IMemAllocator> allocator;
    EXPECT_EQ(CreateMemoryAllocator(allocator.Out()), S_OK);
    ALLOCATOR_PROPERTIES request{count, size, align, 0}, actual{};
    EXPECT_EQ(allocator->SetProperties(&request, &actual), S_OK);
    EXPECT_EQ(allocator->Commit(), S_OK);
    return allocator;
}

TEST(CMemAllocatorTest, HandsOutItsBuffersOnlyWhileCommitted)
{
    ComRef<IMemAllocator> allocator;
    ASSERT_EQ(CreateMemoryAllocator(allocator.Out()), S_OK);
    // Stays a raw pointer because the calls that use it are meant to fail and so leave no
    // reference to release.
    IMediaSample* pSample = nullptr;
    // Without properties there is no count or size to allocate from, so Commit is refused.
    EXPECT_EQ(allocator->Commit(), VFW_E_SIZENOTSET);
    ALLOCATOR_PROPERTIES request{2, 100, 16, 0}, actual{};
    ASSERT_EQ(allocator->SetProperties(&request, &actual), S_OK);
    EXPECT_EQ(actual.cBuffers, 2);
    EXPECT_EQ(actual.cbBuffer, 100);
    // The flags 0 ask for a waiting request, yet an allocator that is not committed answers at
    // once.
    EXPECT_EQ(allocator->GetBuffer(&pSample, nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
    ASSERT_EQ(allocator->Commit(), S_OK);
    // Once committed, the buffers exist in the agreed size, so even the same properties are
    // refused.
    EXPECT_EQ(allocator->SetProperties(&request, &actual), VFW_E_ALREADY_COMMITTED);

    ComRef<IMediaSample> first, second;
    ASSERT_EQ(allocator->GetBuffer(first.Out(), nullptr, nullptr, 0), S_OK);
    ASSERT_EQ(allocator->GetBuffer(second.Out(), nullptr, nullptr, 0), S_OK);
    // Both samples are held by this very thread, so without AM_GBF_NOWAIT the call would wait for
    // a release that cannot come.
    EXPECT_EQ(allocator->GetBuffer(&pSample, nullptr, nullptr, AM_GBF_NOWAIT), VFW_E_TIMEOUT);
    BYTE* pData = nullptr;
    ASSERT_EQ(first->GetPointer(&pData), S_OK);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pData) % 16, 0u);
    // 100 is no multiple of 16. Whatever padding the alignment needs between buffers is not
    // counted in the size the caller sees.
    EXPECT_EQ(first->GetSize(), 100);
    // Drops the one reference to the sample, which puts it back in the pool, so the next request
    // succeeds without waiting.
    first.Reset();
    EXPECT_EQ(allocator->GetBuffer(first.Out(), nullptr, nullptr, AM_GBF_NOWAIT), S_OK);
}

TEST(CMemAllocatorTest, RefusesAnAlignmentThatIsNoPowerOfTwo)
{
    ComRef<IMemAllocator> allocator;
    ASSERT_EQ(CreateMemoryAllocator(allocator.Out()), S_OK);
    // 3 fails the usual bit test, as 3 & 2 gives 2, but 0 passes it, as 0 & -1 gives 0, and
    // therefore needs a check of its own. -4 stands for the negative values.
    for (long align : {3L, 0L, -4L}) {
        ALLOCATOR_PROPERTIES request{1, 10, align, 0}, actual{};
        EXPECT_EQ(allocator->SetProperties(&request, &actual), VFW_E_BADALIGN) << align;
    }
}

TEST(CMemAllocatorTest, DecommitWakesAWaitingRequest)
{
    // With a pool of one, the sample in held is all there is, and the second request has to wait.
    ComRef<IMemAllocator> allocator = CommittedAllocator(1, 10, 1);
    ComRef<IMediaSample> held;
    ASSERT_EQ(allocator->GetBuffer(held.Out(), nullptr, nullptr, 0), S_OK);
    // The request must wait inside GetBuffer when Decommit comes: one that only arrives
    // afterwards would be refused without waking anything.
    auto calling = std::make_shared<std::promise<void>>();
    // The lambda keeps its own share of the promise, so set_value works on a living object however
    // far this thread has got meanwhile.
    std::future<void> entered = calling->get_future();
    // std::launch::async forces a second thread. A deferred call would not start until get(), and
    // wait_for would then report deferred instead of timeout.
    std::future<HRESULT> waited = std::async(std::launch::async, [&allocator, calling] {
        IMediaSample* pSample = nullptr;
        calling->set_value();
        return allocator->GetBuffer(&pSample, nullptr, nullptr, 0);
    });
    // The promise is set just before GetBuffer is called, so this wait alone does not show that
    // the request is inside. The 50 ms that follow give it time to get there and show that it does
    // not return.
    entered.wait();
    ASSERT_EQ(waited.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
        << "GetBuffer returned while no sample was free";
    // The sample in held is still out, so it is the decommit and not a returned sample that ends
    // the wait.
    allocator->Decommit();
    EXPECT_EQ(waited.get(), VFW_E_NOT_COMMITTED);
}

TEST(CMemAllocatorTest, ReleaseBufferTakesBackNothingButItsOwnReleasedSamples)
{
    ComRef<IMemAllocator> allocator = CommittedAllocator(2, 10, 1);
    ComRef<IMemAllocator> other = CommittedAllocator(1, 10, 1);
    ComRef<IMediaSample> held, foreign, freed;
    ASSERT_EQ(allocator->GetBuffer(held.Out(), nullptr, nullptr, 0), S_OK);
    ASSERT_EQ(allocator->GetBuffer(freed.Out(), nullptr, nullptr, 0), S_OK);
    ASSERT_EQ(other->GetBuffer(foreign.Out(), nullptr, nullptr, 0), S_OK);
    // Reset empties the ComRef, so the address must be noted first. From then on it is used
    // without a reference of its own.
    IMediaSample* pFreed = freed.Get();
    freed.Reset();   // back in the pool

    // A sample normally comes back through its own Release. Accepting it here while held still
    // refers to it would let the pool give one buffer to two users.
    EXPECT_EQ(allocator->ReleaseBuffer(held.Get()), E_INVALIDARG) << "still held";
    EXPECT_EQ(allocator->ReleaseBuffer(foreign.Get()), E_INVALIDARG) << "another pool's";
    // A second entry in the free list would later hand the same sample out twice.
    EXPECT_EQ(allocator->ReleaseBuffer(pFreed), E_INVALIDARG) << "already free";

    // The pool still has exactly its one free sample, which is not the held one.
    ComRef<IMediaSample> again;
    ASSERT_EQ(allocator->GetBuffer(again.Out(), nullptr, nullptr, AM_GBF_NOWAIT), S_OK);
    EXPECT_NE(again.Get(), held.Get());
    IMediaSample* pSample = nullptr;
    // Had one of the three calls above been accepted, the pool would have a second sample to give
    // and this request would succeed.
    EXPECT_EQ(allocator->GetBuffer(&pSample, nullptr, nullptr, AM_GBF_NOWAIT), VFW_E_TIMEOUT);
}

TEST(CMemAllocatorTest, ASampleOutKeepsItsAllocatorAlive)
{
    // The count covers the whole process, so the test compares with what it finds at the start and
    // not with 0.
    LONG before = CBaseObject::ObjectsActive();
    ComRef<IMediaSample> sample;
    {
        ComRef<IMemAllocator> allocator = CommittedAllocator(1, 10, 1);
        ASSERT_EQ(allocator->GetBuffer(sample.Out(), nullptr, nullptr, 0), S_OK);
    }
    // The ComRef to the allocator is gone, yet one more object than before is alive: the sample
    // that is still out holds it.
    EXPECT_EQ(CBaseObject::ObjectsActive(), before + 1);
    // This release gives the sample back and with it ends the last hold on the allocator.
    sample.Reset();
    EXPECT_EQ(CBaseObject::ObjectsActive(), before);
}

TEST(CMediaSampleTest, TimesFlagsAndLengthRoundTrip)
{
    ComRef<IMemAllocator> allocator = CommittedAllocator(1, 10, 1);
    ComRef<IMediaSample> sample;
    ASSERT_EQ(allocator->GetBuffer(sample.Out(), nullptr, nullptr, 0), S_OK);
    REFERENCE_TIME start = 0, stop = 0;
    // A sample without a start time is an error, while a missing stop time below is reported with
    // a success code.
    EXPECT_EQ(sample->GetTime(&start, &stop), VFW_E_SAMPLE_TIME_NOT_SET);
    REFERENCE_TIME t1 = 5, t2 = 9;
    sample->SetTime(&t1, nullptr);
    EXPECT_EQ(sample->GetTime(&start, &stop), VFW_S_NO_STOP_TIME);
    EXPECT_EQ(start, 5);
    sample->SetTime(&t1, &t2);
    EXPECT_EQ(sample->GetTime(&start, &stop), S_OK);
    EXPECT_EQ(stop, 9);
    // The flags are answered with S_OK or S_FALSE. Both count as success, so the value itself has
    // to be compared; SUCCEEDED would be true for either.
    EXPECT_EQ(sample->IsSyncPoint(), S_FALSE);
    sample->SetSyncPoint(TRUE);
    sample->SetPreroll(TRUE);
    sample->SetDiscontinuity(TRUE);
    EXPECT_EQ(sample->IsSyncPoint(), S_OK);
    EXPECT_EQ(sample->IsPreroll(), S_OK);
    EXPECT_EQ(sample->IsDiscontinuity(), S_OK);
    // The buffer has 10 bytes: 11 is refused, 4 is taken.
    EXPECT_EQ(sample->SetActualDataLength(11), VFW_E_BUFFER_OVERFLOW);
    EXPECT_EQ(sample->SetActualDataLength(4), S_OK);
    EXPECT_EQ(sample->GetActualDataLength(), 4);
    LONGLONG m1 = 0, m2 = 0;
    EXPECT_EQ(sample->GetMediaTime(&m1, &m2), VFW_E_MEDIA_TIME_NOT_SET);
    LONGLONG mStart = 3, mStop = 4;
    ASSERT_EQ(sample->SetMediaTime(&mStart, &mStop), S_OK);
    EXPECT_EQ(sample->GetMediaTime(&m1, &m2), S_OK);
    // Unlike SetTime, which accepts a start alone, media times are valid as a pair or not at all.
    EXPECT_EQ(sample->SetMediaTime(&mStart, nullptr), S_OK) << "a null stop invalidates the media times";
    EXPECT_EQ(sample->GetMediaTime(&m1, &m2), VFW_E_MEDIA_TIME_NOT_SET);

    // Back in the pool, a sample forgets all of it.
    sample.Reset();
    ASSERT_EQ(allocator->GetBuffer(sample.Out(), nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(sample->GetTime(&start, &stop), VFW_E_SAMPLE_TIME_NOT_SET);
    EXPECT_EQ(sample->IsSyncPoint(), S_FALSE);
    // The length is the whole buffer again, neither 0 nor the 4 set before.
    EXPECT_EQ(sample->GetActualDataLength(), 10);
}

TEST(CMediaSampleTest, PropertiesWriteOnlyTheFieldsThatTheSizeCovers)
{
    ComRef<IMemAllocator> allocator = CommittedAllocator(1, 10, 1);
    ComRef<IMediaSample> sample;
    ASSERT_EQ(allocator->GetBuffer(sample.Out(), nullptr, nullptr, 0), S_OK);
    ComRef<IMediaSample2> sample2;
    ASSERT_EQ(sample->QueryInterface(IID_IMediaSample2, sample2.OutVoid()), S_OK);
    // An empty type is enough: what matters is that the sample holds one, which raises its
    // type-change flag.
    CMediaType type(&GUID_NULL);
    ASSERT_EQ(sample->SetMediaType(&type), S_OK);
    ASSERT_EQ(sample->SetActualDataLength(3), S_OK);

    AM_SAMPLE2_PROPERTIES props{};
    // 32 bytes cover the first six fields: four of 4 bytes (cbData, dwTypeSpecificFlags,
    // dwSampleFlags, lActual) and two of 8 (tStart, tStop). dwStreamId begins at byte 32.
    props.cbData = 32;
    props.dwTypeSpecificFlags = 7;
    props.dwSampleFlags = AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID | AM_SAMPLE_PREROLL;
    props.lActual = 8;
    props.tStart = 100;
    props.tStop = 200;
    props.dwStreamId = 5;   // beyond the 32 bytes: not written
    ASSERT_EQ(sample2->SetProperties(32, reinterpret_cast<BYTE*>(&props)), S_OK);

    AM_SAMPLE2_PROPERTIES read{};
    ASSERT_EQ(sample2->GetProperties(sizeof(read), reinterpret_cast<BYTE*>(&read)), S_OK);
    EXPECT_EQ(read.dwTypeSpecificFlags, 7u);
    EXPECT_EQ(read.dwSampleFlags, static_cast<DWORD>(AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID | AM_SAMPLE_PREROLL |
                                                     AM_SAMPLE_TYPECHANGED))
        << "the sample keeps its own type-change flag";
    EXPECT_EQ(read.lActual, 8);
    EXPECT_EQ(read.tStart, 100);
    EXPECT_EQ(read.tStop, 200);
    EXPECT_EQ(read.dwStreamId, static_cast<DWORD>(AM_STREAM_MEDIA));
    EXPECT_EQ(sample->IsPreroll(), S_OK);

    AM_SAMPLE2_PROPERTIES head{};
    // The first 16 bytes end after lActual, so tStart, which begins at byte 16, keeps the 0 it
    // had.
    ASSERT_EQ(sample2->GetProperties(16, reinterpret_cast<BYTE*>(&head)), S_OK);
    EXPECT_EQ(head.cbData, 16u);
    EXPECT_EQ(head.lActual, 8);
    EXPECT_EQ(head.tStart, 0) << "nothing past the size asked for is written";

    // The buffer cannot be replaced, and no record is larger than the structure.
    AM_SAMPLE2_PROPERTIES all = read;
    all.lActual = 2;
    BYTE other[4] = {};
    all.pbBuffer = other;
    EXPECT_EQ(sample2->SetProperties(sizeof(all), reinterpret_cast<BYTE*>(&all)), E_INVALIDARG);
    all.pbBuffer = nullptr;
    all.cbBuffer = 4;
    EXPECT_EQ(sample2->SetProperties(sizeof(all), reinterpret_cast<BYTE*>(&all)), E_INVALIDARG);
    all.cbBuffer = 0;
    BYTE larger[sizeof(all) + 1] = {};
    std::memcpy(larger, &all, sizeof(all));
    EXPECT_EQ(sample2->SetProperties(sizeof(larger), larger), E_INVALIDARG);
    // Each refused record asked for a length of 2, so the checks must be done before the first
    // field is stored.
    EXPECT_EQ(sample->GetActualDataLength(), 8) << "a refused record changes nothing";
    EXPECT_EQ(sample2->SetProperties(sizeof(all), reinterpret_cast<BYTE*>(&all)), S_OK);
    EXPECT_EQ(sample->GetActualDataLength(), 2);
}


// The layer's samples check the record strictly: it must hold its cbData, which also limits what is set,
// and the type-change flag always says whether the sample holds a type.
TEST(CMediaSampleTest, PropertiesRecordIsCheckedStrictly)
{
    ComRef<IMemAllocator> allocator = CommittedAllocator(1, 10, 1);
    ComRef<IMediaSample> sample;
    ComRef<IMediaSample2> sample2;
    // Both interfaces refer to the one sample of the pool. If either were kept, GetBuffer with the
    // flags 0 would wait without end.
    auto takeTheSample = [&] {
        sample2.Reset();
        sample.Reset();
        return allocator->GetBuffer(sample.Out(), nullptr, nullptr, 0) == S_OK &&
               sample->QueryInterface(IID_IMediaSample2, sample2.OutVoid()) == S_OK;
    };
    ASSERT_TRUE(takeTheSample());
    AM_SAMPLE2_PROPERTIES props{};
    auto record = reinterpret_cast<BYTE*>(&props);

    // The null pointer is checked before the size: size 0 gives E_POINTER here and E_INVALIDARG
    // once there is a record.
    EXPECT_EQ(sample2->GetProperties(0, nullptr), E_POINTER);
    EXPECT_EQ(sample2->SetProperties(0, nullptr), E_POINTER);
    EXPECT_EQ(sample2->SetProperties(0, record), E_INVALIDARG);
    // Three bytes cannot hold cbData, so the record's own size could not even be read.
    EXPECT_EQ(sample2->SetProperties(sizeof(props.cbData) - 1, record), E_INVALIDARG);

    props.cbData = 16;  // stops before the time stamps
    props.dwSampleFlags = AM_SAMPLE_TIMEVALID;
    props.lActual = 4;
    props.tStart = 50;
    ASSERT_EQ(sample2->SetProperties(sizeof(props), record), S_OK);
    REFERENCE_TIME start = 0, stop = 0;
    // cbData 16 wins over the larger argument. The valid flag at byte 8 is taken, but the 50 in
    // tStart at byte 16 is not, so the sample has a valid start time of 0.
    EXPECT_EQ(sample->GetTime(&start, &stop), VFW_S_NO_STOP_TIME);
    EXPECT_EQ(start, 0) << "the record's own size limits what is set";
    EXPECT_EQ(sample->GetActualDataLength(), 4);

    props.cbData = sizeof(props);
    props.lActual = 11;
    EXPECT_EQ(sample2->SetProperties(sizeof(props), record), VFW_E_BUFFER_OVERFLOW);

    // Flags without the type change keep the type held; a flagged null type drops it.
    CMediaType type(&GUID_NULL);
    ASSERT_EQ(sample->SetMediaType(&type), S_OK);
    props.lActual = 4;
    props.dwSampleFlags = 0;
    ASSERT_EQ(sample2->SetProperties(sizeof(props), record), S_OK);
    AM_MEDIA_TYPE* pType = nullptr;
    ASSERT_EQ(sample->GetMediaType(&pType), S_OK);
    // GetMediaType hands out a copy that the caller must free.
    DeleteMediaType(pType);
    props.dwSampleFlags = AM_SAMPLE_TYPECHANGED;
    props.pMediaType = nullptr;
    ASSERT_EQ(sample2->SetProperties(sizeof(props), record), S_OK);
    EXPECT_EQ(sample->GetMediaType(&pType), S_FALSE);
    AM_SAMPLE2_PROPERTIES read{};
    ASSERT_EQ(sample2->GetProperties(sizeof(read), reinterpret_cast<BYTE*>(&read)), S_OK);
    // The flag was set in the record just passed in, but the sample holds no type now, and that
    // decides what is read back.
    EXPECT_EQ(read.dwSampleFlags & AM_SAMPLE_TYPECHANGED, 0u);

    // Back in the pool, the length is the whole buffer again and the time stamps are 0.
    ASSERT_TRUE(takeTheSample());
    ASSERT_EQ(sample2->GetProperties(sizeof(read), reinterpret_cast<BYTE*>(&read)), S_OK);
    EXPECT_EQ(read.lActual, 10);
    EXPECT_EQ(read.tStart, 0);
}

} // namespace
