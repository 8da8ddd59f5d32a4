// Reading the conversions of a printf format, for the checks made before a format is run.
#pragma once

namespace Vorlane {
namespace Text {
namespace Detail {

// The conversion character of the conversion that follows a '%' (flags, width, precision and size
// prefixes skipped); the character there, possibly the terminating null, when the conversion is cut short.
const wchar_t* ConversionType(const wchar_t* conversion);

// Whether the format holds a %n conversion, which writes the count of characters so far through its
// argument. The platform's runtime refuses it by default; so does this formatter.
bool HasCountConversion(const wchar_t* format);

} // namespace Detail
} // namespace Text
} // namespace Vorlane
