// The small modules with string tables that the string-resource tests load (built next to the test
// program). A loaded test module stays loaded: the tools' module list may hold its handle.
#pragma once

#include <windows.h>
#include <atlstr.h>

#include <algorithm>
#include <vector>

namespace TestSupport {

constexpr wchar_t kOtherModule[] = L"vdxtestother.dll";         // not an MFC module; 2001, 2002
constexpr wchar_t kLateModule[] = L"vdxtestlate.dll";           // loaded by one test only; 2003
constexpr wchar_t kNoStringsModule[] = L"vdxtestnostrings.dll"; // resources, but no string table
constexpr wchar_t kOverlongModule[] = L"vdxtestoverlong.dll";   // 3200; 3215 claims more than its block holds
constexpr wchar_t kMfcModule[] = L"mfc990u.dll";                // an MFC module; 2101, 2102
constexpr wchar_t kMfcGermanModule[] = L"mfc990deu.dll";        // its German language module

inline HMODULE LoadTestModule(const wchar_t* name)
{
    return ::LoadLibraryW(name);
}

// A function exported by a module that links the tools (stringhost1.dll to stringhost4.dll: each copy
// is used by one test only, so that it starts with the tools' load-time state fresh).
template <typename Function>
Function HostFunction(HMODULE host, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(host, name)));
}

using HostFindStringFunction = int (*)(int id, LANGID language, int lookupMode, wchar_t* buffer, int capacity);
using HostUiLanguageFunction = LANGID (*)();

inline bool Contains(const std::vector<HMODULE>& modules, HMODULE module)
{
    return std::find(modules.begin(), modules.end(), module) != modules.end();
}

} // namespace TestSupport
