// A module that links the tools: each copy loaded gets the tools' load-time state fresh.
#include "tools/common/diagnostics/vorlexception.h"
#include "tools/common/system/language.h"
#include "tools/common/system/module.h"
#include "tools/common/text/vorltext.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

extern "C" __declspec(dllexport) int HostFindStringResource(int id, LANGID language, int lookupMode, wchar_t* buffer,
                                                            int capacity)
{
    try {
        const CStringW text = Vorlane::Text::FindStringResource(id, CStringW(), language, lookupMode);
        std::swprintf(buffer, static_cast<std::size_t>(capacity), L"%ls", text.GetString());
        return text.GetLength();
    } catch (...) {
        return -1;
    }
}

extern "C" __declspec(dllexport) LANGID HostUiLanguage()
{
    return g_uiLanguage;
}

// What the tools' load-time objects left in this copy: the out-of-memory record of the given kind,
// and whether the module list taken while loading holds the module.
extern "C" __declspec(dllexport) int HostOutOfMemoryMessage(int kind, wchar_t* buffer, int capacity)
{
    const std::wstring& message = Vorlane::Exception::GetOutOfMemoryException(kind).GetMessage();
    std::swprintf(buffer, static_cast<std::size_t>(capacity), L"%ls", message.c_str());
    return static_cast<int>(message.size());
}

extern "C" __declspec(dllexport) bool HostCachedModulesHold(HMODULE module)
{
    const std::vector<HMODULE> modules = Vorlane::Module::GetCachedModuleHandles(false);
    return std::find(modules.begin(), modules.end(), module) != modules.end();
}
