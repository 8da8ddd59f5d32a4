// The MFC language module, tried once per language for the first 16 languages and on every request
// after that. Each test uses its own copy of a module linked with the tools, so that the table of
// languages tried starts empty.
#include "tests/tools/common/text/testmodules.h"

#include <gtest/gtest.h>

namespace {

using namespace TestSupport;

constexpr LANGID kGerman = 0x0407;
constexpr int kMissingId = 2999;

// Loads a fresh copy of the tools after the host's MFC module, so that its module list holds that module.
HostFindStringFunction LoadFreshTools(const wchar_t* hostName)
{
    EXPECT_NE(nullptr, LoadTestModule(kMfcModule));
    const HMODULE host = LoadTestModule(hostName);
    EXPECT_NE(nullptr, host);
    return HostFunction<HostFindStringFunction>(host, "HostFindStringResource");
}

CStringW Find(HostFindStringFunction find, int id, LANGID language, int lookupMode)
{
    wchar_t buffer[256] = {};
    EXPECT_GE(find(id, language, lookupMode, buffer, 256), 0);
    return buffer;
}

TEST(MfcLanguageModule, TheLanguageModuleOfTheHostsMfcModuleIsLoadedAndSearched)
{
    const HostFindStringFunction find = LoadFreshTools(L"stringhost1.dll");
    ASSERT_NE(nullptr, find);
    EXPECT_EQ(L"", Find(find, kMissingId, kGerman, 0));
    EXPECT_NE(nullptr, ::GetModuleHandleW(kMfcGermanModule));
    // Loaded after the module list was taken, it is found in the refreshed list.
    EXPECT_EQ(L"Deutsche MFC-Sprachdatei", Find(find, 2201, kGerman, 1));
}

TEST(MfcLanguageModule, FromTheSeventeenthLanguageOnTheLoadIsTriedOnEveryRequest)
{
    const HostFindStringFunction find = LoadFreshTools(L"stringhost2.dll");
    ASSERT_NE(nullptr, find);
    // Sixteen other languages fill the table of languages tried (each loads the English module).
    for (const LANGID primary : {0x01, 0x02, 0x03, 0x05, 0x06, 0x08, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11,
                                 0x12, 0x13})
        Find(find, kMissingId, primary, 0);
    // Every German request now loads the German module again: four more references.
    for (int request = 0; request < 4; ++request)
        Find(find, kMissingId, kGerman, 0);
    const HMODULE german = ::GetModuleHandleW(kMfcGermanModule);
    ASSERT_NE(nullptr, german);
    // Other loads of it in this process are at most two (the first test here, and the tools of the
    // test program itself, each once): with a single load for these requests, three releases would
    // unload it.
    for (int release = 0; release < 3; ++release)
        ::FreeLibrary(german);
    EXPECT_EQ(german, ::GetModuleHandleW(kMfcGermanModule));
}

} // namespace
