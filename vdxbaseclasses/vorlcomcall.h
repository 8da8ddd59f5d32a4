// Calls through a COM interface whose failures are raised as COM errors (_com_error), as the
// wrappers of a smart-pointer import raise them; the catch ladders turn them into HRESULTs.
#pragma once

#include <windows.h>
#include <unknwn.h>

namespace Vorlane {
namespace Com {

// Raises a _com_error of the code with the calling thread's error object when pObject says, through
// ISupportErrorInfo, that iid sets one (a null pObject gives none). Never returns.
[[noreturn]] void RaiseError(HRESULT hr, IUnknown* pObject, REFIID iid);

// A failed hr is raised with RaiseError.
inline void Check(HRESULT hr, IUnknown* pObject, REFIID iid)
{
    if (FAILED(hr))
        RaiseError(hr, pObject, iid);
}

// The pointer a wrapper is about to call through; a null one is raised as E_POINTER.
template <typename T>
T* Require(T* pInterface, REFIID iid)
{
    if (pInterface == nullptr)
        RaiseError(E_POINTER, nullptr, iid);
    return pInterface;
}

} // namespace Com
} // namespace Vorlane
