#include "com/com/detail/chunkschedule.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ResampleKernel::DueOutput;

struct PeriodCase
{
    int L;
    int M;
    double phase;
    int bits;
    size_t inputs;  // of the chunk before
};

// The first period of the next chunk, found from the chunk before, is the one its own steps list, for
// chunks that end anywhere in a period, with several outputs per sample and with fractional phases.
TEST(NextPeriod, IsWhatTheStepsOfTheNextChunkList)
{
    const PeriodCase cases[] = {{147, 160, 3969.0, 0, 256}, {147, 160, 3969.0, 0, 1000}, {147, 160, 50.0, 0, 333},
                                {160, 147, 4400.0, 0, 200}, {3, 7, 10.5, 1, 40},         {5, 2, 7.75, 2, 97},
                                {1, 2, 51.0, 0, 64},         {4, 1, 0.0, 0, 9}};
    const int32_t numTaps = 20;
    for (const PeriodCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.L << "/" << c.M << " after " << c.inputs << " inputs");
        std::vector<DueOutput> first(c.inputs * 8 + 8);
        CFixedPointPhaseSteps steps(c.phase, c.L, c.M, c.bits);
        const DueList due = TakeChunk(steps, numTaps, c.L, c.inputs, first.data());
        ASSERT_EQ(due.regularFrom, 0u);
        ASSERT_GE(due.listed, static_cast<size_t>(c.L));
        std::vector<DueOutput> period(c.L);
        NextPeriod(due, first.data(), c.L, c.inputs, period.data());

        // A chunk long enough to list its whole first period one by one.
        const size_t nextInputs = static_cast<size_t>(c.M) + 2;
        std::vector<DueOutput> next(nextInputs * 8 + 8);
        CFixedPointPhaseSteps nextSteps = steps;
        const DueList listed = TakeChunk(nextSteps, numTaps, c.L, nextInputs, next.data());
        ASSERT_GE(listed.listed, static_cast<size_t>(c.L));
        for (int i = 0; i < c.L; ++i) {
            EXPECT_EQ(period[i].newest, next[i].newest) << "output " << i;
            EXPECT_EQ(period[i].branch, next[i].branch) << "output " << i;
        }

        // The chunk taken after the known period counts the same outputs and leaves the same phase.
        std::vector<DueOutput> after(nextInputs * 8 + 8);
        CFixedPointPhaseSteps afterSteps = steps;
        const DueList known = TakeChunkAfterPeriod(afterSteps, period.data(), c.L, nextInputs, after.data());
        EXPECT_EQ(known.count, listed.count);
        EXPECT_EQ(afterSteps.Phase(), nextSteps.Phase());
    }
}

} // namespace
