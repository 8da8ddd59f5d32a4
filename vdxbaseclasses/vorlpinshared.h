// What the framework's input and output pins do alike: their id, reading their attachment object,
// and handing a value to or taking one from the nearest framework pins of one side.
#pragma once

#include "include/vdxinterfaces.h"
#include "vdxbaseclasses/vorlbasefilter.h"

namespace Vorlane {
namespace Pins {

// IPin::QueryId of a framework pin: its index in pFilter + 1 in decimal, CoTaskMemAlloc'ed.
HRESULT QueryPinId(CVorlBaseFilter* pFilter, const CBasePin* pPin, LPWSTR* pId);

// IVDxPin::GetAttachment: E_POINTER for a null out pointer, E_FAIL without an object, else the object
// with a reference.
HRESULT GetAttachment(IUnknown* pAttachment, IUnknown** ppAttachment);
// IVDxPin::QueryAttachmentA/B: the object's interface iid (E_POINTER, E_FAIL as above).
HRESULT QueryAttachment(IUnknown* pAttachment, REFIID iid, void** ppInterface);

// NonDelegatingQueryInterface of a framework pin: IVDxObject gives the pin object itself (its own
// non-delegating IUnknown, the token by which a framework pin is known), IVDxPin the pin's IVDxPin
// part, both with a reference; every other id goes to the platform pin's query.
template <typename Pin, typename PlatformQuery>
HRESULT QueryFrameworkPin(Pin* pPin, REFIID riid, void** ppv, PlatformQuery platformQuery)
{
    CheckPointer(ppv, E_POINTER);
    if (riid == IID_IVDxObject) {
        *ppv = static_cast<INonDelegatingUnknown*>(pPin);
        pPin->NonDelegatingAddRef();
        return S_OK;
    }
    if (riid == IID_IVDxPin)
        return GetInterface(static_cast<IVDxPin*>(pPin), ppv);
    return platformQuery();
}

// The nearest framework pins behind pPin in its own direction (upstream of an input pin, downstream of
// an output pin).
HRESULT FindNearestVDxPins(IPin* pPin, PIN_DIRECTION direction, CVorlInterfaceList& pins);

// Calls apply on each of the nearest framework pins in order, stopping at the first failure: the walk's
// failure, the last call's result, or S_OK when there is none.
template <typename Apply>
HRESULT PushToNearestVDxPins(IPin* pPin, PIN_DIRECTION direction, Apply apply)
{
    CVorlInterfaceList pins;
    HRESULT hr = FindNearestVDxPins(pPin, direction, pins);
    if (FAILED(hr))
        return hr;
    for (size_t i = 0; i < pins.Count(); ++i) {
        hr = apply(pins.At<IVDxPin>(i));
        if (FAILED(hr))
            break;
    }
    return hr;
}

} // namespace Pins
} // namespace Vorlane
