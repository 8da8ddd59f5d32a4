// The setup records of the framework test filters (they register with MERIT_DO_NOT_USE: only a test
// puts them into a graph).
#include "vdxtestfilters.h"

namespace {

// The one type pair that every pin below registers, which is why each pin gives a type count of 1.
const AMOVIESETUP_MEDIATYPE kTypes[] = {{&MEDIATYPE_DshowTest, &MEDIASUBTYPE_DshowTestB}};
const AMOVIESETUP_PIN kSourcePins[] = {{L"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kTypes}};
// The first flag, TRUE only here, marks the input as rendered: the data ends in this filter.
const AMOVIESETUP_PIN kSinkPins[] = {{L"Input", TRUE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kTypes}};
const AMOVIESETUP_PIN kTwoPins[] = {
    {L"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kTypes},
    {L"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kTypes},
};

} // namespace

// The number before each pin array is its length, written by hand: a third pin in kTwoPins would
// stay unregistered until both records that share the array say 3.
const AMOVIESETUP_FILTER g_VdxTestSourceSetup = {&CLSID_VdxTestSource, L"Vdx Test Source", MERIT_DO_NOT_USE, 1,
                                                 kSourcePins};
const AMOVIESETUP_FILTER g_VdxTestPassThroughSetup = {&CLSID_VdxTestPassThrough, L"Vdx Test Pass-Through",
                                                      MERIT_DO_NOT_USE, 2, kTwoPins};
const AMOVIESETUP_FILTER g_VdxTestSinkSetup = {&CLSID_VdxTestSink, L"Vdx Test Sink", MERIT_DO_NOT_USE, 1, kSinkPins};
const AMOVIESETUP_FILTER g_VdxTestRelaySetup = {&CLSID_VdxTestRelay, L"Vdx Test Relay", MERIT_DO_NOT_USE, 2,
                                                kTwoPins};
