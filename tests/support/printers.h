// How the tests print the product's string types in failure messages.
#pragma once

#include <atlstr.h>

#include <ostream>
#include <string>

namespace TestSupport {

std::string Utf8(const wchar_t* text);

} // namespace TestSupport

namespace ATL {

inline void PrintTo(const CStringW& text, std::ostream* out)
{
    *out << '"' << TestSupport::Utf8(text.GetString()) << '"';
}

} // namespace ATL
