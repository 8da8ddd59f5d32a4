#include "tools/common/system/language.h"

#include "tools/common/diagnostics/vorlexception.h"
#include "tools/common/loadtimeorder.h"
#include "tools/common/system/registryaccess.h"

#include <clocale>

std::atomic<LANGID> g_uiLanguage{0};

namespace Vorlane {
namespace Language {

namespace {

constexpr int kLocaleInfoCapacity = 260;

bool QueryLocaleInfo(LCID lcid, LCTYPE type, CStringW& text)
{
    wchar_t buffer[kLocaleInfoCapacity] = {};
    if (::GetLocaleInfoW(lcid, type, buffer, kLocaleInfoCapacity) == 0)
        return false;
    text = buffer;
    return true;
}

} // namespace

void ActivateLanguage()
{
    const CProfileKey localeKey = GetLocaleProfileKey();
    if ((::GetUserDefaultUILanguage() & kPrimaryLanguageMask) == LANG_NEUTRAL)
        localeKey.DeleteApplicationKey(L"");
    const int value = localeKey.GetProfileInt(L"LCID");
    if (value == 0)
        return;
    g_uiLanguage = static_cast<LANGID>(value & 0xFFFF);
    const LCID lcid = NormalizeLangId(0);
    // Neither the thread settings nor the runtime's locale are checked: a language the system
    // cannot apply still selects the string resources.
    ::SetThreadUILanguage(static_cast<LANGID>(lcid));
    ::SetThreadLocale(lcid);
    const CStringW name = GetLocaleName(lcid);
    for (const int category : {LC_COLLATE, LC_CTYPE, LC_MONETARY, LC_TIME})
        ::_wsetlocale(category, name.GetString());
}

LANGID GetCurrentUiLanguage()
{
    LANGID language = g_uiLanguage;
    if (language == 0) {
        ActivateLanguage();
        language = g_uiLanguage;
        if (language == 0)
            language = ::GetUserDefaultUILanguage();
    }
    return language;
}

LCID NormalizeLangId(LANGID language)
{
    if (language == 0xFFFF)
        language = 0;
    const LANGID uiLanguage = GetCurrentUiLanguage();
    if (language == 0)
        language = uiLanguage;
    return ::ConvertDefaultLocale(language & kPrimaryLanguageMask);
}

CStringW GetLocaleName(LCID lcid)
{
    lcid = ::ConvertDefaultLocale(lcid);
    CStringW result;
    CStringW part;
    if (QueryLocaleInfo(lcid, LOCALE_SENGLANGUAGE, part))
        result = part;
    if (QueryLocaleInfo(lcid, LOCALE_SABBREVCTRYNAME, part))
        result += L"_" + part;
    if (QueryLocaleInfo(lcid, LOCALE_IDEFAULTANSICODEPAGE, part) ||
        QueryLocaleInfo(lcid, LOCALE_IDEFAULTCODEPAGE, part))
        result += L"." + part;
    return result;
}

namespace {

// Activates the stored language when it is built; a failure is dropped, so loading goes on.
class CLanguageActivater
{
public:
    CLanguageActivater()
    {
        try {
            ActivateLanguage();
        }
        VORL_CATCH_AND_IGNORE
    }
};

// Built last of the tools' load-time objects, after the string-resource and module-list primers.
const CLanguageActivater s_languageActivater VORL_LOAD_TIME_ORDER(kLoadOrderLanguageActivation);

} // namespace

} // namespace Language
} // namespace Vorlane
