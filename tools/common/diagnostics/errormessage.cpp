/*
 * Turns error codes into readable text by asking several sources in turn until one gives a text
 * that is not empty. GetErrorMessage leads the search: the system's message tables first, then the
 * .NET message module, then the native layer, and last a fixed sentence with the code in
 * hexadecimal. The registry lookups and the string loader serve the .NET step. Separately, a
 * per-thread value remembers the last Win32 error that was not zero.
 */
#include "tools/common/diagnostics/errormessage.h"

#include "tools/common/diagnostics/vorlexception.h"
#include "tools/common/system/language.h"
#include "tools/common/system/library.h"
#include "tools/common/system/pathfunctions.h"
#include "tools/common/text/stringresources.h"
#include "tools/common/text/vorltext.h"

#include <cwchar>

namespace Vorlane {

namespace {

constexpr DWORD kWin32Facility = 7;
constexpr DWORD kDotNetFacility = 0x13;
constexpr DWORD kAccessViolation = 0xC0000005;
constexpr DWORD kNameBufferChars = 260;

DWORD Facility(DWORD code)
{
    // The mask drops the top three bits, severity among them: 0x80070005 gives 7 and 0x80131500
    // gives 0x13.
    return (code & 0x1FFF0000) >> 16;
}

void RemoveTrailingLineBreaks(CStringW& text)
{
    // Counts back first and cuts once: "Text.\r\n" goes from length 7 to 5. A text of nothing but
    // line breaks becomes empty.
    int length = text.GetLength();
    while (length > 0 && (text[length - 1] == L'\n' || text[length - 1] == L'\r'))
        --length;
    text = text.Left(length);
}

const wchar_t kDotNetKey[] = L"Software\\Microsoft\\.NETFramework";

// The .NET runtime's text of a code of its facility, from its message module.
CStringW GetFormatStringFromResourceDLL(DWORD code)
{
    CStringW text;
    // A failure while finding or loading the module is swallowed and leaves the text empty, so
    // GetErrorMessage goes on to its next source.
    try {
        if (Facility(code) == kDotNetFacility) {
            const CStringW path = Path::AddBackslash(DotNet::GetDotNetFrameworkDirectory()) + L"mscorrc.dll";
            text = Text::LoadStringFromModule(path, code & 0xFFFF);
        }
    }
    VORL_CATCH_AND_IGNORE
    RemoveTrailingLineBreaks(text);
    return text;
}

} // namespace

namespace Exception {

CStringW FormatMessageText(DWORD messageId, const CStringW& module)
{
    const CLibrary library(module);
    const HMODULE handle = library.GetHandle();
    // Inserts are ignored because no arguments are passed; a message with a placeholder such as %1
    // keeps it as plain text.
    DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS;
    flags |= handle != nullptr ? FORMAT_MESSAGE_FROM_HMODULE : FORMAT_MESSAGE_FROM_SYSTEM;
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(flags, handle, messageId, LANG_USER_DEFAULT, reinterpret_cast<LPWSTR>(&buffer),
                                          0, nullptr);
    if (length == 0 || buffer == nullptr)
        return CStringW();
    CStringW text;
    // Copying into the string may throw, and the system's buffer must then still be freed with
    // LocalFree.
    try {
        text = buffer;
    } catch (...) {
        ::LocalFree(buffer);
        throw;
    }
    ::LocalFree(buffer);
    RemoveTrailingLineBreaks(text);
    return text;
}

CStringW NtStatusMessage(DWORD code)
{
    if (code == kAccessViolation)
        return L"Access Violation. An instruction referenced memory at an invalid address.";
    return FormatMessageText(code, L"ntdll.dll");
}

CStringW GetErrorMessage(HRESULT code)
{
    const DWORD value = static_cast<DWORD>(code);
    CStringW text;
    // Takes HRESULTs of the Win32 facility and the plain codes 1 to 80. For 5, the lookups are
    // 0x80030005, then 0x80070005, then 5 itself; for 0x80070005 the second lookup uses the value
    // unchanged.
    if (Facility(value) == kWin32Facility || (value >= 1 && value <= 80)) {
        text = FormatMessageText(0x80030000 | (value & 0xFFFF), CStringW());
        if (!text.IsEmpty())
            return text;
        const DWORD asHResult = (value == 1 || code <= 0) ? value : (0x80070000 | (value & 0xFFFF));
        text = FormatMessageText(asHResult, CStringW());
        if (!text.IsEmpty())
            return text;
    }
    text = FormatMessageText(value, CStringW());
    if (!text.IsEmpty())
        return text;
    text = GetFormatStringFromResourceDLL(value);
    if (!text.IsEmpty())
        return text;
    text = NtStatusMessage(value);
    if (!text.IsEmpty())
        return text;
    return Text::FormatString(L"Unable to retrieve any information about error code 0x%X", value);
}

namespace {

thread_local DWORD t_lastErrorSticky = 0;

} // namespace

// Returns the current error or, when that is 0, the last other one seen by this function on the
// same thread: after 5 and then 0, both calls return 5. The thread's own error value is put back,
// so that callers can still read it.
DWORD GetLastErrorSticky()
{
    const DWORD error = ::GetLastError();
    if (error != 0)
        t_lastErrorSticky = error;
    ::SetLastError(error);
    return t_lastErrorSticky;
}

} // namespace Exception

namespace Text {

CStringW LoadStringFromModule(const CStringW& path, UINT id)
{
    const CLibrary library(path);
    const LANGID language = static_cast<LANGID>(Language::NormalizeLangId(0));
    CStringW text = LoadStringForLanguage(library.GetHandle(), static_cast<int>(id), language);
    if (text.IsEmpty())
        text = LoadStringForLanguage(library.GetHandle(), static_cast<int>(id), LANG_NEUTRAL);
    return text;
}

} // namespace Text

namespace DotNet {

CStringW GetDotNetInstallRoot()
{
    ATL::CRegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, kDotNetKey, KEY_READ) != ERROR_SUCCESS)
        return CStringW();
    wchar_t root[kNameBufferChars] = {};
    // The size includes the terminating null; a longer value makes the query fail and gives the
    // empty text.
    ULONG chars = kNameBufferChars;
    if (key.QueryStringValue(L"InstallRoot", root, &chars) != ERROR_SUCCESS)
        return CStringW();
    return CStringW(root);
}

CStringW GetDotNetFrameworkDirectory()
{
    ATL::CRegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, kDotNetKey, KEY_READ) != ERROR_SUCCESS)
        return CStringW();
    const CStringW root = GetDotNetInstallRoot();
    if (root.IsEmpty())
        return CStringW();
    // Used when no sub-key has the expected form.
    CStringW version = L"v1.0";
    for (DWORD index = 0;; ++index) {
        wchar_t name[kNameBufferChars] = {};
        // Reset on each pass, because EnumKey overwrites it with the length of the name found.
        DWORD nameChars = kNameBufferChars;
        const LONG result = key.EnumKey(index, name, &nameChars);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        if (result != ERROR_SUCCESS)
            continue;
        unsigned short major = 0;
        unsigned short minor = 0;
        // The last name of the form "v<major>.<minor>" wins; the numbers are not compared.
        if (std::swscanf(name, L"v%hu.%hu", &major, &minor) == 2)
            version = name;
    }
    return Path::AddBackslash(root) + version;
}

} // namespace DotNet
} // namespace Vorlane
