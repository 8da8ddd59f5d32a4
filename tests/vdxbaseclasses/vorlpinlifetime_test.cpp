// A pin that its holder keeps after releasing its filter: the framework's pins keep their filter, so
// that every call on them stays sound, and let it go with their last release; the stand-in's pins,
// whose references are their filter's, do the same.
#include "tests/support/graphpins.h"
#include "tests/vdxbaseclasses/frameworkfixture.h"
#include "tests/vdxbaseclasses/pinlifetime.h"
#include "vdxtestfilters.h"

namespace {

using PinLifetime::FilterKind;

ComRef<IBaseFilter> FromTestDll(REFCLSID clsid)
{
    ComRef<IBaseFilter> filter;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.OutVoid()), S_OK);
    return filter;
}

bool TestDllObjectsGone()
{
    return CanUnloadNow(L"vdxtestfilters.dll") == S_OK;
}

bool ProgramObjectsGone()
{
    return CBaseObject::ObjectsActive() == 0;
}

// A framework filter of this program with two input and two output pins.
ComRef<IBaseFilter> MakeFourPinFilter()
{
    auto* pFilter = new FrameworkTest::CTestFilter;
    static_cast<IBaseFilter*>(pFilter)->AddRef();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(pFilter->AddInputPin(), S_OK);
        EXPECT_EQ(pFilter->AddOutputPin(), S_OK);
    }
    return ComRef<IBaseFilter>::Adopt(pFilter);
}

const FilterKind kKinds[] = {
    {"FrameworkSource", [] { return FromTestDll(CLSID_VdxTestSource); }, TestDllObjectsGone},
    {"FrameworkPassThrough", [] { return FromTestDll(CLSID_VdxTestPassThrough); }, TestDllObjectsGone},
    {"FrameworkSink", [] { return FromTestDll(CLSID_VdxTestSink); }, TestDllObjectsGone},
    {"FrameworkFourPins", MakeFourPinFilter, ProgramObjectsGone},
    {"StandInRelay", [] { return FromTestDll(CLSID_VdxTestRelay); }, TestDllObjectsGone},
};

class HeldPins : public testing::TestWithParam<FilterKind> {};

TEST_P(HeldPins, AnswerAsBeforeOnceTheirFilterIsReleasedAndLetItGoWithTheirLastRelease)
{
    PinLifetime::ExpectEveryPinOutlivesItsFilter(GetParam());
}

TEST_P(HeldPins, SurviveTheirFilterReleasedOnAnotherThreadWhileTheyAreCalled)
{
    PinLifetime::ExpectPinCallsOutliveAReleaseOnAnotherThread(GetParam(), 300);
}

INSTANTIATE_TEST_SUITE_P(Filters, HeldPins, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<FilterKind>& info) { return std::string(info.param.name); });

struct RemovedPinCase
{
    const char* name;
    HRESULT (*remove)(FrameworkTest::CTestFilter* pFilter);
    IPin* (*pin)(FrameworkTest::CTestFilter* pFilter);
};

TEST(RemovedHeldPins, KeepTheirFilterUntilTheirLastRelease)
{
    const RemovedPinCase cases[] = {
        {"input", [](FrameworkTest::CTestFilter* f) { return f->RemoveInputPin(f->Input(0)); },
         [](FrameworkTest::CTestFilter* f) -> IPin* { return f->Input(0); }},
        {"output", [](FrameworkTest::CTestFilter* f) { return f->RemoveOutputPin(f->Output(0)); },
         [](FrameworkTest::CTestFilter* f) -> IPin* { return f->Output(0); }},
    };
    for (const RemovedPinCase& c : cases) {
        ComRef<IBaseFilter> filter = MakeFourPinFilter();
        auto* pFilter = static_cast<FrameworkTest::CTestFilter*>(filter.Get());
        IPin* pPin = c.pin(pFilter);
        pPin->AddRef();
        ComRef<IPin> pin = ComRef<IPin>::Adopt(pPin);
        ASSERT_EQ(c.remove(pFilter), S_OK) << c.name;
        const std::vector<std::string> held = PinLifetime::Answers(pin.Get(), nullptr);
        filter.Reset();
        EXPECT_EQ(PinLifetime::Answers(pin.Get(), nullptr), held) << c.name;
        EXPECT_FALSE(ProgramObjectsGone()) << c.name;
        pin.Reset();
        EXPECT_TRUE(ProgramObjectsGone()) << c.name;
    }
}

} // namespace
