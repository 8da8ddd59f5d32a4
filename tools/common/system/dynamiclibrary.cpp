#include "tools/common/system/dynamiclibrary.h"

#include "tools/common/diagnostics/vorlexception.h"

namespace Vorlane {
namespace DynamicLibrary {

namespace {

// The product line's error reports name this line for a failed load.
constexpr int OpenFailureLine = 54;
// Its message lives in another module of the product line.
constexpr int LibraryNotLoadedStringId = 25000;

} // namespace

HMODULE Open(const CStringW& path, DWORD flags)
{
    const HMODULE module = ::LoadLibraryExW(path.GetString(), nullptr, flags);
    if (module != nullptr)
        return module;
    // The Win32 error of the load is not reported: the message names the path instead.
    const CStringW location = Exception::FormatSourceLocation(VORL_FUNCTION_NAME, __FILE__, OpenFailureLine);
    CVorlException(LibraryNotLoadedStringId).SetSource(location).FormatArgument(path).Throw();
}

} // namespace DynamicLibrary
} // namespace Vorlane
