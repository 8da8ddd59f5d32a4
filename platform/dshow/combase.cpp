/*
 * Counts live objects for the whole module and gives each CUnknown a reference count and an owner.
 * Interface calls go to the owner, which is either the outer object or, without one, the object's
 * own non-delegating methods.
 */
#include "combase.h"

volatile LONG CBaseObject::m_cObjects = 0;

CBaseObject::CBaseObject(LPCWSTR)
{
    InterlockedIncrement(&m_cObjects);
}

CBaseObject::~CBaseObject()
{
    InterlockedDecrement(&m_cObjects);
}

LONG CBaseObject::ObjectsActive()
{
    return InterlockedCompareExchange(&m_cObjects, 0, 0);
}

// The count starts at 0, so the creator must take the first reference. Without an outer object,
// the non-delegating part is reinterpreted as an IUnknown; this works only while its three methods
// keep IUnknown's order and signatures.
CUnknown::CUnknown(LPCWSTR pName, LPUNKNOWN pUnk, HRESULT*)
    : CBaseObject(pName),
      m_cRef(0),
      m_pUnknown(pUnk != nullptr
                     ? pUnk
                     : reinterpret_cast<LPUNKNOWN>(static_cast<INonDelegatingUnknown*>(this)))
{
}

HRESULT STDMETHODCALLTYPE CUnknown::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    CheckPointer(ppv, E_POINTER);
    if (riid == IID_IUnknown)
        return GetInterface(reinterpret_cast<LPUNKNOWN>(static_cast<INonDelegatingUnknown*>(this)), ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingAddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingRelease()
{
    LONG lRef = InterlockedDecrement(&m_cRef);
    if (lRef == 0) {
        // A destructor that hands out and drops a reference must not delete the object again.
        m_cRef = 1;
        delete this;
        // The members are gone after the delete, so a constant is returned instead of m_cRef.
        return 0;
    }
    return static_cast<ULONG>(lRef);
}

HRESULT GetInterface(LPUNKNOWN pUnk, void** ppv)
{
    CheckPointer(ppv, E_POINTER);
    *ppv = pUnk;
    // The call is virtual: for the pointer passed by NonDelegatingQueryInterface it lands in
    // NonDelegatingAddRef, including a derived class's override.
    pUnk->AddRef();
    return S_OK;
}
