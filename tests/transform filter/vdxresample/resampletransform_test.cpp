/*
 * Tests the typed resample transforms through their common base, from allocation to a whole
 * stream. A transform gets its engine from GetPreRoll or Init, its output ring from Reset, and
 * only then can Transform run; several tests leave out one of these steps and check which failure
 * is reported. A fixture holds a transform already started at ratio 1, a further group goes
 * through the pairs of input and output types, and the last test compares a chunked stream with
 * that of the engine used directly.
 */
#include "transform filter/vdxresample/resampletransform.h"
#include "transform filter/vdxresample/vdxresample.h"

#include "tests/support/comerrorstate.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using TestSupport::CComThreadScope;
using TestSupport::TakeErrorInfo;

// Decimation over interpolation: two input samples for each output sample.
const boost::rational<int> kHalve(2, 1);

// The extra parentheses around the call keep the comma between the template arguments from
// splitting the macro's arguments.
template <class TYPE_IN, class TYPE_OUT>
std::unique_ptr<CResampleTransFormBase> MakeTransform()
{
    CResampleTransFormBase* transform = nullptr;
    EXPECT_EQ((CResampleAllocator::AllocateFilter<TYPE_IN, TYPE_OUT>(&transform)), S_OK);
    return std::unique_ptr<CResampleTransFormBase>(transform);
}

// Ends after the file name, so the tests using it do not depend on the line number that follows in
// the source text.
std::wstring Location(const std::wstring& function)
{
    return L"Function: '" + function + L"()'   \nFile: 'transform filter/vdxresample/resampletransform.h'";
}

TEST(ResampleAllocator, ANullOutPointerIsAFailedCheckNotEPointer)
{
    CComThreadScope com;
    EXPECT_EQ((CResampleAllocator::AllocateFilter<char, float>(nullptr)), E_VORL_ASSERTION);
    const TestSupport::ErrorInfoRecord info = TakeErrorInfo();
    EXPECT_EQ(info.description, L"This pointer is NULL:\n\n   'ppcFilter'");
    // rfind with position 0 can match only at the start, so a result of 0 means that the source
    // begins with this text.
    EXPECT_EQ(info.source.rfind(L"Function: 'CResampleAllocator::AllocateFilter()'   \n"
                                L"File: 'transform filter/vdxresample/vdxresample.h'",
                                0),
              0u);
}

// The buffers and counters are valid, so the missing engine is the only thing left for the checks
// to object to.
TEST(ResampleTransform, WithoutAnEngineTransformAndResetFailOnTheEngine)
{
    CComThreadScope com;
    const auto transform = MakeTransform<short, double>();
    std::vector<short> in(4);
    std::vector<double> out(4);
    bool done = false;
    UINT index = 0;
    UINT count = 0;
    EXPECT_EQ(transform->Transform(false, &done, in.data(), 4, &index, out.data(), 4, &count), E_VORL_ASSERTION);
    TestSupport::ErrorInfoRecord info = TakeErrorInfo();
    EXPECT_EQ(info.description, L"This pointer is NULL:\n\n   'm_resample'");
    EXPECT_EQ(info.source.rfind(Location(L"CResampleTransForm<short,double>::Transform"), 0), 0u);
    EXPECT_EQ(transform->Reset(0.0), E_VORL_ASSERTION);
    info = TakeErrorInfo();
    EXPECT_EQ(info.description, L"This pointer is NULL:\n\n   'm_resample'");
    EXPECT_EQ(info.source.rfind(Location(L"CResampleTransForm<short,double>::Reset"), 0), 0u);
}

TEST(ResampleTransform, PrerollIsHalfTheBranchLengthAndMakesTheEngine)
{
    CComThreadScope com;
    const auto transform = MakeTransform<int, float>();
    EXPECT_EQ(transform->GetPreRoll(kHalve, 80, 0.9), 51);
    EXPECT_EQ(transform->GetPreRoll(boost::rational<int>(3, 2), 80, 0.9), 38);
    // GetPreRoll returns a sample count, not an HRESULT, so a rejected design reaches the caller
    // as an exception, whereas Init turns it into an error code.
    EXPECT_THROW(transform->GetPreRoll(kHalve, 10, 0.9), Vorlane::CVorlException);
}

TEST(ResampleTransform, ResetBeforeInitFailsOnTheEmptyRing)
{
    CComThreadScope com;
    const auto transform = MakeTransform<float, float>();
    // Makes the engine, so Reset gets past the null pointer check and fails on the ring size that
    // Init would have supplied.
    transform->GetPreRoll(kHalve, 80, 0.9);
    EXPECT_EQ(transform->Reset(0.0), E_VORL_ASSERTION);
    EXPECT_EQ(TakeErrorInfo().description, L"This condition is false:\n\n   'n > 0'");
}

TEST(ResampleTransform, InitRefusesAnEmptyOutputBufferAndBadDesigns)
{
    CComThreadScope com;
    const auto transform = MakeTransform<double, double>();
    EXPECT_EQ(transform->Init(kHalve, 0, 100, 80, 0.9), E_VORL_ASSERTION);
    EXPECT_EQ(TakeErrorInfo().description, L"This condition is false:\n\n   'maxOutputSampleBuffer > 0'");
    // 0.995 lies just above the highest pass fraction allowed, 0.99; the other arguments are
    // valid.
    EXPECT_EQ(transform->Init(kHalve, 16, 100, 80, 0.995), E_VORL_ASSERTION);
    EXPECT_EQ(TakeErrorInfo().description,
              L"This condition is false:\n\n   'percentPass >= 0.01 && percentPass <= 0.99'");
}

TEST(ResampleTransform, AnInitTheEngineRejectsLeavesNoEngineBehind)
{
    CComThreadScope com;
    const auto transform = MakeTransform<short, float>();
    EXPECT_EQ(transform->Init(kHalve, 16, 100, 80, 0.995), E_VORL_ASSERTION);
    // Discards the report of Init, so that the one read next belongs to Reset.
    TakeErrorInfo();
    EXPECT_EQ(transform->Reset(0.0), E_VORL_ASSERTION);
    EXPECT_EQ(TakeErrorInfo().description, L"This pointer is NULL:\n\n   'm_resample'");
}

// A second Init redesigns the running engine: a new engine would have no output ring until a Reset.
TEST(ResampleTransform, ASecondInitRedesignsTheEngineInPlace)
{
    CComThreadScope com;
    const auto transform = MakeTransform<short, double>();
    ASSERT_EQ(transform->Init(kHalve, 8, 100, 80, 0.9), S_OK);
    ASSERT_EQ(transform->Reset(0.0), S_OK);
    const boost::rational<int> other(3, 2);
    ASSERT_EQ(transform->Init(other, 8, 100, 60, 0.8), S_OK);
    // A new transform with the same design gives the reference: equal prerolls show that the
    // second Init replaced the first design.
    const int freshPreroll = MakeTransform<short, double>()->GetPreRoll(other, 60, 0.8);
    EXPECT_EQ(transform->GetPreRoll(other, 60, 0.8), freshPreroll);
    std::vector<short> in(4);
    std::vector<double> out(8);
    UINT index = 0;
    UINT count = 0;
    bool done = false;
    // Succeeds with no Reset since the second Init, because the ring made by the first Reset is
    // still there.
    EXPECT_EQ(transform->Transform(false, &done, in.data(), 4, &index, out.data(), 8, &count), S_OK);
}

// A transform after Init and Reset at ratio 1, with output blocks of at most kMaxOut samples and a
// total limit of 1000, well above what these tests produce.
class StartedTransform : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_transform->Init(boost::rational<int>(1, 1), kMaxOut, 1000, 80, 0.9), S_OK);
        ASSERT_EQ(m_transform->Reset(0.0), S_OK);
    }

    // The input index starts at 0 on each call and is not returned, so this suits tests that look
    // only at the result and the output count.
    HRESULT Run(UINT inSize, UINT outSize, UINT* count, bool finish = false)
    {
        UINT index = 0;
        bool done = false;
        return m_transform->Transform(finish, &done, m_in.data(), inSize, &index, m_out.data(), outSize, count);
    }

    static constexpr UINT kMaxOut = 10;
    // Declared before the transform and therefore destroyed after it, so COM stays available for
    // the transform's whole life.
    CComThreadScope m_com;
    std::unique_ptr<CResampleTransFormBase> m_transform = MakeTransform<short, double>();
    std::vector<short> m_in = std::vector<short>(200, 100);
    // One element more than the largest block, so that the refused request for kMaxOut + 1 samples
    // still describes real memory.
    std::vector<double> m_out = std::vector<double>(kMaxOut + 1);
};

// No input is given, so nothing is produced and the two calls differ only in the requested block
// size, 10 against 11.
TEST_F(StartedTransform, TheLargestOutputBlockPassesAndOneMoreFails)
{
    UINT count = 0;
    EXPECT_EQ(Run(0, kMaxOut, &count), S_OK);
    EXPECT_EQ(Run(0, kMaxOut + 1, &count), E_VORL_ASSERTION);
    EXPECT_EQ(TakeErrorInfo().description, L"This condition is false:\n\n   'uiOutSize <= m_maxOutputSampleBuffer'");
}

TEST_F(StartedTransform, TheOutputCountIsAddedTo)
{
    // L = M = 1: nc = 52, so input sample 52 brings the first output; 67 samples give 15.
    UINT count = 0;
    // 62 input samples less the 52 that come before the first output give exactly the 10 asked
    // for.
    ASSERT_EQ(Run(62, 10, &count), S_OK);
    EXPECT_EQ(count, 10u);
    UINT index = 0;
    bool done = false;
    // Five more inputs give five more outputs. The count goes in as 10 and comes out as 15, so a
    // caller that wants the yield of one call must zero it first.
    ASSERT_EQ(m_transform->Transform(true, &done, m_in.data(), 5, &index, m_out.data(), 10, &count), S_OK);
    EXPECT_EQ(index, 5u);
    EXPECT_EQ(count, 15u);
}

// Each call has just one null buffer and a size of 1 on both sides, so the description must name
// that pointer.
TEST_F(StartedTransform, NullBuffersAreFailedChecks)
{
    UINT index = 0;
    UINT count = 0;
    bool done = false;
    EXPECT_EQ(m_transform->Transform(false, &done, nullptr, 1, &index, m_out.data(), 1, &count), E_VORL_ASSERTION);
    EXPECT_EQ(TakeErrorInfo().description, L"This pointer is NULL:\n\n   'pDataIn'");
    EXPECT_EQ(m_transform->Transform(false, &done, m_in.data(), 1, &index, nullptr, 1, &count), E_VORL_ASSERTION);
    EXPECT_EQ(TakeErrorInfo().description, L"This pointer is NULL:\n\n   'pDataOut'");
}

TEST(ResampleTransform, TransformAfterInitWithoutResetFailsInTheEngine)
{
    CComThreadScope com;
    const auto transform = MakeTransform<char, float>();
    ASSERT_EQ(transform->Init(kHalve, 8, 100, 80, 0.9), S_OK);
    std::vector<char> in(8);
    std::vector<float> out(8);
    UINT index = 0;
    UINT count = 0;
    bool done = false;
    // The block of 1 is within the 8 given to Init, so the transform's own size check passes and
    // the engine's check fails: its largest block is not set until Reset.
    EXPECT_EQ(transform->Transform(false, &done, in.data(), 8, &index, out.data(), 1, &count), E_VORL_ASSERTION);
    const TestSupport::ErrorInfoRecord info = TakeErrorInfo();
    EXPECT_EQ(info.description, L"This condition is false:\n\n   'dataOutSize <= m_maxOutBufferSize'");
    // The engine lists its output type first, the reverse of the transform's order for the same
    // pair.
    EXPECT_NE(info.source.find(L"CResample<float,char>::ResampleBlockwise()"), std::wstring::npos);
}

// Every member of the family: integer outputs refuse Transform before reading anything, and
// all of them are made, designed, sized and reset alike.
template <class TYPE_IN, class TYPE_OUT>
void CheckMember()
{
    // The same lines run for many type pairs; the trace tells which pair a failure belongs to.
    SCOPED_TRACE(std::string(typeid(TYPE_IN).name()) + " -> " + typeid(TYPE_OUT).name());
    const auto transform = MakeTransform<TYPE_IN, TYPE_OUT>();
    EXPECT_EQ(transform->GetPreRoll(kHalve, 80, 0.9), 51);
    EXPECT_EQ(transform->Init(kHalve, 8, 100, 80, 0.9), S_OK);
    EXPECT_EQ(transform->Reset(0.0), S_OK);
    if constexpr (!std::is_floating_point<TYPE_OUT>::value) {
        // The null arguments show the order of the checks: had a pointer been tested first, the
        // description would name it instead.
        EXPECT_EQ(transform->Transform(false, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr), E_VORL_ASSERTION);
        const TestSupport::ErrorInfoRecord info = TakeErrorInfo();
        EXPECT_EQ(info.description, L"This condition is false:\n\n   'std::is_floating_point<TYPE_OUT>::value'");
        EXPECT_NE(info.source.find(L"CResampleTransForm<"), std::wstring::npos);
    } else {
        std::vector<TYPE_IN> in(4);
        std::vector<TYPE_OUT> out(8);
        UINT index = 0;
        UINT count = 0;
        bool done = false;
        EXPECT_EQ(transform->Transform(false, &done, in.data(), 4, &index, out.data(), 8, &count), S_OK);
        // With room for 8 outputs, the 4 input samples are all taken in a single call.
        EXPECT_EQ(index, 4u);
    }
}

// Expands to one CheckMember call per output type, in the order listed.
template <class TYPE_IN, class... TYPES_OUT>
void CheckInputType()
{
    (CheckMember<TYPE_IN, TYPES_OUT>(), ...);
}

TEST(ResampleTransformFamily, AllThirtySixPairs)
{
    CComThreadScope com;
    using Types = std::tuple<char, short, int, __int64, float, double>;
    // The tuple's values are unused and only carry the input types: six inputs, each with six
    // outputs, make the 36 pairs.
    std::apply([](auto... in) { (CheckInputType<decltype(in), char, short, int, __int64, float, double>(), ...); },
               Types{});
}

TEST(ResampleTransformFamily, IntegerOutputsNameTheirPairInTheLocation)
{
    CComThreadScope com;
    const auto transform = MakeTransform<char, __int64>();
    // The result is ignored because only the recorded location matters here.
    transform->Transform(false, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(TakeErrorInfo().source.rfind(Location(L"CResampleTransForm<char,__int64>::Transform"), 0), 0u);
}

// The preroll filter drives a transform through its base: allocate, Init, Reset at the
// discontinuity, then Transform per input chunk until the input is done, and at the end with
// finish until done. The stream must equal the engine's own.
TEST(ResampleTransformDriven, GivesTheEngineStreamThroughTheBase)
{
    CComThreadScope com;
    const boost::rational<int> factor(3, 2); // decimation 3 over interpolation 2
    constexpr UINT kBlock = 32;
    constexpr size_t kLimit = 500;
    // A fixed seed gives the same samples and chunk sizes on each run, so a failure can be
    // repeated.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    std::vector<short> input(900);
    for (short& value : input)
        value = static_cast<short>(sample(random));

    // The reference: the engine itself, fed sample by sample and emptied after each one.
    CResample<double, short> engine(2, 3.0, 80, 0.9);
    // Blocks of one sample, with the same total limit and start offset as the transform below; a
    // difference in either would shift or shorten one of the streams.
    engine.Reset(1, kLimit, 0.25);
    std::vector<double> expected;
    for (const short& value : input) {
        double out = 0.0;
        size_t index = 0;
        bool done = false;
        // At 2 outputs for 3 inputs, one input brings less than one output on average, so a single
        // slot keeps up with the stream.
        if (engine.ResampleBlockwise(&out, 1, &value, 1, index, false, done) == 1)
            expected.push_back(out);
    }

    CResampleTransFormBase* transform = nullptr;
    ASSERT_EQ((CResampleAllocator::AllocateFilter<short, double>(&transform)), S_OK);
    const std::unique_ptr<CResampleTransFormBase> owner(transform);
    ASSERT_EQ(transform->Init(factor, kBlock, kLimit, 80, 0.9), S_OK);
    ASSERT_EQ(transform->Reset(0.25), S_OK);
    std::vector<double> actual;
    std::vector<double> out(kBlock);
    // Chunks small enough that what waits in the ring stays below its three blocks.
    std::uniform_int_distribution<UINT> chunk(1, 16);
    for (size_t start = 0; start < input.size();) {
        const UINT size = std::min<UINT>(chunk(random), static_cast<UINT>(input.size() - start));
        UINT index = 0;
        // The index stays outside the loop, so each pass goes on where the last one stopped in the
        // chunk; the count is zeroed inside it, so only new samples are appended.
        bool done = false;
        while (!done) {
            UINT count = 0;
            ASSERT_EQ(transform->Transform(false, &done, input.data() + start, size, &index, out.data(), kBlock, &count),
                      S_OK);
            actual.insert(actual.end(), out.begin(), out.begin() + count);
        }
        start += size;
    }
    // The final passes bring no new input and ask for the rest with finish set. A null input
    // pointer is a failed check, so a valid one goes with the size of 0.
    for (bool done = false; !done;) {
        UINT index = 0;
        UINT count = 0;
        ASSERT_EQ(transform->Transform(true, &done, input.data(), 0, &index, out.data(), kBlock, &count), S_OK);
        actual.insert(actual.end(), out.begin(), out.begin() + count);
    }
    // Compared exactly, without a tolerance: the chunk sizes must not change a single bit of the
    // result.
    EXPECT_EQ(actual, expected);
    // 900 inputs at 2/3 would give about 600 outputs, so it is the limit of 500 that ends both
    // streams.
    EXPECT_EQ(actual.size(), kLimit);
}

} // namespace
