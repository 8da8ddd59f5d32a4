/*
 * Turns UTF-16 text into a UTF-8 std::string in two passes, one to measure and one to convert.
 */
#include "tests/support/printers.h"

#include <windows.h>

namespace TestSupport {

std::string Utf8(const wchar_t* text)
{
    if (text == nullptr || *text == L'\0')
        return std::string();
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), length, nullptr, nullptr);
    // The measured length counts the terminating null, which is dropped here.
    result.resize(static_cast<std::size_t>(length - 1));
    return result;
}

} // namespace TestSupport
