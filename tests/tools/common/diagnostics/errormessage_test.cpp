/*
 * Checks how an error code becomes text: several forms of the code are tried in the system's
 * tables, then more specific sources, and last a sentence that names the code. FirstSystemText
 * repeats the expected order of lookups, so those comparisons do not depend on the Windows
 * language. The DotNetFramework fixture changes the machine's registry and a fixed folder under
 * the temp path, and TearDown puts things back. Two processes running its tests at once would
 * therefore disturb each other.
 */
#include "tools/common/diagnostics/errormessage.h"

#include "tools/common/diagnostics/vorlexception.h"

#include "tests/support/comerrorstate.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using Vorlane::Exception::FormatMessageText;
using Vorlane::Exception::GetErrorMessage;

// The first non-empty system text among the ids, in order.
CStringW FirstSystemText(std::initializer_list<DWORD> ids)
{
    for (DWORD id : ids) {
        // An id without a system text gives an empty string here, and the search moves on to the
        // next form.
        const CStringW text = FormatMessageText(id, CStringW());
        if (!text.IsEmpty())
            return text;
    }
    return CStringW();
}

// For 5 the order is 0x80030005, 0x80070005, then plain 5. For 0x80070002 the storage form
// 0x80030002 comes before the code itself. Zero is looked up as it is.
TEST(ErrorMessage, TriesTheStorageAndWin32FormsOfAWin32CodeFirst)
{
    struct
    {
        DWORD code;
        std::initializer_list<DWORD> order;
    } const cases[] = {
        {5, {0x80030005, 0x80070005, 5}},
        {0x80070002, {0x80030002, 0x80070002}},
        {1, {0x80030001, 1}},
        {0, {0}},
    };
    for (const auto& c : cases) {
        const CStringW expected = FirstSystemText(c.order);
        // If no form had a text, the comparison would no longer say anything about the order.
        ASSERT_FALSE(expected.IsEmpty()) << "the system has no text for 0x" << std::hex << c.code;
        EXPECT_EQ(GetErrorMessage(static_cast<HRESULT>(c.code)), expected) << "code 0x" << std::hex << c.code;
    }
}

TEST(ErrorMessage, EndsInTheTextThatNamesTheCode)
{
    // No source knows this code, so the final fallback appears, with the code in hexadecimal.
    EXPECT_EQ(GetErrorMessage(0x12345678), CStringW(L"Unable to retrieve any information about error code 0x12345678"));
}

TEST(ErrorMessage, AccessViolationHasItsOwnText)
{
    EXPECT_EQ(Vorlane::Exception::NtStatusMessage(0xC0000005),
              CStringW(L"Access Violation. An instruction referenced memory at an invalid address."));
    // Its facility is 0: only the plain system lookup comes before the native layer's text.
    const CStringW systemText = FormatMessageText(0xC0000005, CStringW());
    // Whether Windows has a text for this code varies, so the expected value is picked the way the
    // lookup does it: system text first, the native layer's second.
    EXPECT_EQ(GetErrorMessage(static_cast<HRESULT>(0xC0000005)),
              systemText.IsEmpty() ? Vorlane::Exception::NtStatusMessage(0xC0000005) : systemText);
}

TEST(ErrorMessage, SystemTextsLoseTheirTrailingLineBreaks)
{
    const CStringW text = FormatMessageText(ERROR_FILE_NOT_FOUND, CStringW());
    // Also guards the index below, since an empty text has no last character.
    ASSERT_FALSE(text.IsEmpty());
    const wchar_t last = text[text.GetLength() - 1];
    EXPECT_NE(last, L'\n');
    EXPECT_NE(last, L'\r');
}

TEST(ErrorMessage, AMissingMessageModuleRaisesTheLibraryFailure)
{
    // A message module that cannot be loaded raises an exception, unlike an unknown id, which
    // gives an empty text.
    EXPECT_THROW(FormatMessageText(1, L"C:\\no such folder\\nomessages.dll"), Vorlane::CVorlException);
}

std::wstring TestProgramDirectory()
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring directory(path);
    // Cuts at the last separator of either kind, so C:\out\tests.exe gives C:\out.
    return directory.substr(0, directory.find_last_of(L"\\/"));
}

// Points HKLM\Software\Microsoft\.NETFramework at a folder of the test's own, with a message
// module in its v4.0.30319 folder, and puts back what was there.
class DotNetFramework : public ::testing::Test
{
protected:
    // Relative to HKEY_LOCAL_MACHINE, so the key affects the whole machine while a test runs.
    static constexpr const wchar_t* kKey = L"Software\\Microsoft\\.NETFramework";

    void SetUp() override
    {
        HKEY existing = nullptr;
        // Must be recorded before RegCreateKeyExW below, which creates a missing key and would
        // hide that it was not there.
        m_keyExisted = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &existing) == ERROR_SUCCESS;
        if (m_keyExisted) {
            wchar_t value[MAX_PATH] = {};
            // Counts bytes, not characters, as the registry functions expect.
            DWORD bytes = sizeof(value);
            DWORD type = 0;
            m_hadRoot = ::RegQueryValueExW(existing, L"InstallRoot", nullptr, &type, reinterpret_cast<BYTE*>(value),
                                           &bytes) == ERROR_SUCCESS;
            m_oldRoot = value;
            // The type is kept with the text, so a REG_EXPAND_SZ value is not restored as REG_SZ.
            m_oldRootType = type;
            ::RegCloseKey(existing);
        }
        // Writing here normally takes an elevated process; without that right the assertion ends
        // SetUp.
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr),
                  ERROR_SUCCESS);
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        m_root = std::wstring(temp) + L"vdx-dotnet-test";
        ::CreateDirectoryW(m_root.c_str(), nullptr);
        // "v4" comes last but is not written like a full version, so the lookup has to pass it
        // over and settle on v4.0.30319.
        for (const wchar_t* version : {L"v1.1.4322", L"v2.0.50727", L"v4.0.30319", L"v4"}) {
            HKEY sub = nullptr;
            DWORD disposition = 0;
            ASSERT_EQ(::RegCreateKeyExW(m_key, version, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, &disposition),
                      ERROR_SUCCESS);
            ::RegCloseKey(sub);
            // Just the keys created here are remembered, so TearDown leaves installed versions in
            // place.
            if (disposition == REG_CREATED_NEW_KEY)
                m_createdVersions.push_back(version);
        }
        const std::wstring folder = m_root + L"\\v4.0.30319";
        ::CreateDirectoryW(folder.c_str(), nullptr);
        m_module = folder + L"\\mscorrc.dll";
        // FALSE lets the copy overwrite a module left behind by an interrupted run.
        ASSERT_TRUE(::CopyFileW((TestProgramDirectory() + L"\\test_dotnet_messages.dll").c_str(), m_module.c_str(), FALSE));
    }

    // The module goes first, then its folder, then the root, because RemoveDirectoryW removes only
    // empty folders. The registry is restored according to what SetUp found.
    void TearDown() override
    {
        ::DeleteFileW(m_module.c_str());
        ::RemoveDirectoryW((m_root + L"\\v4.0.30319").c_str());
        ::RemoveDirectoryW(m_root.c_str());
        // The key was not there before, so the whole tree can go and nothing inside needs
        // restoring.
        if (!m_keyExisted) {
            ::RegCloseKey(m_key);
            ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kKey);
            return;
        }
        for (const std::wstring& version : m_createdVersions)
            ::RegDeleteTreeW(m_key, version.c_str());
        // Without an earlier InstallRoot the value is deleted, since an empty one would differ
        // from none.
        if (m_hadRoot)
            ::RegSetValueExW(m_key, L"InstallRoot", 0, m_oldRootType, reinterpret_cast<const BYTE*>(m_oldRoot.c_str()),
                             static_cast<DWORD>((m_oldRoot.size() + 1) * sizeof(wchar_t)));
        else
            ::RegDeleteValueW(m_key, L"InstallRoot");
        ::RegCloseKey(m_key);
    }

    void SetRoot(const std::wstring& root, DWORD type = REG_SZ)
    {
        // The size is in bytes and includes the terminating null, hence the + 1 and the
        // multiplication.
        ASSERT_EQ(::RegSetValueExW(m_key, L"InstallRoot", 0, type, reinterpret_cast<const BYTE*>(root.c_str()),
                                   static_cast<DWORD>((root.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }

    // Open from SetUp to TearDown; the tests write InstallRoot through it.
    HKEY m_key = nullptr;
    bool m_keyExisted = false;
    bool m_hadRoot = false;
    std::wstring m_oldRoot;
    DWORD m_oldRootType = REG_SZ;
    std::wstring m_root;
    std::wstring m_module;
    std::vector<std::wstring> m_createdVersions;
};

TEST_F(DotNetFramework, TheLastVersionNamedLikeVersionsIsTheDirectory)
{
    SetRoot(m_root);
    EXPECT_EQ(Vorlane::DotNet::GetDotNetInstallRoot(), CStringW(m_root.c_str()));
    EXPECT_EQ(Vorlane::DotNet::GetDotNetFrameworkDirectory(), CStringW((m_root + L"\\v4.0.30319").c_str()));
}

TEST_F(DotNetFramework, ACodeOfTheRuntimeFacilityTakesItsTextFromTheMessageModule)
{
    // The trailing backslash checks that the module is still found when the root already ends in a
    // separator.
    SetRoot(m_root + L"\\");
    EXPECT_EQ(GetErrorMessage(static_cast<HRESULT>(0x80131234)), CStringW(L"A .NET failure text."));
}

// A REG_DWORD root is treated as no root at all: the directory is empty too, and the message falls
// through to the sentence naming the code.
TEST_F(DotNetFramework, ARootThatIsNoTextGivesNothing)
{
    const DWORD number = 7;
    ASSERT_EQ(::RegSetValueExW(m_key, L"InstallRoot", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number)),
              ERROR_SUCCESS);
    EXPECT_TRUE(Vorlane::DotNet::GetDotNetInstallRoot().IsEmpty());
    EXPECT_TRUE(Vorlane::DotNet::GetDotNetFrameworkDirectory().IsEmpty());
    EXPECT_EQ(GetErrorMessage(static_cast<HRESULT>(0x80131234)),
              CStringW(L"Unable to retrieve any information about error code 0x80131234"));
}

TEST(LastErrorSticky, RemembersTheLastNonZeroCodePerThread)
{
    ::SetLastError(5);
    EXPECT_EQ(Vorlane::Exception::GetLastErrorSticky(), 5u);
    // Asking for the sticky code leaves the thread's real last error unchanged.
    EXPECT_EQ(::GetLastError(), 5u);
    ::SetLastError(0);
    // The zero set just before does not replace the remembered 5.
    EXPECT_EQ(Vorlane::Exception::GetLastErrorSticky(), 5u);
    // 99 is neither the expected 0 nor the 5 of this thread, so a skipped assignment and a shared
    // value would both show.
    DWORD onOtherThread = 99;
    std::thread([&onOtherThread] {
        ::SetLastError(0);
        onOtherThread = Vorlane::Exception::GetLastErrorSticky();
    }).join();
    EXPECT_EQ(onOtherThread, 0u);
}

} // namespace
