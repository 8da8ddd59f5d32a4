// A framework filter entered under a framework category, as the applications find it through the system
// device enumerator, and removed again.
#include "vdxbaseclasses/vdxregister.h"

#include "include/vdxinterfaces.h"
#include "tests/support/comerrorstate.h"
#include "tests/support/filtercategory.h"
#include "tests/support/registeredclassobject.h"
#include "tests/vdxbaseclasses/scriptedfiltermapper.h"

#include <gtest/gtest.h>

#include <dshow.h>

#include <ostream>
#include <string>

namespace {

using TestSupport::ClassesRootKeyExists;
using TestSupport::GuidText;
using TestSupport::ReadClassesRootString;

// Class ids of the tests' own, so that writing and deleting their entries touches no real filter
// or category.
VDX_DEFINE_GUID(CLSID_RegisterTestFilter, 0xEEF0C252, 0xEA21, 0x4DDF, 0xAB, 0x73, 0xD7, 0x43, 0xCE, 0xC0, 0xE5, 0xAE);
VDX_DEFINE_GUID(CLSID_RegisterTestCategory, 0x38ADEA5A, 0xFB47, 0x477D, 0x9B, 0x4B, 0xEF, 0x91, 0x90, 0x77, 0x7C, 0xDF);

constexpr wchar_t kFilterName[] = L"Vorlane Register Test";
constexpr wchar_t kShortName[] = L"RegisterTest";

// The path is relative to HKEY_CLASSES_ROOT. The categories are themselves entries of one parent
// category, so a category's friendly name and merit are values of this key, not of its own class
// key.
std::wstring CategoryKey(REFCLSID category)
{
    return L"CLSID\\" + GuidText(CLSID_ActiveMovieCategories) + L"\\Instance\\" + GuidText(category);
}

// The result of the read is dropped on purpose of the comparison that follows: with the value
// absent or of another type merit stays 0, which is not MERIT_DO_NOT_USE, so the caller's check
// fails.
DWORD ReadCategoryMerit(REFCLSID category)
{
    DWORD merit = 0;
    DWORD size = sizeof(merit);
    RegGetValueW(HKEY_CLASSES_ROOT, CategoryKey(category).c_str(), L"Merit", RRF_RT_REG_DWORD, nullptr, &merit,
                 &size);
    return merit;
}

// The thread's error information names the failing HRESULT and the step's function, file and line.
void ExpectReportedAtLine(HRESULT hr, const TestSupport::ErrorInfoRecord& info, int line)
{
    // A fatal check in a helper leaves only the helper; the calling test goes on with its own
    // checks.
    ASSERT_TRUE(info.present);
    EXPECT_EQ(info.helpContext, static_cast<DWORD>(hr));
    EXPECT_NE(info.source.find(L"g_VDxRegisterFilter"), std::wstring::npos) << info.source;
    EXPECT_NE(info.source.find(L"vdxbaseclasses/vdxregister"), std::wstring::npos) << info.source;
    // The number is a line of the source that holds g_VDxRegisterFilter, so moving a step there
    // means changing the number the tests pass in.
    EXPECT_NE(info.source.find(L"Line: " + std::to_wstring(line)), std::wstring::npos) << info.source;
}

class FilterRegistration : public testing::Test
{
protected:
    // The test category and the test filter leave nothing in the prefix; the framework's own
    // categories stay, as a real registration leaves them.
    void TearDown() override
    {
        // No test fills all three categories, so some of these calls fail for want of an entry.
        // Their results are ignored; what they leave behind is taken below.
        for (REFCLSID category : { CLSID_RegisterTestCategory, CLSID_VDxTransformFilterCategory,
                                   CLSID_VDxSourceFilterCategory })
            g_VDxRegisterFilter(CLSID_RegisterTestFilter, kFilterName, category, kShortName, FALSE);
        // Unregistering a filter keeps its category, so the test category has to be deleted by
        // hand: first its entry among the categories, then its own class key with all that is
        // below it.
        RegDeleteTreeW(HKEY_CLASSES_ROOT, CategoryKey(CLSID_RegisterTestCategory).c_str());
        RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"CLSID\\" + GuidText(CLSID_RegisterTestCategory)).c_str());
        // The failed calls above leave error information on the thread; without this the next test
        // could read it as its own.
        TestSupport::TakeErrorInfo();
    }

    // A member is built before SetUp and destroyed after TearDown, which still makes COM calls.
    TestSupport::CComThreadScope m_com;
};

TEST_F(FilterRegistration, IsFoundInItsCategoryWithItsNameShortNameAndMerit)
{
    ASSERT_EQ(g_VDxRegisterFilter(CLSID_RegisterTestFilter, kFilterName, CLSID_RegisterTestCategory, kShortName, TRUE),
              S_OK);

    const auto entries = TestSupport::EnumerateCategory(CLSID_RegisterTestCategory);
    const TestSupport::CategoryEntry* entry = TestSupport::FindEntry(entries, CLSID_RegisterTestFilter);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->friendlyName, kFilterName);
    EXPECT_EQ(entry->shortName, kShortName);
    EXPECT_EQ(entry->merit, static_cast<DWORD>(MERIT_DO_NOT_USE));
    // The same merit is expected in two places: on the filter's entry, checked above, and on the
    // category's own key.
    EXPECT_EQ(ReadCategoryMerit(CLSID_RegisterTestCategory), static_cast<DWORD>(MERIT_DO_NOT_USE));
}

struct CategoryCase { const char* name; CLSID category; const wchar_t* categoryName; };

// GoogleTest finds this by its name and signature and prints the row's name in messages instead of
// the bytes of the struct.
void PrintTo(const CategoryCase& row, std::ostream* out)
{
    *out << row.name;
}

// Inheriting the fixture gives each row its clean-up; the first two rows are why TearDown also
// goes through the framework's own categories.
class CategoryNaming : public FilterRegistration, public testing::WithParamInterface<CategoryCase> {};

TEST_P(CategoryNaming, NamesTheSourceCategoryAsSuchAndEveryOtherAsTransform)
{
    ASSERT_EQ(g_VDxRegisterFilter(CLSID_RegisterTestFilter, kFilterName, GetParam().category, kShortName, TRUE), S_OK);
    EXPECT_EQ(ReadClassesRootString(CategoryKey(GetParam().category), L"FriendlyName"), GetParam().categoryName);
}

// The "Other" row shows that the transform name is the default: a category unknown to the
// framework gets it too. The names become part of the test names, so they must be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(Categories, CategoryNaming, testing::Values(
    CategoryCase{ "Source", CLSID_VDxSourceFilterCategory, L"Vorlane Source Filter" },
    CategoryCase{ "Transform", CLSID_VDxTransformFilterCategory, L"Vorlane Transform Filter" },
    CategoryCase{ "Other", CLSID_RegisterTestCategory, L"Vorlane Transform Filter" }),
    [](const testing::TestParamInfo<CategoryCase>& info) { return std::string(info.param.name); });

TEST_F(FilterRegistration, UnregisteringRemovesTheEntryAndKeepsTheCategory)
{
    ASSERT_EQ(g_VDxRegisterFilter(CLSID_RegisterTestFilter, kFilterName, CLSID_RegisterTestCategory, kShortName, TRUE),
              S_OK);
    ASSERT_EQ(g_VDxRegisterFilter(CLSID_RegisterTestFilter, kFilterName, CLSID_RegisterTestCategory, kShortName, FALSE),
              S_OK);

    EXPECT_EQ(TestSupport::FindEntry(TestSupport::EnumerateCategory(CLSID_RegisterTestCategory),
                                     CLSID_RegisterTestFilter),
              nullptr);
    // The removed entry was the only one this test made, so the category stays even when nothing
    // of the test is left in it.
    EXPECT_TRUE(ClassesRootKeyExists(CategoryKey(CLSID_RegisterTestCategory)));
}

// This test registers nothing and TearDown removes what others entered, so the mapper has no entry
// to remove.
TEST_F(FilterRegistration, UnregisteringAnAbsentEntryReportsTheMappersFailureWithItsLine)
{
    const HRESULT hr =
        g_VDxRegisterFilter(CLSID_RegisterTestFilter, kFilterName, CLSID_RegisterTestCategory, kShortName, FALSE);

    // The failure code is the system mapper's own choice, so only failure is required here; the
    // scripted tests below check an exact code.
    ASSERT_TRUE(FAILED(hr)) << std::hex << hr;
    ExpectReportedAtLine(hr, TestSupport::TakeErrorInfo(), 79);
}

// ---------------------------------------------------------------------------------------------------
// Against a scripted mapper, put before the system's for the test's apartment.

using RegisterTest::CMapperFactory;
using RegisterTest::CScriptedFilterMapper;
using RegisterTest::CScriptedMoniker;
using RegisterTest::CScriptedPropertyBag;

// Steps are parted by one blank with none in front: CreateInstance and UnregisterFilter give
// "CreateInstance UnregisterFilter", and an empty log gives an empty text.
std::string Joined(const RegisterTest::StepLog& log)
{
    std::string text;
    for (const std::string& step : log)
        text += (text.empty() ? "" : " ") + step;
    return text;
}

class ScriptedRegistration : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no case goes on to the
        // system's mapper and the real registry.
        ASSERT_EQ(m_registration.Result(), S_OK);
        // Every case rests on this: the mapper made by its class id is the scripted one.
        ComRef<IFilterMapper2> made;
        ASSERT_EQ(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                   made.OutVoid()),
                  S_OK);
        ASSERT_EQ(made.Get(), static_cast<IFilterMapper2*>(m_mapper.Get()));
        // The probe above went through the scripted factory and was logged; clearing the log makes
        // it start with the steps of Run.
        m_log.clear();
    }

    HRESULT Run(BOOL bRegister = TRUE)
    {
        return g_VDxRegisterFilter(CLSID_RegisterTestFilter, kFilterName, CLSID_RegisterTestCategory, kShortName,
                                   bRegister);
    }

    // Only the test's own references are left, and the moniker's on the bind context it was given.
    void ExpectAllReleased()
    {
        // A count of 1 also means that the factory, the mapper and the moniker hold no counted
        // reference on the object they were given. The factory itself is not checked, as COM holds
        // it while it is registered.
        EXPECT_EQ(ReferencesOf(m_mapper.Get()), 1u) << "mapper";
        EXPECT_EQ(ReferencesOf(m_moniker.Get()), 1u) << "moniker";
        EXPECT_EQ(ReferencesOf(m_bag.Get()), 1u) << "property bag";
        // Set only when the run got as far as binding; in the other cases there is nothing to
        // count.
        if (m_moniker->m_bindContext) {
            EXPECT_EQ(ReferencesOf(m_moniker->m_bindContext.Get()), 1u) << "bind context";
        }
    }

    // The order of these members matters. Each scripted object takes the log and the object
    // declared before it, and destruction runs backwards: the registration goes first, while its
    // factory and COM are still there, and COM goes last.
    TestSupport::CComThreadScope m_com;
    RegisterTest::StepLog m_log;
    // Adopt takes over the reference a new object starts with; one more would make the counts in
    // ExpectAllReleased 2.
    ComRef<CScriptedPropertyBag> m_bag = ComRef<CScriptedPropertyBag>::Adopt(new CScriptedPropertyBag(m_log));
    ComRef<CScriptedMoniker> m_moniker = ComRef<CScriptedMoniker>::Adopt(new CScriptedMoniker(m_log, m_bag.Get()));
    ComRef<CScriptedFilterMapper> m_mapper =
        ComRef<CScriptedFilterMapper>::Adopt(new CScriptedFilterMapper(m_log, m_moniker.Get()));
    ComRef<CMapperFactory> m_factory = ComRef<CMapperFactory>::Adopt(new CMapperFactory(m_log, m_mapper.Get()));
    TestSupport::CRegisteredClassObject m_registration{ CLSID_FilterMapper2, m_factory.Get() };
};

TEST_F(ScriptedRegistration, WritesTheShortNameAsAStringIntoTheEntrysBagAndReleasesEverything)
{
    EXPECT_EQ(Run(), S_OK);

    EXPECT_EQ(Joined(m_log), "CreateInstance CreateCategory RegisterFilter BindToStorage Write");
    // Version 1 of the record is the form with the plain pin list, and that list is left empty.
    EXPECT_EQ(m_mapper->m_record.dwVersion, 1u);
    EXPECT_EQ(m_mapper->m_record.dwMerit, static_cast<DWORD>(MERIT_DO_NOT_USE));
    EXPECT_EQ(m_mapper->m_record.cPins, 0u);
    EXPECT_FALSE(m_moniker->m_toLeftGiven);
    EXPECT_EQ(m_moniker->m_askedFor, IID_IPropertyBag);
    EXPECT_EQ(m_bag->m_name, L"ShortName");
    EXPECT_EQ(m_bag->m_type, VT_BSTR);
    EXPECT_EQ(m_bag->m_text, kShortName);
    ExpectAllReleased();
}

TEST_F(ScriptedRegistration, AMapperThatGivesNoMonikerSucceedsWithoutAShortName)
{
    // RegisterFilter still succeeds but hands back no entry to bind to, so both BindToStorage and
    // Write must be skipped, and this is not reported as an error.
    m_mapper->m_pMoniker = nullptr;

    EXPECT_EQ(Run(), S_OK);

    EXPECT_EQ(Joined(m_log), "CreateInstance CreateCategory RegisterFilter");
    EXPECT_FALSE(TestSupport::TakeErrorInfo().present);
    ExpectAllReleased();
}

// The first five are in the order registration takes them; the last belongs to the other path,
// taken with bRegister FALSE.
enum class Step { CreateInstance, CreateCategory, RegisterFilter, BindToStorage, Write, UnregisterFilter };

// The first failing step: its HRESULT comes back, reported with its line; no step after it is taken.
struct StepFailureCase
{
    const char* name;
    Step failing;
    HRESULT hr;
    // The source line expected in the error information.
    int line;
    BOOL registering;
    const char* steps;   // those taken
};

void PrintTo(const StepFailureCase& row, std::ostream* out)
{
    *out << row.name;
}

class StepFailure : public ScriptedRegistration, public testing::WithParamInterface<StepFailureCase>
{
protected:
    // Changes the result of one step only; the others keep succeeding, so the run gets exactly as
    // far as the failing one.
    void Script(Step step, HRESULT hr)
    {
        switch (step) {
        case Step::CreateInstance: m_factory->m_createResult = hr; break;
        case Step::CreateCategory: m_mapper->m_createCategoryResult = hr; break;
        case Step::RegisterFilter: m_mapper->m_registerFilterResult = hr; break;
        case Step::BindToStorage: m_moniker->m_bindResult = hr; break;
        case Step::Write: m_bag->m_writeResult = hr; break;
        case Step::UnregisterFilter: m_mapper->m_unregisterFilterResult = hr; break;
        }
    }
};

TEST_P(StepFailure, ReturnsItsResultReportedWithItsLineAndReleasesWhatWasObtained)
{
    const StepFailureCase& row = GetParam();
    Script(row.failing, row.hr);

    EXPECT_EQ(Run(row.registering), row.hr);

    ExpectReportedAtLine(row.hr, TestSupport::TakeErrorInfo(), row.line);
    EXPECT_EQ(Joined(m_log), row.steps);
    ExpectAllReleased();
}

// A failing step is logged itself: with BindToStorage failing, three steps succeed, the fourth
// returns MK_E_NOSTORAGE and "Write" is missing. Nothing is rolled back either, as no row that
// fails after RegisterFilter lists UnregisterFilter. The last row shows that removal does not
// create the category first.
INSTANTIATE_TEST_SUITE_P(Steps, StepFailure, testing::Values(
    StepFailureCase{ "CreatingTheMapper", Step::CreateInstance, E_OUTOFMEMORY, 33, TRUE, "CreateInstance" },
    StepFailureCase{ "CreatingTheCategory", Step::CreateCategory, E_ACCESSDENIED, 52, TRUE,
                     "CreateInstance CreateCategory" },
    StepFailureCase{ "RegisteringTheFilter", Step::RegisterFilter, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), 63, TRUE,
                     "CreateInstance CreateCategory RegisterFilter" },
    StepFailureCase{ "BindingTheEntrysBag", Step::BindToStorage, MK_E_NOSTORAGE, 70, TRUE,
                     "CreateInstance CreateCategory RegisterFilter BindToStorage" },
    StepFailureCase{ "WritingTheShortName", Step::Write, STG_E_ACCESSDENIED, 74, TRUE,
                     "CreateInstance CreateCategory RegisterFilter BindToStorage Write" },
    StepFailureCase{ "Unregistering", Step::UnregisterFilter, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), 79, FALSE,
                     "CreateInstance UnregisterFilter" }),
    [](const testing::TestParamInfo<StepFailureCase>& info) { return std::string(info.param.name); });

} // namespace
