/*
 * Tests the cached list of the process's modules and the functions that turn module handles into
 * file names. The list is shared by the whole process and changes only on a refresh, so tests that
 * load the probe DLL must mind the order of loading, refreshing and freeing. Handles of unloaded
 * modules give empty names, whereas handles of modules mapped as mere resources are refused with
 * an assertion.
 */
#include "tools/common/system/module.h"
#include "tools/common/system/pathfunctions.h"

#include "tools/common/diagnostics/vorlexception.h"
#include "tests/support/printers.h"
#include "tests/tools/common/system/probe/moduleprobe.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Vorlane::CVorlException;
using namespace Vorlane::Module;

bool Contains(const std::vector<HMODULE>& modules, HMODULE module)
{
    return std::find(modules.begin(), modules.end(), module) != modules.end();
}

TEST(GetCachedModuleHandles, ReturnsTheSameListUntilRefreshed)
{
    const std::vector<HMODULE> first = GetCachedModuleHandles(false);
    ASSERT_FALSE(first.empty());
    // The program itself comes first in the list.
    EXPECT_EQ(first.front(), ::GetModuleHandleW(nullptr));
    EXPECT_TRUE(Contains(first, ::GetModuleHandleW(L"kernel32.dll")));
    EXPECT_EQ(GetCachedModuleHandles(false), first);
}

TEST(GetCachedModuleHandles, SeesAModuleLoadedLaterOnlyAfterARefresh)
{
    const CStringW probePath = TestSupport::ModuleProbePath();
    ASSERT_EQ(::GetModuleHandleW(probePath), nullptr);
    // Fills the cache before the probe is loaded. If this were the first call and came later, the
    // list would already hold the probe and the next check would fail.
    GetCachedModuleHandles(false);

    const HMODULE probe = ::LoadLibraryW(probePath);
    ASSERT_NE(probe, nullptr);
    EXPECT_FALSE(Contains(GetCachedModuleHandles(false), probe));
    EXPECT_TRUE(Contains(GetCachedModuleHandles(true), probe));
    EXPECT_TRUE(Contains(GetCachedModuleHandles(false), probe));

    ::FreeLibrary(probe);
    // A cached handle can outlive its module, so users of the list must expect handles that are no
    // longer valid.
    EXPECT_TRUE(Contains(GetCachedModuleHandles(false), probe)) << "the cached list is kept until a refresh";
    // This refresh also leaves the cache without the stale probe.
    // KeepsEveryNameOfTheProcessWithin109Characters reads the same cache and would otherwise meet
    // an empty name.
    EXPECT_FALSE(Contains(GetCachedModuleHandles(true), probe));
}

TEST(GetModuleFilename, GivesTheFullFileNameOfALoadedModule)
{
    const CStringW name = GetModuleFilename(::GetModuleHandleW(nullptr));
    EXPECT_EQ(Vorlane::Path::FindFileName(name), CStringW(L"tools_tests.exe"));
    // Shows that the name leads to an existing file.
    EXPECT_NE(::GetFileAttributesW(name), INVALID_FILE_ATTRIBUTES);
}

TEST(GetModuleFilename, GivesAnEmptyNameForAModuleUnloadedSinceItsHandleWasTaken)
{
    const HMODULE probe = ::LoadLibraryW(TestSupport::ModuleProbePath());
    ASSERT_NE(probe, nullptr);
    // The probe had no other reference, so this call unloads it and leaves a handle to nothing.
    // Such a handle gives an empty name, not an exception.
    ASSERT_TRUE(::FreeLibrary(probe));
    EXPECT_EQ(GetModuleFilename(probe), CStringW());
}

class ResourceOnlyHandle : public ::testing::TestWithParam<ULONG_PTR> {};

TEST_P(ResourceOnlyHandle, FailsTheCheckOfLine165)
{
    const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    // A normally loaded module's handle is its base address, aligned to 64 KB, so its low bits are
    // clear and can carry the marks under test.
    const HMODULE handle = reinterpret_cast<HMODULE>(reinterpret_cast<ULONG_PTR>(kernel) | GetParam());
    try {
        GetModuleFilename(handle);
        FAIL() << "no exception";
    } catch (CVorlException& e) {
        EXPECT_EQ(e.GetHResult(), E_VORL_ASSERTION);
        EXPECT_EQ(e.GetDescription(), CStringW(L"This condition is false:\n\n   '!IsResourceOnly(hModule)'"));
        EXPECT_EQ(CStringW(e.GetSource().c_str()),
                  CStringW(L"Function: 'Vorlane::Module::GetModuleFilename()'   \n"
                           L"File: 'tools/common/system/module.cpp'   \nLine: 165"));
    }
}

// Bit 0 marks a module mapped as data file, bit 1 one mapped as image resource.
INSTANTIATE_TEST_SUITE_P(LowBits, ResourceOnlyHandle, ::testing::Values(1, 2, 3));

// The counterpart with a real handle: LoadLibraryExW itself sets the low bit for a data file
// mapping.
TEST(GetModuleFilename, RejectsTheHandleOfAModuleLoadedAsDataFile)
{
    const HMODULE dataFile = ::LoadLibraryExW(TestSupport::ModuleProbePath(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(dataFile, nullptr);
    EXPECT_THROW(GetModuleFilename(dataFile), CVorlException);
    ::FreeLibrary(dataFile);
}

TEST(GetCompactModuleNames, NamesEachModuleInOrder)
{
    const HMODULE unloaded = ::LoadLibraryW(TestSupport::ModuleProbePath());
    ASSERT_NE(unloaded, nullptr);
    ::FreeLibrary(unloaded);
    const HMODULE program = ::GetModuleHandleW(nullptr);

    // The repeated program and the unloaded module show that the result keeps one entry for each
    // handle, in the same position. Callers can match names to handles by index.
    const std::vector<CStringW> names = GetCompactModuleNames({program, unloaded, program});
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], GetModuleFilename(program));
    EXPECT_EQ(names[1], CStringW());
    EXPECT_EQ(names[2], names[0]);
}

TEST(GetCompactModuleNames, KeepsEveryNameOfTheProcessWithin109Characters)
{
    // No refresh is asked for, so this relies on no module of the cached list having been unloaded
    // since; its name would be empty.
    const std::vector<HMODULE> modules = GetCachedModuleHandles(false);
    const std::vector<CStringW> names = GetCompactModuleNames(modules);
    ASSERT_EQ(names.size(), modules.size());
    for (const CStringW& name : names) {
        EXPECT_FALSE(name.IsEmpty());
        EXPECT_LE(name.GetLength(), 109);
    }
}

} // namespace
