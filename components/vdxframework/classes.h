// The COM classes of the framework component: what DllGetClassObject hands out and registration enters.
#pragma once

#include <windows.h>

#include <cstddef>
#include <new>

namespace VDxFramework {

// Makes a new object of the class and queries it for riid into *ppv (set to null on failure).
using CreateInstanceFunction = HRESULT (*)(REFIID riid, void** ppv);

struct ComponentClass
{
    const CLSID& clsid;
    const wchar_t* name;
    CreateInstanceFunction createInstance;
};

extern const ComponentClass g_componentClasses[];
extern const size_t g_componentClassCount;

} // namespace VDxFramework

namespace VDxFramework {

// Creation function of a class whose objects start with one reference and have Release.
template <typename T>
HRESULT CreateComObject(REFIID riid, void** ppv)
{
    T* object = new (std::nothrow) T();
    if (object == nullptr)
        return E_OUTOFMEMORY;
    const HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
}

} // namespace VDxFramework
