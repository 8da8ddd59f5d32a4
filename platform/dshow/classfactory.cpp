/*
 * Turns the server's g_Templates table into COM class objects. DllGetClassObject finds the entry
 * for a class id and wraps it in a CClassFactory, whose CreateInstance calls the entry's creation
 * function. The lock count and the count of live objects together decide whether the DLL may be
 * unloaded.
 */
#include "classfactory.h"

#include <new>

HINSTANCE g_hInst = nullptr;
volatile LONG CClassFactory::m_cLocked = 0;

CClassFactory::CClassFactory(const CFactoryTemplate* pTemplate)
    : CBaseObject(L"Class factory"), m_pTemplate(pTemplate)
{
}

STDMETHODIMP CClassFactory::CreateInstance(LPUNKNOWN pUnkOuter, REFIID riid, void** ppv)
{
    CheckPointer(ppv, E_POINTER);
    *ppv = nullptr;
    // Under aggregation the outer object must get the inner object's own IUnknown, so no other
    // interface may be asked for at creation.
    if (pUnkOuter != nullptr && !IsEqualIID(riid, IID_IUnknown))
        return E_NOINTERFACE;
    HRESULT hr = S_OK;
    CUnknown* pObject = m_pTemplate->CreateInstance(pUnkOuter, &hr);
    // A creation function may return null without setting an error; that case is reported as out
    // of memory.
    if (pObject == nullptr)
        return FAILED(hr) ? hr : E_OUTOFMEMORY;
    if (FAILED(hr)) {
        // Nobody holds a reference yet, so the object is deleted directly rather than released.
        delete pObject;
        return hr;
    }
    // The object's own reference for the query, dropped again after it.
    pObject->NonDelegatingAddRef();
    // The non-delegating query reaches the object itself even when it has an outer owner. If riid
    // is refused, the release below drops the last reference and destroys the object.
    hr = pObject->NonDelegatingQueryInterface(riid, ppv);
    pObject->NonDelegatingRelease();
    return hr;
}

STDMETHODIMP CClassFactory::LockServer(BOOL fLock)
{
    if (fLock)
        InterlockedIncrement(&m_cLocked);
    else
        InterlockedDecrement(&m_cLocked);
    return S_OK;
}

BOOL CClassFactory::IsLocked()
{
    return InterlockedCompareExchange(&m_cLocked, 0, 0) > 0;
}

STDAPI DllGetClassObject(REFCLSID rClsID, REFIID riid, void** pv)
{
    CheckPointer(pv, E_POINTER);
    *pv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory))
        return E_NOINTERFACE;
    for (int i = 0; i < g_cTemplates; ++i) {
        if (!g_Templates[i].IsClassID(rClsID))
            continue;
        auto* pFactory = new (std::nothrow) CClassFactory(&g_Templates[i]);
        if (pFactory == nullptr)
            return E_OUTOFMEMORY;
        // riid is IUnknown or IClassFactory: the same pointer, with the creator's reference.
        *pv = static_cast<IClassFactory*>(pFactory);
        return S_OK;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllCanUnloadNow()
{
    // Factories are counted too, as CBaseObject is one of their bases, so a client that merely
    // holds a factory keeps the DLL loaded.
    return CClassFactory::IsLocked() || CBaseObject::ObjectsActive() != 0 ? S_FALSE : S_OK;
}

BOOL WINAPI DllEntryPoint(HINSTANCE hInstance, ULONG ulReason, LPVOID)
{
    switch (ulReason) {
    case DLL_PROCESS_ATTACH:
        g_hInst = hInstance;
        DisableThreadLibraryCalls(hInstance);
        // Init routines run inside the loader's call, under its lock, so they must not load
        // libraries or wait for other threads. They get TRUE here and FALSE on detach.
        for (int i = 0; i < g_cTemplates; ++i)
            if (g_Templates[i].m_lpfnInit != nullptr)
                g_Templates[i].m_lpfnInit(TRUE, g_Templates[i].m_ClsID);
        break;
    case DLL_PROCESS_DETACH:
        for (int i = 0; i < g_cTemplates; ++i)
            if (g_Templates[i].m_lpfnInit != nullptr)
                g_Templates[i].m_lpfnInit(FALSE, g_Templates[i].m_ClsID);
        break;
    default:
        break;
    }
    return TRUE;
}
