// Loading a library by path with the tools' error reporting.
#pragma once

#include <windows.h>
#include <atlstr.h>

namespace Vorlane {
namespace DynamicLibrary {

// LoadLibraryExW without a file handle. Never returns null: a failed load throws the
// product line's "library could not be loaded" exception (string 25000) with the path as
// argument 1.
HMODULE Open(const CStringW& path, DWORD flags);

} // namespace DynamicLibrary
} // namespace Vorlane
