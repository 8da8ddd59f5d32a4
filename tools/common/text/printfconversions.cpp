#include "tools/common/text/printfconversions.h"

#include <cwchar>

namespace Vorlane {
namespace Text {
namespace Detail {

const wchar_t* ConversionType(const wchar_t* conversion)
{
    // Flags, width and precision (or '*' for either), then the size prefixes h, l, ll, L, w, z, j, t
    // and I, I32, I64.
    while (*conversion != L'\0' && std::wcschr(L"-+ #0123456789*.hlLwzjtI", *conversion) != nullptr)
        ++conversion;
    return conversion;
}

bool HasCountConversion(const wchar_t* format)
{
    for (const wchar_t* p = std::wcschr(format, L'%'); p != nullptr; p = std::wcschr(p, L'%')) {
        ++p;
        if (*p == L'%') {
            ++p;
            continue;
        }
        p = ConversionType(p);
        if (*p == L'n')
            return true;
    }
    return false;
}

} // namespace Detail
} // namespace Text
} // namespace Vorlane
