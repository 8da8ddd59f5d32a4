// Self-registration of the component's classes (regsvr32), with the platform layer's registry entries
// of an in-process server (ThreadingModel "Both").
#include "components/vdxframework/classes.h"
#include "components/vdxframework/module.h"
#include "platform/dshow/comserverregistry.h"

#include <string>

STDAPI DllRegisterServer()
{
    std::wstring modulePath;
    HRESULT hr = GetModulePath(VDxFramework::ModuleHandle(), modulePath);
    for (size_t i = 0; SUCCEEDED(hr) && i < VDxFramework::g_componentClassCount; ++i) {
        const VDxFramework::ComponentClass& componentClass = VDxFramework::g_componentClasses[i];
        hr = RegisterInprocServer(componentClass.clsid, componentClass.name, modulePath.c_str());
    }
    return hr;
}

// Removes every class's key, also after a failure; a class that is not registered is no failure.
STDAPI DllUnregisterServer()
{
    HRESULT result = S_OK;
    for (size_t i = 0; i < VDxFramework::g_componentClassCount; ++i) {
        const HRESULT hr = UnregisterInprocServer(VDxFramework::g_componentClasses[i].clsid);
        if (FAILED(hr) && result == S_OK)
            result = hr;
    }
    return result;
}
