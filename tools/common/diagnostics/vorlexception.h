// The one exception type of the product line's code, the catch ladders that turn it into an HRESULT,
// and (through vorlcheck.h) the checks that raise it.
#pragma once

#include <windows.h>
#include <oaidl.h>
#include <atlbase.h>
#include <atlstr.h>
#include <afx.h>

#include "tools/common/diagnostics/vorlcheck.h"

#include <boost/system/system_error.hpp>

#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>

// The checks' failure entry points (vorlcheck.h) take an HRESULT as the plain type it is.
static_assert(std::is_same<HRESULT, long>::value, "HRESULT is a long");

#define E_VORL_FAIL      static_cast<HRESULT>(0x80430000L)
#define E_VORL_ASSERTION static_cast<HRESULT>(0x80434343L)

class _com_error;

namespace Vorlane {

class CVorlException
{
public:
    explicit CVorlException(const wchar_t* message);
    // An HRESULT, or a Win32 error code (stored as 0x8007xxxx); 0 and 1 give the code 0.
    // A negative code takes the thread's COM error object when it belongs to that code.
    explicit CVorlException(HRESULT code);
    // The code with the caller's text: neither the system's text nor the thread's error object.
    CVorlException(HRESULT code, const wchar_t* message);
    // The text of a string resource, looked up in every loaded module (the id itself, unclamped);
    // the code is E_VORL_FAIL with the id clamped into 0x200..0xFFFF in its low word (0: E_VORL_FAIL).
    explicit CVorlException(int stringId);
    // The error object that the _com_error carries is used, not the thread's.
    explicit CVorlException(const _com_error& error);
    explicit CVorlException(const boost::system::system_error& error);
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
    // Installs the thread's COM error object (description, source, help context = code) for a
    // failure code, clears it for a success code, and returns the code.
    HRESULT ReportToCOM(bool requireCOM);

    HRESULT GetHResult() const noexcept { return m_hr; }
    bool HasSource() const noexcept { return m_hasSource; }
    const std::wstring& GetMessage() const noexcept { return m_message; }
    const std::wstring& GetFormattedMessage() const noexcept { return m_formattedMessage; }
    const std::wstring& GetSource() const noexcept { return m_source; }
    const std::wstring& GetArgumentList() const noexcept { return m_argumentList; }

private:
    CVorlException() = default;
    void SetFromCode(HRESULT code, ATL::CComPtr<IErrorInfo> errorInfo);

    HRESULT m_hr = 0;
    bool m_hasSource = false;
    std::wstring m_message;
    std::wstring m_formattedMessage;
    std::wstring m_source;
    std::wstring m_argumentList;
};

namespace Exception {

// Called with every CVorlException that is destroyed; holds a callable that does nothing.
// It is never destroyed, so that exceptions destroyed late at unload still find it.
extern std::function<void(CVorlException&)>& ExceptionHook;
// Calls the hook once it has been built at load time.
void CallExceptionHook(CVorlException& exception);

// "Function: '%s()'   \nFile: '%s'   \nLine: %d"; the thread's last-error value is kept.
// The function name may be the compiler's full signature: it is reduced to the qualified name.
CStringW FormatSourceLocation(const char* function, const char* file, int line);

// COM error objects.
void SetErrorInfoDescription(const wchar_t* description, const wchar_t* source, HRESULT hr, bool requireCOM);
ATL::CComPtr<IErrorInfo> GetLastErrorInfo();
CStringW DescriptionFromErrorInfo(ATL::CComPtr<IErrorInfo> errorInfo);
CStringW SourceFromErrorInfo(ATL::CComPtr<IErrorInfo> errorInfo);
DWORD HelpContextFromErrorInfo(ATL::CComPtr<IErrorInfo> errorInfo);

// The thread's last non-zero Win32 error code (0 until one was seen); GetLastError is kept.
DWORD GetLastErrorSticky();
// The system's (or .NET's, or the native layer's) text for a code; never empty.
CStringW GetErrorMessage(HRESULT code);

// Out-of-memory records prepared at load time.
enum OutOfMemoryKind
{
    MemoryException = 0,
    AtlException = 1,
    BadAlloc = 2,
    Boost = 3,
};
// The record for the kind; the first request for BadAlloc gives up the memory reserve.
const CVorlException& GetOutOfMemoryException(int kind);
// Guards the release of the memory reserve; every request for a record takes it.
extern std::mutex MemoryReserveLock;

// Inside a catch block: the caught exception as a CVorlException.
CVorlException TranslateCurrentException(const wchar_t* location);

// The work of the catch ladders. They never throw: a failure of the report itself returns the
// code of the exception being reported, without COM error information.
HRESULT ReportOutOfMemory(int kind) noexcept;
HRESULT ReportCurrentException(const char* function, const char* file, int line) noexcept;
void DropOutOfMemory(int kind) noexcept;
void DropCurrentException(const char* function, const char* file, int line) noexcept;

} // namespace Exception

namespace COM {

// Whether COM is initialised on the calling thread (in either model).
bool IsInitialized();

} // namespace COM
} // namespace Vorlane

// Closes a try block that holds a COM method's whole body: every exception becomes the
// method's HRESULT, with the thread's COM error object set from it. The line is the one reported
// for an exception that carries no source of its own.
#define VORL_CATCH_TO_HRESULT_AT_LINE(line)                                                               \
    catch (std::bad_alloc&)                                                                               \
    {                                                                                                     \
        return ::Vorlane::Exception::ReportOutOfMemory(::Vorlane::Exception::BadAlloc);                   \
    }                                                                                                     \
    catch (CMemoryException*)                                                                             \
    {                                                                                                     \
        return ::Vorlane::Exception::ReportOutOfMemory(::Vorlane::Exception::MemoryException);            \
    }                                                                                                     \
    catch (ATL::CAtlException & vorlAtlException)                                                         \
    {                                                                                                     \
        if (vorlAtlException.m_hr == E_OUTOFMEMORY)                                                       \
            return ::Vorlane::Exception::ReportOutOfMemory(::Vorlane::Exception::AtlException);           \
        return ::Vorlane::Exception::ReportCurrentException(VORL_FUNCTION_NAME, __FILE__, (line));        \
    }                                                                                                     \
    catch (...)                                                                                           \
    {                                                                                                     \
        return ::Vorlane::Exception::ReportCurrentException(VORL_FUNCTION_NAME, __FILE__, (line));        \
    }

#define VORL_CATCH_TO_HRESULT VORL_CATCH_TO_HRESULT_AT_LINE(__LINE__)

// Closes a try block whose failures are to be dropped; the function goes on after it.
#define VORL_CATCH_AND_IGNORE                                                                             \
    catch (std::bad_alloc&)                                                                               \
    {                                                                                                     \
        ::Vorlane::Exception::DropOutOfMemory(::Vorlane::Exception::BadAlloc);                            \
    }                                                                                                     \
    catch (CMemoryException*)                                                                             \
    {                                                                                                     \
        ::Vorlane::Exception::DropOutOfMemory(::Vorlane::Exception::MemoryException);                     \
    }                                                                                                     \
    catch (ATL::CAtlException & vorlAtlException)                                                         \
    {                                                                                                     \
        if (vorlAtlException.m_hr == E_OUTOFMEMORY)                                                       \
            ::Vorlane::Exception::DropOutOfMemory(::Vorlane::Exception::AtlException);                    \
        else                                                                                              \
            ::Vorlane::Exception::DropCurrentException(VORL_FUNCTION_NAME, __FILE__, __LINE__);           \
    }                                                                                                     \
    catch (boost::system::system_error & vorlSystemError)                                                 \
    {                                                                                                     \
        if (vorlSystemError.code().value() == 12)                                                         \
            ::Vorlane::Exception::DropOutOfMemory(::Vorlane::Exception::Boost);                           \
        else                                                                                              \
            ::Vorlane::Exception::DropCurrentException(VORL_FUNCTION_NAME, __FILE__, __LINE__);           \
    }                                                                                                     \
    catch (...)                                                                                           \
    {                                                                                                     \
        ::Vorlane::Exception::DropCurrentException(VORL_FUNCTION_NAME, __FILE__, __LINE__);               \
    }
