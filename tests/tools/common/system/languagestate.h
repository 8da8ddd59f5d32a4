// Puts back the language state that a test changes: g_uiLanguage, the thread's UI language and
// locale, the runtime library's locale and the stored "LCID" of HKCU\SOFTWARE\Vorlane\Locale.
#pragma once

#include "tests/tools/common/system/registrysandbox.h"
#include "tools/common/system/language.h"

#include <clocale>
#include <string>

namespace TestSupport {

constexpr wchar_t kLocaleKey[] = L"SOFTWARE\\Vorlane\\Locale";

class CLanguageStateGuard
{
public:
    CLanguageStateGuard()
        : m_uiLanguage(g_uiLanguage), m_threadUiLanguage(::GetThreadUILanguage()), m_threadLocale(::GetThreadLocale())
    {
        for (int i = 0; i < kCategoryCount; ++i)
            m_runtimeLocales[i] = ::_wsetlocale(kCategories[i], nullptr);
    }
    ~CLanguageStateGuard()
    {
        for (int i = 0; i < kCategoryCount; ++i)
            ::_wsetlocale(kCategories[i], m_runtimeLocales[i].c_str());
        ::SetThreadLocale(m_threadLocale);
        ::SetThreadUILanguage(m_threadUiLanguage);
        g_uiLanguage = m_uiLanguage;
    }
    CLanguageStateGuard(const CLanguageStateGuard&) = delete;
    CLanguageStateGuard& operator=(const CLanguageStateGuard&) = delete;

private:
    static constexpr int kCategoryCount = 5;
    static constexpr int kCategories[kCategoryCount] = {LC_COLLATE, LC_CTYPE, LC_MONETARY, LC_TIME, LC_NUMERIC};

    CSavedRegistryValue m_storedLanguage{kLocaleKey, L"LCID"};
    LANGID m_uiLanguage;
    LANGID m_threadUiLanguage;
    LCID m_threadLocale;
    std::wstring m_runtimeLocales[kCategoryCount];
};

} // namespace TestSupport
