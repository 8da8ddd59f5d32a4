// Entry points of the resample filter's DLL: one COM class, served and registered by the DirectShow
// layer, and entered in the framework's transform filter category.
#include "transform filter/vdxresample/vdxresample.h"
#include "transform filter/vdxresample/vdxresamplesetup.h"

#include "include/vdxinterfaces.h"
#include "platform/dshow/classfactory.h"
#include "vdxbaseclasses/vdxregister.h"

CFactoryTemplate g_Templates[] = {
    { g_VDxResampleName, &CLSID_VDxResample, CVDxResample::CreateInstance, nullptr, &g_VDxResampleSetup },
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pReserved)
{
    return DllEntryPoint(hInstance, dwReason, pReserved);
}

namespace {

// The layer's registration first; the category entry only when that succeeded. The category entry
// needs COM on the thread, and a registering program need not have started it.
HRESULT RegisterServer(BOOL bRegister)
{
    HRESULT hr = AMovieDllRegisterServer2(bRegister);
    if (FAILED(hr))
        return hr;
    const HRESULT hrInit = CoInitialize(nullptr);
    hr = g_VDxRegisterFilter(CLSID_VDxResample, g_VDxResampleName, CLSID_VDxTransformFilterCategory,
                             g_VDxResampleShortName, bRegister);
    if (SUCCEEDED(hrInit))
        CoUninitialize();
    return hr;
}

} // namespace

STDAPI DllRegisterServer()
{
    return RegisterServer(TRUE);
}

STDAPI DllUnregisterServer()
{
    return RegisterServer(FALSE);
}
