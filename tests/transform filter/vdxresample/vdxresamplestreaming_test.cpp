// The resample filter's answers to the preroll filter and the transform filter: the decimate factor,
// the preroll conversion, the output count cap, the buffer decision and the start of streaming.
#include "tests/support/sampletype.h"
#include "tests/transform filter/vdxresample/resamplechain.h"

#include "vdxbaseclasses/vorltransforminputpin.h"
#include "vdxbaseclasses/vorltransformoutputpin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace {

using ResampleTest::CGrantingAllocator;
using ResampleTest::ConditionFalse;
using ResampleTest::ExpectReported;
using ResampleTest::ResampleChain;

// Each test gets a fresh chain. The helpers return void because googletest's ASSERT macros work
// only in functions that return no value.
class ResampleStreaming : public testing::Test
{
protected:
    // The quotient of the two is the number of input samples that go into one output sample: 5 and
    // 2 give 2.5, 2 and 3 give 2/3.
    void SetFactor(LONG decimation, LONG interpolation)
    {
        ASSERT_EQ(m_chain.filter->SetDecimationFactor(decimation), S_OK);
        ASSERT_EQ(m_chain.filter->SetInterpolationFactor(interpolation), S_OK);
    }

    // The input connected with the source's buffers of the size given and a float output type of the
    // width set, as the output pin sets it before it decides its allocator.
    void ConnectInputAndSetOutputType(WORD outputBits, LONG inputBufferBytes = ResampleTest::kInputBufferBytes)
    {
        // Must come before ConnectInput, because the source's buffer size is settled while the
        // pins connect.
        m_chain.source->Output(0)->m_leastBufferBytes = inputBufferBytes;
        ASSERT_EQ(m_chain.ConnectInput(), S_OK);
        ComRef<IMemAllocator> inputAllocator;
        ASSERT_EQ(m_chain.filter->InputPin()->GetAllocator(inputAllocator.Out()), S_OK);
        ALLOCATOR_PROPERTIES inputProperties{};
        ASSERT_EQ(inputAllocator->GetProperties(&inputProperties), S_OK);
        ASSERT_EQ(inputProperties.cbBuffer, inputBufferBytes);
        CMediaType outputType;
        TestSupport::MakeWaveType(&outputType, WAVE_FORMAT_IEEE_FLOAT, outputBits, 19200);
        ASSERT_EQ(m_chain.filter->SetMediaType(PINDIR_OUTPUT, &outputType), S_OK);
    }

    // Asks with a size of 0 bytes, alignment 1 and no prefix, so the cbBuffer found afterwards is
    // the filter's own figure. The properties live in a member because DecideBufferSize writes its
    // request back into them and the tests compare it.
    HRESULT Decide(CGrantingAllocator& allocator, LONG askedBuffers = 1)
    {
        m_properties = ALLOCATOR_PROPERTIES{ askedBuffers, 0, 1, 0 };
        return m_chain.filter->DecideBufferSize(&allocator, &m_properties);
    }

    // Members are destroyed in reverse order, so this scope, declared first, outlives the filters
    // and pins of the chain.
    TestSupport::CComThreadScope m_com;
    ResampleChain m_chain;
    ALLOCATOR_PROPERTIES m_properties{};
};

TEST_F(ResampleStreaming, TheDecimateFactorIsTheFractionOfThePairAndNeverAnInteger)
{
    EXPECT_EQ(m_chain.filter->GetDecimateFactor(), 0.0);
    SetFactor(5, 2);
    EXPECT_EQ(m_chain.filter->GetDecimateFactor(), 2.5);
    EXPECT_FALSE(m_chain.filter->HasDecimateFactorInteger());
    // A normal return is itself counted as a failure. The expected source text contains the
    // position of the throw in its header, so edits above that place change this text.
    try {
        m_chain.filter->GetDecimateFactorInteger();
        ADD_FAILURE() << "no exception";
    } catch (Vorlane::CVorlException& e) {
        EXPECT_EQ(e.GetHResult(), E_VORL_FAIL);
        EXPECT_EQ(e.GetMessage(), L"CVDxResample::GetDecimateFactorInteger not implemented.");
        EXPECT_EQ(e.GetSource(), L"Function: 'CVDxResample::GetDecimateFactorInteger()'   \nFile: "
                                 L"'transform filter/vdxresample/vdxresample.h'   \nLine: 69");
    }
}

struct ClampCase { const char* name; LONG outputSampleCount; std::int64_t count; std::int64_t expected; };

// Googletest finds this overload through the argument's namespace and prints the row's name in a
// failure instead of the bytes of the struct.
void PrintTo(const ClampCase& row, std::ostream* out)
{
    *out << row.name;
}

class ClampOutputSampleCount : public ResampleStreaming, public testing::WithParamInterface<ClampCase> {};

// A plain minimum without a lower bound: the setting of a new filter is 0, so 1000 becomes 0 while
// -5 passes unchanged. A row with outputSampleCount 0 leaves that initial setting alone.
TEST_P(ClampOutputSampleCount, GivesTheSmallerOfTheCountAndTheSetting)
{
    if (GetParam().outputSampleCount != 0) {
        ASSERT_EQ(m_chain.filter->SetOutputSampleCount(GetParam().outputSampleCount), S_OK);
    }
    EXPECT_EQ(m_chain.filter->ClampOutputSampleCount(GetParam().count), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Counts, ClampOutputSampleCount, testing::Values(
    ClampCase{ "NegativeStays", 0, -5, -5 },
    ClampCase{ "NewFilterCapsAtZero", 0, 1000, 0 },
    ClampCase{ "CappedAtTheSetting", 600, 1000, 600 },
    ClampCase{ "BelowTheSetting", 600, 10, 10 }),
    [](const testing::TestParamInfo<ClampCase>& info) { return std::string(info.param.name); });

// A preroll of count output samples with the pair: count * decimation / interpolation + half the filter
// length, rounded up to whole input samples, and the fraction the rounding added.
struct PrerollCase
{
    const char* name;
    LONG decimation, interpolation;   // 0: no factor set
    UINT32 count;
    UINT32 beyondHalfFilterLength;     // the result less half the filter length
    // For 100 samples with 10 over 3 the exact value is 333.33, which becomes 334 with a remainder
    // of 2/3. Half the filter length is a whole number and does not affect the fraction.
    double remainder;
};

void PrintTo(const PrerollCase& row, std::ostream* out)
{
    *out << row.name;
}

class PrerollConversion : public ResampleStreaming, public testing::WithParamInterface<PrerollCase> {};

TEST_P(PrerollConversion, RoundsUpAndKeepsTheRemainder)
{
    const PrerollCase& row = GetParam();
    if (row.decimation != 0)
        SetFactor(row.decimation, row.interpolation);
    // GetPreRoll asks the transform for its filter length, so the transform has to exist first;
    // without it the result is 0 and an assertion is reported.
    ASSERT_EQ(m_chain.filter->AllocateShortToFloat(), S_OK);
    // boost::rational throws on a zero denominator, so a row without a factor becomes 0/1 and not
    // 0/0.
    const boost::rational<int> pair = row.decimation != 0 ? boost::rational<int>(row.decimation, row.interpolation)
                                                          : boost::rational<int>(0, 1);
    // Taking the half length from the transform keeps the rows independent of the filter's design.
    // The two doubles must match those the filter itself uses, or the lengths differ.
    const int halfFilterLength = m_chain.filter->Transform()->GetPreRoll(pair, 80.0, 0.9);
    ASSERT_GT(halfFilterLength, 0);

    EXPECT_EQ(m_chain.filter->GetPreRoll(row.count), row.beyondHalfFilterLength + static_cast<UINT32>(halfFilterLength));
    // 2/3 and 0.8 have no exact double form, hence the tolerance. It would also let a tiny
    // negative value through, so the sign is checked separately.
    EXPECT_NEAR(m_chain.filter->PrerollRemainder(), row.remainder, 1e-9);
    EXPECT_GE(m_chain.filter->PrerollRemainder(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Counts, PrerollConversion, testing::Values(
    PrerollCase{ "NoPreroll", 5, 2, 0, 0, 0.0 },
    PrerollCase{ "Exact", 5, 2, 100, 250, 0.0 },
    PrerollCase{ "Thirds", 10, 3, 100, 334, 2.0 / 3.0 },
    PrerollCase{ "TenPointTwo", 2, 10, 51, 11, 0.8 },
    PrerollCase{ "NoFactor", 0, 0, 1000, 0, 0.0 }),
    [](const testing::TestParamInfo<PrerollCase>& info) { return std::string(info.param.name); });

// GetPreRoll returns a count, so a failure shows as 0 while the error is reported separately. With
// no returned HRESULT to pass on, ExpectReported gets the expected code twice.
TEST_F(ResampleStreaming, AFailedPrerollConversionAsksNothingOfUpstream)
{
    SetFactor(5, 2);
    EXPECT_EQ(m_chain.filter->GetPreRoll(100), 0u);
    ExpectReported(E_VORL_ASSERTION, E_VORL_ASSERTION, L"This pointer is NULL:\n\n   'm_pcFilter'",
                   L"CVDxResample::GetPreRoll", 122);

    ASSERT_EQ(m_chain.filter->AllocateShortToFloat(), S_OK);
    // 4294967295 * 2.5 is about 10.7 billion, more than a UINT32 holds, so the narrowing fails and
    // the result is 0.
    EXPECT_EQ(m_chain.filter->GetPreRoll(4294967295u), 0u);
    ExpectReported(E_VORL_FAIL, E_VORL_FAIL, L"bad numeric conversion: positive overflow", L"CVDxResample::GetPreRoll",
                   136);
}

// Runs the conversion through the pins: a count set on the output pin must appear on the input pin
// in input samples, 100 * 2.5 = 250 plus half the filter length.
TEST_F(ResampleStreaming, APrerollRequestFromDownstreamGoesUpstreamConverted)
{
    SetFactor(5, 2);
    ASSERT_EQ(m_chain.ConnectInput(), S_OK);
    IVDxPin* output = static_cast<IVDxPin*>(m_chain.filter->OutputPin());
    IVDxPin* input = static_cast<IVDxPin*>(m_chain.filter->InputPin());

    ASSERT_EQ(m_chain.filter->AllocateShortToFloat(), S_OK);
    const int halfFilterLength = m_chain.filter->Transform()->GetPreRoll(boost::rational<int>(5, 2), 80.0, 0.9);
    ASSERT_EQ(m_chain.filter->GetPreRoll(0), static_cast<UINT32>(halfFilterLength));

    EXPECT_EQ(output->SetPreroll(100), S_OK);
    DWORD upstream = 0;
    EXPECT_EQ(input->GetPreroll(&upstream), S_OK);
    EXPECT_EQ(upstream, 250u + static_cast<DWORD>(halfFilterLength));

    // A count that does not fit is no count: the request upstream is dropped, not a failure code.
    output->SetPreroll(4294967295u);
    EXPECT_EQ(input->GetPreroll(&upstream), S_OK);
    // The first request left a nonzero value here, so 0 shows that it was replaced and did not
    // linger.
    EXPECT_EQ(upstream, 0u);
}

// Reset reports a missing transform as an assertion, while TransformSamples answers with
// E_UNEXPECTED. The latter gets valid pointers and sizes of 1, so the arguments give no ground for
// the refusal.
TEST_F(ResampleStreaming, ResetAndTransformNeedATransform)
{
    ExpectReported(m_chain.filter->Reset(), E_VORL_ASSERTION, L"This pointer is NULL:\n\n   'm_pcFilter'",
                   L"CVDxResample::Reset", 143);
    bool done = false;
    UINT index = 0, count = 0;
    short in = 0;
    float out = 0;
    EXPECT_EQ(m_chain.filter->TransformSamples(false, &done, &in, 1, &index, &out, 1, &count), E_UNEXPECTED);
}

// The connection is checked before anything is written: the 3 buffers and the size of 0 come back
// as they went in.
TEST_F(ResampleStreaming, DecidingBuffersNeedsAConnectedInputAndTouchesNothingWithout)
{
    SetFactor(5, 2);
    CGrantingAllocator allocator(CGrantingAllocator::Exactly);
    ExpectReported(Decide(allocator, 3), E_VORL_ASSERTION, ConditionFalse(L"InputPin()->IsConnected()"),
                   L"CVDxResample::DecideBufferSize", 164);
    EXPECT_EQ(m_properties.cBuffers, 3);
    EXPECT_EQ(m_properties.cbBuffer, 0);
    EXPECT_EQ(allocator.m_calls, 0);
}

// One buffer decision.
struct DecisionCase
{
    const char* name;
    LONG inputBufferBytes;            // of the source's buffers: 64 hold 32 samples of 16 bits
    LONG decimation, interpolation;   // 0: no factor set
    // How many input buffers one output buffer must be able to take: 5 of 32 samples make 160
    // input samples.
    ULONG reductFactor;
    // A lower bound for the number of output buffers. The greater of this and askedBuffers is
    // requested: 2 and 3 give 3, 4 and 1 give 4.
    ULONG mediaSampleCount;
    LONG askedBuffers;                // by the downstream pin
    WORD outputBits;
    // The filter accepts exactly what it asked for, so a rounded size or an extra buffer is a
    // failure just as a refusal is.
    CGrantingAllocator::Grant grant;
    LONG askedBytes;                  // what the allocator is asked; 0: it is not asked
    LONG askedCount;
    HRESULT expected;
    // Null marks a row that must succeed.
    const wchar_t* failure;           // the start of the description of a failure
    const wchar_t* function;
    int line;                         // 0: not compared
};

void PrintTo(const DecisionCase& row, std::ostream* out)
{
    *out << row.name;
}

class BufferDecision : public ResampleStreaming, public testing::WithParamInterface<DecisionCase> {};

// The input is connected and the output type set before the decision, which needs the size of the
// input buffers and the width of an output sample.
TEST_P(BufferDecision, AsksForTheOutputOfTheReductionFactorsInputBuffersAndNeedsExactlyThat)
{
    const DecisionCase& row = GetParam();
    if (row.decimation != 0)
        SetFactor(row.decimation, row.interpolation);
    ASSERT_EQ(m_chain.filter->SetMediaSampleReductFactor(row.reductFactor), S_OK);
    ASSERT_EQ(m_chain.filter->SetMediaSampleCount(row.mediaSampleCount), S_OK);
    ConnectInputAndSetOutputType(row.outputBits, row.inputBufferBytes);
    CGrantingAllocator allocator(row.grant);

    const HRESULT hr = Decide(allocator, row.askedBuffers);

    if (row.failure == nullptr) {
        EXPECT_EQ(hr, S_OK);
        EXPECT_EQ(m_properties.cbBuffer, row.askedBytes);
        EXPECT_EQ(m_properties.cBuffers, row.askedCount);
    } else {
        ExpectReported(hr, row.expected, row.failure, row.function, row.line);
    }
    // Rows that fail before the allocator is reached have askedBytes 0. An allocator that refuses
    // is still asked just once, without a second try.
    EXPECT_EQ(allocator.m_calls, row.askedBytes != 0 ? 1 : 0);
    if (row.askedBytes != 0) {
        EXPECT_EQ(allocator.m_asked.cbBuffer, row.askedBytes);
        EXPECT_EQ(allocator.m_asked.cBuffers, row.askedCount);
    }
}

constexpr wchar_t kDecide[] = L"CVDxResample::DecideBufferSize";
using Grant = CGrantingAllocator::Grant;

// Sizes are samples times bytes per sample: 64 * 4 = 256, 54 * 4 = 216, and Interpolating gives 32
// * 3 / 2 = 48 samples or 192 bytes. A reduction factor of 0 leaves no samples, yet 1 byte is
// requested; the grant then fails the check for at least 2 bytes.
INSTANTIATE_TEST_SUITE_P(Decisions, BufferDecision, testing::Values(
    // 5 * 32 input samples / 2.5 = 64 output samples.
    DecisionCase{ "FloatOutput", 64, 5, 2, 5, 1, 1, 32, Grant::Exactly, 256, 1, S_OK, nullptr, nullptr, 0 },
    DecisionCase{ "DoubleOutput", 64, 5, 2, 5, 1, 1, 64, Grant::Exactly, 512, 1, S_OK, nullptr, nullptr, 0 },
    // 160 / 3 = 53.3: rounded up to whole samples.
    DecisionCase{ "RoundedUp", 64, 6, 2, 5, 1, 1, 32, Grant::Exactly, 216, 1, S_OK, nullptr, nullptr, 0 },
    DecisionCase{ "Interpolating", 64, 2, 3, 1, 1, 1, 32, Grant::Exactly, 192, 1, S_OK, nullptr, nullptr, 0 },
    DecisionCase{ "DownstreamAsksMore", 64, 5, 2, 5, 2, 3, 32, Grant::Exactly, 256, 3, S_OK, nullptr, nullptr, 0 },
    DecisionCase{ "MediaSampleCountAsksMore", 64, 5, 2, 5, 4, 1, 32, Grant::Exactly, 256, 4, S_OK, nullptr, nullptr,
                  0 },
    DecisionCase{ "ReductFactorZero", 64, 5, 2, 0, 1, 1, 32, Grant::Exactly, 1, 1, E_VORL_ASSERTION,
                  L"This condition is false:\n\n   'Actual.cbBuffer >= 2'", kDecide, 210 },
    DecisionCase{ "SizeRoundedByTheAllocator", 64, 5, 2, 5, 1, 1, 32, Grant::RoundedSize, 256, 1, E_VORL_ASSERTION,
                  L"This condition is false:\n\n   'Actual.cbBuffer == pProp->cbBuffer'", kDecide, 203 },
    DecisionCase{ "MoreBuffersGranted", 64, 5, 2, 5, 1, 1, 32, Grant::MoreBuffers, 256, 1, E_VORL_ASSERTION,
                  L"This condition is false:\n\n   'Actual.cBuffers == pProp->cBuffers'", kDecide, 204 },
    DecisionCase{ "AllocatorRefuses", 64, 5, 2, 5, 1, 1, 32, Grant::Failing, 256, 1, VFW_E_ALREADY_COMMITTED, L"",
                  kDecide, 201 },
    DecisionCase{ "NoFactor", 64, 0, 0, 5, 1, 1, 32, Grant::Exactly, 0, 0, E_VORL_ASSERTION,
                  L"This condition is false:\n\n   'decimateFactor > 0.0'\n\nExplanation: The decimation factor is not set",
                  L"CVDxResample::RequireDecimateFactor", 0 },
    // Less than a sample counts as one: 5 * 1 input sample / 2.5 = 2 output samples.
    DecisionCase{ "InputBufferBelowOneSample", 1, 5, 2, 5, 1, 1, 32, Grant::Exactly, 8, 1, S_OK, nullptr, nullptr, 0 },
    // 160 * 2^29 output samples do not fit a buffer size.
    DecisionCase{ "BeyondTheBufferSizes", 64, 2, 1073741824, 5, 1, 1, 32, Grant::Exactly, 0, 0, E_VORL_FAIL,
                  L"bad numeric conversion: positive overflow", kDecide, 214 }),
    [](const testing::TestParamInfo<DecisionCase>& info) { return std::string(info.param.name); });

// Reset fails while there is no transform, so its success here shows that StartStreaming left a
// usable one.
TEST_F(ResampleStreaming, StartingMakesAndInitialisesTheTransformAfterTheBufferDecision)
{
    SetFactor(5, 2);
    ConnectInputAndSetOutputType(32);
    CGrantingAllocator allocator(CGrantingAllocator::Exactly);
    ASSERT_EQ(Decide(allocator), S_OK);

    EXPECT_EQ(m_chain.filter->StartStreaming(), S_OK);
    ASSERT_NE(m_chain.filter->Transform(), nullptr);
    EXPECT_EQ(m_chain.filter->Reset(), S_OK);
}

// The transform is initialised with the largest output size from the buffer decision. Without that
// decision the size is not positive, and the start fails inside Init.
TEST_F(ResampleStreaming, StartingWithoutABufferDecisionFails)
{
    SetFactor(5, 2);
    ConnectInputAndSetOutputType(32);
    ExpectReported(m_chain.filter->StartStreaming(), E_VORL_ASSERTION,
                   ConditionFalse(L"maxOutputSampleBuffer > 0"), L"CResampleTransForm<short,float>::Init", 0);
}

// The buffers are decided while the factor is 2.5. The loaded state then replaces the pair, so
// StartStreaming has to check the factor again and cannot rely on the earlier decision.
TEST_F(ResampleStreaming, StartingAfterALoadWithoutAFactorFailsWithAnExplanation)
{
    SetFactor(5, 2);
    ConnectInputAndSetOutputType(32);
    CGrantingAllocator allocator(CGrantingAllocator::Exactly);
    ASSERT_EQ(Decide(allocator), S_OK);
    ComRef<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()), S_OK);
    // Twelve characters of two bytes make the 24 bytes written; the terminating null stays out of
    // the stream.
    const wchar_t version[] = L"00000000000 ";
    // 0 over 7 is a factor of 0.0, which fails the check without a division by zero.
    const int pair[2] = { 0, 7 };
    const double values[3] = { 80.0, 0.9, 110.0 };
    ASSERT_EQ(stream->Write(version, 24, nullptr), S_OK);
    ASSERT_EQ(stream->Write(pair, sizeof(pair), nullptr), S_OK);
    ASSERT_EQ(stream->Write(values, sizeof(values), nullptr), S_OK);
    LARGE_INTEGER start{};
    // Writing left the position at the end, where Load would find nothing to read.
    ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(static_cast<IPersistStream*>(m_chain.filter.p)->Load(stream.Get()), S_OK);

    ExpectReported(m_chain.filter->StartStreaming(), E_VORL_ASSERTION,
                   L"This condition is false:\n\n   'decimateFactor > 0.0'\n\nExplanation: The decimation factor is not set",
                   L"CVDxResample::RequireDecimateFactor", 0);
}

} // namespace
