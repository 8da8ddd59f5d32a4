// A module that links the tools: each copy loaded gets the tools' load-time state fresh.
#include "tools/common/system/language.h"
#include "tools/common/text/vorltext.h"

#include <cwchar>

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
