/*
 * Checks that a CLibrary object loads a module on construction, exposes its handle and path, and
 * releases it on destruction. The probe DLL serves as the module because nothing else in the
 * process is expected to hold it. A failed load must surface as the exception of the underlying
 * Open function.
 */
#include "tools/common/system/library.h"

#include "tools/common/diagnostics/vorlexception.h"
#include "tests/support/printers.h"
#include "tests/tools/common/system/probe/moduleprobe.h"

#include <gtest/gtest.h>

namespace {

using Vorlane::CVorlException;

TEST(CLibrary, WithAnEmptyPathLoadsNothing)
{
    const CLibrary library(L"");
    EXPECT_EQ(library.GetHandle(), nullptr);
    EXPECT_EQ(library.GetPath(), CStringW());
}

TEST(CLibrary, HoldsTheModuleUntilDestroyed)
{
    const CStringW path = TestSupport::ModuleProbePath();
    // If the probe were already loaded, another reference would keep it in the process and the
    // last check would fail.
    ASSERT_EQ(::GetModuleHandleW(path), nullptr);
    {
        // The inner block ends the object's life before the final check. GetModuleHandleW adds no
        // reference, so it can observe the module without holding it.
        const CLibrary library(path);
        ASSERT_NE(library.GetHandle(), nullptr);
        EXPECT_EQ(::GetModuleHandleW(path), library.GetHandle());
        EXPECT_EQ(library.GetPath(), path);
    }
    EXPECT_EQ(::GetModuleHandleW(path), nullptr);
}

TEST(CLibrary, WithAMissingFileThrowsTheLoadFailureOfOpen)
{
    // The message lives in another module of the product line; the probe module brings one.
    const CLibrary messages(TestSupport::ModuleProbePath());
    const CStringW missing = L"C:\\does\\not\\exist\\nolibrary.dll";
    try {
        const CLibrary library(missing);
        // FAIL returns from the test instead of throwing, so the handler below does not catch it.
        FAIL() << "no exception";
    } catch (CVorlException& e) {
        EXPECT_EQ(e.GetHResult(), static_cast<HRESULT>(0x80430000 | 25000));
        // Function, file and line name the throw inside Open; a shift of lines in
        // dynamiclibrary.cpp needs the same change here.
        EXPECT_EQ(CStringW(e.GetSource().c_str()),
                  CStringW(L"Function: 'Vorlane::DynamicLibrary::Open()'   \n"
                           L"File: 'tools/common/system/dynamiclibrary.cpp'   \nLine: 54"));
        EXPECT_EQ(CStringW(e.GetArgumentList().c_str()), L"\nArg1: '" + missing + L"'");
        EXPECT_EQ(e.GetDescription(), L"The library '" + missing + L"' could not be loaded.");
    }
}

} // namespace
