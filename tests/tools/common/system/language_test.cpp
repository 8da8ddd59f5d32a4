/*
 * Tests how the stored "LCID" value becomes the active language, and how language identifiers turn
 * into locales and locale names. The state involved is global: a registry value of the user,
 * g_uiLanguage, the thread locale and the runtime library's locale. The fixture therefore clears
 * the stored key and g_uiLanguage before a test, while its guard puts the earlier state back
 * afterwards. Some tests call the functions directly; two load a separate copy of the tools to see
 * what happens at load time.
 */
#include "tools/common/system/language.h"

#include "tests/support/printers.h"
#include "tests/tools/common/system/languagestate.h"
#include "tests/tools/common/text/testmodules.h"
#include "tools/common/diagnostics/vorlexception.h"
#include "tools/common/system/registryaccess.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

using Vorlane::CVorlException;
using namespace Vorlane::Language;
using TestSupport::kLocaleKey;

// Each test starts with no language active and no stored language, and leaves both as it found them.
class LanguageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kLocaleKey);
        // Zero stands for no active language; the functions under test then turn to the stored
        // value or the user's language.
        g_uiLanguage = 0;
    }

    // Also makes the Locale key, which SetUp has deleted. A failed ASSERT here leaves just this
    // helper, and the calling test runs on.
    static void StoreDword(DWORD value)
    {
        ASSERT_EQ(ERROR_SUCCESS, ::RegSetKeyValueW(HKEY_CURRENT_USER, kLocaleKey, L"LCID", REG_DWORD, &value,
                                                   sizeof(value)));
    }
    // A null locale queries without changing anything. The result is copied because a later
    // _wsetlocale call may overwrite the returned text.
    static std::wstring RuntimeLocale(int category) { return ::_wsetlocale(category, nullptr); }

    // As a member it is built before SetUp runs and destroyed after the test body, so it saves the
    // stored value before SetUp deletes the key.
    TestSupport::CLanguageStateGuard m_guard;
};

TEST_F(LanguageTest, WithoutAStoredLanguageNothingIsActivated)
{
    const std::wstring collation = RuntimeLocale(LC_COLLATE);
    ActivateLanguage();
    EXPECT_EQ(0, g_uiLanguage.load());
    EXPECT_EQ(collation, RuntimeLocale(LC_COLLATE));
    // Reading opens the Locale key read-only: it is not made.
    EXPECT_FALSE(TestSupport::KeyExists(HKEY_CURRENT_USER, kLocaleKey));
    EXPECT_TRUE(TestSupport::KeyExists(HKEY_CURRENT_USER, L"SOFTWARE\\Vorlane"));
    // With g_uiLanguage still 0 the current language falls back to the user's default.
    EXPECT_EQ(::GetUserDefaultUILanguage(), GetCurrentUiLanguage());
}

// 0x0807 is Swiss German. g_uiLanguage keeps it in full, while the locales use the primary
// language 0x07 with its default sublanguage, 0x0407.
TEST_F(LanguageTest, AStoredLanguageActivatesItsPrimaryLanguage)
{
    StoreDword(0x0807);
    const std::wstring numeric = RuntimeLocale(LC_NUMERIC);
    ActivateLanguage();
    EXPECT_EQ(0x0807, g_uiLanguage.load());
    EXPECT_EQ(0x0407u, NormalizeLangId(0));
    EXPECT_EQ(0x0407u, ::GetThreadLocale());
    // The thread's UI language is not checked: Wine does not apply SetThreadUILanguage.
    for (const int category : {LC_COLLATE, LC_CTYPE, LC_MONETARY, LC_TIME})
        EXPECT_EQ(0u, RuntimeLocale(category).find(L"German_")) << "category " << category;
    // Numbers keep their format: LC_NUMERIC is left out of the switch, so the decimal separator
    // does not change with the language.
    EXPECT_EQ(numeric, RuntimeLocale(LC_NUMERIC));
}

TEST_F(LanguageTest, ALanguageStoredAsTextFails)
{
    // Four bytes of text: the size of a DWORD, so only the type is wrong (a longer text is ERROR_MORE_DATA).
    ASSERT_EQ(ERROR_SUCCESS, ::RegSetKeyValueW(HKEY_CURRENT_USER, kLocaleKey, L"LCID", REG_SZ, L"7", 4));
    try {
        ActivateLanguage();
        ADD_FAILURE() << "no exception";
    } catch (const CVorlException& exception) {
        EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INVALID_DATA), exception.GetHResult());
    }
    // The failure must come before g_uiLanguage is set.
    EXPECT_EQ(0, g_uiLanguage.load());
}

// A fresh copy of the tools activates the stored language while it loads, on the loading thread.
TEST_F(LanguageTest, LoadingTheToolsActivatesTheStoredLanguage)
{
    StoreDword(0x0807);
    const HMODULE host = TestSupport::LoadTestModule(L"stringhost3.dll");
    ASSERT_NE(nullptr, host);
    // The copy has a g_uiLanguage of its own, so it is read through the copy's export and not
    // through the variable of this program.
    EXPECT_EQ(0x0807, TestSupport::HostFunction<TestSupport::HostUiLanguageFunction>(host, "HostUiLanguage")());
    EXPECT_EQ(0x0407u, ::GetThreadLocale());
    EXPECT_EQ(0u, RuntimeLocale(LC_COLLATE).find(L"German_"));
}

// Same bad value as in ALanguageStoredAsTextFails, but here the exception must not leave the
// load-time code, or the module would not load. The host is a different file from the one above
// because a module already in the process does not run its load-time code again.
TEST_F(LanguageTest, AStoredLanguageThatCannotBeReadDoesNotStopTheLoad)
{
    ASSERT_EQ(ERROR_SUCCESS, ::RegSetKeyValueW(HKEY_CURRENT_USER, kLocaleKey, L"LCID", REG_SZ, L"7", 4));
    const HMODULE host = TestSupport::LoadTestModule(L"stringhost4.dll");
    ASSERT_NE(nullptr, host);
    EXPECT_EQ(0, TestSupport::HostFunction<TestSupport::HostUiLanguageFunction>(host, "HostUiLanguage")());
}

// The locale key has an empty application name, so deleting its application removes the Locale key
// itself. The read then finds nothing and gives 0.
TEST_F(LanguageTest, DeletingTheLocaleApplicationRemovesTheStoredLanguage)
{
    StoreDword(0x0407);
    GetLocaleProfileKey().DeleteApplicationKey(L"");
    EXPECT_EQ(0, GetLocaleProfileKey().GetProfileInt(L"LCID"));
}

struct NormalizeCase
{
    LANGID language;
    LCID expected;
};

class NormalizeLangIdTest : public LanguageTest, public ::testing::WithParamInterface<NormalizeCase>
{
};

TEST_P(NormalizeLangIdTest, GivesTheDefaultLocaleOfThePrimaryLanguage)
{
    // An active language is set so that the cases without a usable language of their own have a
    // known fallback.
    g_uiLanguage = 0x0807;
    EXPECT_EQ(GetParam().expected, NormalizeLangId(GetParam().language));
}

// 0x0809 and 0x0C07 lose their country and become 0x0409 and 0x0407. Both 0 and 0xFFFF fall back
// to the active 0x0807, which is reduced in the same way to 0x0407.
INSTANTIATE_TEST_SUITE_P(Languages, NormalizeLangIdTest,
                         ::testing::Values(NormalizeCase{0x0409, 0x0409}, NormalizeCase{0x0809, 0x0409},
                                           NormalizeCase{0x0C07, 0x0407}, NormalizeCase{0, 0x0407},
                                           NormalizeCase{0xFFFF, 0x0407}));

// The argument decides the result, yet the call has the side effect of activating the stored
// language.
TEST_F(LanguageTest, NormalizeLangIdActivatesTheStoredLanguageWhateverItIsAsked)
{
    StoreDword(0x0407);
    EXPECT_EQ(0x040Cu, NormalizeLangId(0x040C));
    EXPECT_EQ(0x0407, g_uiLanguage.load());
}

TEST_F(LanguageTest, WithNothingStoredTheUsersLanguageCounts)
{
    // The mask keeps the ten bits of the primary language: 0x0807 becomes 0x0007, whose default
    // locale is 0x0407.
    EXPECT_EQ(::ConvertDefaultLocale(::GetUserDefaultUILanguage() & 0x3FF), NormalizeLangId(0));
}

struct LocaleNameCase
{
    LCID lcid;
    const wchar_t* name;
};

class LocaleNameTest : public ::testing::TestWithParam<LocaleNameCase>
{
};

TEST_P(LocaleNameTest, JoinsLanguageCountryAndCodePage)
{
    EXPECT_EQ(GetParam().name, GetLocaleName(GetParam().lcid));
}

// Unlike NormalizeLangId, the name keeps the country: 0x0807 gives CHE, not DEU. The code page
// follows the language, as 1251 for Russian shows.
INSTANTIATE_TEST_SUITE_P(Locales, LocaleNameTest,
                         ::testing::Values(LocaleNameCase{0x0407, L"German_DEU.1252"},
                                           LocaleNameCase{0x0409, L"English_USA.1252"},
                                           LocaleNameCase{0x0807, L"German_CHE.1252"},
                                           LocaleNameCase{0x0419, L"Russian_RUS.1251"}));

} // namespace
