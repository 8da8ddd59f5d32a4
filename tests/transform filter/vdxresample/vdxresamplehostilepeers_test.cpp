// What the resample filter survives from peers that break the rules, driven through its pins: an
// upstream filter whose sample states a data length outside its buffer or has no buffer, and a
// downstream filter that stops it from inside Receive.
#include "tests/support/comref.h"
#include "tests/transform filter/vdxresample/hostilesample.h"
#include "tests/transform filter/vdxresample/resamplechain.h"
#include "tests/transform filter/vdxresample/resamplereference.h"

#include "include/vorlprerollfilter.h"
#include "vdxbaseclasses/vorltransforminputpin.h"
#include "vdxbaseclasses/vorltransformoutputpin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

using ResampleTest::CHostileSample;
using ResampleTest::kInputBufferBytes;
using Pointer = CHostileSample::Pointer;

constexpr size_t kPerBlock = kInputBufferBytes / sizeof(short);
constexpr wchar_t kTemplateFile[] = L"include/vorlprerollfilter.h";
constexpr wchar_t kReceive[] = L"CVorlPrerollFilter<class CResampleTransFormBase,class CResampleAllocator,class "
                               L"CDefaultOverrangeCheckerAllocator>::Receive";

// 5/2 on 16-bit PCM: one output buffer holds the output of five input buffers.
void Connect(ResampleTest::ResampleChain& chain, LONG outputSampleCount)
{
    ASSERT_EQ(chain.filter->SetDecimationFactor(5), S_OK);
    ASSERT_EQ(chain.filter->SetInterpolationFactor(2), S_OK);
    ASSERT_EQ(chain.filter->SetOutputSampleCount(outputSampleCount), S_OK);
    ASSERT_EQ(chain.ConnectInput(), S_OK);
    ASSERT_EQ(chain.ConnectOutput(), S_OK);
    ASSERT_EQ(chain.Start(), S_OK);
}

// Blocks first to last of the input in the source's buffers; the first of the stream carries the
// discontinuity, the last of the input the stream end.
void SendBlocks(ResampleTest::ResampleChain& chain, const std::vector<short>& input, size_t first, size_t last)
{
    for (size_t block = first; block < last; ++block) {
        const size_t begin = block * kPerBlock;
        const size_t size = std::min(kPerBlock, input.size() - begin);
        EXPECT_EQ(chain.Send(input.data() + begin, size * sizeof(short), block == 0, begin + size == input.size()),
                  S_OK)
            << "block " << block;
    }
}

std::vector<double> Delivered(ResampleTest::ResampleChain& chain)
{
    std::vector<double> delivered;
    for (const PrerollTest::OutputSample& sample : chain.sink->Pin()->m_samples)
        delivered.insert(delivered.end(), sample.data.begin(), sample.data.end());
    return delivered;
}

// One sample whose stated length, size or pointer breaks the rules, and whether it is also flagged as
// a restart of the stream, which its refusal must not begin.
struct HostileCase
{
    ResampleTest::HostileState state;
    bool discontinuity;
};

std::string NameOf(const HostileCase& row)
{
    return std::string(row.state.name) + (row.discontinuity ? "OnADiscontinuity" : "");
}

void PrintTo(const HostileCase& row, std::ostream* out)
{
    *out << NameOf(row);
}

// Every state; a length refusal also on a discontinuity, since it comes before the sample's flags count.
std::vector<HostileCase> HostileCases()
{
    std::vector<HostileCase> cases;
    for (const ResampleTest::HostileState& state : ResampleTest::kHostileStates) {
        cases.push_back({state, false});
        if (state.pointer == Pointer::Valid)
            cases.push_back({state, true});
    }
    return cases;
}

std::wstring Outside(long length, long size)
{
    return L"The data length of the input sample (" + std::to_wstring(length) +
           L" bytes) does not lie within its buffer (" + std::to_wstring(size) + L" bytes).";
}

// What the refusal reports: the length's own text, or the pointer's check at its fixed line.
struct Report
{
    std::wstring description;   // the start of the reported text
    int line;                   // 0: not compared
};

Report ReportOf(const ResampleTest::HostileState& state)
{
    switch (state.pointer) {
    case Pointer::Null: return {L"This pointer is NULL:\n\n   'pInBuffer'", PrerollFilterLines::kPInBuffer};
    case Pointer::Fails: return {L"", PrerollFilterLines::kGetPointer};
    case Pointer::Valid: break;
    }
    return {Outside(state.length, state.size), 0};
}

class HostileInputSample : public testing::TestWithParam<HostileCase>
{
protected:
    TestSupport::CComThreadScope m_com;
};

// Fewer output samples than the output ring holds: the ring then takes a block of any length, so
// that nothing but the length check stands between such a sample and a read of its whole length.
constexpr LONG kSmallOutputCount = 150;

TEST_P(HostileInputSample, IsRefusedUnreadAndTheStreamGoesOnWithTheNextGoodSample)
{
    const HostileCase& row = GetParam();
    const ResampleTest::HostileState& state = row.state;
    ResampleTest::ResampleChain chain;
    Connect(chain, kSmallOutputCount);
    const std::vector<short> input = ResampleTest::Signal<short>();
    const size_t blocks = (input.size() + kPerBlock - 1) / kPerBlock;
    SendBlocks(chain, input, 0, 2);

    IMediaSample* framework = nullptr;
    ASSERT_EQ(chain.source->Output(0)->GetDeliveryBuffer(&framework, nullptr, nullptr, 0), S_OK);
    ASSERT_EQ(framework->SetDiscontinuity(row.discontinuity ? TRUE : FALSE), S_OK);
    const std::vector<short> stranger(kPerBlock, 30000);
    CHostileSample hostile(framework, stranger.data(), kInputBufferBytes);
    hostile.State(state.size, state.length, state.pointer);
    const HRESULT hr = static_cast<IMemInputPin*>(chain.filter->InputPin())->Receive(&hostile);
    const Report report = ReportOf(state);
    ResampleTest::ExpectReported(hr, state.expected, report.description, kReceive, report.line, kTemplateFile);

    SendBlocks(chain, input, 2, blocks);
    const std::vector<double> expected = ResampleTest::Reference<short, float>(
        input, kPerBlock, boost::rational<int>(5, 2), chain.filter->OutputSamplesPerBuffer(),
        chain.filter->PrerollRemainder(), kSmallOutputCount);
    ASSERT_EQ(expected.size(), static_cast<size_t>(kSmallOutputCount));
    EXPECT_EQ(Delivered(chain), expected);
}

INSTANTIATE_TEST_SUITE_P(Samples, HostileInputSample, testing::ValuesIn(HostileCases()),
                         [](const testing::TestParamInfo<HostileCase>& info) { return NameOf(info.param); });

// A downstream filter that stops the filter from inside its Receive (on the streaming thread) and
// then reads the sample it was given: the sample must still be out of its allocator, held by the
// filter until the delivery returns.
struct StopCase
{
    const char* name;
    bool atStreamEnd;   // at the empty sample that carries the stream end, else at the first data sample
};

void PrintTo(const StopCase& row, std::ostream* out)
{
    *out << row.name;
}

class StopFromDownstreamReceive : public testing::TestWithParam<StopCase>
{
protected:
    TestSupport::CComThreadScope m_com;
};

bool CarriesStreamEnd(IMediaSample* sample)
{
    ComRef<IVDxMediaSampleProp> props;
    BOOL streamEnd = FALSE;
    return SUCCEEDED(sample->QueryInterface(IID_IVDxMediaSampleProp, props.OutVoid())) &&
           SUCCEEDED(props->GetStreamEnd(&streamEnd)) && streamEnd;
}

TEST_P(StopFromDownstreamReceive, LeavesTheDeliveredSampleToTheReceiverUntilItReturns)
{
    const StopCase& row = GetParam();
    ResampleTest::ResampleChain chain;
    Connect(chain, ResampleTest::kOutputSampleCount);
    ComRef<IMemAllocator> allocator;
    ASSERT_EQ(static_cast<IMemInputPin*>(chain.sink->Pin())->GetAllocator(allocator.Out()), S_OK);
    ComRef<IVDxMemAllocator> counts;
    ASSERT_EQ(allocator->QueryInterface(IID_IVDxMemAllocator, counts.OutVoid()), S_OK);

    bool stopped = false;
    LONG outstanding = -1;
    size_t readBefore = 0;
    chain.sink->Pin()->m_beforeReading = [&](IMediaSample* sample) {
        const bool chosen = row.atStreamEnd ? CarriesStreamEnd(sample) : sample->GetActualDataLength() > 0;
        if (stopped || !chosen)
            return S_OK;
        stopped = true;
        readBefore = chain.sink->Pin()->m_samples.size();
        EXPECT_EQ(chain.filter->Stop(), S_OK);
        LONG allocated = 0, free = 0;
        EXPECT_EQ(counts->GetBufferCounts(&allocated, &free), S_OK);
        outstanding = allocated - free;
        // A sample back in its allocator may be gone with it: it is not read then.
        return outstanding == 1 ? S_OK : E_FAIL;
    };

    const std::vector<short> input = ResampleTest::Signal<short>();
    for (size_t begin = 0; begin < input.size() && !stopped; begin += kPerBlock) {
        const size_t size = std::min(kPerBlock, input.size() - begin);
        // Once stopped, the filter refuses the rest; the result of the stopping delivery is the sink's.
        chain.Send(input.data() + begin, size * sizeof(short), begin == 0, row.atStreamEnd || begin + size == input.size());
    }

    ASSERT_TRUE(stopped);
    EXPECT_EQ(outstanding, 1) << "the delivered sample went back to its allocator during the delivery";
    ASSERT_EQ(chain.sink->Pin()->m_samples.size(), readBefore + 1) << "the stopping sample was read";
    EXPECT_EQ(chain.sink->Pin()->m_samples.back().data.empty(), row.atStreamEnd);
    EXPECT_EQ(chain.sink->Pin()->m_samples.back().streamEnd, row.atStreamEnd ? TRUE : FALSE);
}

INSTANTIATE_TEST_SUITE_P(Deliveries, StopFromDownstreamReceive,
                         testing::Values(StopCase{ "AtADataSample", false }, StopCase{ "AtTheEndSample", true }),
                         [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

} // namespace
