// The class factory of the component's classes: no aggregation, one creation function per class.
#pragma once

#include "components/vdxframework/classes.h"
#include "components/vdxframework/module.h"

#include <unknwn.h>

#include <atomic>

namespace VDxFramework {

class CClassFactory final : public IClassFactory
{
public:
    explicit CClassFactory(CreateInstanceFunction createInstance) : m_createInstance(createInstance) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) override;
    STDMETHODIMP LockServer(BOOL fLock) override;

private:
    ~CClassFactory() = default;

    std::atomic<ULONG> m_refs{1};
    CreateInstanceFunction m_createInstance;
    CModuleLock m_moduleLock;
};

} // namespace VDxFramework
