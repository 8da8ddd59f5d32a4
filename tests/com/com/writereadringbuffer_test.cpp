#include "com/com/writereadringbuffer.h"

#include "tests/com/support/checkfailure.h"

#include <gtest/gtest.h>

namespace {

TEST(WriteReadRingBuffer, DeliversFirstInFirstOutAcrossTheWrap)
{
    CWriteReadRingBuffer<short> ring;
    ring.SetSize(3, 7);
    EXPECT_EQ(ring.GetCapacity(), 3u);
    EXPECT_EQ(ring.GetCount(), 0u);
    short next = 0;
    short expected = 0;
    for (int round = 0; round < 5; ++round) {
        ring.Write(next++);
        ring.Write(next++);
        EXPECT_EQ(ring.GetCount(), 2u);
        EXPECT_EQ(ring.Read(), expected++);
        EXPECT_EQ(ring.Read(), expected++);
    }
    EXPECT_EQ(ring.GetCount(), 0u);
}

TEST(WriteReadRingBuffer, SetSizeEmptiesAndFillsTheStorage)
{
    CWriteReadRingBuffer<double> ring;
    ring.SetSize(2, 1.5);
    ring.Write(3.0);
    ring.SetSize(4, -2.0);
    EXPECT_EQ(ring.GetCount(), 0u);
    EXPECT_EQ(ring.GetCapacity(), 4u);
    // Reading past the count returns the fill value: the storage was set, not left over.
    ring.Write(9.0);
    EXPECT_EQ(ring.Read(), 9.0);
    EXPECT_EQ(ring.Read(), -2.0);
}

TEST(WriteReadRingBuffer, RefusesSizeZeroAndKeepsItsState)
{
    CWriteReadRingBuffer<float> ring;
    ring.SetSize(2, 0.0f);
    ring.Write(4.0f);
    EngineTest::ExpectCheckFailure([&] { ring.SetSize(0, 0.0f); }, L"n > 0", L"CWriteReadRingBuffer<float>::SetSize",
                                   L"com/com/writereadringbuffer.h", 35);
    EXPECT_EQ(ring.GetCapacity(), 2u);
    EXPECT_EQ(ring.GetCount(), 1u);
    EXPECT_EQ(ring.Read(), 4.0f);
}

// Slots filled in place join the ring in order; a run that would wrap is not offered, and a write
// position at the end of the storage offers the run from its start.
TEST(WriteReadRingBuffer, OffersOnlyContiguousFreeSlotsForWritingInPlace)
{
    CWriteReadRingBuffer<double> ring;
    ring.SetSize(4, 0.0);
    double* slots = ring.ContiguousSlots(3);
    ASSERT_NE(slots, nullptr);
    slots[0] = 1.0;
    slots[1] = 2.0;
    slots[2] = 3.0;
    ring.CommitWritten(3);
    EXPECT_EQ(ring.GetCount(), 3u);
    EXPECT_EQ(ring.Read(), 1.0);
    EXPECT_EQ(ring.Read(), 2.0);
    EXPECT_EQ(ring.ContiguousSlots(2), nullptr);
    ring.Write(4.0);
    slots = ring.ContiguousSlots(2);
    ASSERT_NE(slots, nullptr);
    slots[0] = 5.0;
    slots[1] = 6.0;
    ring.CommitWritten(2);
    double rest[4];
    ring.ReadInto(rest, 4);
    EXPECT_EQ(rest[0], 3.0);
    EXPECT_EQ(rest[1], 4.0);
    EXPECT_EQ(rest[2], 5.0);
    EXPECT_EQ(rest[3], 6.0);
    EXPECT_EQ(ring.GetCount(), 0u);
    // Writing goes on after the slots filled in place.
    ring.Write(7.0);
    EXPECT_EQ(ring.Read(), 7.0);
}

} // namespace
