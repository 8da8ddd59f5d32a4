/*
 * Builds the media type that the test filters use, a subtype plus a DWORD format block, and
 * defines the registration records that tie each filter to its pins and media types.
 */
#include "testfilters.h"

void MakeDshowTestType(CMediaType* pmt, const GUID& subtype, DWORD formatByte)
{
    pmt->InitMediaType();
    pmt->SetType(&MEDIATYPE_DshowTest);
    pmt->SetSubtype(&subtype);
    pmt->SetFormatType(&FORMAT_DshowTest);
    // SetFormat copies the bytes, so pointing it at the parameter is enough.
    pmt->SetFormat(reinterpret_cast<const BYTE*>(&formatByte), sizeof(formatByte));
}

namespace {

const AMOVIESETUP_MEDIATYPE kSourceTypes[] = {
    {&MEDIATYPE_DshowTest, &MEDIASUBTYPE_DshowTestA},
    {&MEDIATYPE_DshowTest, &MEDIASUBTYPE_DshowTestB},
};
const AMOVIESETUP_MEDIATYPE kSinkTypes[] = {
    {&MEDIATYPE_DshowTest, &MEDIASUBTYPE_DshowTestB},
};
// The 2 must match the number of entries in kSourceTypes.
const AMOVIESETUP_PIN kSourcePins[] = {
    {L"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, L"Input", 2, kSourceTypes},
};
const AMOVIESETUP_PIN kSinkPins[] = {
    {L"Input", TRUE, FALSE, FALSE, FALSE, &CLSID_NULL, L"Output", 1, kSinkTypes},
};

} // namespace

const AMOVIESETUP_FILTER g_DshowTestSourceSetup = {&CLSID_DshowTestSource, L"Dshow Test Source", MERIT_DO_NOT_USE,
                                                   1, kSourcePins};
const AMOVIESETUP_FILTER g_DshowTestSinkSetup = {&CLSID_DshowTestSink, L"Dshow Test Sink", MERIT_DO_NOT_USE, 1,
                                                 kSinkPins};
