// The string conversions of the COM support library that mingw-w64's comutil.h declares but
// does not supply: 8-bit texts in the system's ANSI code page (CP_ACP).
#include <comutil.h>

#include <new>

namespace _com_util {

BSTR WINAPI ConvertStringToBSTR(const char* source)
{
    if (source == nullptr)
        return nullptr;
    const int length = ::MultiByteToWideChar(CP_ACP, 0, source, -1, nullptr, 0);
    if (length <= 0)
        _com_issue_error(HRESULT_FROM_WIN32(::GetLastError()));
    // The length 4 of "abc" includes the terminator. SysAllocStringLen adds room for one itself,
    // so 3 is passed and the conversion below still fits. The caller frees the result with
    // SysFreeString.
    BSTR result = ::SysAllocStringLen(nullptr, static_cast<UINT>(length - 1));
    if (result == nullptr)
        _com_issue_error(E_OUTOFMEMORY);
    if (::MultiByteToWideChar(CP_ACP, 0, source, -1, result, length) == 0) {
        // Read before SysFreeString, which could change the last error.
        const HRESULT hr = HRESULT_FROM_WIN32(::GetLastError());
        ::SysFreeString(result);
        _com_issue_error(hr);
    }
    return result;
}

char* WINAPI ConvertBSTRToString(BSTR source)
{
    if (source == nullptr)
        return nullptr;
    // The counted length keeps zeros inside the string but leaves out the terminator, which is
    // added by hand at the end.
    const int chars = static_cast<int>(::SysStringLen(source));
    const int length = ::WideCharToMultiByte(CP_ACP, 0, source, chars, nullptr, 0, nullptr, nullptr);
    // An empty string also yields 0 here, which is no failure; it becomes a single zero byte. The
    // caller releases the result with delete[].
    if (chars > 0 && length <= 0)
        _com_issue_error(HRESULT_FROM_WIN32(::GetLastError()));
    char* result = new (std::nothrow) char[static_cast<std::size_t>(length) + 1];
    if (result == nullptr)
        _com_issue_error(E_OUTOFMEMORY);
    if (chars > 0)
        ::WideCharToMultiByte(CP_ACP, 0, source, chars, result, length, nullptr, nullptr);
    result[length] = '\0';
    return result;
}

} // namespace _com_util
