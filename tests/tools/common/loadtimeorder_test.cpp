// A fresh copy of the tools, loaded by the test, finds its load-time objects in place.
#include "tests/tools/common/text/testmodules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using HostOutOfMemoryMessageFunction = int (*)(int kind, wchar_t* buffer, int capacity);
using HostCachedModulesHoldFunction = bool (*)(HMODULE module);

TEST(LoadTimeObjects, AFreshCopyHasItsRecordsAndTookItsModuleListWhileLoading)
{
    const HMODULE host = TestSupport::LoadTestModule(L"stringhost5.dll");
    ASSERT_NE(host, nullptr);
    const auto message = TestSupport::HostFunction<HostOutOfMemoryMessageFunction>(host, "HostOutOfMemoryMessage");
    const auto holds = TestSupport::HostFunction<HostCachedModulesHoldFunction>(host, "HostCachedModulesHold");
    ASSERT_NE(message, nullptr);
    ASSERT_NE(holds, nullptr);

    const wchar_t* const expected[] = {L"Out of memory - CMemoryException", L"Out of memory - AtlException",
                                       L"Out of memory - bad_alloc", L"Out of memory - Boost", L"Out of memory"};
    for (int kind = 0; kind < 5; ++kind) {
        wchar_t buffer[64] = {};
        message(kind, buffer, 64);
        EXPECT_EQ(std::wstring(buffer), expected[kind]) << "kind " << kind;
    }

    // The list was taken while the copy loaded: it holds the copy, not a module loaded after it.
    EXPECT_TRUE(holds(host));
    const HMODULE later = TestSupport::LoadTestModule(L"test_dotnet_messages.dll");
    ASSERT_NE(later, nullptr);
    EXPECT_FALSE(holds(later));
    ::FreeLibrary(later);
}

} // namespace
