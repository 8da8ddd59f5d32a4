// FormatMessage-style expansion of numbered inserts, independent of the system's formatter
// (whose handling of line breaks differs between Windows versions and emulations).
#pragma once

#include <atlstr.h>

#include <cstdarg>

namespace Vorlane {
namespace Text {
namespace Detail {

// Appends the expansion of the template to out and returns true; returns false, with out
// emptied, for a malformed template (a lone '%' at the end, an insert number above 99, an
// unterminated "!format!" or one whose format is longer than 30 characters). Supported: %1 to
// %99 (each argument pointer-sized, a wide text unless "%n!format!" gives a printf conversion
// for it), %0 (end of text), %n (CR LF), %t, %%, "% ", "%." and "%!". Every other character,
// line breaks included, stays as it is.
// An argument that is not a readable text faults while it is read.
bool ExpandMessageInserts(CStringW& out, const wchar_t* messageTemplate, va_list args);

// Whether a well-formed template has an insert that is expanded through a %n conversion ("%1!n!"),
// which would write through its argument.
bool HasCountingInsert(const wchar_t* messageTemplate);

} // namespace Detail
} // namespace Text
} // namespace Vorlane
