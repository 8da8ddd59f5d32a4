// Test helpers around the thread's COM state and error object.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <functional>
#include <string>

namespace TestSupport {

// Initialises COM (apartment model) on the test's thread and leaves it without an error object
// on both ends.
class CComThreadScope
{
public:
    CComThreadScope();
    ~CComThreadScope();
    CComThreadScope(const CComThreadScope&) = delete;
    CComThreadScope& operator=(const CComThreadScope&) = delete;

private:
    HRESULT m_init;
};

// What the thread's COM error object said; taking it clears it.
struct ErrorInfoRecord
{
    bool present = false;
    std::wstring description;
    std::wstring source;
    DWORD helpContext = 0;
};
ErrorInfoRecord TakeErrorInfo();

// Installs an error object with these fields as the thread's.
void InstallErrorInfo(const wchar_t* description, const wchar_t* source, DWORD helpContext);

// Runs the function on a new thread that never initialises COM, and waits for it.
void RunOnThreadWithoutCom(const std::function<void()>& function);

} // namespace TestSupport
