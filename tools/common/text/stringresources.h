// String resources looked up by language in the component's own module, the host's MFC modules
// and every other loaded module, behind a process-wide cache. Included by vorltext.h.
#pragma once

#include <windows.h>
#include <atlstr.h>

#include <vector>

namespace Vorlane {
namespace Text {

// Lookup modes: which modules are searched after the component's own module.
constexpr int kLookupOwnModuleOnly = 0;
constexpr int kLookupMfcModules = 1;  // the loaded MFC modules with a string table
constexpr int kLookupAllModules = 2;  // every loaded module with a string table (any other value too)

// The cached text of id in the primary language of language (0 for the current UI language);
// defaultText for an id outside 1..0xFFFF or a string that no searched module holds.
CStringW GetCachedString(int id, const CStringW& defaultText, LANGID language, int lookupMode);
// The search behind the cache.
CStringW FindStringResource(int id, const CStringW& defaultText, LANGID language, int lookupMode);
// The first non-empty text of id in exactly language among the modules searched in lookupMode.
CStringW FindStringInModules(std::vector<HMODULE> modules, int id, LANGID language, int lookupMode);
// Loads the MFC language module (such as mfc140deu.dll) that belongs to the host's MFC module.
void LoadMfcLanguageDll(LANGID language);
bool HasStringTable(HMODULE module);
// The module's file title, lower-cased, begins with "mfc".
bool IsMfcModule(HMODULE module);
// The texts separated by "; ".
CStringW JoinNames(const std::vector<CStringW>& names);

// The text of string id in the string table block of exactly language (0: the platform's default
// order of languages); empty when the module has no such block or the entry is empty.
CStringW LoadStringForLanguage(HMODULE module, int id, LANGID language);

// Builds the cache and its lock while the component loads.
class CStringResourcePrimer
{
public:
    CStringResourcePrimer();
};

namespace Detail {

// The module that holds the component's own string table.
HMODULE OwnModule();
// The modules searched in lookupMode, in list order.
std::vector<HMODULE> SearchedModules(const std::vector<HMODULE>& modules, int lookupMode);

} // namespace Detail

} // namespace Text
} // namespace Vorlane
