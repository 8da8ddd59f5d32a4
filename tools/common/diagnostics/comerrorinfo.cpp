// The bridge between exceptions and the thread's COM error object.
#include "tools/common/diagnostics/vorlexception.h"

#include <comdef.h>

namespace Vorlane {

// A failure code puts the description on the thread as its COM error object; a success code clears
// that object, so that no older error is taken for this call's. The code is returned either way.
HRESULT CVorlException::ReportToCOM(bool requireCOM)
{
    if (m_hr < 0) {
        const CStringW description = GetDescription();
        Exception::SetErrorInfoDescription(description, m_hasSource ? m_source.c_str() : L"", m_hr, requireCOM);
    } else {
        ::SetErrorInfo(0, nullptr);
    }
    return m_hr;
}

namespace COM {

bool IsInitialized()
{
    // CoInitialize returns S_OK only if COM was not yet initialized on this thread. S_FALSE
    // (already initialized) and RPC_E_CHANGED_MODE (another threading model) both mean that it
    // was. Each success, S_FALSE included, needs its own CoUninitialize.
    const HRESULT hr = ::CoInitialize(nullptr);
    if (SUCCEEDED(hr))
        ::CoUninitialize();
    return hr != S_OK;
}

} // namespace COM

namespace Exception {

void SetErrorInfoDescription(const wchar_t* description, const wchar_t* source, HRESULT hr, bool requireCOM)
{
    if (description == nullptr || *description == L'\0') {
        ::SetErrorInfo(0, nullptr);
        return;
    }
    if (!COM::IsInitialized()) {
        if (!requireCOM)
            return;
        // Reached only when COM is missing, so the check fails and throws, with the description as
        // its explanation; the original error text is not lost.
        VORL_CHECK_EXPLAIN(Vorlane::COM::IsInitialized(), description);
    }

    ATL::CComPtr<ICreateErrorInfo> createErrorInfo;
    VORL_CHECK_HR(::CreateErrorInfo(&createErrorInfo));
    if (!createErrorInfo)
        throw _com_error(E_POINTER);
    VORL_CHECK_HR(createErrorInfo->SetDescription(const_cast<LPOLESTR>(description)));
    VORL_CHECK_HR(createErrorInfo->SetSource(const_cast<LPOLESTR>(source == nullptr ? L"" : source)));
    // The help context carries the HRESULT, since an error object has no field for it;
    // HelpContextFromErrorInfo reads such a value back.
    VORL_CHECK_HR(createErrorInfo->SetHelpContext(static_cast<DWORD>(hr)));

    ATL::CComPtr<IErrorInfo> spIErrorInfo;
    const HRESULT queried = createErrorInfo.QueryInterface(&spIErrorInfo);
    // E_NOINTERFACE is let through here and ends in the null-pointer check below.
    if (FAILED(queried) && queried != E_NOINTERFACE)
        throw _com_error(queried);
    VORL_CHECK_POINTER(spIErrorInfo);
    VORL_CHECK_HR(::SetErrorInfo(0, spIErrorInfo));
}

ATL::CComPtr<IErrorInfo> GetLastErrorInfo()
{
    VORL_CHECK(Vorlane::COM::IsInitialized());
    ATL::CComPtr<IErrorInfo> errorInfo;
    // GetErrorInfo takes the object off the thread, so a second call finds none. With no object it
    // returns S_FALSE, which passes the check, and the result is null.
    VORL_CHECK_HR(::GetErrorInfo(0, &errorInfo));
    return errorInfo;
}

namespace {

// Reads one text of an error object; a null object or a null text gives the empty text.
CStringW ReadErrorInfoText(IErrorInfo* errorInfo, HRESULT (STDMETHODCALLTYPE IErrorInfo::*read)(BSTR*))
{
    if (errorInfo == nullptr)
        return CStringW();
    ATL::CComBSTR text;
    VORL_CHECK_HR((errorInfo->*read)(&text));
    return CStringW(text.m_str == nullptr ? L"" : text.m_str);
}

} // namespace

CStringW DescriptionFromErrorInfo(ATL::CComPtr<IErrorInfo> errorInfo)
{
    return ReadErrorInfoText(errorInfo, &IErrorInfo::GetDescription);
}

CStringW SourceFromErrorInfo(ATL::CComPtr<IErrorInfo> errorInfo)
{
    return ReadErrorInfoText(errorInfo, &IErrorInfo::GetSource);
}

DWORD HelpContextFromErrorInfo(ATL::CComPtr<IErrorInfo> errorInfo)
{
    if (!errorInfo)
        return 0;
    DWORD helpContext = 0;
    VORL_CHECK_HR(errorInfo->GetHelpContext(&helpContext));
    return helpContext;
}

} // namespace Exception
} // namespace Vorlane
