#include "atlbase.h"

namespace ATL {

CAtlBaseModule _AtlBaseModule;

HINSTANCE CAtlBaseModule::GetHInstanceAt(int index) const noexcept
{
    // This library is linked statically into each module, so its own address names the module.
    if (index != 0)
        return nullptr;
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&_AtlBaseModule), &module);
    return module;
}

} // namespace ATL
