// The test DLL: a COM server of the two test filters, registered through the layer.
#include "testfilters.h"

CFactoryTemplate g_Templates[] = {
    {L"Dshow Test Source", &CLSID_DshowTestSource, CreateDshowTestSource, nullptr, &g_DshowTestSourceSetup},
    {L"Dshow Test Sink", &CLSID_DshowTestSink, CreateDshowTestSink, nullptr, &g_DshowTestSinkSetup},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pReserved)
{
    return DllEntryPoint(hInstance, dwReason, pReserved);
}

STDAPI DllRegisterServer()
{
    return AMovieDllRegisterServer2(TRUE);
}

STDAPI DllUnregisterServer()
{
    return AMovieDllRegisterServer2(FALSE);
}
