// Raising COM errors with the callee's error object, as _com_issue_errorex documents it.
#include "vdxbaseclasses/vorlcomcall.h"

#include <comdef.h>

namespace Vorlane {
namespace Com {

void RaiseError(HRESULT hr, IUnknown* pObject, REFIID iid)
{
    IErrorInfo* pErrorInfo = nullptr;
    ISupportErrorInfo* pSupport = nullptr;
    if (pObject != nullptr && SUCCEEDED(pObject->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&pSupport)))) {
        if (pSupport->InterfaceSupportsErrorInfo(iid) == S_OK && GetErrorInfo(0, &pErrorInfo) != S_OK)
            pErrorInfo = nullptr;
        pSupport->Release();
    }
    // The _com_error takes over the reference on the error object.
    throw _com_error(hr, pErrorInfo);
}

} // namespace Com
} // namespace Vorlane
