// Message formatting in printf style and in FormatMessage style (%1 to %99).
// A format whose pointer value lies in 1..0xFFFF is the id of a string resource.
#pragma once

#include <windows.h>
#include <atlstr.h>

#include "tools/common/text/stringresources.h"

#include <cstdarg>

namespace Vorlane {
namespace Text {

CStringW __cdecl FormatString(const wchar_t* format, ...);
CStringW FormatStringArgs(const wchar_t* format, va_list args);
CStringW __cdecl FormatMessageString(const wchar_t* format, ...);
CStringW FormatMessageStringArgs(const wchar_t* format, va_list args);

// The text of string resource id in the current user-interface language, searched as lookupMode
// says; never empty: a string that no searched module holds throws E_VORL_ASSERTION.
CStringW LoadStringResource(unsigned int id, int lookupMode);

// "%d" of a signed 32-bit value.
CStringW ToDecimalString(int value);
// "%08X": the low 32 bits of the value, eight upper-case digits.
CStringW ToHexString(UINT_PTR value);

} // namespace Text
} // namespace Vorlane
