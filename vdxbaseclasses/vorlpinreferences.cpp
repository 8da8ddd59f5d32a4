#include "vdxbaseclasses/vorlpinreferences.h"

CVorlPinReferences::CVorlPinReferences(CUnknown* pPin, IBaseFilter* pFilter)
    : m_pPin(pPin), m_pFilter(pFilter), m_cOutside(0)
{
}

ULONG CVorlPinReferences::AddRef()
{
    // A first outside reference comes through the filter, which its caller holds meanwhile. When the
    // last outside reference goes on another thread at the same time, the filter's count takes that
    // release and this reference in either order without reaching 0 in between.
    if (InterlockedIncrement(&m_cOutside) == 1 && m_pFilter != nullptr)
        m_pFilter->AddRef();
    return m_pPin->CUnknown::NonDelegatingAddRef();
}

ULONG CVorlPinReferences::Release()
{
    // Read before the pin's count goes down: from then on another thread may delete the pin, and this
    // object with it.
    IBaseFilter* const pFilter = m_pFilter;
    const bool releaseFilter = InterlockedDecrement(&m_cOutside) == 0 && pFilter != nullptr;
    const ULONG count = m_pPin->CUnknown::NonDelegatingRelease();
    // Last: while the filter reference is held, the filter and so its list's reference on the pin stay.
    if (releaseFilter)
        pFilter->Release();
    return count;
}

void CVorlPinReferences::AddListReference()
{
    m_pPin->CUnknown::NonDelegatingAddRef();
}

void CVorlPinReferences::ReleaseListReference()
{
    m_pPin->CUnknown::NonDelegatingRelease();
}
