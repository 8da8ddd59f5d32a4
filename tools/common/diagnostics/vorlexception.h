// The one exception type of the product line's code, and the checks that raise it.
#pragma once

#include <windows.h>
#include <atlstr.h>

#include <exception>
#include <functional>
#include <string>

#define E_VORL_FAIL      static_cast<HRESULT>(0x80430000L)
#define E_VORL_ASSERTION static_cast<HRESULT>(0x80434343L)

namespace boost { namespace system { class system_error; } }

// MFC's exception base; declared only, for the catch clauses that name it.
class CException;

namespace Vorlane {

class CVorlException
{
public:
    explicit CVorlException(const wchar_t* message);
    explicit CVorlException(const std::exception& exception);
    explicit CVorlException(CException* mfcException);

    CVorlException(const CVorlException& other);
    CVorlException& operator=(const CVorlException& other);
    ~CVorlException();

    static CVorlException FromAssertion(const wchar_t* messageTemplate);

    CVorlException& SetSource(const wchar_t* source);
    CVorlException& FormatArgument(const CStringW& argument);
    CVorlException& FormatArguments(const CStringW& arg1, const CStringW& arg2, const CStringW& arg3,
                                    const CStringW& arg4, const CStringW& arg5, const CStringW& arg6,
                                    const CStringW& arg7, const CStringW& arg8, const CStringW& arg9);
    CVorlException& SetArguments(const wchar_t* arg1, const wchar_t* arg2, const wchar_t* arg3,
                                 const wchar_t* arg4, const wchar_t* arg5);

    CStringW GetDescription();
    [[noreturn]] void Throw() const;

    HRESULT GetHResult() const noexcept { return m_hr; }
    bool HasSource() const noexcept { return m_hasSource; }
    const std::wstring& GetMessage() const noexcept { return m_message; }
    const std::wstring& GetFormattedMessage() const noexcept { return m_formattedMessage; }
    const std::wstring& GetSource() const noexcept { return m_source; }
    const std::wstring& GetArgumentList() const noexcept { return m_argumentList; }

private:
    CVorlException() = default;

    HRESULT m_hr = 0;
    bool m_hasSource = false;
    std::wstring m_message;
    std::wstring m_formattedMessage;
    std::wstring m_source;
    std::wstring m_argumentList;
};

namespace Exception {

// Called with every CVorlException that is destroyed; holds a callable that does nothing.
extern std::function<void(CVorlException&)> ExceptionHook;

// "Function: '%s()'   \nFile: '%s'   \nLine: %d"; the thread's last-error value is kept.
// The function name may be the compiler's full signature: it is reduced to the qualified name.
CStringW FormatSourceLocation(const char* function, const char* file, int line);

[[noreturn]] void AssertionFailed(const wchar_t* messageTemplate, const char* function, const char* file, int line,
                                  const wchar_t* arg1, const wchar_t* arg2, const wchar_t* arg3,
                                  const wchar_t* arg4, const wchar_t* arg5);

// Raises a CVorlException from a message, with the given location as its source.
[[noreturn]] void ThrowMessage(const wchar_t* message, const char* function, const char* file, int line);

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

#define VORL_CHECK_POINTER(pointer)                                                                          \
    do {                                                                                                     \
        if (__builtin_expect((pointer) == nullptr, 0))                                                       \
            ::Vorlane::Exception::AssertionFailed(VORL_POINTER_NULL_TEMPLATE, VORL_FUNCTION_NAME, __FILE__,  \
                                                  __LINE__, VORL_WIDE_TEXT(#pointer), nullptr, L"", L"", L""); \
    } while (0)

#define VORL_CHECK_EXPLAIN(condition, explanation)                                                           \
    do {                                                                                                     \
        if (__builtin_expect(!(condition), 0))                                                               \
            ::Vorlane::Exception::AssertionFailed(L"This condition is false:\n\n   '%1'\n\nExplanation: %2",  \
                                                  VORL_FUNCTION_NAME, __FILE__, __LINE__,                    \
                                                  VORL_WIDE_TEXT(#condition), (explanation), L"", L"", L""); \
    } while (0)

#define VORL_THROW(message) \
    ::Vorlane::Exception::ThrowMessage((message), VORL_FUNCTION_NAME, __FILE__, __LINE__)
