// The preroll filter's media types, transform allocation, preroll request, buffer sizes and settings.
#include "tests/include/prerollchain.h"
#include "tests/support/comerrorstate.h"
#include "tests/support/sampletype.h"

#include "vdxbaseclasses/vorlmediatype.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using namespace PrerollTest;

namespace {

using Kind = TestSupport::SampleKind;

// Mono and 48 kHz are the defaults, so a test names only the properties it is about. The result
// comes back by value and the caller owns it.
CMediaType MakeType(Kind kind, WORD tag, WORD bits, WORD channels = 1, double rate = 48000.0)
{
    CMediaType mt;
    // The helper takes the rate before the channels, the reverse of this function's parameter
    // order. Both are arithmetic types, so swapped arguments would still compile.
    TestSupport::MakeSampleType(&mt, kind, tag, bits, rate, channels);
    return mt;
}

// One row type serves both sides. The trailing members have defaults, so input rows can stop after
// the expected result and stand for a check at 48 kHz.
struct TypeCase
{
    const char* name;
    Kind kind;
    WORD tag;
    WORD bits;
    WORD channels;
    // The exact code matters: the input check refuses with E_INVALIDARG, the output check with
    // S_FALSE. S_FALSE is a success code, so a SUCCEEDED test would take a refused output type for
    // an accepted one.
    HRESULT expected;
    bool output = false;   // checked as the output type
    double rate = 48000.0;
};

// GoogleTest needs names of letters, digits and underscores that are unique within one
// instantiation. SignalKindRefused stands in both tables without a clash because the Input and
// Output prefixes differ.
std::string CaseName(const ::testing::TestParamInfo<TypeCase>& info) { return info.param.name; }

// Kind, tag and width are judged together: 8 bits pass with the VDx integer tag but not with PCM.
// Zero channels pass and two do not, so the channel rule is "no more than one" and not "exactly
// one".
const TypeCase kInputCases[] = {
    {"Pcm16Accepted", Kind::WaveAudio, WAVE_FORMAT_PCM, 16, 1, S_OK},
    {"Pcm8Refused", Kind::WaveAudio, WAVE_FORMAT_PCM, 8, 1, E_INVALIDARG},
    {"Pcm32Refused", Kind::WaveAudio, WAVE_FORMAT_PCM, 32, 1, E_INVALIDARG},
    {"VDxInteger8Accepted", Kind::WaveAudio, WAVE_FORMAT_VDX_INTEGER, 8, 1, S_OK},
    {"VDxInteger16Accepted", Kind::WaveAudio, WAVE_FORMAT_VDX_INTEGER, 16, 1, S_OK},
    {"VDxInteger24Refused", Kind::WaveAudio, WAVE_FORMAT_VDX_INTEGER, 24, 1, E_INVALIDARG},
    {"VDxInteger32Accepted", Kind::WaveAudio, WAVE_FORMAT_VDX_INTEGER, 32, 1, S_OK},
    {"VDxInteger64Refused", Kind::WaveAudio, WAVE_FORMAT_VDX_INTEGER, 64, 1, E_INVALIDARG},
    {"Float32Accepted", Kind::WaveAudio, WAVE_FORMAT_IEEE_FLOAT, 32, 1, S_OK},
    {"Float64Accepted", Kind::WaveAudio, WAVE_FORMAT_IEEE_FLOAT, 64, 1, S_OK},
    {"Float16Refused", Kind::WaveAudio, WAVE_FORMAT_IEEE_FLOAT, 16, 1, E_INVALIDARG},
    {"TwoChannelsRefused", Kind::WaveAudio, WAVE_FORMAT_PCM, 16, 2, E_INVALIDARG},
    {"TwoChannelsFloatRefused", Kind::WaveAudio, WAVE_FORMAT_IEEE_FLOAT, 32, 2, E_INVALIDARG},
    {"ZeroChannelsAccepted", Kind::WaveAudio, WAVE_FORMAT_PCM, 16, 0, S_OK},
    {"VDxWaveIntegerTagRefused", Kind::WaveAudio, WAVE_FORMAT_VDX_WAVE_INTEGER, 16, 1, E_INVALIDARG},
    {"VDxWaveFloatTagRefused", Kind::WaveAudio, WAVE_FORMAT_VDX_WAVE_FLOAT, 32, 1, E_INVALIDARG},
    {"DoubleRatePcm16Accepted", Kind::DoubleRate, WAVE_FORMAT_PCM, 16, 1, S_OK},
    {"DoubleRateFloat64Accepted", Kind::DoubleRate, WAVE_FORMAT_IEEE_FLOAT, 64, 1, S_OK},
    {"VDxWaveKindRefused", Kind::VDxWave, WAVE_FORMAT_VDX_WAVE_INTEGER, 16, 1, E_INVALIDARG},
    {"SignalKindRefused", Kind::Signal, WAVE_FORMAT_VDX_INTEGER, 16, 1, E_INVALIDARG},
};

// Output types: S_FALSE refuses.
const TypeCase kOutputRows[] = {
    {"WaveFloat32Accepted", Kind::WaveAudio, WAVE_FORMAT_IEEE_FLOAT, 32, 1, S_OK, true},
    {"WaveFloat64Accepted", Kind::WaveAudio, WAVE_FORMAT_IEEE_FLOAT, 64, 1, S_OK, true},
    {"WaveFloat16Refused", Kind::WaveAudio, WAVE_FORMAT_IEEE_FLOAT, 16, 1, S_FALSE, true},
    {"WavePcmRefused", Kind::WaveAudio, WAVE_FORMAT_PCM, 16, 1, S_FALSE, true},
    {"WaveVDxWaveFloatRefused", Kind::WaveAudio, WAVE_FORMAT_VDX_WAVE_FLOAT, 32, 1, S_FALSE, true},
    {"DoubleRateFloat64Accepted", Kind::DoubleRate, WAVE_FORMAT_IEEE_FLOAT, 64, 1, S_OK, true},
    {"DoubleRateVDxWaveFloatRefused", Kind::DoubleRate, WAVE_FORMAT_VDX_WAVE_FLOAT, 32, 1, S_FALSE, true},
    {"VDxWaveFloat32Accepted", Kind::VDxWave, WAVE_FORMAT_VDX_WAVE_FLOAT, 32, 1, S_OK, true},
    {"VDxWaveFloat64Accepted", Kind::VDxWave, WAVE_FORMAT_VDX_WAVE_FLOAT, 64, 1, S_OK, true},
    {"VDxWaveIeeeFloatRefused", Kind::VDxWave, WAVE_FORMAT_IEEE_FLOAT, 32, 1, S_FALSE, true},
    {"SignalKindRefused", Kind::Signal, WAVE_FORMAT_VDX_WAVE_FLOAT, 32, 1, S_FALSE, true},
    // Channels and rate are not looked at.
    {"TwoChannelsAccepted", Kind::WaveAudio, WAVE_FORMAT_IEEE_FLOAT, 32, 2, S_OK, true},
    {"ZeroRateAccepted", Kind::WaveAudio, WAVE_FORMAT_IEEE_FLOAT, 32, 1, S_OK, true, 0.0},
    {"NaNRateAccepted", Kind::DoubleRate, WAVE_FORMAT_IEEE_FLOAT, 64, 1, S_OK, true,
     std::numeric_limits<double>::quiet_NaN()},
};

class PrerollTypeCheckTest : public ::testing::TestWithParam<TypeCase>
{
};

// Input: mono sample formats only. Output: float samples with the tag of the type's kind.
TEST_P(PrerollTypeCheckTest, AcceptsOnlyTheFormatsOfItsSide)
{
    // The filter stands alone, with no pin connected: both checks judge the media type by itself.
    FrameworkTest::Owned<CPrerollTestFilter> filter;
    const TypeCase& c = GetParam();
    CMediaType mt = MakeType(c.kind, c.tag, c.bits, c.channels, c.rate);
    // The row's side picks the method, so an output row put in the input table would still be
    // checked as an output type.
    EXPECT_EQ(c.output ? filter->CheckOutputType(&mt) : filter->CheckInputType(&mt), c.expected);
}
INSTANTIATE_TEST_SUITE_P(Input, PrerollTypeCheckTest, ::testing::ValuesIn(kInputCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Output, PrerollTypeCheckTest, ::testing::ValuesIn(kOutputRows), CaseName);

// An input rate that gives no sample period, none that runs forward or one longer than a reference
// time holds is refused wherever the input type is checked: by the check itself, by QueryAccept and by
// a connection.
struct RateCase
{
    const char* name;
    Kind kind;
    double rate;
    // A bool and not an HRESULT, because the three ways in report a refusal differently:
    // E_INVALIDARG from the check, S_FALSE from QueryAccept and some failure code from the
    // connection.
    bool accepted;
};

// At 48000 the period is about 208 units, at 0.5 it is 2 * 10^7. At 1.08e-12 it is about 9.26 *
// 10^18, just past 2^63 (about 9.22 * 10^18); the slowest rate that fits is near 1.084e-12. For
// 1e-308 the period in seconds, 1e308, is finite as a double, but times 10^7 it overflows.
const RateCase kRateCases[] = {
    {"WaveAudioAccepted", Kind::WaveAudio, 48000.0, true},
    {"WaveAudioZeroRefused", Kind::WaveAudio, 0.0, false},
    {"DoubleRateAccepted", Kind::DoubleRate, 48000.0, true},
    {"DoubleRateFractionalAccepted", Kind::DoubleRate, 0.5, true},
    {"DoubleRateZeroRefused", Kind::DoubleRate, 0.0, false},
    {"DoubleRateNegativeZeroRefused", Kind::DoubleRate, -0.0, false},
    {"DoubleRateNegativeRefused", Kind::DoubleRate, -48000.0, false},
    {"DoubleRateNaNRefused", Kind::DoubleRate, std::numeric_limits<double>::quiet_NaN(), false},
    {"DoubleRateInfinityRefused", Kind::DoubleRate, std::numeric_limits<double>::infinity(), false},
    {"DoubleRateSmallestDenormalRefused", Kind::DoubleRate, std::numeric_limits<double>::denorm_min(), false},
    // A rate whose period in reference-time units (10^7 / rate, 100 ns each) is 2^63 or more has no
    // time that REFERENCE_TIME holds, even where the period is finite as a double.
    {"DoubleRateDenormalWithAFinitePeriodRefused", Kind::DoubleRate, 1e-308, false},
    {"DoubleRateJustTooSlowForAReferenceTimeRefused", Kind::DoubleRate, 1.08e-12, false},
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// RateCase. Without it a failing row would be printed as raw bytes, among them the value of the
// name pointer.
void PrintTo(const RateCase& c, std::ostream* out)
{
    *out << c.name;
}

class PrerollInputRateTest : public ::testing::TestWithParam<RateCase>
{
};

TEST_P(PrerollInputRateTest, IsRefusedWithoutAForwardPeriodThatAReferenceTimeHolds)
{
    const RateCase& c = GetParam();
    const CMediaType mt = MakeType(c.kind, WAVE_FORMAT_PCM, 16, 1, c.rate);
    // A whole chain is needed here, because QueryAccept is asked of the input pin and the
    // connection needs a source pin upstream.
    PrerollChain chain;
    EXPECT_EQ(chain.filter->CheckInputType(&mt), c.accepted ? S_OK : E_INVALIDARG);
    EXPECT_EQ(chain.filter->InputPin()->QueryAccept(&mt), c.accepted ? S_OK : S_FALSE);
    // The type is passed explicitly, so the pins have to agree on this very type or fail.
    const HRESULT connected = chain.source->Output(0)->Connect(chain.filter->InputPin(), &mt);
    if (c.accepted) {
        EXPECT_EQ(connected, S_OK);
    } else {
        // Only the failure is required, not a certain code. The pin is looked at as well, since a
        // refused connection must not leave it half connected.
        EXPECT_TRUE(FAILED(connected)) << std::hex << connected;
        EXPECT_FALSE(chain.filter->InputPin()->IsConnected());
    }
}
INSTANTIATE_TEST_SUITE_P(Rates, PrerollInputRateTest, ::testing::ValuesIn(kRateCases),
                         [](const ::testing::TestParamInfo<RateCase>& info) { return std::string(info.param.name); });

TEST(PrerollOutputType, ATemporallyCompressedTypeIsRefusedFirst)
{
    FrameworkTest::Owned<CPrerollTestFilter> filter;
    CMediaType mt = MakeType(Kind::WaveAudio, WAVE_FORMAT_IEEE_FLOAT, 32);
    // The same type without this flag is accepted in the output table (WaveFloat32Accepted), so
    // the flag alone causes the refusal.
    mt.bTemporalCompression = TRUE;
    EXPECT_EQ(filter->CheckOutputType(&mt), S_FALSE);
}

// The filter with only its input connected, for the offered output types.
struct InputOnly
{
    // The chain is a member, so the connection lasts as long as this object, and the filter can be
    // asked and its factors changed in between.
    PrerollChain chain;
    // An ASSERT macro returns from its function with a value, which a constructor may not do,
    // hence EXPECT: a failed connection is reported and the test carries on.
    explicit InputOnly(const CMediaType& input) { EXPECT_EQ(chain.source->Output(0)->Connect(chain.filter->InputPin(), &input), S_OK); }
};

// What one GetMediaType call gave. Tag, bits and rate stay zero unless the call returned S_OK, so
// a zero in a failed comparison points to a missing offer.
struct Offered
{
    HRESULT hr;
    WORD tag = 0;
    WORD bits = 0;
    double rate = 0.0;
};

Offered Offer(CPrerollTestFilter* filter, int position)
{
    CMediaType mt;
    Offered o{filter->GetMediaType(position, &mt)};
    // Compared with S_OK and not tested with SUCCEEDED, because VFW_S_NO_MORE_ITEMS is a success
    // code too and comes without a type to read.
    if (o.hr == S_OK) {
        o.tag = Vorlane::MediaType::GetFormatTag(mt);
        o.bits = Vorlane::MediaType::GetBitsPerSample(mt);
        o.rate = Vorlane::MediaType::GetSamplesPerSec(mt);
    }
    return o;
}

TEST(PrerollGetMediaType, WithoutAnInputConnectionOffersNothing)
{
    FrameworkTest::Owned<CPrerollTestFilter> filter;
    // In the DirectShow base classes a transform filter makes its pins on the first GetPin call.
    // With the pins there, the result below is about the missing connection only.
    filter->GetPin(0);
    CMediaType mt;
    EXPECT_EQ(filter->GetMediaType(0, &mt), VFW_E_NOT_CONNECTED);
}

// The two offers are 32 and 64 bits, and the input decides the order: only a 64-bit input puts 64
// first here, while 16-bit PCM gets 32 first.
TEST(PrerollGetMediaType, OffersTheInputsPrecisionFirstThenTheOther)
{
    InputOnly pcm(MakeType(Kind::WaveAudio, WAVE_FORMAT_PCM, 16));
    Offered first = Offer(pcm.chain.filter.p, 0), second = Offer(pcm.chain.filter.p, 1);
    EXPECT_EQ(first.hr, S_OK);
    EXPECT_EQ(first.tag, WAVE_FORMAT_IEEE_FLOAT);
    EXPECT_EQ(first.bits, 32);
    EXPECT_EQ(second.bits, 64);
    // Positions 0 and 1 are the whole list; position 2 ends the enumeration with a success code,
    // not an error.
    EXPECT_EQ(Offer(pcm.chain.filter.p, 2).hr, VFW_S_NO_MORE_ITEMS);

    InputOnly wide(MakeType(Kind::WaveAudio, WAVE_FORMAT_IEEE_FLOAT, 64));
    EXPECT_EQ(Offer(wide.chain.filter.p, 0).bits, 64);
    EXPECT_EQ(Offer(wide.chain.filter.p, 1).bits, 32);
}

TEST(PrerollGetMediaType, ADoubleRateIntegerInputIsOfferedWithTheIeeeFloatTag)
{
    InputOnly input(MakeType(Kind::DoubleRate, WAVE_FORMAT_VDX_INTEGER, 32));
    EXPECT_EQ(Offer(input.chain.filter.p, 0).tag, WAVE_FORMAT_IEEE_FLOAT);
}

TEST(PrerollGetMediaType, TheRateIsTheInputRateOverTheDecimateFactor)
{
    InputOnly input(MakeType(Kind::WaveAudio, WAVE_FORMAT_PCM, 16, 1, 48000.0));
    // Without an integer factor the filter has to work with m_factor, here 48000 / 2.5 = 19200.
    input.chain.filter->m_integer = false;
    input.chain.filter->m_factor = 2.5;
    EXPECT_EQ(Offer(input.chain.filter.p, 0).rate, 19200.0);

    // A fractional rate does not fit the wave audio kind's whole rate.
    input.chain.filter->m_factor = 7.0;
    // 48000 / 7 is about 6857.14, and the wave format structure of this kind stores the rate as a
    // whole number. The failed check reaches the caller as a result code, not as an exception.
    EXPECT_EQ(Offer(input.chain.filter.p, 0).hr, E_VORL_ASSERTION);
}

TEST(PrerollGetMediaType, AWholeRateMissedOnlyByRoundingIsOfferedWhole)
{
    // In double arithmetic 48000 / (160 / 147.0) is 44099.99999999999, not 44100.
    struct Case { const char* name; Kind kind; WORD tag; double inputRate; double factor; double rate; };
    // 48000 * 147 / 160 is exactly 44100, and 44100 * 160 / 147 is exactly 48000; only the rounded
    // factor spoils the quotient. The last row expects the unrounded quotient, because the
    // double-rate kind can hold it.
    const Case cases[] = {
        {"48 kHz to 44.1 kHz", Kind::WaveAudio, WAVE_FORMAT_IEEE_FLOAT, 48000.0, 160.0 / 147.0, 44100.0},
        {"44.1 kHz to 48 kHz", Kind::WaveAudio, WAVE_FORMAT_IEEE_FLOAT, 44100.0, 147.0 / 160.0, 48000.0},
        {"the double-rate kind keeps the quotient", Kind::DoubleRate, WAVE_FORMAT_IEEE_FLOAT, 48000.0,
         160.0 / 147.0, 48000.0 / (160.0 / 147.0)},
    };
    for (const Case& c : cases) {
        InputOnly input(MakeType(c.kind, c.tag, 32, 1, c.inputRate));
        input.chain.filter->m_integer = false;
        input.chain.filter->m_factor = c.factor;
        const Offered o = Offer(input.chain.filter.p, 0);
        EXPECT_EQ(o.hr, S_OK) << c.name;
        // The doubles are compared exactly, so a rate cut down to 44099 fails here as surely as an
        // unrounded quotient does in the wave audio rows.
        EXPECT_EQ(o.rate, c.rate) << c.name;
    }
}

// The same factor of 7 that fails for the wave audio kind is offered here, as a double holds
// 6857.142857...
TEST(PrerollGetMediaType, ADoubleRateInputIsOfferedAFractionalRateButNoInfiniteOne)
{
    InputOnly input(MakeType(Kind::DoubleRate, WAVE_FORMAT_PCM, 16, 1, 48000.0));
    input.chain.filter->m_integer = false;
    input.chain.filter->m_factor = 7.0;
    Offered o = Offer(input.chain.filter.p, 0);
    EXPECT_EQ(o.hr, S_OK);
    EXPECT_EQ(o.rate, 48000.0 / 7.0);

    // 48000 / 0.0 is infinite in floating point. The filter then offers no type at either
    // position, and ends the list instead of reporting an error.
    input.chain.filter->m_factor = 0.0;
    EXPECT_EQ(Offer(input.chain.filter.p, 0).hr, VFW_S_NO_MORE_ITEMS);
    EXPECT_EQ(Offer(input.chain.filter.p, 1).hr, VFW_S_NO_MORE_ITEMS);
}

TEST(PrerollSetMediaType, AChangedWidthDropsTheTransformAndTheSameTypeKeepsIt)
{
    FrameworkTest::Owned<CPrerollTestFilter> filter;
    filter->GetPin(0);
    CMediaType in16 = MakeType(Kind::WaveAudio, WAVE_FORMAT_PCM, 16);
    CMediaType out32 = MakeType(Kind::WaveAudio, WAVE_FORMAT_IEEE_FLOAT, 32);
    ASSERT_EQ(filter->SetMediaType(PINDIR_INPUT, &in16), S_OK);
    ASSERT_EQ(filter->SetMediaType(PINDIR_OUTPUT, &out32), S_OK);
    // The transform is made by the start, not by setting the types, so the test needs this call
    // before it can see whether a pair is kept or dropped.
    ASSERT_EQ(filter->StartStreaming(), S_OK);
    ASSERT_NE(filter->Transform(), nullptr);

    EXPECT_EQ(filter->SetMediaType(PINDIR_INPUT, &in16), S_OK);
    EXPECT_EQ(filter->SetMediaType(PINDIR_OUTPUT, &out32), S_OK);
    EXPECT_NE(filter->Transform(), nullptr) << "the same types keep the pair";

    CMediaType out64 = MakeType(Kind::WaveAudio, WAVE_FORMAT_IEEE_FLOAT, 64);
    EXPECT_EQ(filter->SetMediaType(PINDIR_OUTPUT, &out64), S_OK);
    EXPECT_EQ(filter->Transform(), nullptr);
    // Transform and checker are one pair: they are dropped together.
    EXPECT_EQ(filter->Checker(), nullptr);

    // The pair has just been dropped, so it is made again; otherwise the null check after the tag
    // change would hold whatever SetMediaType did.
    ASSERT_EQ(filter->StartStreaming(), S_OK);
    // Width and kind equal those of in16 and only the tag differs, which shows that the comparison
    // covers more than the sample width.
    CMediaType vdxInteger = MakeType(Kind::WaveAudio, WAVE_FORMAT_VDX_INTEGER, 16);
    EXPECT_EQ(filter->SetMediaType(PINDIR_INPUT, &vdxInteger), S_OK);
    EXPECT_EQ(filter->Transform(), nullptr) << "a changed tag drops the pair";
}

TEST(PrerollSetMediaType, OnlyTheTwoDirectionsAreTakenAndOtherKindsRecordNothing)
{
    FrameworkTest::Owned<CPrerollTestFilter> filter;
    filter->GetPin(0);
    CMediaType in16 = MakeType(Kind::WaveAudio, WAVE_FORMAT_PCM, 16);
    // PIN_DIRECTION has the values 0 and 1, so 2 is neither input nor output.
    EXPECT_EQ(filter->SetMediaType(static_cast<PIN_DIRECTION>(2), &in16), E_FAIL);
    CMediaType signal = MakeType(Kind::Signal, WAVE_FORMAT_VDX_INTEGER, 16);
    // S_OK does not mean that the format was taken: a signal type is passed over without a word,
    // and this shows only at the start, which finds no input tag and fails as it does for an
    // unknown one.
    EXPECT_EQ(filter->SetMediaType(PINDIR_INPUT, &signal), S_OK);
    CMediaType out32 = MakeType(Kind::WaveAudio, WAVE_FORMAT_IEEE_FLOAT, 32);
    EXPECT_EQ(filter->SetMediaType(PINDIR_OUTPUT, &out32), S_OK);
    EXPECT_EQ(filter->StartStreaming(), E_OUTOFMEMORY) << "no input tag recorded";
}

// Every pair of the six sample types has its allocation step.
struct FormatOf
{
    WORD tag;
    // In bytes, whereas MakeType takes bits: 16-bit PCM is width 2 here.
    UINT32 width;
    const char* type;
};
// The three integer tags are spread over the four integer widths and the two float tags over the
// two float widths. The width picks the type within a tag family, so each tag appears without
// listing every combination.
const FormatOf kFormats[] = {
    {WAVE_FORMAT_PCM, 1, "char"},          {WAVE_FORMAT_VDX_INTEGER, 2, "short"},
    {WAVE_FORMAT_VDX_WAVE_INTEGER, 4, "int"}, {WAVE_FORMAT_PCM, 8, "__int64"},
    {WAVE_FORMAT_IEEE_FLOAT, 4, "float"},  {WAVE_FORMAT_VDX_WAVE_FLOAT, 8, "double"},
};

TEST(PrerollAllocateTransform, MakesThePairOfEveryTagAndWidth)
{
    FrameworkTest::Owned<CPrerollTestFilter> filter;
    int steps = 0;
    for (const FormatOf& in : kFormats) {
        for (const FormatOf& out : kFormats) {
            // Allocate is given the input's tag and width only and takes the output's from the
            // filter, so the output format has to be set first.
            filter->SetOutputFormat(out.tag, out.width);
            ASSERT_EQ(filter->Allocate(in.tag, in.width), S_OK);
            ASSERT_NE(filter->Transform(), nullptr);
            ASSERT_NE(filter->Checker(), nullptr);
            EXPECT_EQ(std::string(filter->Transform()->Types()), std::string(in.type) + "," + out.type);
            // Each allocation calls the hook once, so the count runs from 1 to 36 over the six by
            // six pairs.
            EXPECT_EQ(filter->m_hookCalls, ++steps);
            EXPECT_EQ(g_liveTransforms, 1) << "the old transform is released first";
        }
    }
}

TEST(PrerollAllocateTransform, ShortToFloatFromTheFrameworkWaveIntegerTag)
{
    FrameworkTest::Owned<CPrerollTestFilter> filter;
    filter->SetOutputFormat(WAVE_FORMAT_IEEE_FLOAT, 4);
    ASSERT_EQ(filter->Allocate(WAVE_FORMAT_VDX_WAVE_INTEGER, 2), S_OK);
    EXPECT_STREQ(filter->Transform()->Types(), "short,float");
}

struct StartCase
{
    const char* name;
    WORD inTag;
    UINT32 inWidth;
    WORD outTag;
    UINT32 outWidth;
    // What the test allocator is made to return; S_OK lets the allocation go through.
    HRESULT allocatorResult;
    HRESULT expected;
};
// The codes tell the causes apart: a width that its tag family lacks gives E_FAIL, an unknown tag
// on either side gives E_OUTOFMEMORY, and a failure of the allocator itself comes through
// unchanged. Widths are in bytes, so 3 means 24-bit samples.
const StartCase kStartCases[] = {
    {"MadePair", WAVE_FORMAT_PCM, 2, WAVE_FORMAT_IEEE_FLOAT, 8, S_OK, S_OK},
    {"InputWidthNotInTheTable", WAVE_FORMAT_PCM, 3, WAVE_FORMAT_IEEE_FLOAT, 4, S_OK, E_FAIL},
    {"FloatWidthNotInTheTable", WAVE_FORMAT_IEEE_FLOAT, 2, WAVE_FORMAT_IEEE_FLOAT, 4, S_OK, E_FAIL},
    {"OutputWidthNotInTheTable", WAVE_FORMAT_PCM, 2, WAVE_FORMAT_IEEE_FLOAT, 16, S_OK, E_FAIL},
    {"UnknownInputTag", 0x1234, 2, WAVE_FORMAT_IEEE_FLOAT, 4, S_OK, E_OUTOFMEMORY},
    {"UnknownOutputTag", WAVE_FORMAT_PCM, 2, 0x1234, 4, S_OK, E_OUTOFMEMORY},
    {"AllocatorFailure", WAVE_FORMAT_PCM, 2, WAVE_FORMAT_IEEE_FLOAT, 4, E_ABORT, E_ABORT},
};

class PrerollStartStreamingTest : public ::testing::TestWithParam<StartCase>
{
};

TEST_P(PrerollStartStreamingTest, GivesTheDispatchResult)
{
    const StartCase& c = GetParam();
    FrameworkTest::Owned<CPrerollTestFilter> filter;
    // The formats are set directly, past the type checks, which lets the dispatch see tags and
    // widths that CheckInputType or CheckOutputType would refuse.
    filter->SetInputFormat(c.inTag, c.inWidth, 1000.0);
    filter->SetOutputFormat(c.outTag, c.outWidth);
    CTestTransFormAllocator::s_result = c.allocatorResult;
    EXPECT_EQ(filter->StartStreaming(), c.expected);
    // s_result is static and outlives the filter, so a leftover failure would break the
    // allocations of later tests. The check before it is an EXPECT, which does not return early,
    // so this line is reached even when that check fails.
    CTestTransFormAllocator::s_result = S_OK;
    EXPECT_EQ(filter->Transform() != nullptr, c.expected == S_OK);
}
INSTANTIATE_TEST_SUITE_P(Cases, PrerollStartStreamingTest, ::testing::ValuesIn(kStartCases),
                         [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

TEST(PrerollPrerollRequest, BeforeTheFirstStartMakesAndDropsATemporaryPairAndPassesTheCountUpstream)
{
    PrerollChain chain;
    ASSERT_EQ(chain.Connect(MakeType(Kind::WaveAudio, WAVE_FORMAT_PCM, 16, 1, 1000.0)), S_OK);
    // The input count is m_k times the output count plus m_l: a request for 5 gives 4 * 5 + 3 =
    // 23, and one for 1 gives 4 * 1 + 3 = 7.
    chain.filter->m_k = 4;
    chain.filter->m_l = 3;
    // Taken as a baseline after connecting, so that only hook calls made by the request are
    // counted.
    const int hooks = chain.filter->m_hookCalls;
    EXPECT_EQ(chain.filter->OutputPin()->SetPreroll(5), S_OK);
    EXPECT_EQ(chain.filter->OutputPreroll(), 5u);
    EXPECT_EQ(chain.filter->InputPreroll(), 23u);
    EXPECT_EQ(chain.filter->m_hookCalls, hooks + 1);
    // The temporary pair serves this one question: the hook ran once, yet the filter holds no
    // transform afterwards and none is left alive.
    EXPECT_EQ(chain.filter->Transform(), nullptr);
    EXPECT_EQ(g_liveTransforms, 0);
    DWORD upstream = 0;
    chain.source->Output(0)->GetPreroll(&upstream);
    EXPECT_EQ(upstream, 23u);

    // A request from the sink's pin travels the same way.
    EXPECT_EQ(chain.SinkPin()->SetPreroll(1), S_OK);
    EXPECT_EQ(chain.filter->InputPreroll(), 7u);
}

TEST(PrerollPrerollRequest, AFailedTemporaryAllocationKeepsTheInputCount)
{
    PrerollChain chain;
    ASSERT_EQ(chain.Connect(MakeType(Kind::WaveAudio, WAVE_FORMAT_PCM, 16, 1, 1000.0)), S_OK);
    chain.filter->m_k = 2;
    ASSERT_EQ(chain.filter->OutputPin()->SetPreroll(1), S_OK);
    CTestTransFormAllocator::s_result = E_ABORT;
    // The output count is stored before the allocation is tried, so it becomes 4 although the
    // request fails. The input count keeps the 2 of the earlier request (2 * 1) and does not
    // become 8.
    EXPECT_EQ(chain.filter->OutputPin()->SetPreroll(4), E_ABORT);
    CTestTransFormAllocator::s_result = S_OK;
    EXPECT_EQ(chain.filter->OutputPreroll(), 4u);
    EXPECT_EQ(chain.filter->InputPreroll(), 2u);
}

TEST(PrerollPrerollRequest, WithATransformUsesIt)
{
    FrameworkTest::Owned<CPrerollTestFilter> filter;
    filter->GetPin(0);
    filter->m_k = 3;
    filter->SetInputFormat(WAVE_FORMAT_PCM, 2, 1000.0);
    filter->SetOutputFormat(WAVE_FORMAT_IEEE_FLOAT, 4);
    ASSERT_EQ(filter->StartStreaming(), S_OK);
    const int hooks = filter->m_hookCalls;
    filter->OutputPin()->SetPreroll(2);
    EXPECT_EQ(filter->InputPreroll(), 6u);
    // An unchanged hook count shows that no second pair was made: the existing transform answered
    // with 3 * 2 = 6 and stays in place.
    EXPECT_EQ(filter->m_hookCalls, hooks);
    EXPECT_NE(filter->Transform(), nullptr);
}

// The question redesigns the transform the streaming thread uses, or puts a temporary one in its
// place: it is asked with both locks held, before a start and while streaming.
TEST(PrerollPrerollRequest, IsConvertedUnderTheFilterAndTheStreamingLock)
{
    PrerollChain chain;
    ASSERT_EQ(chain.Connect(MakeType(Kind::WaveAudio, WAVE_FORMAT_PCM, 16, 1, 1000.0)), S_OK);
    // No transform exists yet, so this question goes to a temporary pair; the one after Start goes
    // to the transform in use.
    EXPECT_EQ(chain.SinkPin()->SetPreroll(3), S_OK);
    ASSERT_EQ(chain.Start(), S_OK);
    EXPECT_EQ(chain.SinkPin()->SetPreroll(4), S_OK);
    chain.Stop();
    // The lower bound keeps the next comparison from passing as 0 == 0 when no question was asked
    // at all.
    EXPECT_GE(chain.filter->m_prerollQuestions, 2);
    EXPECT_EQ(chain.filter->m_prerollQuestionsUnderLocks, chain.filter->m_prerollQuestions);
}

// A downstream preroll change is told to the property page by the data-change message, whether the
// question went to a temporary pair or to the transform; a temporary pair that cannot be made ends
// the request before anything is told.
struct PrerollNoticeCase
{
    const char* name;
    bool started;
    // Used twice: as the result forced on the allocator and as the result expected from
    // SetPreroll, since the allocation's code is handed back unchanged.
    HRESULT allocation;
    size_t messages;
};

void PrintTo(const PrerollNoticeCase& row, std::ostream* out)
{
    *out << row.name;
}

class PrerollPrerollNotice : public ::testing::TestWithParam<PrerollNoticeCase>
{
};

TEST_P(PrerollPrerollNotice, SendsTheDataChangeMessage)
{
    const PrerollNoticeCase& c = GetParam();
    constexpr UINT kDataChange = FrameworkTest::CMessageWindow::kDataChange;
    FrameworkTest::CMessageWindow window;
    ASSERT_NE(window.Handle(), nullptr);
    PrerollChain chain;
    ASSERT_EQ(chain.Connect(MakeType(Kind::WaveAudio, WAVE_FORMAT_PCM, 16, 1, 1000.0)), S_OK);
    if (c.started) {
        ASSERT_EQ(chain.Start(), S_OK);
    }
    // The window is set after connecting and starting, so nothing from those steps is counted.
    chain.filter->SetNotifyWindow(window.Handle());
    chain.filter->SetDataChangeMessage(kDataChange);
    window.Take();   // setting the number sent it once
    // Forced only now, because the start of the started row needs an allocation that succeeds.
    CTestTransFormAllocator::s_result = c.allocation;
    EXPECT_EQ(chain.SinkPin()->SetPreroll(3), c.allocation);
    // Put back before the size check below, which is an ASSERT and would leave the function early
    // with the static still set.
    CTestTransFormAllocator::s_result = S_OK;
    if (c.started)
        chain.Stop();
    const std::vector<FrameworkTest::ReceivedMessage> messages = window.Take();
    ASSERT_EQ(messages.size(), c.messages);
    for (const FrameworkTest::ReceivedMessage& m : messages) {
        EXPECT_EQ(m.message, kDataChange);
        EXPECT_EQ(m.wParam, 0u);
        EXPECT_EQ(m.lParam, 0);
    }
}
INSTANTIATE_TEST_SUITE_P(Cases, PrerollPrerollNotice, ::testing::Values(
    PrerollNoticeCase{"BeforeTheFirstStart", false, S_OK, 1},
    PrerollNoticeCase{"WithATransform", true, S_OK, 1},
    PrerollNoticeCase{"NotWhenNoTemporaryPairCanBeMade", false, E_ABORT, 0}),
    [](const ::testing::TestParamInfo<PrerollNoticeCase>& info) { return std::string(info.param.name); });

struct LevelCase
{
    const char* name;
    double level;
    HRESULT expected;
};
// NaN compares false with everything, so a refusal written as level <= 0 would let it in; the
// condition has to be that the level is greater than zero. The tiny value shows that there is no
// other lower limit.
const LevelCase kLevelCases[] = {
    {"Zero", 0.0, E_INVALIDARG},
    {"Negative", -1.0, E_INVALIDARG},
    {"NaN", std::numeric_limits<double>::quiet_NaN(), E_INVALIDARG},
    {"Tiny", 1e-300, S_OK},
    {"Fifty", 50.0, S_OK},
};

class PrerollOverrangeLevelTest : public ::testing::TestWithParam<LevelCase>
{
};

TEST_P(PrerollOverrangeLevelTest, IsStoredOnlyAboveZero)
{
    FrameworkTest::Owned<CPrerollTestFilter> filter;
    double level = 0.0;
    filter->GetOverrangeLevel(&level);
    EXPECT_EQ(level, 110.0);
    EXPECT_EQ(filter->SetOverrangeLevel(GetParam().level), GetParam().expected);
    filter->GetOverrangeLevel(&level);
    // A refused level leaves the stored one alone, here the default of 110 read at the beginning.
    EXPECT_EQ(level, GetParam().expected == S_OK ? GetParam().level : 110.0);
}
INSTANTIATE_TEST_SUITE_P(Cases, PrerollOverrangeLevelTest, ::testing::ValuesIn(kLevelCases),
                         [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

TEST(PrerollDecimateFactor, TheTemplatesDefaultsAreTheIntegerOne)
{
    FrameworkTest::Owned<CPrerollTestFilter> filter;
    // Makes the test filter answer with the template's own implementations instead of its
    // adjustable members.
    filter->m_useBase = true;
    EXPECT_TRUE(filter->HasDecimateFactorInteger());
    EXPECT_EQ(filter->GetDecimateFactorInteger(), 1u);
    EXPECT_EQ(filter->GetDecimateFactor(), 1.0);
    // The default clamp hands the count back untouched, even a negative one.
    EXPECT_EQ(filter->ClampOutputSampleCount(-7), -7);
}

TEST(PrerollDecimateFactor, AskingForAnIntegerThatIsNotThereRaisesTheCheckAtItsLine)
{
    FrameworkTest::Owned<CPrerollTestFilter> filter;
    filter->m_integer = false;
    try {
        filter->GetDecimateFactorInteger();
        // Reached only when the call returns normally; without it the test would pass with no
        // exception raised.
        ADD_FAILURE() << "no exception";
    } catch (Vorlane::CVorlException& e) {
        EXPECT_EQ(e.GetHResult(), E_VORL_ASSERTION);
        EXPECT_NE(e.GetDescription().Find(L"HasDecimateFactorInteger()"), -1);
        const std::wstring source = e.GetSource();
        EXPECT_NE(source.find(L"::GetDecimateFactorInteger()'"), std::wstring::npos) << source;
        // Path and line of the check are part of the expected text, so adding or removing lines
        // above it in that header means changing the number here too.
        EXPECT_NE(source.find(L"File: 'include/vorlprerollfilter.h'   \nLine: 288"), std::wstring::npos) << source;
    }
}

TEST(PrerollTranslateBufferSize, ScalesByTheWidthsInUnsigned32Bits)
{
    FrameworkTest::Owned<CPrerollTestFilter> filter;
    // Until both widths are known the size passes through unchanged, which avoids a division by a
    // zero width.
    EXPECT_EQ(filter->TranslateBufferSize(PINDIR_OUTPUT, 1000), 1000) << "widths not known yet";
    filter->SetInputFormat(WAVE_FORMAT_PCM, 2, 1000.0);
    filter->SetOutputFormat(WAVE_FORMAT_IEEE_FLOAT, 8);
    // The direction names the side whose size is wanted: 1000 input bytes are 500 samples of 2
    // bytes, which need 500 * 8 = 4000 output bytes. The next line goes the opposite way, 4000 * 2
    // / 8 = 1000.
    EXPECT_EQ(filter->TranslateBufferSize(PINDIR_OUTPUT, 1000), 4000);
    EXPECT_EQ(filter->TranslateBufferSize(PINDIR_INPUT, 4000), 1000);
    // 4001 * 2 / 8 is 1000.25; the fraction is dropped.
    EXPECT_EQ(filter->TranslateBufferSize(PINDIR_INPUT, 4001), 1000) << "the quotient rounds down";
    // 8 * 0x40000001 wraps to 8 before the division.
    EXPECT_EQ(filter->TranslateBufferSize(PINDIR_OUTPUT, 0x40000001), 4);
}

} // namespace
