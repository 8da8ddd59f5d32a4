/*
 * Tests the path helpers as functions from text to text, driven by one table of inputs and
 * expected results. Each case stores its function next to its data, and small adapters give
 * RenameExtension the one-argument shape that the table needs. Shortening gets tests of its own,
 * because its exact output is not fixed, only its length and the ellipsis.
 */
#include "tools/common/system/pathfunctions.h"

#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

using namespace Vorlane::Path;

struct PathCase
{
    // Used just for printing; two cases may share a name.
    const char* name;
    std::function<CStringW(const CStringW&)> function;
    const wchar_t* argument;
    const wchar_t* expected;
};

// Lets a failing case show its function and argument, as the std::function member has no useful
// printed form.
std::ostream& operator<<(std::ostream& out, const PathCase& c)
{
    return out << c.name << "(" << TestSupport::Utf8(c.argument) << ")";
}

class PathFunctionTable : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathFunctionTable, GivesTheExpectedTextAndLeavesTheArgument)
{
    const PathCase& c = GetParam();
    const CStringW argument(c.argument);
    EXPECT_EQ(c.function(argument), CStringW(c.expected));
    // CStringW copies share one buffer until a write. A helper that wrote to the buffer without
    // detaching it first would change the caller's text, and this line would show it.
    EXPECT_EQ(argument, CStringW(c.argument));
}

CStringW RenameToDll(const CStringW& path) { return RenameExtension(path, L"dll"); }
CStringW RenameToDotDll(const CStringW& path) { return RenameExtension(path, L".dll"); }
// An empty extension removes the letters but leaves the dot: "mfc140deu.dll" becomes "mfc140deu.".
CStringW RenameToEmpty(const CStringW& path) { return RenameExtension(path, L""); }

// The dot is added when missing and not doubled when given, so "dll" and ".dll" yield the same
// name. RemoveExtension cuts at the last dot only: "a.b.dll" becomes "a.b". The tests are named by
// index because the case names repeat and contain brackets, while GoogleTest needs unique names of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathFunctionTable,
    ::testing::Values(PathCase{"ToLower", ToLower, L"MFC140U", L"mfc140u"},
                      PathCase{"ToLower", ToLower, L"", L""},
                      PathCase{"AddBackslash", AddBackslash, L"C:\\Windows", L"C:\\Windows\\"},
                      PathCase{"AddBackslash", AddBackslash, L"C:\\Windows\\", L"C:\\Windows\\"},
                      PathCase{"FindFileName", FindFileName, L"C:\\Program Files\\x\\mfc140u.dll", L"mfc140u.dll"},
                      PathCase{"FindFileName", FindFileName, L"mfc140u.dll", L"mfc140u.dll"},
                      PathCase{"RemoveExtension", RemoveExtension, L"C:\\x\\a.b.dll", L"C:\\x\\a.b"},
                      PathCase{"RemoveExtension", RemoveExtension, L"C:\\x\\noextension", L"C:\\x\\noextension"},
                      PathCase{"FileTitle", FileTitle, L"C:\\Program Files\\x\\mfc140u.dll", L"mfc140u"},
                      PathCase{"FileTitle", FileTitle, L"mfc140u", L"mfc140u"},
                      PathCase{"RenameExtension(dll)", RenameToDll, L"mfc140deu", L"mfc140deu.dll"},
                      PathCase{"RenameExtension(.dll)", RenameToDotDll, L"mfc140deu", L"mfc140deu.dll"},
                      PathCase{"RenameExtension(dll)", RenameToDll, L"C:\\x\\mfc140u.exe", L"C:\\x\\mfc140u.dll"},
                      PathCase{"RenameExtension()", RenameToEmpty, L"mfc140deu.dll", L"mfc140deu."},
                      PathCase{"CompactPath", CompactPath, L"C:\\short\\path.dll", L"C:\\short\\path.dll"}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return "Case" + std::to_string(info.index); });

TEST(CompactPath, ShortensALongPathToAtMost109Characters)
{
    // 3 + 150 + 1 + 137 + 9 characters make 300, which is beyond MAX_PATH (260) as well as the
    // limit of 109.
    const CStringW longPath = L"C:\\" + CStringW(L'd', 150) + L"\\" + CStringW(L'e', 137) + L"\\file.dll";
    ASSERT_EQ(longPath.GetLength(), 300);
    const CStringW compacted = CompactPath(longPath);
    EXPECT_LE(compacted.GetLength(), 109);
    EXPECT_GT(compacted.GetLength(), 0);
    EXPECT_NE(compacted.Find(L"..."), -1);
    EXPECT_EQ(longPath.GetLength(), 300);
}

TEST(CompactPathInPlace, ReplacesTheTextAndReportsTheShellResult)
{
    // 204 characters without a separator, so there is no directory part to leave out.
    CStringW path = CStringW(L'x', 200) + L".dll";
    EXPECT_TRUE(CompactPathInPlace(path));
    EXPECT_LE(path.GetLength(), 109);
}

} // namespace
