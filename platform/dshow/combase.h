// COM object basics of the DirectShow base classes: the count of live objects that
// DllCanUnloadNow reads, and CUnknown with its non-delegating identity for aggregation.
#pragma once

#include "dshowsdk.h"

// The IUnknown of an object itself, distinct from the owner's IUnknown that its interfaces
// delegate to when it is aggregated. The layout matches IUnknown's three slots.
struct INonDelegatingUnknown
{
    virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;
};

// Every object of the layer counts itself as alive from construction to destruction.
class CBaseObject
{
public:
    // The name is for a reader of the code only: it is not kept.
    explicit CBaseObject(LPCWSTR pName);
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;
    virtual ~CBaseObject();

    static LONG ObjectsActive();

private:
    static volatile LONG m_cObjects;
};

class CUnknown : public INonDelegatingUnknown, public CBaseObject
{
public:
    // pUnk is the owner when aggregated; null makes the object its own owner.
    CUnknown(LPCWSTR pName, LPUNKNOWN pUnk, HRESULT* phr = nullptr);

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
    ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

    LPUNKNOWN GetOwner() const { return m_pUnknown; }

protected:
    volatile LONG m_cRef;

private:
    const LPUNKNOWN m_pUnknown;
};

// Hands out an interface pointer with a reference taken on it.
HRESULT GetInterface(LPUNKNOWN pUnk, void** ppv);

// The IUnknown part of every interface of a CUnknown-based class: delegate to the owner.
#define DECLARE_IUNKNOWN                                                                 \
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override                        \
    {                                                                                    \
        return GetOwner()->QueryInterface(riid, ppv);                                    \
    }                                                                                    \
    STDMETHODIMP_(ULONG) AddRef() override { return GetOwner()->AddRef(); }              \
    STDMETHODIMP_(ULONG) Release() override { return GetOwner()->Release(); }

#define CheckPointer(p, ret)                                                             \
    do {                                                                                 \
        if ((p) == nullptr)                                                              \
            return (ret);                                                                \
    } while (0)
