#include "transform filter/vdxresample/vdxresamplesetup.h"

#include "include/vdxmediatypes.h"
#include "transform filter/vdxresample/ivdxresample.h"

#include <uuids.h>

const wchar_t g_VDxResampleName[] = L"Vorlane Resample";
const wchar_t g_VDxResampleShortName[] = L"Resample";

namespace {

// Both pins list the framework's media kinds; which types they really take the media-type checks decide.
const AMOVIESETUP_MEDIATYPE kPinTypes[] = {
    { &MEDIATYPE_Audio, &GUID_NULL },
    { &MEDIATYPE_VDxDoubleRateWave, &MEDIASUBTYPE_VDxSamples },
    { &MEDIATYPE_VDxWave, &MEDIASUBTYPE_VDxSamples },
};
constexpr UINT kPinTypeCount = sizeof(kPinTypes) / sizeof(kPinTypes[0]);

const AMOVIESETUP_PIN kPins[] = {
    { L"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, L"Output", kPinTypeCount, kPinTypes },
    { L"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, L"Input", kPinTypeCount, kPinTypes },
};

} // namespace

// MERIT_DO_NOT_USE: the graph builder never inserts the filter by itself.
const AMOVIESETUP_FILTER g_VDxResampleSetup = {
    &CLSID_VDxResample, g_VDxResampleName, MERIT_DO_NOT_USE, sizeof(kPins) / sizeof(kPins[0]), kPins,
};
