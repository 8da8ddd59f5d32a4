// A framework filter entered under a framework category, as the applications find it through the system
// device enumerator, and removed again.
#include "vdxbaseclasses/vdxregister.h"

#include "include/vdxinterfaces.h"
#include "tests/support/comerrorstate.h"
#include "tests/support/filtercategory.h"

#include <gtest/gtest.h>

#include <dshow.h>

#include <ostream>
#include <string>

namespace {

using TestSupport::ClassesRootKeyExists;
using TestSupport::GuidText;
using TestSupport::ReadClassesRootString;

VDX_DEFINE_GUID(CLSID_RegisterTestFilter, 0xEEF0C252, 0xEA21, 0x4DDF, 0xAB, 0x73, 0xD7, 0x43, 0xCE, 0xC0, 0xE5, 0xAE);
VDX_DEFINE_GUID(CLSID_RegisterTestCategory, 0x38ADEA5A, 0xFB47, 0x477D, 0x9B, 0x4B, 0xEF, 0x91, 0x90, 0x77, 0x7C, 0xDF);

constexpr wchar_t kFilterName[] = L"Vorlane Register Test";
constexpr wchar_t kShortName[] = L"RegisterTest";

std::wstring CategoryKey(REFCLSID category)
{
    return L"CLSID\\" + GuidText(CLSID_ActiveMovieCategories) + L"\\Instance\\" + GuidText(category);
}

DWORD ReadCategoryMerit(REFCLSID category)
{
    DWORD merit = 0;
    DWORD size = sizeof(merit);
    RegGetValueW(HKEY_CLASSES_ROOT, CategoryKey(category).c_str(), L"Merit", RRF_RT_REG_DWORD, nullptr, &merit,
                 &size);
    return merit;
}

class FilterRegistration : public testing::Test
{
protected:
    // The test category and the test filter leave nothing in the prefix; the framework's own
    // categories stay, as a real registration leaves them.
    void TearDown() override
    {
        for (REFCLSID category : { CLSID_RegisterTestCategory, CLSID_VDxTransformFilterCategory,
                                   CLSID_VDxSourceFilterCategory })
            g_VDxRegisterFilter(CLSID_RegisterTestFilter, kFilterName, category, kShortName, FALSE);
        RegDeleteTreeW(HKEY_CLASSES_ROOT, CategoryKey(CLSID_RegisterTestCategory).c_str());
        RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"CLSID\\" + GuidText(CLSID_RegisterTestCategory)).c_str());
        TestSupport::TakeErrorInfo();
    }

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
    EXPECT_EQ(ReadCategoryMerit(CLSID_RegisterTestCategory), static_cast<DWORD>(MERIT_DO_NOT_USE));
}

struct CategoryCase { const char* name; CLSID category; const wchar_t* categoryName; };

void PrintTo(const CategoryCase& row, std::ostream* out)
{
    *out << row.name;
}

class CategoryNaming : public FilterRegistration, public testing::WithParamInterface<CategoryCase> {};

TEST_P(CategoryNaming, NamesTheSourceCategoryAsSuchAndEveryOtherAsTransform)
{
    ASSERT_EQ(g_VDxRegisterFilter(CLSID_RegisterTestFilter, kFilterName, GetParam().category, kShortName, TRUE), S_OK);
    EXPECT_EQ(ReadClassesRootString(CategoryKey(GetParam().category), L"FriendlyName"), GetParam().categoryName);
}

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
    EXPECT_TRUE(ClassesRootKeyExists(CategoryKey(CLSID_RegisterTestCategory)));
}

TEST_F(FilterRegistration, UnregisteringAnAbsentEntryReportsTheMappersFailureWithItsLine)
{
    const HRESULT hr =
        g_VDxRegisterFilter(CLSID_RegisterTestFilter, kFilterName, CLSID_RegisterTestCategory, kShortName, FALSE);

    ASSERT_TRUE(FAILED(hr)) << std::hex << hr;
    const TestSupport::ErrorInfoRecord info = TestSupport::TakeErrorInfo();
    ASSERT_TRUE(info.present);
    EXPECT_EQ(info.helpContext, static_cast<DWORD>(hr));
    EXPECT_NE(info.source.find(L"g_VDxRegisterFilter"), std::wstring::npos) << info.source;
    EXPECT_NE(info.source.find(L"vdxbaseclasses/vdxregister"), std::wstring::npos) << info.source;
    EXPECT_NE(info.source.find(L"Line: 79"), std::wstring::npos) << info.source;
}

} // namespace
