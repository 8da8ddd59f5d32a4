// Stand-in for ATL's exception type: what the product's code catches and throws of it.
#pragma once

#include <windows.h>

namespace ATL {

class CAtlException
{
public:
    CAtlException() noexcept : m_hr(E_FAIL) {}
    CAtlException(HRESULT hr) noexcept : m_hr(hr) {}

    operator HRESULT() const noexcept { return m_hr; }

    HRESULT m_hr;
};

[[noreturn]] inline void AtlThrow(HRESULT hr)
{
    throw CAtlException(hr);
}

[[noreturn]] inline void AtlThrowLastWin32()
{
    const DWORD error = ::GetLastError();
    AtlThrow(error == 0 ? E_FAIL : HRESULT_FROM_WIN32(error));
}

} // namespace ATL

#ifndef _ATL_NO_AUTOMATIC_NAMESPACE
using namespace ATL;
#endif
