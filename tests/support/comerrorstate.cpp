/*
 * Sets up, installs and reads the error object that COM keeps per thread, so these helpers act on
 * whichever thread calls them.
 */
#include "tests/support/comerrorstate.h"

#include <thread>

namespace TestSupport {

CComThreadScope::CComThreadScope() : m_init(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))
{
    ::SetErrorInfo(0, nullptr);
}

CComThreadScope::~CComThreadScope()
{
    ::SetErrorInfo(0, nullptr);
    // S_FALSE, for COM already initialised on this thread, also needs its CoUninitialize; a failed
    // call must not have one.
    if (SUCCEEDED(m_init))
        ::CoUninitialize();
}

ErrorInfoRecord TakeErrorInfo()
{
    ErrorInfoRecord record;
    IErrorInfo* errorInfo = nullptr;
    if (::GetErrorInfo(0, &errorInfo) != S_OK || errorInfo == nullptr)
        return record;
    record.present = true;
    BSTR text = nullptr;
    if (SUCCEEDED(errorInfo->GetDescription(&text)) && text != nullptr)
        record.description = text;
    ::SysFreeString(text);
    // Cleared so that a failing GetSource leaves null for SysFreeString and not the string freed
    // above.
    text = nullptr;
    if (SUCCEEDED(errorInfo->GetSource(&text)) && text != nullptr)
        record.source = text;
    ::SysFreeString(text);
    errorInfo->GetHelpContext(&record.helpContext);
    errorInfo->Release();
    return record;
}

void InstallErrorInfo(const wchar_t* description, const wchar_t* source, DWORD helpContext)
{
    ICreateErrorInfo* create = nullptr;
    if (FAILED(::CreateErrorInfo(&create)))
        return;
    create->SetDescription(const_cast<LPOLESTR>(description));
    create->SetSource(const_cast<LPOLESTR>(source));
    create->SetHelpContext(helpContext);
    IErrorInfo* errorInfo = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&errorInfo)))) {
        ::SetErrorInfo(0, errorInfo);
        // SetErrorInfo keeps a reference of its own, so the local one is released.
        errorInfo->Release();
    }
    create->Release();
}

void RunOnThreadWithoutCom(const std::function<void()>& function)
{
    std::thread thread(function);
    thread.join();
}

} // namespace TestSupport
