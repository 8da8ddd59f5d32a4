// What the graph tests share: a filter's pin by position or its first pin of a direction, and whether a
// loaded DLL can unload.
#pragma once

#include "tests/support/comref.h"

#include <windows.h>
#include <strmif.h>

// The filter's pin at position n of its enumeration; empty when it has none there.
inline ComRef<IPin> PinOf(IBaseFilter* pFilter, int n)
{
    ComRef<IEnumPins> pins;
    ComRef<IPin> pin;
    if (SUCCEEDED(pFilter->EnumPins(pins.Out())) && (n == 0 || pins->Skip(n) == S_OK))
        pins->Next(1, pin.Out(), nullptr);
    return pin;
}

// The filter's first pin of that direction; empty when it has none.
inline ComRef<IPin> FindPin(IBaseFilter* pFilter, PIN_DIRECTION direction)
{
    ComRef<IEnumPins> pins;
    pFilter->EnumPins(pins.Out());
    ComRef<IPin> pin;
    while (pins->Next(1, pin.Out(), nullptr) == S_OK) {
        PIN_DIRECTION found;
        if (SUCCEEDED(pin->QueryDirection(&found)) && found == direction)
            return pin;
    }
    return ComRef<IPin>();
}

// DllCanUnloadNow of the module; S_OK also when it was never loaded, E_FAIL when it has no such export.
inline HRESULT CanUnloadNow(LPCWSTR pModule)
{
    using Function = HRESULT(STDAPICALLTYPE*)();
    const HMODULE module = GetModuleHandleW(pModule);
    if (module == nullptr)
        return S_OK;
    auto function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    return function != nullptr ? function() : E_FAIL;
}
