#include "com/com/detail/kernel/resamplekernel.h"

#include "tests/com/support/kernelpaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using ResampleKernel::DueOutput;
using ResampleKernel::Path;

// The defining sum, newest sample with tap 0, one term after the other.
double Expected(const std::vector<double>& window, const std::vector<double>& taps, int32_t newest)
{
    double acc = 0.0;
    for (size_t k = 0; k < taps.size(); ++k)
        acc = acc + window[newest - k] * taps[k];
    return acc;
}

struct DueListCase
{
    const char* name;
    int32_t branches;
    int32_t taps;
    int32_t stride;     // of the regular part; outputs L apart lie stride samples apart
    int breakEvery;     // 0: regular; n: every n-th output gets a random position and branch
    int32_t perSample = 2;  // outputs of a period that share their newest sample
    int32_t periods = 0;    // the outputs of that many periods; 0: as many as the window holds
    bool infiniteSample = false;  // one sample of the window is infinite
    int32_t spacing = 1;    // samples between neighbouring outputs of a period that do not share one
};

void PrintTo(const DueListCase& c, std::ostream* os)
{
    *os << c.name;
}

class KernelDueLists : public ::testing::TestWithParam<std::tuple<DueListCase, Path>>
{
protected:
    void SetUp() override { EngineTest::SkipUnlessAvailable(std::get<1>(GetParam())); }
};

// Regular families fill the lanes; broken patterns, strides beyond the reordering limit and short
// families must come out exactly as well.
TEST_P(KernelDueLists, GiveTheDefiningSumBitForBit)
{
    const auto& [c, path] = GetParam();
    std::mt19937 random(11);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    const size_t windowSize = std::max<size_t>(20000, 60 * static_cast<size_t>(c.stride));
    std::vector<double> window(windowSize + ResampleKernel::kLanePadding);
    for (double& v : window)
        v = value(random) * 1000.0;
    if (c.infiniteSample)
        window[c.taps + 3 * c.stride + 5] = -std::numeric_limits<double>::infinity();
    std::vector<std::vector<double>> bank(c.branches, std::vector<double>(c.taps));
    std::vector<const double*> branches;
    for (std::vector<double>& branch : bank) {
        for (double& tap : branch)
            tap = value(random);
        branches.push_back(branch.data());
    }
    // The same bank with zeros around every branch, as the engine gives it where it fits.
    const size_t paddedBranch = static_cast<size_t>(c.taps) + ResampleKernel::kTapPadding;
    std::vector<double> padded(bank.size() * paddedBranch + ResampleKernel::kTapPadding, 0.0);
    std::vector<const double*> paddedBranches;
    for (size_t b = 0; b < bank.size(); ++b) {
        double* const taps = padded.data() + ResampleKernel::kTapPadding + b * paddedBranch;
        std::copy(bank[b].begin(), bank[b].end(), taps);
        paddedBranches.push_back(taps);
    }
    std::vector<DueOutput> due;
    std::uniform_int_distribution<int32_t> anyNewest(c.taps - 1, static_cast<int32_t>(windowSize) - 1);
    std::uniform_int_distribution<int32_t> anyBranch(0, c.branches - 1);
    for (int32_t m = 0;; ++m) {
        const int32_t newest = c.taps - 1 + (m / c.branches) * c.stride + (m % c.branches) / c.perSample * c.spacing;
        if (newest >= static_cast<int32_t>(windowSize) || (c.periods && m == c.periods * c.branches))
            break;
        if (c.breakEvery && m % c.breakEvery == 0)
            due.push_back({anyNewest(random), anyBranch(random)});
        else
            due.push_back({newest, m % c.branches});
    }
    ASSERT_GE(due.size(), 50u);

    // A regular list is also given as its first period only: the rest follows from it.
    std::vector<size_t> listings{due.size()};
    if (!c.breakEvery)
        listings.push_back(static_cast<size_t>(c.branches));
    for (size_t listed : listings)
    for (int32_t padding : {0, ResampleKernel::kTapPadding}) {
        std::vector<double> out(due.size(), -7.0);
        std::vector<double> scratch(
            ResampleKernel::ScratchSize(windowSize, static_cast<size_t>(c.taps), static_cast<size_t>(c.stride)));
        // A regular list may be trusted as regular; any other list is checked family by family.
        const size_t regularFrom = c.breakEvery ? SIZE_MAX : 0;
        path->function({window.data(), windowSize, padding ? paddedBranches.data() : branches.data(), c.branches,
                        c.taps, due.data(), listed, due.size(), regularFrom, c.breakEvery ? 0 : c.stride, out.data(),
                        scratch.data(), scratch.size(), padding});
        size_t mismatches = 0;
        for (size_t s = 0; s < due.size(); ++s) {
            const double expected = Expected(window, bank[due[s].branch], due[s].newest);
            if (std::memcmp(&out[s], &expected, sizeof expected) != 0 && mismatches++ < 3)
                ADD_FAILURE() << path->name << " output " << s << ": " << out[s] << " != " << expected;
        }
        EXPECT_EQ(mismatches, 0u) << path->name << " " << c.name << ", " << listed << " listed, padding " << padding;
    }
}

// An output before the regular part whose family reaches beyond the listed outputs: the rest of the
// family follows from the last listed period, whatever the storage after the list holds.
class KernelDueList : public EngineTest::PerPath {};

TEST_P(KernelDueList, AFamilyBeyondTheListedOutputsFollowsTheRegularSchedule)
{
    const Path path = GetParam();
    const int32_t taps = 4;
    const int32_t stride = 5000;  // beyond the span limit: computed by families
    const size_t windowSize = 6000;
    std::vector<double> window(windowSize + ResampleKernel::kLanePadding);
    for (size_t i = 0; i < window.size(); ++i)
        window[i] = static_cast<double>(i % 97) - 40.0;
    std::vector<double> branch{0.5, -0.25, 0.125, 1.0};
    const double* branches[] = {branch.data()};
    // Output 0 comes before the regular part, output 1 is regular, output 2 follows from it (newest
    // 12 + 5000). The stale entry after the list would continue the family 0, 1 (9 samples apart).
    std::vector<DueOutput> due{{3, 0}, {12, 0}, {21, 0}};
    std::vector<double> out(3, -7.0);
    std::vector<double> scratch(ResampleKernel::ScratchSize(windowSize, taps, stride));
    path->function({window.data(), windowSize, branches, 1, taps, due.data(), 2, 3, 1, stride, out.data(),
                    scratch.data(), scratch.size()});
    EXPECT_EQ(out[0], Expected(window, branch, 3));
    EXPECT_EQ(out[1], Expected(window, branch, 12));
    EXPECT_EQ(out[2], Expected(window, branch, 12 + stride));
}

INSTANTIATE_TEST_SUITE_P(Paths, KernelDueList, ::testing::ValuesIn(EngineTest::VectorPaths()), EngineTest::PathName);

const DueListCase kDueListCases[] = {
    {"neighbours", 1, 52, 1, 0},        {"half rate", 1, 102, 2, 0},     {"four branches", 4, 50, 1, 0},
    {"147 branches", 147, 54, 160, 0},  {"two thirds", 2, 76, 3, 0},     {"broken", 3, 40, 7, 5},
    {"often broken", 2, 33, 2, 2},      {"wide stride", 1, 20, 5000, 0}, {"odd taps", 5, 7, 11, 0},
    {"two taps", 1, 2, 1, 0},           {"two per sample", 2, 40, 1, 0, 2}, {"four per sample", 4, 50, 1, 0, 4},
    {"eight per sample", 8, 30, 1, 0, 8},
    // Fewer taps than the periods of a sliding pass: its first rows are the members' newest.
    {"four per sample with three taps", 4, 3, 1, 0, 4},
    // Few periods per lane: neighbouring outputs share their rows, unless they lie as far apart as the taps.
    {"147 branches in four periods", 147, 54, 160, 0, 1, 4}, {"147 branches in three periods", 147, 54, 160, 0, 1, 3},
    {"147 branches in two periods", 147, 54, 160, 0, 1, 2},
    {"outputs further apart than the taps", 16, 4, 40, 0, 1, 4},
    // An infinite sample makes the sums that take it infinite and leaves the others finite.
    {"147 branches in four periods with an infinite sample", 147, 54, 160, 0, 1, 4, true},
    {"neighbours with an infinite sample", 1, 52, 1, 0, 2, 0, true},
    // Neighbouring outputs further apart than the padding of a padded bank.
    {"16 branches three samples apart in four periods", 16, 60, 48, 0, 1, 4, false, 3},
};

INSTANTIATE_TEST_SUITE_P(
    Cases, KernelDueLists,
    ::testing::Combine(::testing::ValuesIn(kDueListCases), ::testing::ValuesIn(EngineTest::VectorPaths())),
    EngineTest::CaseAndPathName<DueListCase>);

TEST(KernelDispatch, ChoosesTheWidestAvailablePathAndForcesOnlyAvailableOnes)
{
    const Path best = ResampleKernel::Best();
    EXPECT_TRUE(ResampleKernel::IsAvailable(ResampleKernel::Plain()));
    EXPECT_TRUE(ResampleKernel::IsAvailable(ResampleKernel::Named("sse2")));
    EXPECT_EQ(ResampleKernel::Active(), best);
    for (Path path : ResampleKernel::AllPaths()) {
        const Path before = ResampleKernel::Active();
        const bool forced = ResampleKernel::Force(path);
        EXPECT_EQ(forced, path <= best);
        EXPECT_EQ(ResampleKernel::Active(), forced ? path : before);
    }
    ResampleKernel::Force(best);
    EXPECT_EQ(ResampleKernel::Plain()->function, nullptr);
}

} // namespace
