// The checks of the product line's code and the failure entry points they call: plain types only, so that
// any code can check without the exception type, the platform stand-ins or the system headers. A failed
// check raises the one exception type (tools/common/diagnostics/vorlexception.h); an HRESULT is a long.
#pragma once

namespace Vorlane {
namespace Exception {

[[noreturn]] void AssertionFailed(const wchar_t* messageTemplate, const char* function, const char* file, int line,
                                  const wchar_t* arg1, const wchar_t* arg2, const wchar_t* arg3,
                                  const wchar_t* arg4, const wchar_t* arg5);

// Raises a CVorlException from a message, with the given location as its source.
[[noreturn]] void ThrowMessage(const wchar_t* message, const char* function, const char* file, int line);
// Raises a CVorlException from an error code (an HRESULT or a Win32 code), with the given location.
// The location is built before the exception, so a code read from GetLastError stays valid.
[[noreturn]] void ThrowFromCode(long code, const char* function, const char* file, int line);
// Raises a CVorlException with a failure code and a text of its own (not the code's system text),
// with the given location as its source.
[[noreturn]] void ThrowCodeWithMessage(long code, const wchar_t* message, const char* function, const char* file,
                                       int line);
// Reports an exception built from the code with the given location and returns the code.
long ReportFromCode(long code, const char* function, const char* file, int line);
// Reports a null-pointer check failure (without throwing) and returns E_VORL_ASSERTION.
long ReportNullPointer(const wchar_t* pointerText, const char* function, const char* file, int line);

} // namespace Exception
} // namespace Vorlane

#define VORL_WIDE_TEXT(text) L"" text
#define VORL_FUNCTION_NAME __PRETTY_FUNCTION__

#define VORL_CONDITION_FALSE_TEMPLATE L"This condition is false:\n\n   '%1'"
#define VORL_POINTER_NULL_TEMPLATE    L"This pointer is NULL:\n\n   '%1'"

// A check with the text it reports and the line it reports given explicitly: for a condition that
// must be written in a guarded form, or a line fixed for the error reports of the product line.
#define VORL_CHECK_EXPRESSION_AT_LINE(condition, conditionText, line)                                       \
    do {                                                                                                     \
        if (__builtin_expect(!(condition), 0))                                                               \
            ::Vorlane::Exception::AssertionFailed(VORL_CONDITION_FALSE_TEMPLATE, VORL_FUNCTION_NAME, __FILE__, \
                                                  (line), (conditionText), nullptr, L"", L"", L"");          \
    } while (0)

#define VORL_CHECK_AT_LINE(condition, line) VORL_CHECK_EXPRESSION_AT_LINE(condition, VORL_WIDE_TEXT(#condition), line)

#define VORL_CHECK(condition) VORL_CHECK_AT_LINE(condition, __LINE__)

#define VORL_CHECK_POINTER_AT_LINE(pointer, line)                                                            \
    do {                                                                                                     \
        if (__builtin_expect((pointer) == nullptr, 0))                                                       \
            ::Vorlane::Exception::AssertionFailed(VORL_POINTER_NULL_TEMPLATE, VORL_FUNCTION_NAME, __FILE__,  \
                                                  (line), VORL_WIDE_TEXT(#pointer), nullptr, L"", L"", L""); \
    } while (0)

#define VORL_CHECK_POINTER(pointer) VORL_CHECK_POINTER_AT_LINE(pointer, __LINE__)

#define VORL_CHECK_EXPLAIN(condition, explanation)                                                           \
    do {                                                                                                     \
        if (__builtin_expect(!(condition), 0))                                                               \
            ::Vorlane::Exception::AssertionFailed(L"This condition is false:\n\n   '%1'\n\nExplanation: %2",  \
                                                  VORL_FUNCTION_NAME, __FILE__, __LINE__,                    \
                                                  VORL_WIDE_TEXT(#condition), (explanation), L"", L"", L""); \
    } while (0)

#define VORL_THROW_AT_LINE(message, line) \
    ::Vorlane::Exception::ThrowMessage((message), VORL_FUNCTION_NAME, __FILE__, (line))

#define VORL_THROW(message) VORL_THROW_AT_LINE(message, __LINE__)

// Throws a failure code that the caller explains: for a refusal whose code a peer acts on.
#define VORL_THROW_CODE_MESSAGE(code, message)                                                               \
    ::Vorlane::Exception::ThrowCodeWithMessage(static_cast<long>(code), (message), VORL_FUNCTION_NAME, __FILE__, \
                                               __LINE__)

#define VORL_CHECK_HR_AT_LINE(hr, line)                                                               \
    do {                                                                                              \
        const long vorlCheckedHr = (hr);                                                              \
        if (__builtin_expect(vorlCheckedHr < 0, 0))                                                   \
            ::Vorlane::Exception::ThrowFromCode(vorlCheckedHr, VORL_FUNCTION_NAME, __FILE__, (line)); \
    } while (0)

#define VORL_CHECK_HR(hr) VORL_CHECK_HR_AT_LINE(hr, __LINE__)

// Throws the exception of an error code (HRESULT or Win32 code) with a fixed line.
#define VORL_THROW_CODE_AT_LINE(code, line) \
    ::Vorlane::Exception::ThrowFromCode(static_cast<long>(code), VORL_FUNCTION_NAME, __FILE__, (line))

#define VORL_REPORT_HR_AT_LINE(hr, line)                                                            \
    do {                                                                                            \
        const long vorlReportedHr = (hr);                                                        \
        if (__builtin_expect(vorlReportedHr < 0, 0))                                                \
            return ::Vorlane::Exception::ReportFromCode(vorlReportedHr, VORL_FUNCTION_NAME, __FILE__, (line)); \
    } while (0)

#define VORL_REPORT_HR(hr) VORL_REPORT_HR_AT_LINE(hr, __LINE__)

#define VORL_CHECK_POINTER_RETURN(pointer)                                                                     \
    do {                                                                                                       \
        if (__builtin_expect((pointer) == nullptr, 0))                                                         \
            return ::Vorlane::Exception::ReportNullPointer(VORL_WIDE_TEXT(#pointer), VORL_FUNCTION_NAME, __FILE__, \
                                                           __LINE__);                                          \
    } while (0)
