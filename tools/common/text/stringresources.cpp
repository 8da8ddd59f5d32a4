#include "tools/common/text/stringresources.h"

#include "tools/common/loadtimeorder.h"
#include "tools/common/system/language.h"
#include "tools/common/system/module.h"
#include "tools/common/system/pathfunctions.h"

#include <atlbase.h>
#include <concrt.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <map>

namespace Vorlane {
namespace Text {

namespace {

constexpr int kStringsPerBlock = 16;
// The MFC language module's name is the first characters of the MFC module's file name ("mfc140")
// followed by the language ("deu", "enu").
constexpr int kMfcNameStemLength = 6;

bool IsStringId(int id)
{
    return id >= 1 && id <= 0xFFFF;
}

struct StringCache
{
    Concurrency::reader_writer_lock lock;
    std::map<LANGID, std::map<int, CStringW>> texts;
};

StringCache& Cache()
{
    static StringCache cache;
    return cache;
}

// The languages for which the MFC language module was tried; 0 marks a free slot.
std::array<std::atomic<LANGID>, 16> s_mfcLanguagesTried{};

// Tries the MFC language module once per language; once every slot is taken, on every request.
void LoadMfcLanguageDllOnce(LANGID language)
{
    for (std::atomic<LANGID>& slot : s_mfcLanguagesTried) {
        LANGID held = 0;
        if (slot.compare_exchange_strong(held, language)) {
            LoadMfcLanguageDll(language);
            return;
        }
        if (held == language)
            return;
    }
    LoadMfcLanguageDll(language);
}

BOOL CALLBACK StopAtStringTable(HMODULE, LPWSTR type, LONG_PTR found)
{
    if (IS_INTRESOURCE(type) && reinterpret_cast<ULONG_PTR>(type) == reinterpret_cast<ULONG_PTR>(RT_STRING)) {
        *reinterpret_cast<bool*>(found) = true;
        return FALSE;
    }
    return TRUE;
}

} // namespace

CStringW GetCachedString(int id, const CStringW& defaultText, LANGID language, int lookupMode)
{
    StringCache& cache = Cache();
    if (!IsStringId(id))
        return defaultText;
    language = static_cast<LANGID>(Language::NormalizeLangId(language));
    {
        const Concurrency::reader_writer_lock::scoped_lock_read reading(cache.lock);
        const auto texts = cache.texts.find(language);
        if (texts != cache.texts.end()) {
            const auto entry = texts->second.find(id);
            if (entry != texts->second.end() && !entry->second.IsEmpty())
                return entry->second;
        }
    }
    // Searched outside the lock: two threads that miss together both search, the later write stays.
    const CStringW text = FindStringResource(id, defaultText, language, lookupMode);
    const Concurrency::reader_writer_lock::scoped_lock writing(cache.lock);
    CStringW& stored = cache.texts[language][id];
    stored = text;
    return stored;
}

CStringW FindStringResource(int id, const CStringW& defaultText, LANGID language, int lookupMode)
{
    if (!IsStringId(id))
        return defaultText;
    language = static_cast<LANGID>(Language::NormalizeLangId(language));
    LoadMfcLanguageDllOnce(language);
    const HMODULE ownModule = Detail::OwnModule();
    CStringW text = LoadStringForLanguage(ownModule, id, language);
    if (!text.IsEmpty())
        return text;
    text = LoadStringForLanguage(ownModule, id, LANG_NEUTRAL);
    if (!text.IsEmpty())
        return text;
    if (lookupMode == kLookupOwnModuleOnly)
        return defaultText;
    text = FindStringInModules(Module::GetCachedModuleHandles(false), id, language, lookupMode);
    // A module loaded since the list was taken is found in a fresh list.
    if (text.IsEmpty())
        text = FindStringInModules(Module::GetCachedModuleHandles(true), id, language, lookupMode);
    return text.IsEmpty() ? defaultText : text;
}

CStringW FindStringInModules(std::vector<HMODULE> modules, int id, LANGID language, int lookupMode)
{
    for (const HMODULE module : Detail::SearchedModules(modules, lookupMode)) {
        CStringW text = LoadStringForLanguage(module, id, language);
        if (!text.IsEmpty())
            return text;
    }
    return CStringW();
}

void LoadMfcLanguageDll(LANGID language)
{
    const std::vector<HMODULE> candidates =
        Detail::SearchedModules(Module::GetCachedModuleHandles(false), kLookupMfcModules);
    if (candidates.empty())
        return;
    CStringW name = Path::FindFileName(Module::GetModuleFilename(candidates.front())).Left(kMfcNameStemLength);
    name += (language & Language::kPrimaryLanguageMask) == LANG_GERMAN ? L"deu" : L"enu";
    // A language module that does not exist is no error; one that loads stays for the process's life.
    ::LoadLibraryExW(Path::RenameExtension(name, L"dll").GetString(), nullptr, 0);
}

bool HasStringTable(HMODULE module)
{
    bool found = false;
    ::EnumResourceTypesW(module, &StopAtStringTable, reinterpret_cast<LONG_PTR>(&found));
    return found;
}

bool IsMfcModule(HMODULE module)
{
    return Path::ToLower(Path::FileTitle(Module::GetModuleFilename(module))).Find(L"mfc") == 0;
}

CStringW JoinNames(const std::vector<CStringW>& names)
{
    CStringW joined;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i != 0)
            joined += L"; ";
        joined += names[i];
    }
    return joined;
}

CStringW LoadStringForLanguage(HMODULE module, int id, LANGID language)
{
    const HRSRC resource =
        ::FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW(id / kStringsPerBlock + 1), language);
    if (resource == nullptr)
        return CStringW();
    const HGLOBAL data = ::LoadResource(module, resource);
    const auto* entry = static_cast<const WCHAR*>(data == nullptr ? nullptr : ::LockResource(data));
    if (entry == nullptr)
        return CStringW();
    // The block holds 16 entries, each a length followed by that many characters.
    const WCHAR* const end = entry + ::SizeofResource(module, resource) / sizeof(WCHAR);
    for (int skipped = 0; skipped < id % kStringsPerBlock && entry < end; ++skipped)
        entry += 1 + *entry;
    if (entry >= end || *entry == 0 || *entry > end - entry - 1)
        return CStringW();
    return CStringW(entry + 1, *entry);
}

CStringResourcePrimer::CStringResourcePrimer()
{
    GetCachedString(0, CStringW(), 0, kLookupMfcModules);
}

namespace {

// Built after the exception records and before the module list and the language activation.
const CStringResourcePrimer s_stringResourcePrimer VORL_LOAD_TIME_ORDER(kLoadOrderStringResourcePrimer);

} // namespace

namespace Detail {

HMODULE OwnModule()
{
    // The component's resource instance: the module that holds this code.
    return ATL::_AtlBaseModule.GetHInstanceAt(0);
}

std::vector<HMODULE> SearchedModules(const std::vector<HMODULE>& modules, int lookupMode)
{
    std::vector<HMODULE> searched;
    for (const HMODULE module : modules) {
        if ((lookupMode != kLookupMfcModules || IsMfcModule(module)) && HasStringTable(module))
            searched.push_back(module);
    }
    return searched;
}

} // namespace Detail

} // namespace Text
} // namespace Vorlane
