// The framework test DLL: a COM server of the framework test filters, registered through the layer (entry points in tests/support/filterdllentry.cpp).
#include "vdxtestfilters.h"

CFactoryTemplate g_Templates[] = {
    {L"Vdx Test Source", &CLSID_VdxTestSource, CreateVdxTestSource, nullptr, &g_VdxTestSourceSetup},
    {L"Vdx Test Pass-Through", &CLSID_VdxTestPassThrough, CreateVdxTestPassThrough, nullptr,
     &g_VdxTestPassThroughSetup},
    {L"Vdx Test Sink", &CLSID_VdxTestSink, CreateVdxTestSink, nullptr, &g_VdxTestSinkSetup},
    {L"Vdx Test Relay", &CLSID_VdxTestRelay, CreateVdxTestRelay, nullptr, &g_VdxTestRelaySetup},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);
