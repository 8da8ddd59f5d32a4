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
constexpr wchar_t kMfcModule[] = L"mfc990u.dll";                // an MFC module; 2101, 2102
constexpr wchar_t kMfcGermanModule[] = L"mfc990deu.dll";        // its German language module

inline HMODULE LoadTestModule(const wchar_t* name)
{
    return ::LoadLibraryW(name);
}

inline bool Contains(const std::vector<HMODULE>& modules, HMODULE module)
{
    return std::find(modules.begin(), modules.end(), module) != modules.end();
}

} // namespace TestSupport
