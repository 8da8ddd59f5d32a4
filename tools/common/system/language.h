// The user-interface language of the product line: the stored choice (HKCU\SOFTWARE\Vorlane\Locale,
// value "LCID") applied to the thread and the runtime library, and the language of string lookups.
#pragma once

#include <windows.h>
#include <atlstr.h>

#include <atomic>

// The activated user-interface language; 0 while none has been activated.
extern std::atomic<LANGID> g_uiLanguage;

namespace Vorlane {
namespace Language {

// The primary language of a LANGID: its low 10 bits.
constexpr LANGID kPrimaryLanguageMask = 0x3FF;

// Reads the stored language and, when there is one, makes it g_uiLanguage and the calling thread's
// UI language and locale and the runtime library's collation, character, monetary and time locale.
// A neutral user-interface language deletes the stored choice first.
void ActivateLanguage();

// g_uiLanguage; when none is active, the stored language is activated first, and when there is
// still none the user's default UI language is taken.
LANGID GetCurrentUiLanguage();

// The default locale of the primary language of language; 0 and 0xFFFF stand for the current
// UI language.
LCID NormalizeLangId(LANGID language);

// The runtime library's locale name of a Windows locale, such as German_DEU.1252.
CStringW GetLocaleName(LCID lcid);

} // namespace Language
} // namespace Vorlane
