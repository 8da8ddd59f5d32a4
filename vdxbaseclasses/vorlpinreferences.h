// CVorlPinReferences: the reference count of a framework pin. The pin counts its own references (its
// filter's list holds one of them), and while anyone but that list holds the pin, the pin holds one
// reference on its filter: a caller that keeps a pin keeps the filter that every pin call reads.
#pragma once

#include "platform/dshow/streams.h"

class CVorlPinReferences
{
public:
    // count is the pin's own counter (CUnknown's); pFilter may be null (nothing is then held).
    CVorlPinReferences(volatile LONG& count, CBaseObject* pPin, IBaseFilter* pFilter);
    CVorlPinReferences(const CVorlPinReferences&) = delete;
    CVorlPinReferences& operator=(const CVorlPinReferences&) = delete;

    // A reference of anyone but the filter's list; the first of them takes one on the filter. Returns
    // the pin's new count.
    ULONG AddRef();
    // Gives one back and returns the pin's new count. At count 0 the pin is deleted; then, after the
    // last outside reference, the filter's reference is given back (which may delete the filter and,
    // through its list, the pin).
    ULONG Release();
    // The filter list's reference: it counts on the pin only.
    void AddListReference();
    void ReleaseListReference();

private:
    ULONG Drop(bool outside);

    volatile LONG& m_cRef;        // every reference, the list's included: what AddRef and Release return
    volatile LONG m_cOutside;     // those of anyone but the list
    CBaseObject* const m_pPin;
    IBaseFilter* const m_pFilter;
};
