// The test DLL: a COM server of the two test filters, registered through the layer (entry points in tests/support/filterdllentry.cpp).
#include "testfilters.h"

CFactoryTemplate g_Templates[] = {
    {L"Dshow Test Source", &CLSID_DshowTestSource, CreateDshowTestSource, nullptr, &g_DshowTestSourceSetup},
    {L"Dshow Test Sink", &CLSID_DshowTestSink, CreateDshowTestSink, nullptr, &g_DshowTestSinkSetup},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);
