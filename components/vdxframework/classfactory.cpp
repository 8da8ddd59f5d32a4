/*
 * Object creation is forwarded to the stored creation function once the out pointer is nulled,
 * while server locks go to the module's count, not the factory's.
 */
#include "components/vdxframework/classfactory.h"

namespace VDxFramework {

STDMETHODIMP CClassFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    if (pUnkOuter != nullptr)
        return CLASS_E_NOAGGREGATION;
    return m_createInstance(riid, ppv);
}

STDMETHODIMP CClassFactory::LockServer(BOOL fLock)
{
    if (fLock)
        VDxFramework::LockServer();
    else
        UnlockServer();
    return S_OK;
}

} // namespace VDxFramework
