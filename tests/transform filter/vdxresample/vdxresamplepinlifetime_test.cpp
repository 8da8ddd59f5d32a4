// The resample filter's pins, held by an application that releases the filter first: each pin keeps
// the filter, so that every call on it stays sound, also while the filter is released on another
// thread, and the DLL can be unloaded once the pin goes too.
#include "tests/support/graphpins.h"
#include "tests/vdxbaseclasses/pinlifetime.h"
#include "transform filter/vdxresample/ivdxresample.h"

#include <gtest/gtest.h>

namespace {

const PinLifetime::FilterKind kResample = {
    "Resample",
    [] {
        ComRef<IBaseFilter> filter;
        EXPECT_EQ(CoCreateInstance(CLSID_VDxResample, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   filter.OutVoid()),
                  S_OK);
        return filter;
    },
    [] { return CanUnloadNow(L"VDxResample.dll") == S_OK; },
};

TEST(ResampleHeldPins, AnswerAsBeforeOnceTheFilterIsReleasedAndLetItGoWithTheirLastRelease)
{
    PinLifetime::ExpectEveryPinOutlivesItsFilter(kResample);
}

TEST(ResampleHeldPins, SurviveTheFilterReleasedOnAnotherThreadWhileTheyAreCalled)
{
    PinLifetime::ExpectPinCallsOutliveAReleaseOnAnotherThread(kResample, 300);
}

} // namespace
