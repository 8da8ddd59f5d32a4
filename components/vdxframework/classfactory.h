// The class factory of the component's classes: no aggregation, one creation function per class.
#pragma once

#include "components/vdxframework/classes.h"
#include "components/vdxframework/module.h"
#include "platform/com/comobject.h"

#include <unknwn.h>

namespace VDxFramework {

class CClassFactory final : public Platform::ComObject<IClassFactory>
{
public:
    explicit CClassFactory(CreateInstanceFunction createInstance) : m_createInstance(createInstance) {}

    STDMETHODIMP CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) override;
    STDMETHODIMP LockServer(BOOL fLock) override;

private:
    ~CClassFactory() override = default;

    CreateInstanceFunction m_createInstance;
    CModuleLock m_moduleLock;
};

} // namespace VDxFramework
