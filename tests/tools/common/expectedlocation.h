// The source-location text that a failure raised at a given place carries.
#pragma once

#include <atlstr.h>

namespace TestSupport {

inline CStringW ExpectedLocation(const wchar_t* function, const wchar_t* file, int line)
{
    CStringW location;
    location.Format(L"Function: '%s()'   \nFile: '%s'   \nLine: %d", function, file, line);
    return location;
}

} // namespace TestSupport
