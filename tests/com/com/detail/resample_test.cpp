/*
 * Tests CResample, a streaming sample rate converter, from its parameter checks through timing,
 * exact sample values and block delivery to memory allocations. The exactness tests build an
 * engine, compute the expected outputs from its own coefficients with PlainResampler, call Reset,
 * push random input through Stream and compare bit for bit. Where integer factors and quarter
 * offsets do not describe the case, or the filter changes in mid-stream, the engine's own plain
 * kernel path is the reference instead. Reset has to precede any output, since it sizes the output
 * ring and sets the output limit and the start offset. ForcedPath selects a kernel path for its
 * scope, so parameterized tests repeat one comparison per path.
 */
#include "com/com/detail/resample.h"

#include "tests/com/support/allocationcounter.h"
#include "tests/com/support/bitidentical.h"
#include "tests/com/support/checkfailure.h"
#include "tests/com/support/designparameters.h"
#include "tests/com/support/enginestream.h"
#include "tests/com/support/kernelpaths.h"
#include "tests/com/support/plainresampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using EngineTest::ExpectBitIdentical;
using EngineTest::ExpectCheckFailure;
using EngineTest::ExpectExplainedCheckFailure;

const wchar_t* const kResampleFile = L"com/com/detail/resample.cpp";
// Ordered comparisons with NaN are false, so a check that states the range that must hold refuses
// it. A check rewritten as "fail if below or above" would let NaN through, and the NaN cases below
// would catch that.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---- parameter checks

struct ParameterCase
{
    double attenuation;
    double percentPass;
    const wchar_t* condition;  // nullptr: accepted
    int line;
};

class InitFilterParameters : public ::testing::TestWithParam<ParameterCase> {};

TEST_P(InitFilterParameters, AreCheckedBeforeAnythingChanges)
{
    // A null condition marks an accepted design, for which only the absence of an exception is
    // tested. The extra parentheses around the constructor call keep the comma between the
    // template arguments from splitting the macro argument.
    const ParameterCase& c = GetParam();
    if (!c.condition) {
        EXPECT_NO_THROW((CResample<double, float>(1, 2.0, c.attenuation, c.percentPass)));
        return;
    }
    ExpectCheckFailure([&] { CResample<double, float>(1, 2.0, c.attenuation, c.percentPass); }, c.condition,
                       L"CResample<double,float>::InitFilter", kResampleFile, c.line);

    // A constructor that throws leaves no object to inspect. This second engine already has a
    // valid design with other factors, so a refused InitFilter that had stored anything before its
    // checks would show in the three values compared below.
    CResample<float, char> engine(2, 3.0, 80, 0.9);
    ExpectCheckFailure([&] { engine.InitFilter(1, 2.0, c.attenuation, c.percentPass); }, c.condition,
                       L"CResample<float,char>::InitFilter", kResampleFile, c.line);
    EXPECT_EQ(engine.m_numFiltCoeff, 76);
    EXPECT_EQ(engine.GetInterpolationFactor(), 2);
    EXPECT_EQ(engine.GetDecimationFactor(), 3.0);
}

const wchar_t* const kAttenuation = L"attenuation >= 20 && attenuation <= 140";
const wchar_t* const kPassband = L"percentPass >= 0.01 && percentPass <= 0.99";

INSTANTIATE_TEST_SUITE_P(
    Cases, InitFilterParameters,
    ::testing::Values(ParameterCase{19.99, 0.9, kAttenuation, 517}, ParameterCase{140.01, 0.9, kAttenuation, 517},
                      ParameterCase{kNaN, 0.9, kAttenuation, 517}, ParameterCase{19.99, 0.009, kAttenuation, 517},
                      ParameterCase{80, 0.009, kPassband, 518}, ParameterCase{80, 0.991, kPassband, 518},
                      ParameterCase{80, kNaN, kPassband, 518}, ParameterCase{20, 0.9, nullptr, 0},
                      ParameterCase{140, 0.9, nullptr, 0}, ParameterCase{80, 0.01, nullptr, 0},
                      ParameterCase{80, 0.99, nullptr, 0}));

class OversizedDesigns : public ::testing::TestWithParam<EngineTest::DesignParameters> {};

TEST_P(OversizedDesigns, AreRefusedBeforeAnythingChanges)
{
    const EngineTest::DesignParameters& c = GetParam();
    // The engine starts from a small valid design: 102 coefficients and 500 history samples. The
    // refusal must come before the history is resized or the factors are stored, so the same three
    // values are expected afterwards.
    CResample<double, short> engine(1, 2.0, 80, 0.9);
    ExpectExplainedCheckFailure([&] { engine.InitFilter(c.L, c.M, c.attenuation, c.percentPass); },
                                L"design.numTotalTaps <= kMaxFilterTaps");
    EXPECT_EQ(engine.m_numFiltCoeff, 102);
    EXPECT_EQ(engine.GetDecimationFactor(), 2.0);
    EXPECT_EQ(engine.GetHistory().size(), 500u);
}

// The parameters are within the ranges checked above, so it is the tap count that has to stop
// them. The design grows through a large M, a large L or a narrow transition. A NaN for M has to
// end at the same condition.
INSTANTIATE_TEST_SUITE_P(Cases, OversizedDesigns,
                         ::testing::Values(EngineTest::DesignParameters{1, 1e7, 140, 0.99}, EngineTest::DesignParameters{1, 1e5, 140, 0.99},
                                           EngineTest::DesignParameters{1, 1e6, 80, 0.9},
                                           EngineTest::DesignParameters{1000000, 3.0, 140, 0.99},
                                           EngineTest::DesignParameters{1, kNaN, 80, 0.9}));

// ---- construction and history

TEST(ResampleConstruction, SetsTheStartingValuesAndAZeroHistory)
{
    const CResample<double, double> engine(1, 2.0, 80, 0.9);
    // The history holds 500 samples although twice the 102 coefficients is only 204. The longer
    // design below has 1840 coefficients and 3680 samples, which is exactly twice, so 500 acts as
    // the lower bound.
    EXPECT_EQ(engine.m_numFiltCoeff, 102);
    EXPECT_EQ(engine.GetHistory(), std::vector<double>(500, 0.0));
    EXPECT_EQ(engine.GetHistoryWriteIndex(), 0);
    EXPECT_EQ(engine.GetPhase(), 0.0);
    // With L = 1 and M = 2 the two edges lie symmetrically around 1/4: 0.9 / 4 = 0.225 and 1.1 / 4
    // = 0.275. A larger percentPass moves both towards the middle and makes the filter longer.
    EXPECT_EQ(engine.GetPassFreq(), 0.9 / 4);
    EXPECT_EQ(engine.GetStopFreq(), 1.1 / 4);
    EXPECT_EQ(engine.GetFilterCoeffs().size(), 1u);

    const CResample<char, __int64> long_(1, 2.0, 140, 0.99);
    EXPECT_EQ(long_.m_numFiltCoeff, 1840);
    EXPECT_EQ(long_.GetHistory(), std::vector<__int64>(3680, 0));
}

TEST(ResampleHistory, GrowsInTimeOrderAndNeverShrinks)
{
    CResample<double, double> engine(1, 2.0, 80, 0.9);
    // The output size of 0 in the call below leaves the outputs waiting in the ring, so Reset asks
    // for a ring large enough for the roughly 300 outputs that 700 inputs give at M = 2.
    engine.Reset(1000, 1000, 0.0);
    std::vector<double> input(700);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<double>(i + 1);
    std::vector<double> out(1000);
    size_t index = 0;
    bool done = false;
    engine.ResampleBlockwise(out.data(), 0, input.data(), input.size(), index, false, done);
    // 700 samples went into 500 slots, so the write index wrapped to 200. Slot 200 now holds the
    // oldest sample still kept, input[200], and slots 0 to 199 hold the newest 200 samples.
    ASSERT_EQ(engine.GetHistoryWriteIndex(), 200);

    EXPECT_EQ(engine.InitFilter(1, 2.0, 140, 0.99), 1840);
    const std::vector<double>& grown = engine.GetHistory();
    ASSERT_EQ(grown.size(), 3680u);
    // Growing has to unroll the ring: the oldest sample moves to slot 0 and the newest to slot
    // 499, and writing goes on at 500. Copying the slots unchanged would put the newest samples
    // before older ones and leave the zeros in the middle of the signal.
    EXPECT_EQ(engine.GetHistoryWriteIndex(), 500);
    for (size_t slot = 0; slot < 500; ++slot)
        EXPECT_EQ(grown[slot], input[200 + slot]) << slot;
    for (size_t slot = 500; slot < grown.size(); ++slot)
        EXPECT_EQ(grown[slot], 0.0) << slot;

    // This is a copy because grown may refer to the engine's own vector, and comparing that with
    // itself would prove nothing. The return to the shorter filter must leave size, contents and
    // write index alone.
    const std::vector<double> before = grown;
    EXPECT_EQ(engine.InitFilter(1, 2.0, 80, 0.9), 102);
    EXPECT_EQ(engine.GetHistory(), before);
    EXPECT_EQ(engine.GetHistoryWriteIndex(), 500);
}

// ---- timing

struct TimingCase
{
    // In these cases firstOutputInput equals expectedNc. With 52 taps the first output arrives
    // with input 52, the 53rd sample, because its centre lies half a filter after input 0 and it
    // needs another half filter of input beyond that.
    int L;
    double M;
    double startOffset;
    int expectedNc;
    size_t firstOutputInput;     // index of the input sample that brings the first output
    size_t outputsWithIt;        // outputs that this sample brings
    std::vector<int> branches;   // of the first outputs, from the filter of known taps below
};

class ResampleTiming : public ::testing::TestWithParam<TimingCase> {};

// An impulse at input 1 gives output (newest n, branch b) = tap n - 1 of branch b: this finds the branch.
TEST_P(ResampleTiming, DeliversTheFirstOutputsWithTheirInputSample)
{
    const TimingCase& c = GetParam();
    CResample<double, double> engine(c.L, c.M, 80, 0.9);
    ASSERT_EQ(engine.m_numFiltCoeff, c.expectedNc);
    engine.Reset(16, 1000, c.startOffset);
    std::vector<double> outputs;
    double out[16];
    // Samples go in one at a time with an output size of 0, so nothing is delivered and
    // GetPendingOutput shows exactly which sample brought the first outputs. A start one sample
    // early or late fails at that sample.
    for (size_t i = 0; i <= c.firstOutputInput; ++i) {
        // The impulse sits at input 1 because the first output reaches back exactly that far. With
        // newest input 52 and taps 0 to 51, input 1 meets tap 51, the last of the branch, while
        // input 0 is already out of reach.
        const double sample = i == 1 ? 1.0 : 0.0;
        size_t index = 0;
        bool done = false;
        engine.ResampleBlockwise(out, 0, &sample, 1, index, false, done);
        const size_t pending = engine.GetPendingOutput();
        if (i < c.firstOutputInput)
            ASSERT_EQ(pending, 0u) << "input " << i;
        else
            ASSERT_EQ(pending, c.outputsWithIt);
    }
    size_t index = 0;
    bool done = false;
    // Finishing hands out a block shorter than the 16 requested, which is what allows one or two
    // pending outputs to be read here.
    const size_t n = engine.ResampleBlockwise(out, 16, nullptr, 0, index, true, done);
    ASSERT_EQ(n, c.outputsWithIt);
    for (size_t m = 0; m < c.branches.size() && m < n; ++m)
        EXPECT_EQ(out[m], engine.GetFilterCoeffs()[c.branches[m]][c.firstOutputInput - 1]) << "output " << m;
}

INSTANTIATE_TEST_SUITE_P(Cases, ResampleTiming,
                         ::testing::Values(TimingCase{1, 1.0, 0.0, 52, 52, 1, {0}},
                                           TimingCase{2, 1.0, 0.0, 50, 50, 2, {0, 1}},
                                           TimingCase{1, 2.0, 0.0, 102, 102, 1, {0}},
                                           TimingCase{2, 3.0, 0.25, 76, 76, 1, {0}}));

TEST(ResampleTiming, PassesSamplesThroughDelayedByHalfTheFilterWithoutRateChange)
{
    CResample<double, int> engine(1, 1.0, 80, 0.9);
    engine.Reset(256, 1000, 0.0);
    const std::vector<int> input = EngineTest::RandomSamples<int>(300, 5);
    const std::vector<double> output = EngineTest::Stream(engine, input, {300}, 256);
    // Output m has input 52 + m as its newest sample and 26 + m at its centre, so the first 52 of
    // the 300 inputs bring no output and 248 remain.
    ASSERT_EQ(output.size(), 300u - 52);
    // The tolerance has a part relative to the sample and a fixed part. The fixed part leaves room
    // for what the other taps add from large neighbours when the sample itself is small.
    for (size_t m = 0; m < output.size(); ++m)
        EXPECT_NEAR(output[m], input[26 + m], 1e-12 * std::abs(input[26 + m]) + 1e-3) << m;
}

TEST(ResampleTiming, UsesHalfPhasesForTwoThirdsWithAQuarterOffset)
{
    // tau = 38.25, 39.75, 41.25 are used as 38, 39.5, 41: newest inputs 76, 77, 79 with branches 0, 1, 0.
    CResample<double, double> engine(2, 3.0, 80, 0.9);
    // The 1 in the last field is the start offset in quarters of an input sample, the same 0.25
    // that Reset receives below.
    const PlainResampler::Timing timing{2, 3, 76, 1};
    const PlainResampler::OutputPosition expected[] = {{76, 0}, {77, 1}, {79, 0}};
    // The reference's own positions are checked against the hand-worked numbers first. Without
    // this, an error shared by PlainResampler and the engine would go unnoticed in the exactness
    // tests.
    for (int m = 0; m < 3; ++m) {
        const PlainResampler::OutputPosition p = PlainResampler::PositionOf(timing, m);
        EXPECT_EQ(p.newestInput, expected[m].newestInput);
        EXPECT_EQ(p.branch, expected[m].branch);
    }
    engine.Reset(16, 1000, 0.25);
    // 80 samples end with input 79, which the third output needs. A fourth, at 42.5, would need
    // input 80, so exactly three come out. With the impulse at input 4 they show taps 72, 73 and
    // 75, the last being the final tap of the 76.
    std::vector<double> impulse(80, 0.0);
    impulse[4] = 1.0;
    double out[16];
    size_t index = 0;
    bool done = false;
    ASSERT_EQ(engine.ResampleBlockwise(out, 16, impulse.data(), impulse.size(), index, true, done), 3u);
    for (int m = 0; m < 3; ++m)
        EXPECT_EQ(out[m], engine.GetFilterCoeffs()[expected[m].branch][expected[m].newestInput - 4]);
}

// ---- exactness against the plain evaluation

struct ExactCase
{
    int L;
    int M;
    double attenuation;
    double percentPass;
    // The start offset in quarters of an input sample, which Reset receives divided by 4: 1 means
    // 0.25 and -400 means 100 samples before the nominal start. Quarters are exact in binary, so
    // the engine's phase and the integer reference can agree exactly.
    int startQuarters;
};

const ExactCase kExactCases[] = {
    {1, 1, 80, 0.9, 0},     {1, 2, 80, 0.9, 0},    {2, 3, 80, 0.9, 1},     {4, 1, 80, 0.9, 0},
    {147, 160, 80, 0.9, 0}, {160, 147, 80, 0.9, 2}, {3, 7, 40, 0.5, -2},   {5, 2, 60, 0.8, 3},
    {7, 1, 30, 0.7, -400},  {1, 3, 140, 0.99, 0},   {11, 13, 25, 0.95, 5},
};

template <typename T>
const char* SampleTypeName()
{
    // Types other than the five tested fall through to "double", so a new sample type needs its
    // own branch or its traces carry the wrong name.
    if constexpr (std::is_same_v<T, char>)
        return "char";
    else if constexpr (std::is_same_v<T, short>)
        return "short";
    else if constexpr (std::is_same_v<T, int>)
        return "int";
    else if constexpr (std::is_same_v<T, __int64>)
        return "__int64";
    else if constexpr (std::is_same_v<T, float>)
        return "float";
    else
        return "double";
}

using OutputCapablePairs =
    std::tuple<std::pair<float, char>, std::pair<float, short>, std::pair<float, int>, std::pair<float, __int64>,
               std::pair<float, float>, std::pair<float, double>, std::pair<double, char>, std::pair<double, short>,
               std::pair<double, int>, std::pair<double, __int64>, std::pair<double, float>, std::pair<double, double>>;

// Calls body with a std::pair<TOut, TIn> for each pair of types that streams, under a trace naming it.
template <typename Body>
void ForEachOutputCapablePair(Body&& body)
{
    // The pair arrives as a default-constructed value whose only use is to carry its two types.
    // The trace lives until the body returns. A fatal assertion in a helper called by the body
    // leaves only that helper, so the remaining pairs still run.
    const auto one = [&body](auto pair) {
        using Pair = decltype(pair);
        SCOPED_TRACE(std::string(SampleTypeName<typename Pair::first_type>()) + " from " +
                     SampleTypeName<typename Pair::second_type>());
        body(pair);
    };
    std::apply([&one](auto... pairs) { (one(pairs), ...); }, OutputCapablePairs{});
}

// One instance per path, each for every pair of types.
class ResampleExactness : public EngineTest::PerPath {};

// The plain evaluation of the input with the engine's filter and the case's start.
template <typename TOut, typename TIn>
std::vector<TOut> PlainOutputs(CResample<TOut, TIn>& engine, const ExactCase& c, const std::vector<TIn>& input)
{
    // The coefficients come from the engine itself, so a difference points to the evaluation or
    // the timing and not to the filter design. The cast to int loses nothing because ExactCase
    // holds M as an int.
    const PlainResampler::Timing timing{engine.GetInterpolationFactor(),
                                        static_cast<int>(engine.GetDecimationFactor()), engine.m_numFiltCoeff,
                                        c.startQuarters};
    return PlainResampler::Resample<TOut>(engine.GetFilterCoeffs(), timing, input);
}

template <typename TOut, typename TIn>
void ExpectStreamsMatchThePlainEvaluation(const ExactCase& c, unsigned seed, ResampleKernel::Path path)
{
    using EngineTest::Split;
    CResample<TOut, TIn> engine(c.L, c.M, c.attenuation, c.percentPass);
    // The first outputs need a whole filter of input, so its length is added to the 1500 samples.
    // Even the fixed case with L = 1 and M = 3 then gives about 500 outputs, well above the 100
    // required below.
    const std::vector<TIn> input = EngineTest::RandomSamples<TIn>(1500 + engine.m_numFiltCoeff, seed);
    const std::vector<TOut> expected = PlainOutputs(engine, c, input);
    ASSERT_GT(expected.size(), 100u);

    // The ring of the random split holds 3072 samples: it wraps many times in the stream, so that results
    // written in place and results copied around the wrap both occur.
    const struct { Split split; size_t outBlock; size_t maxOut; } runs[] = {
        {Split::SingleSamples, 3, 16384}, {Split::RandomSizes, 61, 1024}, {Split::OneBlock, 16384, 16384}};
    const EngineTest::ForcedPath forced(path);
    for (const auto& run : runs) {
        // One engine serves all three runs, so Reset must bring back a start that depends on
        // nothing from the run before. History left over would show in the cases that start before
        // the first sample, and a leftover phase in all of them.
        engine.Reset(run.maxOut, expected.size(), c.startQuarters / 4.0);
        const std::vector<TOut> streamed = EngineTest::Stream(
            engine, input, EngineTest::BlockSizes(run.split, input.size(), 97, seed), run.outBlock);
        ASSERT_EQ(streamed.size(), expected.size());
        ExpectBitIdentical(streamed, expected, ::testing::Message() << "L " << c.L << " M " << c.M << " split "
                                                                    << static_cast<int>(run.split));
    }
}

// Streams the input in random blocks, redesigning the filter after the first half: the second filter
// needs more history, which InitFilter grows in mid-stream.
template <typename TOut, typename TIn>
std::vector<TOut> StreamWithRedesign(const ExactCase& first, const ExactCase& second, const std::vector<TIn>& input)
{
    CResample<TOut, TIn> engine(first.L, first.M, first.attenuation, first.percentPass);
    // The start is fixed at 0, so startQuarters of both designs is not read here. The limit of
    // 2^30 outputs is far above what the input can give and never cuts the stream.
    engine.Reset(16384, 1u << 30, 0.0);
    const std::vector<size_t> sizes = EngineTest::BlockSizes(EngineTest::Split::RandomSizes, 0, 300, 21);
    const std::vector<TIn> firstHalf(input.begin(), input.begin() + input.size() / 2);
    const std::vector<TIn> secondHalf(input.begin() + input.size() / 2, input.end());
    // Stream finishes each half: the output limit is never reached, so the samples of the first half all
    // come out before the redesign.
    std::vector<TOut> output = EngineTest::Stream(engine, firstHalf, sizes, 64);
    // There is no Reset after the redesign: the second half has to continue with the history of
    // the first half. The samples around the change therefore meet the new taps, which is where a
    // wrongly ordered history would show.
    engine.InitFilter(second.L, second.M, second.attenuation, second.percentPass);
    const std::vector<TOut> rest = EngineTest::Stream(engine, secondHalf, sizes, 64);
    output.insert(output.end(), rest.begin(), rest.end());
    return output;
}

TEST_P(ResampleExactness, EveryBlockSplitGivesThePlainEvaluationBitForBit)
{
    ForEachOutputCapablePair([this](auto pair) {
        unsigned seed = 1;
        // The seed advances with each case, so the cases get different input, while each pair of
        // types and each path starts again from seed 1 and repeats the same sequence.
        for (const ExactCase& c : kExactCases)
            ExpectStreamsMatchThePlainEvaluation<typename decltype(pair)::first_type,
                                                 typename decltype(pair)::second_type>(c, seed++, GetParam());
    });
}

TEST_P(ResampleExactness, RandomFactorPairsGiveThePlainEvaluationBitForBit)
{
    ForEachOutputCapablePair([this](auto pair) {
        std::mt19937 random(77);
        std::uniform_int_distribution<int> factor(1, 24);
        std::uniform_int_distribution<int> quarters(-8, 8);
        // The draws stand in a braced list, which evaluates from left to right, so L, M and the
        // offset come in a fixed order. A different generator seed could draw a ratio such as 1 to
        // 24, which gives only about 62 outputs and fails the check for more than 100.
        for (unsigned i = 0; i < 6; ++i)
            ExpectStreamsMatchThePlainEvaluation<typename decltype(pair)::first_type,
                                                 typename decltype(pair)::second_type>(
                {factor(random), factor(random), 50, 0.8, quarters(random)}, 100 + i, GetParam());
    });
}

// A start far before the first sample makes the schedule regular within the first sample after the
// warm-up, after a burst of outputs: blocks that end one, two, ... samples later must come out exactly,
// also when fewer than a period of regular outputs falls into the sample before the block's last one.
class ResampleRegularStart : public EngineTest::PerPath {};

TEST_P(ResampleRegularStart, BlocksEndingJustAfterTheScheduleBecomesRegular)
{
    const EngineTest::ForcedPath forced(GetParam());
    const ExactCase cases[] = {{5, 2, 60, 0.8, -400}, {7, 3, 50, 0.8, -300}, {9, 4, 40, 0.8, -200}};
    for (const ExactCase& c : cases) {
        CResample<double, double> engine(c.L, c.M, c.attenuation, c.percentPass);
        const std::vector<double> input = EngineTest::RandomSamples<double>(1500 + engine.m_numFiltCoeff, 5);
        const std::vector<double> expected = PlainOutputs(engine, c, input);
        // Half the filter is the warm-up, during which no output can appear. The first block
        // therefore ends 1 to 8 samples after it, and the second size is large enough to take all
        // the rest in one block.
        const size_t warm = static_cast<size_t>(engine.m_numFiltCoeff / 2);
        for (size_t first = 1; first <= 8; ++first) {
            engine.Reset(16384, expected.size(), c.startQuarters / 4.0);
            ExpectBitIdentical(EngineTest::Stream(engine, input, {warm + first, input.size()}, 16384), expected,
                               ::testing::Message() << "L " << c.L << " M " << c.M << " first block " << warm + first);
        }
    }
}

// The outputs of a start before the first sample all come with the first sample after the warm-up, on
// top of those of a full chunk of input: the kernels' storage must hold that burst too.
TEST_P(ResampleRegularStart, ABurstBeforeAFullChunkComesOutExactly)
{
    const EngineTest::ForcedPath forced(GetParam());
    // The offsets are in quarters, so -8000 is a start 2000 samples early. At seven outputs per
    // input sample, close to 14000 outputs fall due at once, before the regular ones of the
    // following input.
    const ExactCase cases[] = {{7, 1, 30, 0.7, -8000}, {4, 1, 60, 0.8, -20000}, {1, 2, 60, 0.8, -40000}};
    for (const ExactCase& c : cases) {
        CResample<float, short> engine(c.L, c.M, c.attenuation, c.percentPass);
        const std::vector<short> input = EngineTest::RandomSamples<short>(9000 + engine.m_numFiltCoeff, 6);
        const std::vector<float> expected = PlainOutputs(engine, c, input);
        // The whole output is requested in one block, and dataOutSize may not exceed the maximum
        // given to Reset, so that maximum is the full expected count.
        engine.Reset(expected.size(), expected.size(), c.startQuarters / 4.0);
        ExpectBitIdentical(EngineTest::Stream(engine, input, {input.size()}, expected.size()), expected,
                           ::testing::Message() << "L " << c.L << " M " << c.M);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, ResampleRegularStart, ::testing::ValuesIn(ResampleKernel::AllPaths()),
                         EngineTest::PathName);

// A delivery that needs only some of the waiting outputs computes those of the first inputs, cut where
// the lanes are full, and leaves the others waiting with their inputs: the next deliveries go on from
// there. Input blocks smaller than the output block, fixed or random, at ratios with many branches, with
// upsampling (several outputs per input), a quarter start and a start before the first sample.
struct PartialDeliveryCase
{
    const char* name;
    ExactCase design;
    size_t inBlock;   // the largest input block: random sizes up to it, or all of it when fixed
    bool randomSizes;
    size_t outBlock;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of PartialDeliveryCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const PartialDeliveryCase& c, std::ostream* os)
{
    *os << c.name;
}

template <typename TOut, typename TIn>
void ExpectPartialDeliveriesExact(const PartialDeliveryCase& c, ResampleKernel::Path path)
{
    CResample<TOut, TIn> engine(c.design.L, c.design.M, c.design.attenuation, c.design.percentPass);
    const std::vector<TIn> input = EngineTest::RandomSamples<TIn>(12000, 61);
    const std::vector<TOut> expected = PlainOutputs(engine, c.design, input);
    const std::vector<size_t> sizes = c.randomSizes ? EngineTest::BlockSizes(EngineTest::Split::RandomSizes, 0, c.inBlock, 62)
                                                    : std::vector<size_t>{c.inBlock};
    const EngineTest::ForcedPath forced(path);
    // The maximum output block is exactly the size requested, which keeps the ring as small as the
    // calls allow. Waiting outputs then wrap around its end often in a stream of 12000 samples.
    engine.Reset(c.outBlock, expected.size(), c.design.startQuarters / 4.0);
    ExpectBitIdentical(EngineTest::Stream(engine, input, sizes, c.outBlock), expected, ::testing::Message() << c.name);
}

class ResamplePartialDelivery : public ::testing::TestWithParam<std::tuple<PartialDeliveryCase, ResampleKernel::Path>>
{
protected:
    // This fixture takes a case together with a path and does not derive from PerPath, so it has
    // to skip paths that the machine lacks by itself.
    void SetUp() override { EngineTest::SkipUnlessAvailable(std::get<1>(GetParam())); }
};

TEST_P(ResamplePartialDelivery, GivesThePlainEvaluationBitForBit)
{
    const auto& [c, path] = GetParam();
    ExpectPartialDeliveriesExact<double, short>(c, path);
    ExpectPartialDeliveriesExact<float, float>(c, path);
}

// The block sizes are chosen so that one input block does not fill an output block. For example,
// 256 samples at 147 to 160 give about 235 outputs, so a block of 512 is complete only with the
// third input block, and the rest stays waiting.
const PartialDeliveryCase kPartialDeliveryCases[] = {
    {"147 to 160 in quarter blocks", {147, 160, 80, 0.9, 0}, 256, false, 512},
    {"147 to 160 in half blocks", {147, 160, 80, 0.9, 0}, 1024, false, 2048},
    {"147 to 160 in random blocks", {147, 160, 80, 0.9, 1}, 700, true, 1000},
    {"160 to 147 in small blocks", {160, 147, 80, 0.9, 2}, 200, false, 512},
    {"4 to 3 in random blocks", {4, 3, 60, 0.8, 0}, 97, true, 150},
    {"2 to 3 with a quarter start", {2, 3, 80, 0.9, 1}, 50, false, 100},
    {"7 to 1 from before the first sample", {7, 1, 30, 0.7, -400}, 13, false, 300},
};

INSTANTIATE_TEST_SUITE_P(
    Cases, ResamplePartialDelivery,
    ::testing::Combine(::testing::ValuesIn(kPartialDeliveryCases), ::testing::ValuesIn(ResampleKernel::AllPaths())),
    EngineTest::CaseAndPathName<PartialDeliveryCase>);

template <typename TOut, typename TIn>
void ExpectARedesignInMidStreamLikeThePlainPath(ResampleKernel::Path path)
{
    const std::vector<TIn> input = EngineTest::RandomSamples<TIn>(6000, 31);
    // In each pair the second design has a higher attenuation and a narrower transition and so
    // needs more taps. The last pair also changes L from 5 to 3, so the phase has to carry over to
    // another number of branches.
    const ExactCase pairs[][2] = {{{2, 3, 40, 0.8, 0}, {2, 3, 120, 0.98, 0}},
                                  {{1, 2, 60, 0.9, 0}, {1, 2, 140, 0.99, 0}},
                                  {{5, 4, 30, 0.5, 0}, {3, 4, 100, 0.95, 0}}};
    for (const auto& pair : pairs) {
        std::vector<TOut> plain;
        {
            // The inner block ends this ForcedPath before the next one is created, so the two
            // never overlap. PlainResampler knows one filter for a whole stream, hence the
            // engine's plain path as the reference.
            const EngineTest::ForcedPath forced(ResampleKernel::Plain());
            plain = StreamWithRedesign<TOut>(pair[0], pair[1], input);
        }
        ASSERT_GT(plain.size(), 1000u);
        const EngineTest::ForcedPath forced(path);
        ExpectBitIdentical(StreamWithRedesign<TOut>(pair[0], pair[1], input), plain,
                           ::testing::Message() << "L " << pair[1].L << " M " << pair[1].M);
    }
}

TEST_P(ResampleExactness, FollowsARedesignInMidStreamLikeThePlainPath)
{
    ForEachOutputCapablePair([this](auto pair) {
        ExpectARedesignInMidStreamLikeThePlainPath<typename decltype(pair)::first_type,
                                                   typename decltype(pair)::second_type>(GetParam());
    });
}

// Start offsets that are no multiple of a power of two and non-integral decimation keep the phase in
// floating point; the paths must still agree with the sample-by-sample loop.
template <typename TOut, typename TIn>
void ExpectThePlainPath(ResampleKernel::Path path, int L, double M, double startOffset)
{
    const std::vector<TIn> input = EngineTest::RandomSamples<TIn>(5000, 41);
    const std::vector<size_t> sizes = EngineTest::BlockSizes(EngineTest::Split::RandomSizes, 0, 400, 43);
    // The path parameter hides the outer one, so the same lambda gives the reference and the
    // result under test. Each run builds a new engine, and only the kernel path differs between
    // them.
    auto run = [&](ResampleKernel::Path path) {
        const EngineTest::ForcedPath forced(path);
        CResample<TOut, TIn> engine(L, M, 70, 0.85);
        engine.Reset(16384, 1u << 30, startOffset);
        return EngineTest::Stream(engine, input, sizes, 128);
    };
    const std::vector<TOut> plain = run(ResampleKernel::Plain());
    ASSERT_GT(plain.size(), 1000u);
    ExpectBitIdentical(run(path), plain, ::testing::Message() << "L " << L << " M " << M << " offset " << startOffset);
}

class ResamplePhase : public EngineTest::PerPath {};

TEST_P(ResamplePhase, FloatingPointPhasesGiveThePlainPath)
{
    const ResampleKernel::Path path = GetParam();
    // An offset such as 0.1 has no exact binary form, so the order in which the phase is advanced
    // and rounded affects its last bits. A path that computed positions in another way could pick
    // a neighbouring branch or sample.
    ExpectThePlainPath<double, double>(path, 1, 2.0, 0.1);
    ExpectThePlainPath<double, short>(path, 3, 2.5, 0.0);
    ExpectThePlainPath<float, int>(path, 4, 7.25, 1.0 / 3);
    ExpectThePlainPath<double, float>(path, 147, 160.0, -0.3);
    ExpectThePlainPath<float, __int64>(path, 2, 3.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Paths, ResamplePhase, ::testing::ValuesIn(ResampleKernel::AllPaths()), EngineTest::PathName);

// Beyond 65536 taps per branch the engine keeps to the sample-by-sample loop, also when a kernel is active.
TEST_P(ResampleExactness, AVeryLongFilterGivesThePlainEvaluation)
{
    const EngineTest::ForcedPath forced(GetParam());
    // The same attenuation and passband give 1840 coefficients at M = 2, which in proportion is
    // about 66240 at M = 72, just beyond 65536. The assertion keeps the case from silently falling
    // back below the threshold if the design changes.
    CResample<double, float> engine(1, 72.0, 140, 0.99);
    ASSERT_GT(engine.m_numFiltCoeff, 65536);
    const PlainResampler::Timing timing{1, 72, engine.m_numFiltCoeff, 0};
    // 20000 samples beyond the filter length give about 277 outputs at M = 72, enough for the
    // check for more than 200.
    const std::vector<float> input = EngineTest::RandomSamples<float>(engine.m_numFiltCoeff + 20000, 51);
    const std::vector<double> expected = PlainResampler::Resample<double>(engine.GetFilterCoeffs(), timing, input);
    ASSERT_GT(expected.size(), 200u);
    engine.Reset(4096, expected.size(), 0.0);
    ExpectBitIdentical(EngineTest::Stream(engine, input, {5000}, 64), expected, ::testing::Message() << "nc "
                                                                                                        << engine.m_numFiltCoeff);
}

INSTANTIATE_TEST_SUITE_P(Paths, ResampleExactness, ::testing::ValuesIn(ResampleKernel::AllPaths()),
                         EngineTest::PathName);

TEST(ResampleConversion, RoundsLargeIntegersToNearestAndWidensCharWithItsSign)
{
    CResample<double, __int64> wide(1, 1.0, 80, 0.9);
    CResample<double, char> narrow(1, 1.0, 80, 0.9);
    const double centre = wide.GetFilterCoeffs()[0][26];
    // The design does not depend on the input type, so one centre tap serves for both expected
    // values.
    ASSERT_EQ(centre, narrow.GetFilterCoeffs()[0][26]);
    // Output 0 has input 52 as its newest sample and meets input 26 with the centre tap.
    const __int64 big = (static_cast<__int64>(1) << 53) + 1;  // the nearest double is 2^53 (ties to even)
    std::vector<__int64> wideStream(53, 0);
    std::vector<char> narrowStream(53, 0);
    wideStream[26] = big;
    // Read as unsigned, this byte would be 128 and the output would have the opposite sign. All
    // other samples are zero, so the output is a single product and can be compared exactly.
    narrowStream[26] = char(-128);
    wide.Reset(64, 1, 0.0);
    narrow.Reset(64, 1, 0.0);
    double out[1];
    size_t index = 0;
    bool done = false;
    ASSERT_EQ(wide.ResampleBlockwise(out, 1, wideStream.data(), 53, index, true, done), 1u);
    EXPECT_EQ(out[0], 9007199254740992.0 * centre);
    index = 0;
    ASSERT_EQ(narrow.ResampleBlockwise(out, 1, narrowStream.data(), 53, index, true, done), 1u);
    EXPECT_EQ(out[0], -128.0 * centre);
}

// ---- delivery

struct DeliveryCase
{
    size_t pending;      // samples waiting in the ring before the calls
    size_t outputLimit;
    size_t dataOutSize;
    bool finish;
    size_t firstCount;
    bool firstDone;
    size_t secondCount;  // a second identical call without input
    bool secondDone;
    size_t pendingAfter;
};

class ResampleDelivery : public ::testing::TestWithParam<DeliveryCase> {};

// L = M = 1 (nc = 52): 52 + p samples leave p outputs pending.
TEST_P(ResampleDelivery, FollowsFinishDoneAndTheLimit)
{
    const DeliveryCase& c = GetParam();
    CResample<float, short> engine(1, 1.0, 80, 0.9);
    engine.Reset(16, c.outputLimit, 0.0);
    // The first 52 samples bring no output and each further one brings exactly one, so the number
    // of pending outputs is set directly by the input length.
    const std::vector<short> input = EngineTest::RandomSamples<short>(52 + c.pending, 3);
    float out[16];
    size_t index = 0;
    bool done = false;
    ASSERT_EQ(engine.ResampleBlockwise(out, 0, input.data(), input.size(), index, false, done), 0u);
    // Samples beyond the limit are not kept: they are never delivered.
    ASSERT_EQ(engine.GetPendingOutput(), std::min(c.pending, c.outputLimit));

    // Both calls pass no input, so they show delivery alone. The second repeats the first to show
    // what is left over and when done changes.
    index = 0;
    EXPECT_EQ(engine.ResampleBlockwise(out, c.dataOutSize, nullptr, 0, index, c.finish, done), c.firstCount);
    EXPECT_EQ(done, c.firstDone);
    EXPECT_EQ(engine.ResampleBlockwise(out, c.dataOutSize, nullptr, 0, index, c.finish, done), c.secondCount);
    EXPECT_EQ(done, c.secondDone);
    EXPECT_EQ(engine.GetPendingOutput(), c.pendingAfter);
}

// Without finish, done is true in each row, since nothing more can come until new input arrives.
// With finish, it is true once the limit is reached or a call hands out nothing. With 8 pending
// and blocks of 5, the calls return 5 and then 3, both with done false, and only a further empty
// call would report true.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResampleDelivery,
    ::testing::Values(
        // pending, limit, size, finish -> first n, done, second n, done, left pending
        DeliveryCase{8, 5, 10, true, 5, true, 0, true, 0},        // the limit cuts the delivery
        DeliveryCase{8, 0, 10, true, 0, true, 0, true, 0},        // limit 0 delivers nothing
        DeliveryCase{8, 0, 4, false, 0, true, 0, true, 0},
        DeliveryCase{8, 100, 5, true, 5, false, 3, false, 0},     // finishing hands out the rest
        DeliveryCase{0, 100, 5, true, 0, true, 0, true, 0},       // finishing without pending samples
        DeliveryCase{8, 8, 8, true, 8, true, 0, true, 0},         // the limit reached exactly
        DeliveryCase{3, 100, 5, false, 0, true, 0, true, 3},      // a partial block waits
        DeliveryCase{8, 100, 5, false, 5, true, 0, true, 3},      // whole blocks only
        DeliveryCase{12, 100, 5, false, 5, true, 5, true, 2},
        DeliveryCase{8, 100, 0, false, 0, true, 0, true, 8},      // dataOutSize 0
        DeliveryCase{8, 100, 0, true, 0, true, 0, true, 8}));

// A stream fed on after its limit keeps being consumed without ever overrunning the ring.
TEST(ResampleDelivery, FeedingPastTheLimitNeverOverrunsTheRing)
{
    CResample<double, short> engine(1, 1.0, 80, 0.9);
    // The ring for a maximum block of 4 holds 12 outputs, while each later input block of 20
    // samples would bring 20. Only the limit of 6, which stops outputs from being kept, lets the
    // stream go on.
    engine.Reset(4, 6, 0.0);
    const std::vector<short> input = EngineTest::RandomSamples<short>(500, 5);
    double out[4];
    size_t delivered = 0;
    for (size_t start = 0; start < input.size(); start += 20) {
        size_t index = 0;
        bool done = false;
        delivered += engine.ResampleBlockwise(out, 4, input.data() + start, 20, index, false, done);
        EXPECT_EQ(index, 20u);
    }
    // Without finish only whole blocks of 4 leave the ring. Of the 6 outputs allowed, 4 come out
    // during the loop and the other 2 wait until the finishing call below.
    EXPECT_EQ(delivered, 4u);
    bool done = false;
    size_t none = 0;
    EXPECT_EQ(engine.ResampleBlockwise(out, 4, nullptr, 0, none, true, done), 2u);
    EXPECT_TRUE(done);
}

TEST(ResampleDelivery, AnEmptyBlockOnlyDelivers)
{
    CResample<double, float> engine(1, 1.0, 80, 0.9);
    engine.Reset(4, 100, 0.0);
    // 56 samples are 4 more than the 52 that bring no output, so exactly one full block of 4 is
    // pending.
    const std::vector<float> input = EngineTest::RandomSamples<float>(56, 4);
    double out[4];
    size_t index = 0;
    bool done = false;
    engine.ResampleBlockwise(out, 0, input.data(), input.size(), index, false, done);
    const std::vector<float> history = engine.GetHistory();
    // An index equal to the size means that no input is left, although the pointer is valid. The
    // call must deliver the pending block without reading the three samples before the index,
    // which a changed history would reveal.
    index = 3;
    EXPECT_EQ(engine.ResampleBlockwise(out, 4, input.data(), 3, index, false, done), 4u);
    EXPECT_EQ(index, 3u);
    EXPECT_EQ(engine.GetHistory(), history);
}

// ---- refused calls

TEST(ResampleBlockwiseChecks, RefuseBadIndicesAndSizesBeforeConsuming)
{
    CResample<float, char> engine(1, 2.0, 80, 0.9);
    engine.Reset(8, 100, 0.0);
    const std::vector<char> input(10, 1);
    float out[16];
    bool done = false;
    // An index one past the allowed end is refused, while an index equal to the size is a valid
    // empty block. Were it accepted, the unsigned difference of size and index would wrap to a
    // huge sample count.
    size_t index = 11;
    ExpectCheckFailure([&] { engine.ResampleBlockwise(out, 8, input.data(), 10, index, false, done); },
                       L"dataInIndex <= dataInSize", L"CResample<float,char>::ResampleBlockwise", kResampleFile, 302);
    index = 0;
    ExpectCheckFailure([&] { engine.ResampleBlockwise(out, 9, input.data(), 10, index, false, done); },
                       L"dataOutSize <= m_maxOutBufferSize", L"CResample<float,char>::ResampleBlockwise", kResampleFile,
                       303);
    // Both the caller's index and the history are untouched, so the caller can repeat the call
    // with corrected arguments and lose no sample.
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(engine.GetHistoryWriteIndex(), 0);
}

TEST(ResampleBlockwiseChecks, ResetWithoutOutputBufferFailsTheRingCheck)
{
    CResample<double, int> engine(1, 2.0, 80, 0.9);
    engine.Reset(8, 100, 0.0);
    ExpectCheckFailure([&] { engine.Reset(0, 100, 0.0); }, L"n > 0", L"CWriteReadRingBuffer<double>::SetSize",
                       L"com/com/writereadringbuffer.h", 35);
    // Steps before the ring ran: the maximum block is now 0.
    double out[1];
    size_t index = 0;
    bool done = false;
    ExpectCheckFailure([&] { engine.ResampleBlockwise(out, 1, nullptr, 0, index, false, done); },
                       L"dataOutSize <= m_maxOutBufferSize", L"CResample<double,int>::ResampleBlockwise", kResampleFile,
                       303);
}

const wchar_t* const kRingRoom = L"outputsDue <= room";

TEST(ResampleBlockwiseChecks, RefuseMoreOutputThanTheRingHolds)
{
    CResample<double, double> engine(4, 1.0, 80, 0.9);  // nc = 50, four outputs per input sample
    engine.Reset(10, 1000, 0.0);                         // the ring holds 30
    const std::vector<double> input = EngineTest::RandomSamples<double>(60, 6);
    double out[10];
    bool done = false;
    size_t index = 0;
    // Outputs begin with input 50: inputs 50 to 56 leave 28 pending, one more input brings 4 more.
    EXPECT_EQ(engine.ResampleBlockwise(out, 0, input.data(), 57, index, false, done), 0u);
    ASSERT_EQ(engine.GetPendingOutput(), 28u);
    // These copies are taken before the refused call. The room has to be checked before the sample
    // enters the history, otherwise a retry would feed the same sample twice.
    const std::vector<double> history = engine.GetHistory();
    const double phase = engine.GetPhase();
    // The size of 58 with the index at 57 offers a single sample. 28 pending outputs and 4 new
    // ones make 32, more than the 30 the ring holds. The request for 10 outputs does not help,
    // because room is needed before delivery.
    ExpectExplainedCheckFailure([&] { engine.ResampleBlockwise(out, 10, input.data(), 58, index, false, done); },
                                kRingRoom);
    EXPECT_EQ(index, 57u);
    EXPECT_EQ(engine.GetHistory(), history);
    EXPECT_EQ(engine.GetPhase(), phase);
    EXPECT_EQ(engine.GetPendingOutput(), 28u);
    // After delivering, the same block fits.
    size_t noInput = 0;
    // This delivery leaves 18 pending. The repeated sample adds 4 to make 22, and the 10 delivered
    // by that call leave the 12 expected at the end.
    EXPECT_EQ(engine.ResampleBlockwise(out, 10, nullptr, 0, noInput, false, done), 10u);
    EXPECT_EQ(engine.ResampleBlockwise(out, 10, input.data(), 58, index, false, done), 10u);
    EXPECT_EQ(engine.GetPendingOutput(), 12u);
}

TEST(ResampleBlockwiseChecks, RefuseOutputBeforeTheFirstReset)
{
    CResample<float, float> engine(1, 1.0, 80, 0.9);
    const std::vector<float> input(100, 1.0f);
    float out[1];
    bool done = false;
    size_t index = 0;
    // The warm-up alone produces nothing and needs no ring.
    EXPECT_EQ(engine.ResampleBlockwise(out, 0, input.data(), 26, index, false, done), 0u);
    // The remaining 74 samples would bring outputs, and without a Reset there is no ring to take
    // them. The index stays at 26, so the samples of the warm-up count as consumed and those of
    // the refused call do not.
    ExpectExplainedCheckFailure([&] { engine.ResampleBlockwise(out, 0, input.data(), 100, index, false, done); },
                                kRingRoom);
    EXPECT_EQ(index, 26u);
}

// ---- allocations

TEST(ResampleAllocations, TheCounterSeesAnAllocation)
{
    // This guards the test below: if the counter were not hooked into the allocator, it would
    // stand still and a count of zero would mean nothing.
    const size_t before = EngineTest::AllocationCount();
    std::vector<int> vector(10);
    EXPECT_GT(EngineTest::AllocationCount(), before);
}

template <typename TOut, typename TIn>
size_t AllocationsWhileStreaming(int L, double M)
{
    CResample<TOut, TIn> engine(L, M, 80, 0.9);
    engine.Reset(512, 1u << 30, 0.0);
    const std::vector<TIn> input = EngineTest::RandomSamples<TIn>(20000, 9);
    const std::vector<size_t> sizes = EngineTest::BlockSizes(EngineTest::Split::RandomSizes, 0, 100, 9);
    std::vector<TOut> out(512);
    // The engine, the input, the block sizes and the output buffer are all allocated before this
    // count is taken. Anything added between here and the return that allocates, a string or an
    // assertion message for example, would be charged to the engine.
    const size_t before = EngineTest::AllocationCount();
    size_t position = 0;
    for (size_t block = 0; position < input.size(); ++block) {
        size_t index = position;
        const size_t end = std::min(input.size(), position + sizes[block % sizes.size()]);
        bool done = false;
        // The size passed is the end of the block counted from the start of the input, and the
        // index is where the block begins. The data pointer stays the same for the whole stream.
        engine.ResampleBlockwise(out.data(), 512, input.data(), end, index, false, done);
        position = end;
    }
    bool done = false;
    // Finishing calls repeat until one reports done, so the delivery of the remaining outputs is
    // counted too. The limit is never reached, so the loop ends with the call that finds nothing
    // left.
    for (size_t index = 0; !done; index = 0)
        engine.ResampleBlockwise(out.data(), 512, nullptr, 0, index, true, done);
    return EngineTest::AllocationCount() - before;
}

class ResampleStreamingAllocations : public EngineTest::PerPath {};

TEST_P(ResampleStreamingAllocations, AreNone)
{
    const EngineTest::ForcedPath forced(GetParam());
    // The ratios cover many branches with a rate close to 1, upsampling with several outputs per
    // input, and plain decimation with a single branch. The inner parentheses keep the template
    // commas from splitting the macro arguments.
    EXPECT_EQ((AllocationsWhileStreaming<double, short>(147, 160.0)), 0u);
    EXPECT_EQ((AllocationsWhileStreaming<float, double>(4, 1.0)), 0u);
    EXPECT_EQ((AllocationsWhileStreaming<double, __int64>(1, 2.0)), 0u);
}

INSTANTIATE_TEST_SUITE_P(Paths, ResampleStreamingAllocations, ::testing::ValuesIn(ResampleKernel::AllPaths()),
                         EngineTest::PathName);

} // namespace
