// CVorlPinReferences: the outside references of a framework pin. The pin counts its own references
// through CUnknown (its filter's list holds one of them), and while anyone but that list holds the pin,
// the pin holds one reference on its filter: a caller that keeps a pin keeps the filter that every pin
// call reads.
#pragma once

#include "platform/dshow/streams.h"

class CVorlPinReferences
{
public:
    // pPin is the pin that holds this object; pFilter may be null (nothing is then held).
    CVorlPinReferences(CUnknown* pPin, IBaseFilter* pFilter);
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
    CUnknown* const m_pPin;
    IBaseFilter* const m_pFilter;
    volatile LONG m_cOutside;     // the pin's references held by anyone but the list
};
