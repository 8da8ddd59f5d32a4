#include "vdxbaseclasses/vorlpinreferences.h"

CVorlPinReferences::CVorlPinReferences(volatile LONG& count, CBaseObject* pPin, IBaseFilter* pFilter)
    : m_cRef(count), m_cOutside(0), m_pPin(pPin), m_pFilter(pFilter)
{
}

ULONG CVorlPinReferences::AddRef()
{
    const LONG count = InterlockedIncrement(&m_cRef);
    // A first outside reference comes through the filter, which its caller holds meanwhile. When the
    // last outside reference goes on another thread at the same time, the filter's count takes that
    // release and this reference in either order without reaching 0 in between.
    if (InterlockedIncrement(&m_cOutside) == 1 && m_pFilter != nullptr)
        m_pFilter->AddRef();
    return static_cast<ULONG>(count);
}

ULONG CVorlPinReferences::Release()
{
    return Drop(true);
}

void CVorlPinReferences::AddListReference()
{
    InterlockedIncrement(&m_cRef);
}

void CVorlPinReferences::ReleaseListReference()
{
    Drop(false);
}

ULONG CVorlPinReferences::Drop(bool outside)
{
    // Read before the count goes down: from then on another thread may delete the pin.
    IBaseFilter* const pFilter = m_pFilter;
    const bool releaseFilter = outside && InterlockedDecrement(&m_cOutside) == 0 && pFilter != nullptr;
    const LONG count = InterlockedDecrement(&m_cRef);
    if (count == 0) {
        // A destructor that hands out and drops a reference must not delete the pin again.
        m_cRef = 1;
        delete m_pPin;
    }
    // Last: while the filter reference is held, the filter and so its list's reference on the pin stay.
    if (releaseFilter)
        pFilter->Release();
    return static_cast<ULONG>(count);
}
