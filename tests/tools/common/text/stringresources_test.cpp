/*
 * Tests how string resources are found by id, language and lookup mode, using small DLLs that hold
 * known strings. Mode 1 searches the program's own module and MFC modules, while mode 2 also takes
 * in other loaded modules. The tests share one process, and with it the string cache, the cached
 * module list and the loaded DLLs, so several of them depend on ids that no other test uses or on
 * a fixed order of requests. The fixture sets the language to English before each test, and
 * failures are checked through the text of the CVorlException.
 */
#include "tools/common/text/vorltext.h"

#include "tests/support/printers.h"
#include "tests/tools/common/expectedlocation.h"
#include "tests/tools/common/system/languagestate.h"
#include "tests/tools/common/text/testmodules.h"
#include "tools/common/diagnostics/vorlexception.h"
#include "tools/common/system/module.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using Vorlane::CVorlException;
using namespace Vorlane::Text;
using namespace TestSupport;

constexpr LANGID kEnglish = 0x0409;
constexpr LANGID kGerman = 0x0407;

// The lookup runs in English unless a test says otherwise; the language state is put back.
class StringResourceTest : public ::testing::Test
{
protected:
    void SetUp() override { g_uiLanguage = kEnglish; }

    static HMODULE Load(const wchar_t* name)
    {
        const HMODULE module = LoadTestModule(name);
        EXPECT_NE(nullptr, module) << "cannot load the test module";
        return module;
    }
    // Asks for the compact name of a one-element list, so the result is written just as in the
    // failure message.
    static CStringW NameOf(HMODULE module) { return Vorlane::Module::GetCompactModuleNames({module}).front(); }

    // The module names that a failed lookup lists, in order.
    static std::vector<CStringW> ListedModules(unsigned int id, int lookupMode)
    {
        try {
            LoadStringResource(id, lookupMode);
        } catch (CVorlException& exception) {
            const CStringW description = exception.GetDescription();
            std::vector<CStringW> names;
            // The names stand on the last line of the description, separated by "; ". For a last
            // line "a; b" the loop stores "a", moves start two characters past the separator, and
            // the push after the loop stores "b". Without any line break ReverseFind gives -1, and
            // the split starts at 0.
            int start = description.ReverseFind(L'\n') + 1;
            for (int end; (end = description.Find(L"; ", start)) >= 0; start = end + 2)
                names.push_back(description.Mid(start, end - start));
            names.push_back(description.Mid(start));
            return names;
        }
        // Reached only when the lookup succeeds. The empty list lets the caller go on, with the
        // failure already recorded.
        ADD_FAILURE() << "string " << id << " was found";
        return {};
    }

    // As a member it is constructed before SetUp changes the language and destroyed after
    // TearDown.
    CLanguageStateGuard m_guard;
};

bool Lists(const std::vector<CStringW>& names, const CStringW& name)
{
    return std::count(names.begin(), names.end(), name) > 0;
}

TEST_F(StringResourceTest, TheOwnModuleHoldsTheComponentString)
{
    EXPECT_EQ(L"Resample", LoadStringResource(1000, 1));
    EXPECT_EQ(L"Resample", LoadStringResource(1000, 2));
    const HMODULE own = Vorlane::Text::Detail::OwnModule();
    EXPECT_EQ(L"Resample", LoadStringForLanguage(own, 1000, kEnglish));
    // An empty entry of the same block, and a language that the module has no table for.
    EXPECT_EQ(L"", LoadStringForLanguage(own, 1001, kEnglish));
    // This lookup takes the language exactly and does not fall back to the English table.
    EXPECT_EQ(L"", LoadStringForLanguage(own, 1000, kGerman));
}

TEST_F(StringResourceTest, AnEntryLongerThanWhatIsLeftOfItsBlockIsTheEmptyText)
{
    // A string table block holds 16 ids. 3200 is 200 * 16, so 3200 and 3215 are the first and last
    // entries of one block, and the bad length of the last must not spoil the first.
    const HMODULE module = Load(kOverlongModule);
    EXPECT_EQ(L"ok", LoadStringForLanguage(module, 3200, kEnglish));
    EXPECT_EQ(L"", LoadStringForLanguage(module, 3215, kEnglish));
}

TEST_F(StringResourceTest, AGermanUserInterfaceFindsTheEnglishTableThroughTheNeutralLookup)
{
    // Swiss German: primary language 0x07 with sublanguage 2. The own module has no German table,
    // so the text can only come from the fallback.
    g_uiLanguage = 0x0807;
    EXPECT_EQ(L"Resample", LoadStringResource(1000, 1));
}

TEST_F(StringResourceTest, WithoutAStoredLanguageTheUsersLanguageIsNamedInTheFailure)
{
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kLocaleKey);
    // Zero means that no language is set, and with the key deleted there is no stored one to read
    // either.
    g_uiLanguage = 0;
    EXPECT_EQ(L"Resample", LoadStringResource(1000, 1));
    // The primary language of the user's interface language counts.
    const CStringW locale = Vorlane::Language::GetLocaleName(::GetUserDefaultUILanguage() & 0x3FF);
    try {
        LoadStringResource(2999, 1);
        ADD_FAILURE() << "no exception";
    } catch (CVorlException& exception) {
        EXPECT_NE(-1, exception.GetDescription().Find(L"for locale '" + locale + L"'."));
    }
    // The fallback language is used for the lookup but not stored.
    EXPECT_EQ(0, g_uiLanguage.load());
}

struct UnknownIdCase
{
    unsigned int id;
    const wchar_t* decimal;
};

class UnknownIdTest : public StringResourceTest, public ::testing::WithParamInterface<UnknownIdCase>
{
};

TEST_P(UnknownIdTest, IsNeverFoundAndFailsNamingTheOwnModuleFirst)
{
    const UnknownIdCase& unknown = GetParam();
    try {
        LoadStringResource(unknown.id, 2);
        ADD_FAILURE() << "no exception";
    } catch (CVorlException& exception) {
        EXPECT_EQ(E_VORL_ASSERTION, exception.GetHResult());
        EXPECT_EQ(ExpectedLocation(L"Vorlane::Text::LoadStringResource", L"tools/common/text/vorltext.cpp", 487),
                  CStringW(exception.GetSource().c_str()));
        // In mode 2 the list goes on with whatever the process has loaded, so the comparison stops
        // after the own module's name.
        const CStringW expectedStart = CStringW(L"Resource string ") + unknown.decimal +
                                       L" not found for locale 'English_USA.1252'.\n\nNone of these loaded modules "
                                       L"contains this string resource:\n" +
                                       NameOf(Vorlane::Text::Detail::OwnModule());
        EXPECT_EQ(expectedStart, exception.GetDescription().Left(expectedStart.GetLength()));
    }
}

// 0x10000 is the first value above the 16 bits of a resource id; cut to 16 bits it would become 0.
// 2999 is a valid id that none of the modules holds.
INSTANTIATE_TEST_SUITE_P(Ids, UnknownIdTest,
                         ::testing::Values(UnknownIdCase{0, L"0"}, UnknownIdCase{0x10000, L"65536"},
                                           UnknownIdCase{2999, L"2999"}));

TEST_F(StringResourceTest, TheLookupsWithADefaultGiveItForWhatIsNotFound)
{
    for (const int id : {0, 0x10000, 2996}) {
        EXPECT_EQ(L"default", FindStringResource(id, L"default", kEnglish, 2)) << id;
        EXPECT_EQ(L"default", GetCachedString(id, L"default", kEnglish, 2)) << id;
    }
    // The default must not replace a string that exists.
    EXPECT_EQ(L"Resample", GetCachedString(1000, L"default", kEnglish, 0));
}

TEST_F(StringResourceTest, AModuleLoadedAfterStartIsFoundAfterTheRefresh)
{
    const HMODULE late = Load(kLateModule);
    // The test proves the refresh only if the cached list was taken before this DLL was loaded.
    // That is why no other test may load it.
    ASSERT_FALSE(Contains(Vorlane::Module::GetCachedModuleHandles(false), late)) << "loaded before this test";
    // The first search misses, and the module list is taken anew before the lookup gives up.
    EXPECT_EQ(L"Text of a module loaded late", LoadStringResource(2003, 2));
    EXPECT_TRUE(Contains(Vorlane::Module::GetCachedModuleHandles(false), late));
}

TEST_F(StringResourceTest, AStringCachedByAModeTwoRequestIsFoundByModeOne)
{
    Load(kOtherModule);
    // This request has to come first, as it puts the string into the cache that the last line
    // reads.
    EXPECT_EQ(L"Text of another module", LoadStringResource(2001, 2));
    // A mode-1 search does not look into that module, but the cache keys by language and id only.
    EXPECT_EQ(L"", FindStringResource(2001, L"", kEnglish, 1));
    EXPECT_EQ(L"Text of another module", LoadStringResource(2001, 1));
}

TEST_F(StringResourceTest, AStringOnlyANonMfcModuleHoldsIsFoundInModeTwoOnly)
{
    const HMODULE other = Load(kOtherModule);
    // The mode-1 request must precede the mode-2 one, which would cache the string and make mode 1
    // find it. The test uses 2002 because other tests already cache 2001.
    EXPECT_FALSE(Lists(ListedModules(2002, 1), NameOf(other)));
    EXPECT_EQ(L"Second text of another module", LoadStringResource(2002, 2));
}

TEST_F(StringResourceTest, ModeOneFindsTheStringsOfMfcModules)
{
    Load(kMfcModule);
    EXPECT_EQ(L"Text of an MFC module", LoadStringResource(2101, 1));
}

TEST_F(StringResourceTest, AFormatGivenAsIdIsLoadedAndFormatted)
{
    Load(kMfcModule);
    // MAKEINTRESOURCEW makes a pointer whose value is the id, below 0x10000, which is how the
    // formatter can tell it from the address of a text.
    EXPECT_EQ(L"Resample", FormatString(MAKEINTRESOURCEW(1000)));
    EXPECT_EQ(L"Format x of an MFC module", FormatMessageString(MAKEINTRESOURCEW(2102), L"x"));
    EXPECT_THROW(FormatString(MAKEINTRESOURCEW(2997)), CVorlException);
}

TEST_F(StringResourceTest, TheFailureNamesTheOwnModuleAndEveryModuleSearched)
{
    const HMODULE other = Load(kOtherModule);
    const HMODULE mfc = Load(kMfcModule);
    const HMODULE noStrings = Load(kNoStringsModule);
    // Refreshes the list so that it holds the three modules just loaded; otherwise their absence
    // from a search would prove nothing.
    Vorlane::Module::GetCachedModuleHandles(true);
    const CStringW own = NameOf(Vorlane::Text::Detail::OwnModule());

    const std::vector<CStringW> mfcSearch = ListedModules(2998, 1);
    ASSERT_FALSE(mfcSearch.empty());
    EXPECT_EQ(own, mfcSearch.front());
    EXPECT_TRUE(Lists(mfcSearch, NameOf(mfc)));
    EXPECT_FALSE(Lists(mfcSearch, NameOf(other)));
    EXPECT_FALSE(Lists(mfcSearch, NameOf(noStrings)));

    const std::vector<CStringW> fullSearch = ListedModules(2998, 2);
    ASSERT_FALSE(fullSearch.empty());
    EXPECT_EQ(own, fullSearch.front());
    EXPECT_EQ(2, std::count(fullSearch.begin(), fullSearch.end(), own)); // it is one of the loaded modules too
    EXPECT_TRUE(Lists(fullSearch, NameOf(mfc)));
    EXPECT_TRUE(Lists(fullSearch, NameOf(other)));
    // A module without a string table is left out of the list even in mode 2, which does not
    // filter by MFC.
    EXPECT_FALSE(Lists(fullSearch, NameOf(noStrings)));
}

TEST_F(StringResourceTest, FindStringInModulesTakesTheFirstHitInExactlyTheLanguage)
{
    // The module without strings comes first, to show that the search passes over it to the next
    // one.
    const std::vector<HMODULE> modules{Load(kNoStringsModule), Load(kOtherModule), Load(kMfcModule)};
    EXPECT_EQ(L"Text of another module", FindStringInModules(modules, 2001, kEnglish, 2));
    EXPECT_EQ(L"Text eines anderen Moduls", FindStringInModules(modules, 2001, kGerman, 2));
    // French, which the module lacks: neither of its other languages is taken instead.
    EXPECT_EQ(L"", FindStringInModules(modules, 2001, 0x040C, 2));
    // Mode 1 skips this module, as it is not an MFC module.
    EXPECT_EQ(L"", FindStringInModules(modules, 2001, kEnglish, 1));
    EXPECT_EQ(L"Text of an MFC module", FindStringInModules(modules, 2101, kEnglish, 1));
    EXPECT_EQ(L"", FindStringInModules({}, 2001, kEnglish, 2));
}

struct ModuleKindCase
{
    const wchar_t* name; // null: the own module
    bool hasStringTable;
    bool isMfcModule;
};

class ModuleKindTest : public StringResourceTest, public ::testing::WithParamInterface<ModuleKindCase>
{
};

TEST_P(ModuleKindTest, TellsStringTablesAndMfcModules)
{
    const HMODULE module = GetParam().name == nullptr ? Vorlane::Text::Detail::OwnModule() : Load(GetParam().name);
    EXPECT_EQ(GetParam().hasStringTable, HasStringTable(module));
    EXPECT_EQ(GetParam().isMfcModule, IsMfcModule(module));
}

INSTANTIATE_TEST_SUITE_P(Modules, ModuleKindTest,
                         ::testing::Values(ModuleKindCase{nullptr, true, false},
                                           ModuleKindCase{kOtherModule, true, false},
                                           ModuleKindCase{kNoStringsModule, false, false},
                                           ModuleKindCase{kMfcModule, true, true}));

// ListedModules splits at the same separator, so the two must change together.
TEST(JoinNames, SeparatesTheNamesBySemicolonAndBlank)
{
    EXPECT_EQ(L"", JoinNames({}));
    EXPECT_EQ(L"a", JoinNames({L"a"}));
    EXPECT_EQ(L"a; b; c", JoinNames({L"a", L"b", L"c"}));
}

TEST_F(StringResourceTest, ManyThreadsLoadTheSameStrings)
{
    Load(kOtherModule);
    Load(kMfcModule);
    const struct
    {
        unsigned int id;
        int lookupMode;
        const wchar_t* text;
    } strings[] = {{1000, 1, L"Resample"}, {2001, 2, L"Text of another module"}, {2101, 1, L"Text of an MFC module"}};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                // The shift by t makes neighbouring threads ask for different strings in the same
                // round: with i = 0, threads 0, 1 and 2 start at entries 0, 1 and 2, and thread 3
                // at 0 again.
                const auto& string = strings[(i + t) % 3];
                if (LoadStringResource(string.id, string.lookupMode) != string.text)
                    ++wrong;
            }
        });
    }
    // The threads use locals of this test by reference, so they must end before those go and
    // before the counter is read.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, wrong.load());
}

} // namespace
