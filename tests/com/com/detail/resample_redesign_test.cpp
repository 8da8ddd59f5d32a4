#include "com/com/detail/resample.h"

#include "tests/com/support/allocationcounter.h"
#include "tests/com/support/bitidentical.h"
#include "tests/com/support/designparameters.h"
#include "tests/com/support/enginestream.h"
#include "tests/com/support/kernelpaths.h"
#include "tests/com/support/plainresampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using EngineTest::DesignParameters;
using ResampleKernel::Path;

// Filters the vector kernels take and filters beyond their limit of 65536 taps per branch, which go
// sample by sample on every path; pairs of equal length with different taps.
const DesignParameters kShort{1, 1.0, 80, 0.9};             // 52 taps
const DesignParameters kShortSameLength{1, 1.0, 60, 0.93};  // 52 taps
const DesignParameters kLongerShort{1, 3.0, 100, 0.95};     // 386 taps, a longer history
const DesignParameters kLong{1, 72.0, 140, 0.99};           // 66184 taps
const DesignParameters kLongSameLength{1, 144.0, 140, 0.98}; // 66184 taps
const DesignParameters kLonger{1, 100.0, 140, 0.99};        // 91924 taps

struct Transition
{
    const char* name;
    DesignParameters from;
    DesignParameters to;
};

void PrintTo(const Transition& t, std::ostream* os)
{
    *os << t.name;
}

const Transition kTransitions[] = {
    {"ShortToLongerShort", kShort, kLongerShort},  {"LongerShortToShort", kLongerShort, kShort},
    {"ShortToSameLength", kShort, kShortSameLength}, {"ShortToLong", kShort, kLonger},
    {"LongToShort", kLonger, kShort},               {"LongerShortToLong", kLongerShort, kLong},
    {"LongToLongerShort", kLong, kLongerShort},     {"LongToLonger", kLong, kLonger},
    {"LongerToLong", kLonger, kLong},               {"LongToSameLength", kLong, kLongSameLength},
};

// Where the redesign falls: between two Resets (the first with a smaller ring), after the Reset before
// any input, in the middle of the stream, or there while outputs of the old filter wait for a delivery
// (output blocks of several input blocks' outputs, so that the kernels have not computed them yet).
enum class When { BetweenResets, AfterReset, MidStream, MidStreamWaiting };

const char* NameOf(When when)
{
    const char* const names[] = {"BetweenResets", "AfterReset", "MidStream", "MidStreamWaiting"};
    return names[static_cast<int>(when)];
}

void PrintTo(When when, std::ostream* os)
{
    *os << NameOf(when);
}

constexpr size_t kInputBlock = 100;
constexpr size_t kOutputLimit = 100000;

// The outputs of a stream and the allocations made inside ResampleBlockwise.
struct Streamed
{
    std::vector<double> output;
    size_t allocations = 0;
};

// Feeds the samples in blocks of kInputBlock, delivering whole blocks of outBlock as they come, then
// finishes when asked.
void Feed(CResample<double, double>& engine, const double* samples, size_t count, size_t outBlock, bool finish,
          Streamed& streamed)
{
    std::vector<double> buffer(outBlock);
    auto call = [&](const double* data, size_t size, bool finishing, bool& done) {
        size_t index = 0;
        const size_t before = EngineTest::AllocationCount();
        const size_t n = engine.ResampleBlockwise(buffer.data(), outBlock, data, size, index, finishing, done);
        streamed.allocations += EngineTest::AllocationCount() - before;
        streamed.output.insert(streamed.output.end(), buffer.begin(), buffer.begin() + n);
        return n;
    };
    bool done = false;
    for (size_t position = 0; position < count; position += kInputBlock) {
        size_t n = call(samples + position, std::min(kInputBlock, count - position), false, done);
        while (n == outBlock)
            n = call(nullptr, 0, false, done);
    }
    for (done = !finish; !done;)
        call(nullptr, 0, true, done);
}

void Redesign(CResample<double, double>& engine, const DesignParameters& d)
{
    engine.InitFilter(d.L, d.M, d.attenuation, d.percentPass);
}

// The stream of the redesign and, after a Reset with a larger ring, the whole input once more.
struct RedesignRun
{
    Streamed redesigned;
    Streamed afterReset;
};

// The engine reaches the first filter by a redesign from the short one after a Reset with a small
// ring, so that whatever the short filter left sized for that ring is still there.
RedesignRun RunTransition(const Transition& t, When when, const std::vector<double>& input)
{
    RedesignRun run;
    const DesignParameters& from = t.from;
    CResample<double, double> engine(kShort.L, kShort.M, kShort.attenuation, kShort.percentPass);
    engine.Reset(4, kOutputLimit, 0.0);
    Redesign(engine, from);
    const size_t half = input.size() / 2;
    switch (when) {
    case When::BetweenResets:
        engine.Reset(4, kOutputLimit, 0.0);
        Redesign(engine, t.to);
        engine.Reset(kInputBlock, kOutputLimit, 0.0);
        Feed(engine, input.data(), input.size(), kInputBlock, true, run.redesigned);
        break;
    case When::AfterReset:
        engine.Reset(kInputBlock, kOutputLimit, 0.0);
        Redesign(engine, t.to);
        Feed(engine, input.data(), input.size(), kInputBlock, true, run.redesigned);
        break;
    case When::MidStream: {
        engine.Reset(kInputBlock, kOutputLimit, 0.0);
        Streamed first;
        Feed(engine, input.data(), half, kInputBlock, false, first);
        Redesign(engine, t.to);
        Feed(engine, input.data() + half, input.size() - half, kInputBlock, true, run.redesigned);
        run.redesigned.output.insert(run.redesigned.output.begin(), first.output.begin(), first.output.end());
        break;
    }
    case When::MidStreamWaiting: {
        engine.Reset(4 * kInputBlock, kOutputLimit, 0.0);
        Streamed first;
        Feed(engine, input.data(), half, 4 * kInputBlock, false, first);
        Redesign(engine, t.to);
        Feed(engine, input.data() + half, input.size() - half, 4 * kInputBlock, true, run.redesigned);
        run.redesigned.output.insert(run.redesigned.output.begin(), first.output.begin(), first.output.end());
        break;
    }
    }
    engine.Reset(4 * kInputBlock, kOutputLimit, 0.0);
    Feed(engine, input.data(), input.size(), 4 * kInputBlock, true, run.afterReset);
    return run;
}

// Long enough for outputs of the longest filter after a Reset.
const std::vector<double>& Input()
{
    static const std::vector<double> input = EngineTest::RandomSamples<double>(100000, 61);
    return input;
}

class ResampleRedesign : public ::testing::TestWithParam<std::tuple<Transition, When, Path>>
{
protected:
    void SetUp() override { EngineTest::SkipUnlessAvailable(std::get<2>(GetParam())); }
};

// Whatever the redesign creates or drops, the engine streams on: every path gives the plain path's
// samples, the stream after the next Reset is the plain evaluation of the new filter, and nothing is
// allocated while streaming.
TEST_P(ResampleRedesign, StreamsOnLikeThePlainPathWithoutAllocating)
{
    const auto& [transition, when, path] = GetParam();
    const std::vector<double>& input = Input();
    RedesignRun plain;
    {
        const EngineTest::ForcedPath forced(ResampleKernel::Plain());
        plain = RunTransition(transition, when, input);
    }
    ASSERT_GT(plain.redesigned.output.size(), 40u);
    RedesignRun run;
    {
        const EngineTest::ForcedPath forced(path);
        run = RunTransition(transition, when, input);
    }
    EngineTest::ExpectBitIdentical(run.redesigned.output, plain.redesigned.output,
                                   ::testing::Message() << "the redesigned stream");
    EXPECT_EQ(run.redesigned.allocations, 0u);
    EXPECT_EQ(run.afterReset.allocations, 0u);

    const DesignParameters& to = transition.to;
    const CResample<double, double> design(to.L, to.M, to.attenuation, to.percentPass);
    const PlainResampler::Timing timing{design.GetInterpolationFactor(), static_cast<int>(design.GetDecimationFactor()),
                                        design.m_numFiltCoeff, 0};
    EngineTest::ExpectBitIdentical(run.afterReset.output,
                                   PlainResampler::Resample<double>(design.GetFilterCoeffs(), timing, input),
                                   ::testing::Message() << "the stream after the next Reset");
}

INSTANTIATE_TEST_SUITE_P(
    Transitions, ResampleRedesign,
    ::testing::Combine(::testing::ValuesIn(kTransitions),
                       ::testing::Values(When::BetweenResets, When::AfterReset, When::MidStream,
                                         When::MidStreamWaiting),
                       ::testing::ValuesIn(ResampleKernel::AllPaths())),
    [](const ::testing::TestParamInfo<ResampleRedesign::ParamType>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + NameOf(std::get<1>(info.param)) + "_" +
               std::get<2>(info.param)->name;
    });

class ResampleLongToShort : public EngineTest::PerPath {};

// After a Reset with a filter of 91924 taps, a filter of 52 taps keeps the phase of the long one: the
// samples come out half the long filter late, passed through unchanged within rounding.
TEST_P(ResampleLongToShort, KeepsTheDelayOfTheLongFilter)
{
    const EngineTest::ForcedPath forced(GetParam());
    const std::vector<double> input(Input().begin(), Input().begin() + 50000);
    const RedesignRun run = RunTransition({"LongToShort", kLonger, kShort}, When::AfterReset, input);
    ASSERT_EQ(run.redesigned.output.size(), 4012u);
    for (size_t m = 0; m < run.redesigned.output.size(); ++m)
        ASSERT_NEAR(run.redesigned.output[m], input[45962 + m], 1e-9) << "output " << m;
}

INSTANTIATE_TEST_SUITE_P(Paths, ResampleLongToShort, ::testing::ValuesIn(ResampleKernel::AllPaths()),
                         EngineTest::PathName);

} // namespace
