// The resample filter's settings through IVDxResample: defaults, range checks with their reports,
// the reduced factor pair, the setters that need the filter stopped, and the object's interfaces.
#include "tests/transform filter/vdxresample/resamplechain.h"
#include "tests/transform filter/vdxresample/resamplefilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

namespace {

using ResampleTest::ConditionFalse;
using ResampleTest::CreateFilter;
using ResampleTest::ExpectReported;

// Appears only in rows that must be refused. If a setter stored it, the comparison with the
// default would fail as well, since NaN equals nothing.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Every setting as a double, read through its getter.
struct Settings
{
    // A double holds every 32-bit integer exactly, so even 2147483647 compares without loss.
    // Having one type for all fields lets a SetterCase name any of them with the same kind of
    // member pointer.
    double decimation, interpolation, outputSampleCount, attenuation, passband, reductFactor, overrangeLevel,
        mediaSampleCount;
};

// Collects all eight settings, so a test can see a change in a setting it did not touch.
Settings Read(IVDxResample* filter)
{
    // The starting values -1 and 999 lie outside what the setters accept, so a getter that returns
    // S_OK without writing its result is noticed.
    LONG decimation = -1, interpolation = -1, outputSampleCount = -1;
    double attenuation = -1, passband = -1, overrangeLevel = -1;
    ULONG reductFactor = 999, mediaSampleCount = 999;
    EXPECT_EQ(filter->GetDecimationFactor(&decimation), S_OK);
    EXPECT_EQ(filter->GetInterpolationFactor(&interpolation), S_OK);
    EXPECT_EQ(filter->GetOutputSampleCount(&outputSampleCount), S_OK);
    EXPECT_EQ(filter->GetAttenuation(&attenuation), S_OK);
    EXPECT_EQ(filter->GetPassband(&passband), S_OK);
    EXPECT_EQ(filter->GetMediaSampleReductFactor(&reductFactor), S_OK);
    EXPECT_EQ(filter->GetOverrangeLevel(&overrangeLevel), S_OK);
    EXPECT_EQ(filter->GetMediaSampleCount(&mediaSampleCount), S_OK);
    return Settings{ double(decimation), double(interpolation), double(outputSampleCount), attenuation, passband,
                     double(reductFactor), overrangeLevel, double(mediaSampleCount) };
}

// Compares without a tolerance, because a setter has to keep a double as it was given. Each field
// has its own check, so one run shows all the differences.
void ExpectSettings(const Settings& actual, const Settings& expected)
{
    EXPECT_EQ(actual.decimation, expected.decimation);
    EXPECT_EQ(actual.interpolation, expected.interpolation);
    EXPECT_EQ(actual.outputSampleCount, expected.outputSampleCount);
    EXPECT_EQ(actual.attenuation, expected.attenuation);
    EXPECT_EQ(actual.passband, expected.passband);
    EXPECT_EQ(actual.reductFactor, expected.reductFactor);
    EXPECT_EQ(actual.overrangeLevel, expected.overrangeLevel);
    EXPECT_EQ(actual.mediaSampleCount, expected.mediaSampleCount);
}

// In the order of the fields of Settings. The decimation factor 0 and the output sample count 0
// mean that nothing was set; the setters refuse 0 for both, so a filter cannot be brought back to
// them that way.
const Settings kDefaults{ 0, 1, 0, 80.0, 0.9, 5, 110.0, 1 };

// m_com comes first so that the filter is created after it and released before it.
class ResampleProperties : public testing::Test
{
protected:
    TestSupport::CComThreadScope m_com;
    ComRef<IVDxResample> m_filter = CreateFilter();
};

// The tests of refused values compare with kDefaults, so their results can be relied on only while
// this one passes.
TEST_F(ResampleProperties, ANewFilterHasTheDefaults)
{
    ASSERT_TRUE(m_filter);
    ExpectSettings(Read(m_filter.Get()), kDefaults);
}

// One setter call: what it returns and the setting it changes (as Read gives it) afterwards.
struct SetterCase
{
    const char* name;
    std::function<HRESULT(IVDxResample*)> set;
    // Selects the field of Settings that the test replaces in its copy of the defaults.
    double Settings::*setting;
    double after;           // the setting after the call; the default when the call is refused
    // The text of the condition as the filter's source writes it; ConditionFalse turns it into the
    // reported description.
    const wchar_t* check;   // the failed condition, null when the value is accepted
    const wchar_t* function;
    // The line reported from the filter's source, which has to be updated here when the checks
    // there move. Accepted rows give 0, and it is not used for them.
    int line;
};

// A std::function has no readable form, so failures show the name of the row instead.
void PrintTo(const SetterCase& row, std::ostream* out)
{
    *out << row.name;
}

class SetterChecks : public ResampleProperties, public testing::WithParamInterface<SetterCase> {};

// Every row starts with a new filter, and the expectation is the defaults with one field replaced.
// Comparing all the fields also catches a setter that changes a second setting.
TEST_P(SetterChecks, StoreAnAcceptedValueAndReportARefusedOneWithoutAChange)
{
    const SetterCase& row = GetParam();
    const HRESULT hr = row.set(m_filter.Get());
    if (row.check == nullptr) {
        EXPECT_EQ(hr, S_OK);
    } else {
        ExpectReported(hr, E_VORL_ASSERTION, ConditionFalse(row.check), row.function, row.line);
    }
    Settings expected = kDefaults;
    // The member access in row.setting binds tighter than .*, so this writes the field of expected
    // that the row points to.
    expected.*row.setting = row.after;
    ExpectSettings(Read(m_filter.Get()), expected);
}

// The lambda captures nothing, so value must be a literal or a constant at namespace scope such as
// kNaN.
#define SET(method, value) [](IVDxResample* f) { return f->method(value); }
// after is given apart from value because the two can differ: an interpolation factor of 3 without
// a decimation factor reads back as 1.
#define ACCEPTED(name, method, value, setting, after) \
    SetterCase{ name, SET(method, value), &Settings::setting, after, nullptr, nullptr, 0 }
// setting is used twice, for the member pointer and for the default that must remain. #method
// makes a narrow string, which joins the wide literal before it into one wide string such as
// L"CVDxResample::SetPassband".
#define REFUSED(name, method, value, setting, check, line) \
    SetterCase{ name, SET(method, value), &Settings::setting, kDefaults.setting, check, L"CVDxResample::" #method, line }

// Each closed range is tried at its limits and just beyond them, for example 20 and 19.999.
// SetInterpolationFactor(3) on the unset pair gives 0/3, which reduces to 0/1. The overrange level
// has only accepted rows here, as its refusals are reported in another way and have their own
// suite below.
INSTANTIATE_TEST_SUITE_P(Ranges, SetterChecks, testing::Values(
    ACCEPTED("DecimationTwo", SetDecimationFactor, 2, decimation, 2),
    REFUSED("DecimationOne", SetDecimationFactor, 1, decimation, L"decimationFactor > 1", 277),
    REFUSED("DecimationNegative", SetDecimationFactor, -3, decimation, L"decimationFactor > 1", 277),
    // With no decimation factor the pair stays 0/1.
    ACCEPTED("InterpolationWithoutDecimation", SetInterpolationFactor, 3, interpolation, 1),
    REFUSED("InterpolationOne", SetInterpolationFactor, 1, interpolation, L"interpolationFactor > 1", 296),
    ACCEPTED("OutputSampleCountOne", SetOutputSampleCount, 1, outputSampleCount, 1),
    ACCEPTED("OutputSampleCountLargest", SetOutputSampleCount, 2147483647, outputSampleCount, 2147483647),
    REFUSED("OutputSampleCountZero", SetOutputSampleCount, 0, outputSampleCount, L"outputSampleCount > 0", 315),
    ACCEPTED("AttenuationLowest", SetAttenuation, 20.0, attenuation, 20.0),
    ACCEPTED("AttenuationHighest", SetAttenuation, 140.0, attenuation, 140.0),
    REFUSED("AttenuationBelow", SetAttenuation, 19.999, attenuation, L"attenuation >= 20 && attenuation <= 140", 335),
    REFUSED("AttenuationAbove", SetAttenuation, 140.001, attenuation, L"attenuation >= 20 && attenuation <= 140", 335),
    REFUSED("AttenuationNaN", SetAttenuation, kNaN, attenuation, L"attenuation >= 20 && attenuation <= 140", 335),
    ACCEPTED("PassbandLowest", SetPassband, 0.01, passband, 0.01),
    ACCEPTED("PassbandHighest", SetPassband, 0.99, passband, 0.99),
    REFUSED("PassbandZero", SetPassband, 0.0, passband, L"passband >= 0.01 && passband <= 0.99", 354),
    REFUSED("PassbandOne", SetPassband, 1.0, passband, L"passband >= 0.01 && passband <= 0.99", 354),
    REFUSED("PassbandNaN", SetPassband, kNaN, passband, L"passband >= 0.01 && passband <= 0.99", 354),
    ACCEPTED("ReductFactorZero", SetMediaSampleReductFactor, 0, reductFactor, 0),
    ACCEPTED("ReductFactorHighest", SetMediaSampleReductFactor, 100, reductFactor, 100),
    REFUSED("ReductFactorAbove", SetMediaSampleReductFactor, 101, reductFactor, L"mediaSampleReductFactor <= 100", 379),
    ACCEPTED("MediaSampleCountOne", SetMediaSampleCount, 1, mediaSampleCount, 1),
    ACCEPTED("MediaSampleCountHighest", SetMediaSampleCount, 10, mediaSampleCount, 10),
    REFUSED("MediaSampleCountZero", SetMediaSampleCount, 0, mediaSampleCount,
            L"mediaSampleCount > 0 && mediaSampleCount <= 10", 425),
    REFUSED("MediaSampleCountAbove", SetMediaSampleCount, 11, mediaSampleCount,
            L"mediaSampleCount > 0 && mediaSampleCount <= 10", 425),
    ACCEPTED("OverrangeLevelHigh", SetOverrangeLevel, 1000.0, overrangeLevel, 1000.0),
    ACCEPTED("OverrangeLevelTiny", SetOverrangeLevel, 1e-300, overrangeLevel, 1e-300)),
    [](const testing::TestParamInfo<SetterCase>& info) { return std::string(info.param.name); });

struct LevelCase { const char* name; double level; };

class RefusedOverrangeLevel : public ResampleProperties, public testing::WithParamInterface<LevelCase> {};

// Unlike the other setters, this one returns a plain E_INVALIDARG and leaves no error information
// for the caller to fetch.
TEST_P(RefusedOverrangeLevel, IsAnInvalidArgumentWithoutErrorInformation)
{
    EXPECT_EQ(m_filter->SetOverrangeLevel(GetParam().level), E_INVALIDARG);
    EXPECT_FALSE(TestSupport::TakeErrorInfo().present);
    ExpectSettings(Read(m_filter.Get()), kDefaults);
}

// NaN is neither above zero nor at or below it, so a check written as level <= 0 would let it
// pass; this row guards against that form.
INSTANTIATE_TEST_SUITE_P(Levels, RefusedOverrangeLevel, testing::Values(
    LevelCase{ "Zero", 0.0 }, LevelCase{ "Negative", -1.0 }, LevelCase{ "NaN", kNaN }),
    [](const testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

// The first two numbers are passed to the setters, the last two are what the getters must then
// return.
struct PairCase { const char* name; LONG decimation; LONG interpolation; LONG reducedDecimation; LONG reducedInterpolation; };

class FactorPair : public ResampleProperties, public testing::WithParamInterface<PairCase> {};

TEST_P(FactorPair, IsKeptReduced)
{
    // The decimation factor must come first. While it is 0, setting an interpolation factor of 4
    // gives 0/4, which reduces to 0/1, and the 4 is lost.
    ASSERT_EQ(m_filter->SetDecimationFactor(GetParam().decimation), S_OK);
    ASSERT_EQ(m_filter->SetInterpolationFactor(GetParam().interpolation), S_OK);
    LONG decimation = 0, interpolation = 0;
    EXPECT_EQ(m_filter->GetDecimationFactor(&decimation), S_OK);
    EXPECT_EQ(m_filter->GetInterpolationFactor(&interpolation), S_OK);
    EXPECT_EQ(decimation, GetParam().reducedDecimation);
    EXPECT_EQ(interpolation, GetParam().reducedInterpolation);
}

// The last row shows that the getters can return 1 for both factors, although either setter
// refuses 1 as an argument.
INSTANTIATE_TEST_SUITE_P(Pairs, FactorPair, testing::Values(
    PairCase{ "SixOverFour", 6, 4, 3, 2 },
    PairCase{ "FourOverTwo", 4, 2, 2, 1 },
    PairCase{ "Coprime", 5, 2, 5, 2 },
    PairCase{ "Equal", 7, 7, 1, 1 }),
    [](const testing::TestParamInfo<PairCase>& info) { return std::string(info.param.name); });

// The numbers first given are not remembered. After 6 and 4 only 3/2 is stored, so the 8 meets the
// 2 and gives 4/1; with the original 4 it would have been 2/1. Callers that change both factors
// therefore have to set both again.
TEST_F(ResampleProperties, SettingTheDecimationFactorAgainReducesWithTheStoredInterpolationFactor)
{
    ASSERT_EQ(m_filter->SetDecimationFactor(6), S_OK);
    ASSERT_EQ(m_filter->SetInterpolationFactor(4), S_OK);   // 3/2
    ASSERT_EQ(m_filter->SetDecimationFactor(8), S_OK);      // 8/2 = 4/1
    Settings expected = kDefaults;
    expected.decimation = 4;
    expected.interpolation = 1;
    ExpectSettings(Read(m_filter.Get()), expected);
}

struct NullGetterCase { const char* name; std::function<HRESULT(IVDxResample*)> get; };

void PrintTo(const NullGetterCase& row, std::ostream* out)
{
    *out << row.name;
}

class NullGetter : public ResampleProperties, public testing::WithParamInterface<NullGetterCase> {};

// The report names GetValue and its parameter for every row, not the getter that was called,
// because these getters share that one function for the check.
TEST_P(NullGetter, IsReportedAsANullPointerCheck)
{
    ExpectReported(GetParam().get(m_filter.Get()), E_VORL_ASSERTION, L"This pointer is NULL:\n\n   'value'",
                   L"CVDxResample::GetValue", 240);
}

// The method's name also becomes the name of the test, so a failure tells which getter it was.
#define GET_NULL(method) NullGetterCase{ #method, [](IVDxResample* f) { return f->method(nullptr); } }

// GetOverrangeLevel is left out because it answers a null pointer with E_POINTER, as the next test
// expects.
INSTANTIATE_TEST_SUITE_P(Getters, NullGetter, testing::Values(
    GET_NULL(GetDecimationFactor), GET_NULL(GetInterpolationFactor), GET_NULL(GetOutputSampleCount),
    GET_NULL(GetAttenuation), GET_NULL(GetPassband), GET_NULL(GetMediaSampleReductFactor),
    GET_NULL(GetMediaSampleCount)),
    [](const testing::TestParamInfo<NullGetterCase>& info) { return std::string(info.param.name); });

TEST_F(ResampleProperties, GetOverrangeLevelRefusesANullPointer)
{
    EXPECT_EQ(m_filter->GetOverrangeLevel(nullptr), E_POINTER);
}

// The setters that size the output buffers need the filter stopped once its pins exist; the others
// act at the next start and may be changed in any state.
class ResampleOutsideStop : public testing::TestWithParam<FILTER_STATE>
{
protected:
    void SetUp() override
    {
        // The object was made with a plain new, so this reference is the one that keeps it alive
        // until TearDown.
        static_cast<IBaseFilter*>(m_filter)->AddRef();
        // Called for its effect: the buffer setters ask the output pin whether it is stopped, so
        // the pins have to exist first. If this fails, the test body is skipped but TearDown still
        // runs.
        ASSERT_NE(m_filter->GetPin(1), nullptr);
        m_filter->SetState(GetParam());
    }
    // The filter is stopped before its reference is given back, so it is not destroyed while
    // paused or running.
    void TearDown() override
    {
        m_filter->SetState(State_Stopped);
        static_cast<IBaseFilter*>(m_filter)->Release();
    }

    TestSupport::CComThreadScope m_com;
    // A raw pointer, since the reference is counted by hand in SetUp and TearDown.
    ResampleTest::CStateResample* m_filter = new ResampleTest::CStateResample();
};

// The state is checked before the value: 101 and 0 are out of range, yet the report names the
// state condition. The 5 is an allowed value, refused for the state alone.
TEST_P(ResampleOutsideStop, RefusesTheBufferSettingsWhateverTheValue)
{
    ExpectReported(m_filter->SetMediaSampleReductFactor(5), E_VORL_ASSERTION, ConditionFalse(L"OutputPin()->IsStopped()"),
                   L"CVDxResample::SetMediaSampleReductFactor", 376);
    ExpectReported(m_filter->SetMediaSampleReductFactor(101), E_VORL_ASSERTION,
                   ConditionFalse(L"OutputPin()->IsStopped()"), L"CVDxResample::SetMediaSampleReductFactor", 376);
    ExpectReported(m_filter->SetMediaSampleCount(0), E_VORL_ASSERTION, ConditionFalse(L"OutputPin()->IsStopped()"),
                   L"CVDxResample::SetMediaSampleCount", 422);
    // Both start at 0, which is neither of the expected values, so a getter that wrote nothing
    // would fail the comparison.
    ULONG reductFactor = 0, mediaSampleCount = 0;
    EXPECT_EQ(m_filter->GetMediaSampleReductFactor(&reductFactor), S_OK);
    EXPECT_EQ(m_filter->GetMediaSampleCount(&mediaSampleCount), S_OK);
    EXPECT_EQ(reductFactor, 5u);
    EXPECT_EQ(mediaSampleCount, 1u);
}

// None of these setters looks at the state; each value lies within its range, so a refusal could
// only come from such a check.
TEST_P(ResampleOutsideStop, TakesTheOtherSettings)
{
    EXPECT_EQ(m_filter->SetDecimationFactor(5), S_OK);
    EXPECT_EQ(m_filter->SetInterpolationFactor(2), S_OK);
    EXPECT_EQ(m_filter->SetOutputSampleCount(100), S_OK);
    EXPECT_EQ(m_filter->SetAttenuation(100.0), S_OK);
    EXPECT_EQ(m_filter->SetPassband(0.5), S_OK);
    EXPECT_EQ(m_filter->SetOverrangeLevel(50.0), S_OK);
}

INSTANTIATE_TEST_SUITE_P(States, ResampleOutsideStop, testing::Values(State_Paused, State_Running),
    [](const testing::TestParamInfo<FILTER_STATE>& info) {
        // Test names may hold only letters, digits and underscores, and the words tell more than
        // the numbers of the enumeration.
        return std::string(info.param == State_Paused ? "Paused" : "Running");
    });

// The counterpart of the refusals above: the same setters with existing pins, but in the stopped
// state that a new filter starts in. It shows that the pins alone do not cause the refusal.
TEST(ResampleStopped, TakesTheBufferSettingsOnceItsPinsExist)
{
    TestSupport::CComThreadScope com;
    ResampleTest::CStateResample* filter = new ResampleTest::CStateResample();
    static_cast<IBaseFilter*>(filter)->AddRef();
    ASSERT_NE(filter->GetPin(1), nullptr);
    EXPECT_EQ(filter->SetMediaSampleReductFactor(10), S_OK);
    EXPECT_EQ(filter->SetMediaSampleCount(3), S_OK);
    static_cast<IBaseFilter*>(filter)->Release();
}

// A buffer setting on a connected filter whose pair gives an output rate the wave audio kind cannot
// carry (48000 * 2 / 7 is no whole rate): the output type is not rebuilt, but the setting is stored
// and the setter reports that it was.
struct StoredBufferSetting
{
    const char* name;
    // Both buffer settings are ULONG, so one pair of member pointer types fits either of them.
    HRESULT (IVDxResample::*set)(ULONG);
    HRESULT (IVDxResample::*get)(ULONG*);
    // Must differ from the default, 5 for the reduct factor and 1 for the sample count, or reading
    // it back would prove nothing.
    ULONG value;
};

void PrintTo(const StoredBufferSetting& row, std::ostream* out)
{
    *out << row.name;
}

class BufferSettingWithoutAnOutputRate : public testing::TestWithParam<StoredBufferSetting> {};

// The output is connected while the pair still gives a whole rate, 48000 * 2 / 5 = 19200. Only
// then does the pair become 7/2, for which 48000 * 2 / 7 is about 13714.29, and the buffer setter
// meets a connection whose type it cannot rebuild.
TEST_P(BufferSettingWithoutAnOutputRate, IsStoredAndReportedAsStored)
{
    TestSupport::CComThreadScope com;
    ResampleTest::ResampleChain chain;
    ASSERT_EQ(chain.filter->SetDecimationFactor(5), S_OK);
    ASSERT_EQ(chain.filter->SetInterpolationFactor(2), S_OK);
    ASSERT_EQ(chain.ConnectInput(), S_OK);
    ASSERT_EQ(chain.ConnectOutput(), S_OK);
    ASSERT_EQ(chain.filter->SetDecimationFactor(7), S_OK);
    // The operator ->* is used on a plain pointer here; chain outlives it.
    IVDxResample* const filter = chain.filter.p;
    // The inner parentheses are required, because a call binds tighter than ->*.
    EXPECT_EQ((filter->*GetParam().set)(GetParam().value), S_OK);
    ULONG stored = 0;
    EXPECT_EQ((filter->*GetParam().get)(&stored), S_OK);
    EXPECT_EQ(stored, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Setters, BufferSettingWithoutAnOutputRate, testing::Values(
    StoredBufferSetting{ "ReductFactor", &IVDxResample::SetMediaSampleReductFactor,
                         &IVDxResample::GetMediaSampleReductFactor, 4 },
    StoredBufferSetting{ "MediaSampleCount", &IVDxResample::SetMediaSampleCount, &IVDxResample::GetMediaSampleCount,
                         2 }),
    [](const testing::TestParamInfo<StoredBufferSetting>& info) { return std::string(info.param.name); });

// COM requires that asking any interface of an object for IUnknown gives the same pointer. The
// loop goes from IUnknown to each interface and back, which would reveal a part with an identity
// of its own.
TEST_F(ResampleProperties, AnswersItsInterfaceAndTheBaseFiltersAsOneObject)
{
    ComRef<IUnknown> unknown;
    ASSERT_EQ(m_filter->QueryInterface(IID_IUnknown, unknown.OutVoid()), S_OK);
    for (REFIID iid : { IID_IBaseFilter, IID_IPersistStream, IID_ISpecifyPropertyPages, IID_IVDxNotifyPropertyPage,
                        IID_IVDxResample }) {
        ComRef<IUnknown> part;
        ASSERT_EQ(unknown->QueryInterface(iid, part.OutVoid()), S_OK);
        ComRef<IUnknown> back;
        ASSERT_EQ(part->QueryInterface(IID_IUnknown, back.OutVoid()), S_OK);
        // Only IUnknown pointers can be compared for identity; the other interface pointers of one
        // object may differ.
        EXPECT_EQ(back.Get(), unknown.Get());
    }
    // A refusal belongs to the test as well, since an object that answered every request with
    // itself would pass the loop.
    ComRef<IUnknown> none;
    EXPECT_EQ(unknown->QueryInterface(IID_IVDxPin, none.OutVoid()), E_NOINTERFACE);
    CLSID clsid{};
    ComRef<IPersistStream> persist;
    ASSERT_EQ(m_filter->QueryInterface(IID_IPersistStream, persist.OutVoid()), S_OK);
    EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_VDxResample);
}

// Uses the non-delegating methods directly, so the null check is tested in the filter's own code.
// Both the filter's own interface and IUnknown are asked for, as a null pointer must be refused
// whichever is requested.
TEST(ResampleObject, NonDelegatingQueryInterfaceRefusesANullOutPointer)
{
    CVDxResample* filter = new CVDxResample(nullptr);
    // Holds the new object during the two calls; the matching release at the end destroys it.
    filter->NonDelegatingAddRef();
    EXPECT_EQ(filter->NonDelegatingQueryInterface(IID_IVDxResample, nullptr), E_POINTER);
    EXPECT_EQ(filter->NonDelegatingQueryInterface(IID_IUnknown, nullptr), E_POINTER);
    filter->NonDelegatingRelease();
}

} // namespace
