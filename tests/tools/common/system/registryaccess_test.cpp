/*
 * Tests the registry and INI functions and the CProfileKey class built on them. Registry tests
 * work below a sandbox key in the user's hive, while INI tests use a file in the temporary
 * directory. The tests separate two outcomes that callers must tell apart: something missing gives
 * a null key or a default, whereas a failing call throws a CVorlException with the Win32 code.
 * Expected source locations are part of the checks, so the line numbers here follow
 * registryaccess.cpp.
 */
#include "tools/common/system/registryaccess.h"

#include "tests/support/printers.h"
#include "tests/tools/common/expectedlocation.h"
#include "tests/tools/common/system/registrysandbox.h"
#include "tools/common/diagnostics/vorlexception.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

namespace {

using Vorlane::CVorlException;
using Vorlane::Registry::AccessFlags;
using Vorlane::Registry::CSharedHKey;
namespace Registry = Vorlane::Registry;

const wchar_t kSourceFile[] = L"tools/common/system/registryaccess.cpp";
// A handle value that names no open key.
const HKEY kBadKey = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x12344));

// Runs action, which must throw; returns what it threw.
CVorlException Thrown(const std::function<void()>& action)
{
    try {
        action();
    } catch (const CVorlException& exception) {
        // Returned by value, so the caller can examine it after the handler has ended.
        return exception;
    }
    // FAIL cannot be used in a function that returns a value. The test is marked as failed, and
    // the exception below merely lets the caller's checks run to their end.
    ADD_FAILURE() << "no CVorlException was thrown";
    return CVorlException(L"nothing thrown");
}

// The line is that of the throw inside the named function, not of the call in the test.
void ExpectFailure(const CVorlException& exception, HRESULT code, const wchar_t* function, int line)
{
    EXPECT_EQ(code, exception.GetHResult());
    EXPECT_EQ(TestSupport::ExpectedLocation(function, kSourceFile, line), CStringW(exception.GetSource().c_str()));
}

// Writes with the Windows function directly and returns its code, so that a test can expect a
// refusal such as ERROR_ACCESS_DENIED.
LONG SetDword(HKEY key, const wchar_t* name, DWORD value)
{
    return ::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

class RegistryTest : public ::testing::Test
{
protected:
    // Made anew for each test. CProfileKey tests rely on its place: company "Vorlane" with product
    // Name() must lead to the same key as Key().
    TestSupport::CRegistrySandbox m_sandbox{L"ToolsRegistryTests"};
};

// The access mask that a key was opened with, seen through what its handle may do.
struct AccessCase
{
    unsigned int flags;
    bool createsKey;
    // What a write through the opened handle returns; this is how the granted access becomes
    // visible.
    LONG setValueResult;
    friend void PrintTo(const AccessCase& access, std::ostream* out)
    {
        *out << "flags " << access.flags << (access.createsKey ? ", CreateKey" : ", OpenKey");
    }
};

class RegistryAccessTest : public RegistryTest, public ::testing::WithParamInterface<AccessCase>
{
};

TEST_P(RegistryAccessTest, FlagsChooseTheAccessOfTheKey)
{
    const AccessCase& access = GetParam();
    ASSERT_EQ(ERROR_SUCCESS, SetDword(m_sandbox.Key(), L"present", 1));
    // An empty subkey name opens the sandbox key itself a second time, with its own access rights.
    // The value written through the first handle is therefore readable through this one.
    const HKEY key = access.createsKey ? Registry::CreateKey(m_sandbox.Key(), L"", access.flags)
                                       : Registry::OpenKey(m_sandbox.Key(), L"", access.flags);
    ASSERT_NE(nullptr, key);
    EXPECT_EQ(1, Registry::GetProfileIntW(key, L"present", 0));
    EXPECT_EQ(access.setValueResult, SetDword(key, L"written", 2));
    Registry::CloseKey(key);
}

// Flags of 0 mean reading and writing; a registry view flag changes nothing about that, with or
// without ReadOnly.
INSTANTIATE_TEST_SUITE_P(
    Flags, RegistryAccessTest,
    ::testing::Values(AccessCase{0, false, ERROR_SUCCESS},
                      AccessCase{AccessFlags::ReadOnly, false, ERROR_ACCESS_DENIED},
                      AccessCase{AccessFlags::ReadOnly | AccessFlags::WOW64_64, false, ERROR_ACCESS_DENIED},
                      AccessCase{AccessFlags::WOW64_32, false, ERROR_SUCCESS},
                      // CreateKey always opens for writing.
                      AccessCase{AccessFlags::ReadOnly, true, ERROR_SUCCESS}));

TEST_F(RegistryTest, BothRegistryViewsTogetherFailTheCheckBeforeAnyRegistryCall)
{
    // The value 6 holds both view bits. With valid flags a null parent simply gives a null key, so
    // the exception shows that the flags are checked before the parent.
    const CVorlException exception = Thrown([] { Registry::OpenKey(nullptr, L"x", 6); });
    EXPECT_EQ(E_VORL_ASSERTION, exception.GetHResult());
    EXPECT_NE(std::wstring::npos, exception.GetSource().find(L"Line: 34"));
    EXPECT_EQ(L"This condition is false:\n\n   '!((accessFlags & AccessFlags::WOW64_32) == AccessFlags::WOW64_32 && "
              L"(accessFlags & AccessFlags::WOW64_64) == AccessFlags::WOW64_64)'",
              exception.GetFormattedMessage());
}

// A null result means "not there" and is no error. An invalid handle as parent is one, as the
// "Open" case of the platform failures shows.
TEST_F(RegistryTest, AMissingKeyOrParentIsANullKey)
{
    EXPECT_EQ(nullptr, Registry::OpenKey(m_sandbox.Key(), L"missing", 0));
    EXPECT_FALSE(TestSupport::KeyExists(m_sandbox.Key(), L"missing"));
    EXPECT_EQ(nullptr, Registry::OpenKey(nullptr, L"SOFTWARE", 0));
    EXPECT_EQ(nullptr, Registry::CreateKey(nullptr, L"SOFTWARE", 0));
}

TEST_F(RegistryTest, CreateKeyMakesMissingLevelsAndOpensExistingKeys)
{
    const HKEY made = Registry::CreateKey(m_sandbox.Key(), L"a\\b", 0);
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(ERROR_SUCCESS, SetDword(made, L"v", 7));
    Registry::CloseKey(made);
    // The second call must open the key and not replace it: the 7 written before is still there.
    const HKEY opened = Registry::CreateKey(m_sandbox.Key(), L"a\\b", 0);
    EXPECT_EQ(7, Registry::GetProfileIntW(opened, L"v", 0));
    Registry::CloseKey(opened);
}

TEST_F(RegistryTest, DeleteSubKeyRemovesTheTreeAndIgnoresWhatIsMissing)
{
    // The leaf gives "tree" a subkey, so the deletion has to be recursive; RegDeleteKeyW refuses a
    // key that has subkeys.
    Registry::CloseKey(Registry::CreateKey(m_sandbox.Key(), L"tree\\leaf", 0));
    Registry::DeleteSubKey(m_sandbox.Key(), L"tree");
    EXPECT_FALSE(TestSupport::KeyExists(m_sandbox.Key(), L"tree"));
    // Deleting again, deleting below a null parent and closing a null key do nothing, so clean-up
    // code needs no checks of its own.
    EXPECT_NO_THROW(Registry::DeleteSubKey(m_sandbox.Key(), L"tree"));
    EXPECT_NO_THROW(Registry::DeleteSubKey(nullptr, L"tree"));
    EXPECT_NO_THROW(Registry::CloseKey(nullptr));
}

struct PlatformFailureCase
{
    const char* name;
    // Receives the sandbox key, which just the "Create" case needs.
    std::function<void(HKEY sandbox)> action;
    HRESULT code;
    const wchar_t* function;
    int line;
    friend void PrintTo(const PlatformFailureCase& failure, std::ostream* out) { *out << failure.name; }
};

class RegistryPlatformFailureTest : public RegistryTest, public ::testing::WithParamInterface<PlatformFailureCase>
{
};

TEST_P(RegistryPlatformFailureTest, ThrowsTheWin32CodeWithTheLocationOfTheCall)
{
    const PlatformFailureCase& failure = GetParam();
    ExpectFailure(Thrown([&] { failure.action(m_sandbox.Key()); }), failure.code, failure.function, failure.line);
}

// "OpenWithinCreate" expects the location of OpenKey, since CreateKey first tries to open the key.
// To reach the failure of CreateKey itself, the open must find nothing and the creation must then
// fail, which the volatile parent brings about. The case names become test names, so they must
// stay unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Calls, RegistryPlatformFailureTest,
    ::testing::Values(
        PlatformFailureCase{"Open", [](HKEY) { Registry::OpenKey(kBadKey, L"x", 0); },
                            HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE), L"Vorlane::Registry::OpenKey", 71},
        PlatformFailureCase{"OpenWithinCreate", [](HKEY) { Registry::CreateKey(kBadKey, L"x", 0); },
                            HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE), L"Vorlane::Registry::OpenKey", 71},
        // A volatile key cannot hold the lasting key that CreateKey makes.
        PlatformFailureCase{"Create",
                            [](HKEY sandbox) {
                                HKEY volatileKey = nullptr;
                                ASSERT_EQ(ERROR_SUCCESS,
                                          ::RegCreateKeyExW(sandbox, L"volatile", 0, nullptr, REG_OPTION_VOLATILE,
                                                            KEY_ALL_ACCESS, nullptr, &volatileKey, nullptr));
                                // Closes the volatile key while the expected exception leaves the
                                // lambda.
                                const CSharedHKey owner(volatileKey);
                                Registry::CreateKey(volatileKey, L"lasting", 0);
                            },
                            HRESULT_FROM_WIN32(ERROR_CHILD_MUST_BE_VOLATILE), L"Vorlane::Registry::CreateKey", 103},
        PlatformFailureCase{"Delete", [](HKEY) { Registry::DeleteSubKey(kBadKey, L"x"); },
                            HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE), L"Vorlane::Registry::DeleteSubKey", 137},
        PlatformFailureCase{"Close", [](HKEY) { Registry::CloseKey(kBadKey); },
                            HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE), L"Vorlane::Registry::CloseKey", 153}),
    [](const ::testing::TestParamInfo<PlatformFailureCase>& info) { return std::string(info.param.name); });

// A value as GetProfileIntW finds it: a DWORD is read, a missing value gives the default, anything else fails.
struct ProfileValueCase
{
    const char* name;
    DWORD type; // REG_NONE: no value is written
    std::vector<BYTE> data;
    // Compared only when code is S_OK; the failing cases leave it at 0.
    int expected;
    HRESULT code;
    friend void PrintTo(const ProfileValueCase& value, std::ostream* out) { *out << value.name; }
};

class ProfileValueTest : public RegistryTest, public ::testing::WithParamInterface<ProfileValueCase>
{
};

TEST_P(ProfileValueTest, ReadsOnlyADword)
{
    const ProfileValueCase& value = GetParam();
    if (value.type != REG_NONE) {
        ASSERT_EQ(ERROR_SUCCESS, ::RegSetValueExW(m_sandbox.Key(), L"value", 0, value.type, value.data.data(),
                                                  static_cast<DWORD>(value.data.size())));
    }
    if (value.code == S_OK) {
        // The default -3 differs from the stored numbers in the table, so a default cannot pass
        // for a value that was read.
        EXPECT_EQ(value.expected, Registry::GetProfileIntW(m_sandbox.Key(), L"value", -3));
        return;
    }
    ExpectFailure(Thrown([&] { Registry::GetProfileIntW(m_sandbox.Key(), L"value", -3); }), value.code,
                  L"Vorlane::Registry::GetProfileIntW", 301);
}

// The bytes are little-endian: 2A 00 00 00 is 42, and four FF bytes read as a signed int are -1.
// Text and binary data of four bytes fit a DWORD and fail by type alone. Eight bytes do not fit,
// so the size error ERROR_MORE_DATA comes instead.
INSTANTIATE_TEST_SUITE_P(
    Values, ProfileValueTest,
    ::testing::Values(ProfileValueCase{"Dword", REG_DWORD, {0x2A, 0, 0, 0}, 42, S_OK},
                      ProfileValueCase{"NegativeDword", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}, -1, S_OK},
                      ProfileValueCase{"Missing", REG_NONE, {}, -3, S_OK},
                      ProfileValueCase{"Text", REG_SZ, {'7', 0, 0, 0}, 0, HRESULT_FROM_WIN32(ERROR_INVALID_DATA)},
                      ProfileValueCase{"FourBinaryBytes", REG_BINARY, {1, 0, 0, 0}, 0,
                                       HRESULT_FROM_WIN32(ERROR_INVALID_DATA)},
                      ProfileValueCase{"EightBinaryBytes", REG_BINARY, {1, 0, 0, 0, 0, 0, 0, 0}, 0,
                                       HRESULT_FROM_WIN32(ERROR_MORE_DATA)}),
    [](const ::testing::TestParamInfo<ProfileValueCase>& info) { return std::string(info.param.name); });

// Together with OpenKey's null result for a missing key, this lets a caller pass the opened key on
// without testing it.
TEST(GetProfileIntW, ANullKeyGivesTheDefault)
{
    EXPECT_EQ(5, Registry::GetProfileIntW(nullptr, L"value", 5));
}

// An INI file of the test's own in the temporary directory.
class IniFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wchar_t directory[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, directory);
        // GetTempPathW ends its result with a backslash, so the name can follow directly. The full
        // path matters, because the profile functions look for a bare file name in the Windows
        // directory.
        m_path = CStringW(directory) + L"vorltools_profile_test.ini";
        ASSERT_TRUE(::WritePrivateProfileStringW(L"Section", L"p_Count", L"12", m_path));
    }
    void TearDown() override { ::DeleteFileW(m_path); }

    CStringW m_path;
};

TEST_F(IniFileTest, GetINIIntReadsTheFileOrGivesTheDefault)
{
    EXPECT_EQ(12, Registry::GetINIInt(m_path, L"Section", L"p_Count", 4));
    EXPECT_EQ(4, Registry::GetINIInt(m_path, L"Section", L"Missing", 4));
}

TEST_F(IniFileTest, AProfileKeyWithoutCompanyReadsTheIniFile)
{
    // An empty company selects the INI file: the product is then the file's path and the
    // application the section. The prefix goes before the value name, so "Count" reads "p_Count".
    const CProfileKey key(HKEY_CURRENT_USER, L"", m_path, L"Section", L"p_", 0);
    EXPECT_EQ(12, key.GetProfileInt(L"Count"));
    EXPECT_EQ(0, key.GetProfileInt(L"Missing"));
    // GetProfileInt gives 0 for a missing value, while this function takes the default from its
    // caller.
    EXPECT_EQ(9, key.GetINIProfileInt(L"Missing", 9));
}

TEST(GetINIInt, TheFileNameMustBeGivenAndFitAPath)
{
    const CVorlException empty = Thrown([] { Registry::GetINIInt(L"", L"s", L"k", 0); });
    ExpectFailure(empty, E_VORL_ASSERTION, L"Vorlane::Registry::GetINIInt", 239);
    EXPECT_EQ(L"This condition is false:\n\n   'cstrApplication != _T(\"\")'", empty.GetFormattedMessage());
    // _MAX_PATH + 1 characters are one too many, and exactly _MAX_PATH is still accepted. The
    // accepted name belongs to no file, which gives the default and no exception.
    const CVorlException tooLong =
        Thrown([] { Registry::GetINIInt(CStringW(L'x', _MAX_PATH + 1), L"s", L"k", 0); });
    ExpectFailure(tooLong, E_VORL_ASSERTION, L"Vorlane::Registry::GetINIInt", 240);
    EXPECT_EQ(L"This condition is false:\n\n   'cstrApplication.GetLength() <= _MAX_PATH'",
              tooLong.GetFormattedMessage());
    EXPECT_NO_THROW(Registry::GetINIInt(CStringW(L'x', _MAX_PATH), L"s", L"k", 0));
}

TEST(ProfileKey, AnIniProfileKeyWithoutFileFailsTheCheck)
{
    // The constructor accepts an empty company and product; the check comes only when a value is
    // read.
    const CProfileKey key(HKEY_CURRENT_USER, L"", L"", L"Section", L"", 0);
    ExpectFailure(Thrown([&] { key.GetProfileInt(L"Count"); }), E_VORL_ASSERTION, L"Vorlane::Registry::GetINIInt",
                  239);
}

TEST_F(RegistryTest, AProfileKeyReadsThePrefixedValueOfItsApplicationKey)
{
    const HKEY application = Registry::CreateKey(m_sandbox.Key(), L"App", 0);
    ASSERT_EQ(ERROR_SUCCESS, SetDword(application, L"p_Count", 31));
    Registry::CloseKey(application);
    // The value must be found whichever view argument the key was made with.
    for (const unsigned int view : {0u, 1u, 2u}) {
        const CProfileKey key(HKEY_CURRENT_USER, L"Vorlane", m_sandbox.Name().c_str(), L"App", L"p_", view);
        EXPECT_EQ(31, key.GetProfileInt(L"Count")) << "view " << view;
        EXPECT_EQ(0, key.GetProfileInt(L"Missing")) << "view " << view;
    }
}

TEST_F(RegistryTest, ReadingBelowAMissingProductMakesNothing)
{
    const CProfileKey key(HKEY_CURRENT_USER, L"Vorlane", (m_sandbox.Name() + L"\\Missing").c_str(), L"App", L"", 0);
    // With true the key is opened for reading: a missing level gives null, and none is made along
    // the way.
    EXPECT_EQ(nullptr, key.OpenApplicationKey(true));
    EXPECT_EQ(0, key.GetProfileInt(L"Count"));
    EXPECT_FALSE(TestSupport::KeyExists(m_sandbox.Key(), L"Missing"));
}

TEST_F(RegistryTest, OpeningForWritingMakesTheMissingLevels)
{
    const CProfileKey key(HKEY_CURRENT_USER, L"Vorlane", (m_sandbox.Name() + L"\\Product").c_str(), L"App", L"", 0);
    // With false the missing levels Product and App are both made.
    EXPECT_NE(nullptr, key.OpenApplicationKey(false));
    EXPECT_TRUE(TestSupport::KeyExists(m_sandbox.Key(), L"Product\\App"));
}

TEST_F(RegistryTest, DeleteApplicationKeyRemovesTheNamedOrOwnApplicationTree)
{
    // The inner key shows that the application goes with all that lies below it.
    Registry::CloseKey(Registry::CreateKey(m_sandbox.Key(), L"Product\\App\\Inner", 0));
    Registry::CloseKey(Registry::CreateKey(m_sandbox.Key(), L"Product\\Other", 0));
    const CProfileKey key(HKEY_CURRENT_USER, L"Vorlane", (m_sandbox.Name() + L"\\Product").c_str(), L"App", L"", 0);
    key.DeleteApplicationKey(L"Other");
    EXPECT_FALSE(TestSupport::KeyExists(m_sandbox.Key(), L"Product\\Other"));
    EXPECT_TRUE(TestSupport::KeyExists(m_sandbox.Key(), L"Product\\App"));
    // An empty name stands for the key's own application, here "App". The product key above it
    // remains.
    key.DeleteApplicationKey(L"");
    EXPECT_FALSE(TestSupport::KeyExists(m_sandbox.Key(), L"Product\\App"));
    EXPECT_TRUE(TestSupport::KeyExists(m_sandbox.Key(), L"Product"));
}

// These four names decide where the language setting lies, the value being plain "LCID" without a
// prefix. Changing one would make a language already stored unreachable.
TEST(ProfileKey, TheLocaleKeyNamesTheUsersLanguageSetting)
{
    const CProfileKey key = GetLocaleProfileKey();
    EXPECT_EQ(L"Vorlane", key.GetCompany());
    EXPECT_EQ(L"Locale", key.GetProduct());
    EXPECT_EQ(L"", key.GetApplication());
    EXPECT_EQ(L"", key.GetValuePrefix());
}

TEST_F(RegistryTest, TheLastSharedOwnerClosesTheKey)
{
    HKEY raw = Registry::CreateKey(m_sandbox.Key(), L"", 0);
    // Takes over the handle, so the test must not close raw itself; it is kept only to probe
    // whether the key is open.
    CSharedHKey owner(raw);
    CSharedHKey second = owner;
    owner.reset();
    // The query asks for no data and serves as a probe: it succeeds while the handle is open.
    EXPECT_EQ(ERROR_SUCCESS, ::RegQueryInfoKeyW(raw, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                 nullptr, nullptr, nullptr, nullptr));
    second.reset();
    // No key should be opened between the reset and this probe, because Windows may give a new key
    // the same handle value.
    EXPECT_EQ(ERROR_INVALID_HANDLE, ::RegQueryInfoKeyW(raw, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                        nullptr, nullptr, nullptr, nullptr, nullptr));
    // An owner of a null key is allowed, and its release must not throw.
    EXPECT_NO_THROW(CSharedHKey(nullptr).reset());
}

} // namespace
