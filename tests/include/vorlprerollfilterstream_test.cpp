// The preroll filter's streaming: records cut into preroll, main and postroll chunks, their times,
// flags, end samples and overrange marks, through real framework pins driven directly.
#include "tests/include/prerollchain.h"
#include "tests/support/comerrorstate.h"
#include "tests/support/sampletype.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

using namespace PrerollTest;

namespace {

constexpr double kRate = 1000.0;

// The independent reading of the time formulas: output position n of a record.
[[maybe_unused]] double Offset(UINT32 pIn, UINT32 pOut, double d, std::int64_t n)
{
    // k counts output samples from the first main one and is negative in the preroll. With P_in =
    // 5, P_out = 2 and d = 2, position 0 has k = -2 and stands at (5 - 4) / 1000 = 0.001 s,
    // position 2 at 0.005 s.
    const double k = static_cast<double>(n) - static_cast<double>(pOut);
    return (static_cast<double>(pIn) + d * k) / kRate;
}
[[maybe_unused]] REFERENCE_TIME ReferenceTime(REFERENCE_TIME origin, double offset)
{
    // Seconds become units of 100 ns, and the cast drops the fraction toward zero: 0.016 s gives
    // origin + 160000. The tests compare these times exactly, so another way of rounding here
    // could make them fail.
    return origin - static_cast<REFERENCE_TIME>(offset * -10000000.0);
}

// Samples carry their own input position as value, so an output value tells directly which input
// it was taken from. count must not be negative, as it becomes the vector's size.
std::vector<short> Range(int first, int count)
{
    std::vector<short> v(static_cast<size_t>(count));
    std::iota(v.begin(), v.end(), static_cast<short>(first));
    return v;
}

// Connects the chain but leaves it stopped, so a test can still change the filter's members before
// it calls Start. gtest builds a new fixture, and with it a new chain, for each test, so such
// changes don't reach the next one.
class PrerollStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CMediaType pcm;
        TestSupport::MakeWaveType(&pcm, WAVE_FORMAT_PCM, 16, static_cast<DWORD>(kRate));
        // With these two values output j is input 2j + 1, and a request for P_out output samples
        // asks for 2 P_out + 1 input samples.
        chain.filter->m_k = 2;
        chain.filter->m_l = 1;
        ASSERT_EQ(chain.Connect(pcm), S_OK);
    }
    void TearDown() override
    {
        chain.Stop();
        EXPECT_FALSE(chain.filter->HasPendingSample());
    }
    // Sets the preroll request from the sink and starts.
    void Start(DWORD preroll)
    {
        // The request has to stand before the start, as the tests read the filter's input preroll
        // right after it. A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_EQ(chain.SinkPin()->SetPreroll(preroll), S_OK);
        ASSERT_EQ(chain.Start(), S_OK);
    }
    // Marks the block as preroll as well, so a test whose first block is to count as plain input
    // has to set preroll back to false.
    static InputSample RecordStart(std::vector<short> data)
    {
        InputSample s;
        s.data = std::move(data);
        s.recordStart = s.discontinuity = s.newTimeBase = true;
        s.recordTimeValid = true;
        s.preroll = true;
        return s;
    }
    static InputSample Data(std::vector<short> data)
    {
        InputSample s;
        s.data = std::move(data);
        return s;
    }
    PrerollChain chain;
};

TEST_F(PrerollStreamTest, WithoutAPrerollTheRecordEndSetsTheTotalFromAllInputAndIsCarriedByAnEmptySample)
{
    // Must come before Start: with the fixture's value of 1 a request of 0 would still ask for one
    // input sample of preroll, and the case without preroll would not be reached.
    chain.filter->m_l = 0;
    Start(0);
    ASSERT_EQ(chain.filter->InputPreroll(), 0u);
    InputSample first = RecordStart(Range(0, 10));
    first.preroll = false;
    ASSERT_EQ(chain.Send(first), S_OK);
    ASSERT_EQ(chain.Send(Data(Range(10, 10))), S_OK);
    InputSample last = Data(Range(20, 10));
    last.recordEnd = true;
    ASSERT_EQ(chain.Send(last), S_OK);

    // Output j is input 2j: 15 main samples, 30 / 2, in chunks of 8 and the remaining 7.
    auto& out = chain.Out();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(chain.filter->MainTotal(), 15);
    EXPECT_EQ(out[0].data, (std::vector<double>{0, 2, 4, 6, 8, 10, 12, 14}));
    EXPECT_EQ(out[1].data, (std::vector<double>{16, 18, 20, 22, 24, 26, 28}));
    EXPECT_TRUE(out[2].data.empty());
    EXPECT_TRUE(out[0].recordStart && out[0].newTimeBase && out[0].discontinuity);
    EXPECT_FALSE(out[1].recordStart || out[1].newTimeBase || out[1].discontinuity);
    EXPECT_FALSE(out[0].preroll || out[1].preroll || out[2].preroll);
    EXPECT_TRUE(out[2].recordEnd);
    EXPECT_FALSE(out[2].streamEnd || out[0].recordEnd || out[1].recordEnd);
    // Worked by hand: D = 2, P_in = 0, 1000 samples per second.
    EXPECT_EQ(out[0].recordStart0, 0.0);
    EXPECT_EQ(out[0].recordEnd0, 0.016);
    EXPECT_EQ(out[1].recordEnd0, 0.030);
    EXPECT_EQ(out[2].recordStart0, 0.030);
    EXPECT_EQ(out[2].recordEnd0, 0.030);
    EXPECT_EQ(out[0].t0, 0);
    EXPECT_EQ(out[0].t1, 160000);
    EXPECT_EQ(out[1].t1, 300000);
    EXPECT_EQ(out[2].t0, out[2].t1);
}

// A record for a downstream request of P_out: P_in = 2 P_out + 1 preroll input samples, 20 main input
// samples in blocks of 7, then P_in postroll input samples, the first preroll-marked with a positive
// record time (which sets the total, 10), the last with the record end.
class PrerollRecordTest : public PrerollStreamTest, public ::testing::WithParamInterface<DWORD>
{
};

TEST_P(PrerollRecordTest, DeliversPrerollMainAndPostrollSamplesWithTheirTimesAndFlags)
{
    const DWORD pOut = GetParam();
    const UINT32 pIn = 2 * pOut + 1;
    Start(pOut);
    ASSERT_EQ(chain.filter->InputPreroll(), pIn);

    InputSample first = RecordStart(Range(0, static_cast<int>(pIn)));
    first.time = 5000000;
    first.sampleTime = 0.5;
    first.scale = 2.0;
    ASSERT_EQ(chain.Send(first), S_OK);
    // Blocks of 7, 7 and 6 with record times 0.001, 0.008 and 0.015. A full chunk of 8 outputs
    // needs more than one of them, so samples are filled across block borders.
    for (int start = 0; start < 20; start += 7) {
        InputSample main = Data(Range(static_cast<int>(pIn) + start, std::min(7, 20 - start)));
        main.recordTime = 0.001 * (start + 1);
        main.recordTimeValid = true;
        ASSERT_EQ(chain.Send(main), S_OK);
    }
    InputSample post = Data(Range(static_cast<int>(pIn) + 20, 1));
    post.preroll = true;
    post.recordTime = 0.05;
    post.recordTimeValid = true;
    ASSERT_EQ(chain.Send(post), S_OK);
    EXPECT_EQ(chain.filter->MainTotal(), 10);
    // For P_out = 0, P_in is 1 and this block is empty: the record end then arrives with no data
    // of its own.
    InputSample last = Data(Range(static_cast<int>(pIn) + 21, static_cast<int>(pIn) - 1));
    last.preroll = true;
    last.recordEnd = true;
    ASSERT_EQ(chain.Send(last), S_OK);

    auto& out = chain.Out();
    ASSERT_GE(out.size(), 2u);
    std::int64_t n = 0;
    std::vector<double> values;
    for (size_t i = 0; i + 1 < out.size(); ++i) {
        const OutputSample& o = out[i];
        SCOPED_TRACE("output sample " + std::to_string(i));
        ASSERT_FALSE(o.data.empty());
        const std::int64_t end = n + static_cast<std::int64_t>(o.data.size());
        // With P_out = 2 the parts are [0, 2), [2, 12) and [12, 14). A sample from 10 to 13 would
        // lie in none of them and fail the check below.
        const bool inMain = n >= pOut && end <= pOut + 10;
        EXPECT_TRUE(inMain || end <= pOut || n >= pOut + 10) << "a sample holds one part of the record";
        EXPECT_EQ(o.preroll, !inMain);
        EXPECT_EQ(o.recordStart0, Offset(pIn, pOut, 2.0, n) + 0.0);
        EXPECT_EQ(o.recordEnd0, Offset(pIn, pOut, 2.0, end) + 0.0);
        EXPECT_EQ(o.t0, ReferenceTime(5000000, Offset(pIn, pOut, 2.0, n)));
        EXPECT_EQ(o.t1, ReferenceTime(5000000, Offset(pIn, pOut, 2.0, end)));
        EXPECT_EQ(o.sampleStart, Offset(pIn, pOut, 2.0, n) + 0.5);
        EXPECT_EQ(o.sampleEnd, Offset(pIn, pOut, 2.0, end) + 0.5);
        EXPECT_EQ(o.recordStart == TRUE, i == 0);
        EXPECT_EQ(o.discontinuity, i == 0);
        EXPECT_FALSE(o.recordEnd || o.streamEnd);
        values.insert(values.end(), o.data.begin(), o.data.end());
        n = end;
    }
    // The 2 P_in + 20 inputs hold one odd position more than this, 15 against 14 for P_out = 2, so
    // the count also shows that the postroll stops at P_out samples.
    EXPECT_EQ(n, 2 * pOut + 10);
    std::vector<double> expected;
    for (std::int64_t j = 0; j < n; ++j)
        expected.push_back(static_cast<double>(2 * j + 1));
    EXPECT_EQ(values, expected) << "main sample m stands for input P_in + 2 m";
    const OutputSample& endSample = out.back();
    EXPECT_TRUE(endSample.data.empty());
    EXPECT_TRUE(endSample.recordEnd);
    EXPECT_FALSE(endSample.preroll || endSample.recordStart || endSample.overrange);
    EXPECT_EQ(endSample.t0, endSample.t1);
    EXPECT_EQ(endSample.recordStart0, Offset(pIn, pOut, 2.0, n));
    // The part's worked value: with P_out = 2 the first main sample stands at (5 + 0) / 1000 s.
    if (pOut == 2) {
        EXPECT_EQ(out[1].recordStart0, 0.005);
    }
}
INSTANTIATE_TEST_SUITE_P(Prerolls, PrerollRecordTest, ::testing::Values(0u, 1u, 2u, 5u));

TEST_F(PrerollStreamTest, AStreamEndDeliversTheShortSampleBeforeTheEmptyEndSample)
{
    Start(0);
    InputSample first = RecordStart(Range(0, 6));
    first.preroll = false;
    ASSERT_EQ(chain.Send(first), S_OK);
    EXPECT_TRUE(chain.Out().empty()) << "outputs 1, 3, 5 wait in the pending sample";
    InputSample end = Data(Range(6, 2));
    end.streamEnd = true;
    ASSERT_EQ(chain.Send(end), S_OK);
    auto& out = chain.Out();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].data, (std::vector<double>{1, 3, 5, 7})) << "count and content agree";
    EXPECT_TRUE(out[0].recordStart);
    EXPECT_FALSE(out[0].streamEnd);
    EXPECT_TRUE(out[1].data.empty());
    EXPECT_TRUE(out[1].streamEnd);
    EXPECT_EQ(out[1].recordStart0, out[0].recordEnd0);
}

TEST_F(PrerollStreamTest, FlagsPendingAtAnEndSampleGoOnTheNextDataSample)
{
    Start(0);
    InputSample first = RecordStart(Range(0, 1));   // position 0 gives no output
    first.preroll = false;
    first.streamEnd = true;
    ASSERT_EQ(chain.Send(first), S_OK);
    ASSERT_EQ(chain.Out().size(), 1u);
    EXPECT_TRUE(chain.Out()[0].streamEnd);
    EXPECT_FALSE(chain.Out()[0].recordStart || chain.Out()[0].newTimeBase);
    // Positions 1 to 16 hold 8 odd ones, just enough to fill a chunk, so the flags kept since the
    // first block can be seen on a delivered data sample.
    ASSERT_EQ(chain.Send(Data(Range(1, 16))), S_OK);
    ASSERT_EQ(chain.Out().size(), 2u);
    EXPECT_TRUE(chain.Out()[1].recordStart && chain.Out()[1].newTimeBase);
}

TEST_F(PrerollStreamTest, FlagsOfSeveralInputsGatherIntoTheNextDataSampleAndAreClearedAfterIt)
{
    Start(0);
    InputSample first = RecordStart(Range(0, 4));
    first.preroll = false;
    ASSERT_EQ(chain.Send(first), S_OK);
    // The blocks up to the status mark hold 4 + 4 + 8 = 16 inputs, or 8 outputs, so both marks
    // fall into the first chunk. The 16 inputs after them make a second chunk, which shows that
    // the marks are gone.
    InputSample marked = Data(Range(4, 4));
    marked.overrange = true;
    ASSERT_EQ(chain.Send(marked), S_OK);
    InputSample status = Data(Range(8, 8));
    status.statusMark = true;
    ASSERT_EQ(chain.Send(status), S_OK);
    ASSERT_EQ(chain.Send(Data(Range(16, 16))), S_OK);
    auto& out = chain.Out();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[0].overrange && out[0].statusMark);
    EXPECT_FALSE(out[1].overrange || out[1].statusMark);
}

TEST_F(PrerollStreamTest, ANewTimeBaseDropsFlagsNotYetWrittenAndTakesTheOriginsAgain)
{
    Start(0);
    InputSample first = RecordStart(Range(0, 4));
    first.preroll = false;
    first.overrange = true;
    ASSERT_EQ(chain.Send(first), S_OK);
    // Outputs 1 and 3 are already pending when this block arrives. The delivered sample still
    // begins at position 0, so its start is the new origin plus 0.001 s: 20010000 and 7.001.
    InputSample rebase = Data(Range(4, 12));
    rebase.newTimeBase = true;
    rebase.time = 20000000;
    rebase.sampleTime = 7.0;
    ASSERT_EQ(chain.Send(rebase), S_OK);
    auto& out = chain.Out();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FALSE(out[0].overrange) << "dropped by the new time base";
    EXPECT_TRUE(out[0].newTimeBase);
    EXPECT_EQ(out[0].t0, ReferenceTime(20000000, Offset(1, 0, 2.0, 0)));
    EXPECT_EQ(out[0].sampleStart, Offset(1, 0, 2.0, 0) + 7.0);
    EXPECT_EQ(chain.filter->m_resets, 1) << "only the discontinuity restarts the transform";
}

TEST_F(PrerollStreamTest, AFailedDeliveryReleasesTheSampleAndTheNextInputIsHandledNormally)
{
    Start(0);
    InputSample first = RecordStart(Range(0, 16));
    first.preroll = false;
    chain.SinkPin()->m_result = E_ABORT;
    // Takes what earlier calls may have left, so that the record read after the failed Send
    // belongs to that Send.
    TestSupport::TakeErrorInfo();
    EXPECT_EQ(chain.Send(first), E_ABORT);
    EXPECT_FALSE(chain.filter->HasPendingSample());
    const TestSupport::ErrorInfoRecord error = TestSupport::TakeErrorInfo();
    // The expected text includes the place in the header where the error is reported, so adding or
    // removing lines above that statement in include/vorlprerollfilter.h makes this check fail
    // until the text follows.
    EXPECT_NE(error.source.find(L"::Receive()'   \nFile: 'include/vorlprerollfilter.h'   \nLine: 770"),
              std::wstring::npos)
        << error.source;
    chain.SinkPin()->m_result = S_OK;
    ASSERT_EQ(chain.Send(Data(Range(16, 16))), S_OK);
    auto& out = chain.Out();
    // The sink keeps the sample it refused as out[0]. Its 8 values still count, so the next one
    // starts at position 8: (1 + 2 * 8) / 1000 = 0.017 s.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].data, (std::vector<double>{17, 19, 21, 23, 25, 27, 29, 31}));
    EXPECT_EQ(out[1].recordStart0, Offset(1, 0, 2.0, 8)) << "the lost sample keeps its place in time";
}

TEST_F(PrerollStreamTest, AFailedTransformReleasesThePendingSample)
{
    Start(0);
    InputSample first = RecordStart(Range(0, 6));
    first.preroll = false;
    ASSERT_EQ(chain.Send(first), S_OK);
    ASSERT_TRUE(chain.filter->HasPendingSample());
    chain.filter->m_transformResult = E_ABORT;
    EXPECT_EQ(chain.Send(Data(Range(6, 4))), E_ABORT);
    EXPECT_FALSE(chain.filter->HasPendingSample());
    chain.filter->m_transformResult = S_OK;
    ASSERT_EQ(chain.Send(Data(Range(10, 16))), S_OK);
    ASSERT_EQ(chain.Out().size(), 1u);
    EXPECT_EQ(chain.Out()[0].data, (std::vector<double>{11, 13, 15, 17, 19, 21, 23, 25}));
}

TEST_F(PrerollStreamTest, AStreamWithoutARecordStartRunsAsOneRecordOfUnknownLength)
{
    Start(1);
    // 30 inputs give 15 outputs: 1 preroll, 8 main and 6 that stay pending, since neither a total
    // nor an end arrives to send them out. No preroll mark is set here; the preroll is told apart
    // by count.
    ASSERT_EQ(chain.Send(Data(Range(0, 30))), S_OK);
    auto& out = chain.Out();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[0].preroll);
    EXPECT_EQ(out[0].data.size(), 1u);
    EXPECT_FALSE(out[1].preroll);
    EXPECT_EQ(out[1].data.size(), 8u);
}

TEST_F(PrerollStreamTest, AMainCountAlreadyPastItsTotalEndsTheMainPartWithoutAGarbageChunk)
{
    // The clamp works on the fractional path and not on the integer one, so the test switches
    // over. Without it the 20 main inputs would give 20 / 2 = 10.
    chain.filter->m_integer = false;
    chain.filter->m_factor = 2.0;
    chain.filter->m_clamp = 3;   // the total will be below what was delivered
    Start(1);
    ASSERT_EQ(chain.Send(RecordStart(Range(0, 3))), S_OK);
    ASSERT_EQ(chain.Send(Data(Range(3, 20))), S_OK);
    InputSample post = Data(Range(23, 6));
    post.preroll = true;
    post.recordTime = 1.0;
    post.recordTimeValid = true;
    ASSERT_EQ(chain.Send(post), S_OK);
    EXPECT_EQ(chain.filter->MainTotal(), 3);
    // What is left of the main part is 3 - 10 = -7, which as an unsigned count would be huge, so
    // the sizes recorded at the transform must stay within the capacity of 8.
    for (UINT size : chain.filter->m_transformSizes)
        EXPECT_LE(size, 8u);
    auto& out = chain.Out();
    ASSERT_GE(out.size(), 3u);
    EXPECT_TRUE(out.back().preroll) << "the postroll follows";
    // The two outputs pending when the total fell below the main count go out whole, as postroll.
    EXPECT_EQ(out.back().data, (std::vector<double>{19, 21}));
}

TEST_F(PrerollStreamTest, StoppedAndRestartedMidRecordTheRecordGoesOnWithAFreshTransform)
{
    Start(1);
    ASSERT_EQ(chain.Send(RecordStart(Range(0, 3))), S_OK);
    ASSERT_EQ(chain.Send(Data(Range(3, 6))), S_OK);
    ASSERT_EQ(chain.Out().size(), 1u);
    ASSERT_TRUE(chain.filter->HasPendingSample());
    chain.Stop();
    EXPECT_FALSE(chain.filter->HasPendingSample());
    EXPECT_EQ(g_liveTransforms, 1) << "the transform stays until the next start";
    ASSERT_EQ(chain.Start(), S_OK);
    // Inputs 9 to 24 are positions 0 to 15 for a fresh transform, which gives 10, 12 and so on up
    // to 24. Going on from the old position would give 9 first, so the value tells the two apart.
    InputSample resumed = Data(Range(9, 16));
    resumed.discontinuity = true;
    ASSERT_EQ(chain.Send(resumed), S_OK);
    InputSample post = Data(Range(25, 3));
    post.preroll = true;
    post.recordTime = 1.0;
    post.recordTimeValid = true;
    post.recordEnd = true;
    ASSERT_EQ(chain.Send(post), S_OK);
    auto& out = chain.Out();
    ASSERT_GE(out.size(), 3u);
    EXPECT_TRUE(out[1].discontinuity);
    EXPECT_FALSE(out[1].preroll);
    EXPECT_EQ(out[1].data.front(), 10.0) << "the fresh transform starts its stream at the discontinuity";
    EXPECT_TRUE(out.back().recordEnd);
}

struct OverrangeCase
{
    const char* name;
    double level;
    bool inputFlag;
    bool marked;
};
// The output values are tested at a level of 100 but not above it: 100.0 gives a mark and
// 100.000000001 gives none. The input's flag is passed on even with the test off.
const OverrangeCase kOverrangeCases[] = {
    {"DefaultLevelNoTest", 110.0, false, false},
    {"DefaultLevelInputFlag", 110.0, true, true},
    {"JustAboveTheSwitchNoTest", 100.000000001, false, false},
    {"HundredTests", 100.0, false, true},
    {"FiftyTests", 50.0, false, true},
};

class PrerollOverrangeTest : public PrerollStreamTest, public ::testing::WithParamInterface<OverrangeCase>
{
};

TEST_P(PrerollOverrangeTest, MarksOutputsOverTheLevelOrWithAnInputFlag)
{
    ASSERT_EQ(chain.filter->SetOverrangeLevel(GetParam().level), S_OK);
    Start(0);
    InputSample first = RecordStart(Range(0, 16));
    first.preroll = false;
    first.overrange = GetParam().inputFlag;
    ASSERT_EQ(chain.Send(first), S_OK);
    ASSERT_EQ(chain.Out().size(), 1u);
    // Outputs 1 to 15 reach the limit of any level at range scale 1.
    EXPECT_EQ(chain.Out()[0].overrange == TRUE, GetParam().marked);
}
INSTANTIATE_TEST_SUITE_P(Cases, PrerollOverrangeTest, ::testing::ValuesIn(kOverrangeCases),
                         [](const ::testing::TestParamInfo<OverrangeCase>& info) { return std::string(info.param.name); });

TEST_F(PrerollStreamTest, TheScaleIsSetOnlyWhenTheAttachmentCodesDiffer)
{
    Start(0);
    // This block begins the output sample with 3 values at scale 3, and the second adds the 5 that
    // fill it at scale 4, so the delivered scale shows which of the two was used.
    InputSample first = RecordStart(Range(0, 6));
    first.preroll = false;
    first.scale = 3.0;
    ASSERT_EQ(chain.Send(first), S_OK);
    InputSample second = Data(Range(6, 10));
    second.scale = 4.0;
    ASSERT_EQ(chain.Send(second), S_OK);
    ASSERT_EQ(chain.Out().size(), 1u);
    EXPECT_EQ(chain.Out()[0].scale, 3.0) << "same codes: the scale copied when the sample was obtained";

    Vorlane::Held<IUnknown> attachment;
    ASSERT_EQ(chain.filter->OutputPin()->GetAttachment(attachment.Out()), S_OK);
    Vorlane::Held<IVDxObject> object;
    ASSERT_EQ(attachment.p->QueryInterface(IID_IVDxObject, object.OutVoid()), S_OK);
    LONG code = 0;
    object.p->GetCode(&code);
    ASSERT_EQ(object.p->SetCode(code + 1), S_OK);
    InputSample third = Data(Range(16, 6));
    third.scale = 5.0;
    ASSERT_EQ(chain.Send(third), S_OK);
    InputSample fourth = Data(Range(22, 10));
    fourth.scale = 6.0;
    ASSERT_EQ(chain.Send(fourth), S_OK);
    ASSERT_EQ(chain.Out().size(), 2u);
    EXPECT_EQ(chain.Out()[1].scale, 6.0) << "differing codes: the scale of the input being processed";
}

TEST(PrerollExpectedOutputCount, FollowsTheWorkedValues)
{
    FrameworkTest::Owned<CPrerollTestFilter> filter;
    filter->m_integer = false;
    filter->m_factor = 4.0;
    // trunc(10 / 4.0 + 0.5) is 3, where the integer path gives 10 / 4 = 2. With a factor of 3 the
    // sum is 3.83, which also gives 3.
    EXPECT_EQ(filter->ExpectedOutputCount(10, 0), 3);
    filter->m_factor = 3.0;
    EXPECT_EQ(filter->ExpectedOutputCount(10, 0), 3);
    EXPECT_EQ(filter->ExpectedOutputCount(4, -10), 0);
    filter->m_clamp = 2;
    EXPECT_EQ(filter->ExpectedOutputCount(10, 0), 2);
    filter->m_integer = true;
    filter->m_k = 4;
    EXPECT_EQ(filter->ExpectedOutputCount(10, 0), 2) << "the integer path is not clamped";
    // Back to the fractional path, which is the one that divides by the factor. 10 / 0.0 is
    // infinity in floating point, and its conversion to an integer throws. The clamp of 2 is still
    // set, so the conversion must come before the clamp.
    filter->m_integer = false;
    filter->m_factor = 0.0;
    EXPECT_THROW(filter->ExpectedOutputCount(10, 0), boost::numeric::positive_overflow);
}

// A chain lives as long as its fixture and an Owned filter as long as its test, so between tests
// both counters have to be back at zero. A count above that points to a reference some test or the
// filter didn't release.
TEST(PrerollLiveObjects, NoneRemainAfterTheTests)
{
    EXPECT_EQ(g_liveFilters, 0);
    EXPECT_EQ(g_liveTransforms, 0);
}

} // namespace
