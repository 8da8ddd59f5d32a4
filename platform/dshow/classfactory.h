// The class-factory table of a COM server built on the layer, its class factory and the DLL
// entry points that serve it. The server defines g_Templates and g_cTemplates.
#pragma once

#include "combase.h"
#include "setup.h"
#include "platform/com/comobject.h"

typedef CUnknown*(CALLBACK* LPFNNewCOMObject)(LPUNKNOWN pUnkOuter, HRESULT* phr);
typedef void(CALLBACK* LPFNInitRoutine)(BOOL bLoading, const CLSID* rclsid);

class CFactoryTemplate
{
public:
    const WCHAR* m_Name;
    const CLSID* m_ClsID;
    LPFNNewCOMObject m_lpfnNew;
    LPFNInitRoutine m_lpfnInit;
    const AMOVIESETUP_FILTER* m_pAMovieSetup_Filter;

    BOOL IsClassID(REFCLSID rclsid) const { return IsEqualCLSID(*m_ClsID, rclsid); }
    CUnknown* CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) const { return m_lpfnNew(pUnk, phr); }
};

extern CFactoryTemplate g_Templates[];
extern int g_cTemplates;
// The module that DllEntryPoint was called for; registration takes its path from it.
extern HINSTANCE g_hInst;

class CClassFactory final : public Platform::ComObject<IClassFactory>, public CBaseObject
{
public:
    // With one reference, its creator's.
    explicit CClassFactory(const CFactoryTemplate* pTemplate);

    // An outer unknown only with IID_IUnknown; the new object is asked for riid.
    STDMETHODIMP CreateInstance(LPUNKNOWN pUnkOuter, REFIID riid, void** ppv) override;
    STDMETHODIMP LockServer(BOOL fLock) override;

    static BOOL IsLocked();

private:
    const CFactoryTemplate* m_pTemplate;
    static volatile LONG m_cLocked;
};

// Records the module, turns off thread notifications and runs the templates' init routines.
BOOL WINAPI DllEntryPoint(HINSTANCE hInstance, ULONG ulReason, LPVOID pv);
