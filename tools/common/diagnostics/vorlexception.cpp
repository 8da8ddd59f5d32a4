#include "tools/common/diagnostics/vorlexception.h"

#include "tools/common/diagnostics/vorlfunctionname.h"
#include "tools/common/text/vorltext.h"

#include <comdef.h>

namespace Vorlane {

namespace {

std::wstring WideFromAnsi(const char* text)
{
    // CStringW does the ANSI conversion and turns a null text into an empty string.
    const CStringW converted(text);
    return std::wstring(converted.GetString(), static_cast<std::size_t>(converted.GetLength()));
}

} // namespace

CVorlException::CVorlException(const wchar_t* message) : m_hr(E_VORL_FAIL), m_message(message)
{
}

CVorlException::CVorlException(HRESULT code)
{
    SetFromCode(code, nullptr);
}

CVorlException::CVorlException(HRESULT code, const wchar_t* message) : m_hr(code), m_message(message)
{
}

namespace {

HRESULT CodeOfStringId(int stringId)
{
    if (stringId == 0)
        return E_VORL_FAIL;
    // Ids 5 and -1 both give 0x80430200, and 70000 gives 0x8043FFFF. The upper bound also keeps
    // the id out of the high word, which must stay that of E_VORL_FAIL.
    const int clamped = stringId < 0x200 ? 0x200 : (stringId > 0xFFFF ? 0xFFFF : stringId);
    return static_cast<HRESULT>(static_cast<ULONG>(E_VORL_FAIL) | static_cast<ULONG>(clamped));
}

} // namespace

CVorlException::CVorlException(int stringId)
    : m_hr(CodeOfStringId(stringId)),
      m_message(Text::LoadStringResource(static_cast<unsigned int>(stringId), Text::kLookupAllModules).GetString())
{
}

CVorlException::CVorlException(const _com_error& error)
{
    ATL::CComPtr<IErrorInfo> errorInfo;
    // ErrorInfo() returns a pointer that already carries a reference for the caller. Attach takes
    // that reference over; an assignment would add another and leak the object.
    errorInfo.Attach(error.ErrorInfo());
    SetFromCode(error.Error(), std::move(errorInfo));
}

CVorlException::CVorlException(const boost::system::system_error& error)
{
    SetFromCode(static_cast<HRESULT>(error.code().value()), nullptr);
    // The text from what() replaces the one SetFromCode chose, but the code stays as converted: a
    // value of 2 is kept as 0x80070002.
    m_message = WideFromAnsi(error.what());
}

CVorlException::CVorlException(const std::exception& exception)
    : m_hr(E_VORL_FAIL), m_message(WideFromAnsi(exception.what()))
{
}

// The pointer is neither read nor deleted here, so disposing of the MFC exception stays with the
// code that caught it.
CVorlException::CVorlException(CException*) : m_hr(E_VORL_FAIL), m_message(L"Unexpected AFX::CException object caught.")
{
}

CVorlException::CVorlException(const CVorlException& other) = default;

CVorlException& CVorlException::operator=(const CVorlException& other)
{
    if (this != &other) {
        m_hr = other.m_hr;
        m_hasSource = other.m_hasSource;
        m_message = other.m_message;
        m_formattedMessage = other.m_formattedMessage;
        m_source = other.m_source;
        m_argumentList = other.m_argumentList;
    }
    return *this;
}

CVorlException::~CVorlException()
{
    // This runs for copies too. Throw copies the object it is called on, so one failure can reach
    // the hook more than once.
    Exception::CallExceptionHook(*this);
}

void CVorlException::SetFromCode(HRESULT code, ATL::CComPtr<IErrorInfo> errorInfo)
{
    const ULONG unsignedCode = static_cast<ULONG>(code);
    // Neither value describes a failure. The code stays 0, which Throw recognises later.
    if (unsignedCode == 0 || unsignedCode == 1)
        return;
    // Code 5 becomes 0x80070005; a positive code above 0xFFFF keeps only its low 16 bits. The help
    // context check below compares against this value, so it has to be set first.
    m_hr = code < 0 ? code : static_cast<HRESULT>(0x80070000UL | (unsignedCode & 0xFFFF));
    if (code < 0 && code != CO_E_NOTINITIALIZED) {
        // An error object brought by the caller goes first; the thread's is fetched only when
        // there is none.
        if (!errorInfo)
            errorInfo = Exception::GetLastErrorInfo();
        // Only an error object that belongs to this failure (or to none in particular) is adopted.
        const DWORD helpContext = Exception::HelpContextFromErrorInfo(errorInfo);
        if (helpContext == 0 || helpContext == static_cast<DWORD>(m_hr)) {
            m_message = Exception::DescriptionFromErrorInfo(errorInfo).GetString();
            m_source = Exception::SourceFromErrorInfo(errorInfo).GetString();
        }
    }
    // The text is still empty for positive codes, for CO_E_NOTINITIALIZED, and when the error
    // object was rejected or had no description.
    if (m_message.empty())
        m_message = Exception::GetErrorMessage(m_hr).GetString();
    m_hasSource = !m_source.empty();
}

CVorlException CVorlException::FromAssertion(const wchar_t* messageTemplate)
{
    CVorlException exception;
    exception.m_hr = E_VORL_ASSERTION;
    exception.m_message = messageTemplate;
    return exception;
}

CVorlException& CVorlException::SetSource(const wchar_t* source)
{
    // The first non-empty source wins, so a location added by ThrowFromCode does not displace the
    // source of an adopted COM error object. A null source is stored as empty text but still sets
    // m_hasSource.
    if (m_source.empty()) {
        m_source = source == nullptr ? L"" : source;
        m_hasSource = true;
    }
    return *this;
}

CVorlException& CVorlException::FormatArgument(const CStringW& argument)
{
    // Each call starts again from m_message, so a second call replaces the earlier result instead
    // of adding to it.
    m_formattedMessage = Text::FormatMessageString(m_message.c_str(), argument.GetString()).GetString();
    m_argumentList = Text::FormatString(L"\nArg1: '%s'", argument.GetString()).GetString();
    return *this;
}

CVorlException& CVorlException::FormatArguments(const CStringW& arg1, const CStringW& arg2, const CStringW& arg3,
                                                const CStringW& arg4, const CStringW& arg5, const CStringW& arg6,
                                                const CStringW& arg7, const CStringW& arg8, const CStringW& arg9)
{
    m_formattedMessage = Text::FormatMessageString(m_message.c_str(), arg1.GetString(), arg2.GetString(),
                                                   arg3.GetString(), arg4.GetString(), arg5.GetString(),
                                                   arg6.GetString(), arg7.GetString(), arg8.GetString(),
                                                   arg9.GetString())
                             .GetString();
    m_argumentList.clear();
    const CStringW* const arguments[] = {&arg1, &arg2, &arg3, &arg4, &arg5, &arg6, &arg7, &arg8, &arg9};
    // Counting from 1 matches the placeholder numbers: "%6" is skipped as the sixth argument but
    // would be listed as the first. An empty argument counts as given and appears as ''.
    for (int n = 1; n <= 9; ++n) {
        const CStringW& argument = *arguments[n - 1];
        // An argument that is still its own placeholder ("%6") was not given.
        if (Text::FormatString(L"%%%d", n) != argument)
            m_argumentList += Text::FormatString(L"\nArg%d: '%s'", n, argument.GetString()).GetString();
    }
    return *this;
}

CVorlException& CVorlException::SetArguments(const wchar_t* arg1, const wchar_t* arg2, const wchar_t* arg3,
                                             const wchar_t* arg4, const wchar_t* arg5)
{
    // A null pointer becomes an empty string and is listed. The last four are passed as their own
    // placeholders to keep them out of the argument list.
    return FormatArguments(CStringW(arg1), CStringW(arg2), CStringW(arg3), CStringW(arg4), CStringW(arg5),
                           CStringW(L"%6"), CStringW(L"%7"), CStringW(L"%8"), CStringW(L"%9"));
}

CStringW CVorlException::GetDescription()
{
    // Without formatted text the raw message is stored as the formatted one, which is why this
    // method is not const.
    if (m_formattedMessage.empty()) {
        m_formattedMessage = m_message;
        m_argumentList.clear();
    }
    return CStringW(m_formattedMessage.c_str(), static_cast<int>(m_formattedMessage.size()));
}

void CVorlException::Throw() const
{
    // A code that is not negative is 0 here, left by a constructor given 0 or 1. The replacement
    // carries E_VORL_FAIL, so a catcher always receives a failing code.
    if (m_hr < 0)
        throw *this;
    CVorlException replacement(L"An API call failed but returned success (S_OK, S_FALSE, ERROR_SUCCESS) or did not "
                               L"call SetLastError or SetErrorInfo to clarify the problem cause.");
    replacement.SetSource(Exception::FormatSourceLocation(VORL_FUNCTION_NAME, __FILE__, __LINE__));
    throw replacement;
}

namespace Exception {

CStringW FormatSourceLocation(const char* function, const char* file, int line)
{
    // The conversions and formatting below allocate memory and may change the last error, so it is
    // read before them.
    const DWORD lastError = ::GetLastError();
    const CStringW functionName(Detail::ReduceFunctionName(function).c_str());
    const CStringW fileName(file);
    CStringW location = Text::FormatString(L"Function: '%s()'   \nFile: '%s'   \nLine: %d", functionName.GetString(),
                                           fileName.GetString(), line);
    ::SetLastError(lastError);
    return location;
}

void AssertionFailed(const wchar_t* messageTemplate, const char* function, const char* file, int line,
                     const wchar_t* arg1, const wchar_t* arg2, const wchar_t* arg3, const wchar_t* arg4,
                     const wchar_t* arg5)
{
    CVorlException exception = CVorlException::FromAssertion(messageTemplate);
    exception.SetSource(FormatSourceLocation(function, file, line));
    exception.SetArguments(arg1, arg2, arg3, arg4, arg5);
    exception.Throw();
}

void ThrowMessage(const wchar_t* message, const char* function, const char* file, int line)
{
    const CStringW location = FormatSourceLocation(function, file, line);
    CVorlException(message).SetSource(location).Throw();
}

void ThrowFromCode(HRESULT code, const char* function, const char* file, int line)
{
    const CStringW location = FormatSourceLocation(function, file, line);
    // For a code of 0 or 1, Throw raises its replacement, whose source names Throw and not the
    // location passed here.
    CVorlException(code).SetSource(location).Throw();
}

void ThrowCodeWithMessage(HRESULT code, const wchar_t* message, const char* function, const char* file, int line)
{
    const CStringW location = FormatSourceLocation(function, file, line);
    CVorlException(code, message).SetSource(location).Throw();
}

HRESULT ReportFromCode(HRESULT code, const char* function, const char* file, int line)
{
    const CStringW location = FormatSourceLocation(function, file, line);
    return CVorlException(code).SetSource(location).ReportToCOM(true);
}

HRESULT ReportNullPointer(const wchar_t* pointerText, const char* function, const char* file, int line)
{
    // FormatArgument leaves just Arg1 in the argument list, whereas SetArguments would list five.
    return CVorlException::FromAssertion(VORL_POINTER_NULL_TEMPLATE)
        .SetSource(FormatSourceLocation(function, file, line))
        .FormatArgument(pointerText)
        .ReportToCOM(true);
}

} // namespace Exception
} // namespace Vorlane
