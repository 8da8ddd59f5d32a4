// The walk from a pin to the nearest pins (or filters) that answer an interface, through filters that
// do not, in one direction: downstream from an output pin, upstream from an input pin.
#include "vdxbaseclasses/vorlbasefilter.h"

#include "vdxbaseclasses/vorlheld.h"

namespace {

using Vorlane::Held;

// Collects the interface of pObject when it answers; true when it did.
bool Collect(IUnknown* pObject, REFIID iid, CVorlInterfaceList& found)
{
    IUnknown* pInterface = nullptr;
    if (FAILED(pObject->QueryInterface(iid, reinterpret_cast<void**>(&pInterface))) || pInterface == nullptr)
        return false;
    found.Append(pInterface);
    return true;
}

} // namespace

HRESULT CVorlBaseFilter::WalkConnectedVDxPins(PIN_DIRECTION direction, IPin* pStartPin, REFIID iid,
                                              CVorlInterfaceList& found)
{
    PIN_DIRECTION startDirection;
    HRESULT hr = pStartPin->QueryDirection(&startDirection);
    if (FAILED(hr))
        return hr;
    if (startDirection != direction)
        return E_INVALIDARG;

    Held<IPin> peer;
    if (FAILED(pStartPin->ConnectedTo(&peer.p)) || peer.p == nullptr)
        return S_OK;
    if (Collect(peer.p, iid, found))
        return S_OK;

    PIN_INFO info = {};
    hr = peer.p->QueryPinInfo(&info);
    if (FAILED(hr))
        return S_OK;
    Held<IBaseFilter> filter;
    filter.p = info.pFilter;
    if (filter.p == nullptr || Collect(filter.p, iid, found))
        return S_OK;

    FILTER_INFO filterInfo = {};
    if (FAILED(filter.p->QueryFilterInfo(&filterInfo)))
        return S_OK;
    Held<IFilterGraph> graph;
    graph.p = filterInfo.pGraph;
    Held<IEnumPins> pins;
    if (FAILED(filter.p->EnumPins(&pins.p)) || pins.p == nullptr)
        return S_OK;
    for (;;) {
        Held<IPin> pin;
        ULONG fetched = 0;
        if (pins.p->Next(1, &pin.p, &fetched) != S_OK || pin.p == nullptr)
            break;
        PIN_DIRECTION pinDirection;
        if (SUCCEEDED(pin.p->QueryDirection(&pinDirection)) && pinDirection == direction)
            WalkConnectedVDxPins(direction, pin.p, iid, found);
    }
    return S_OK;
}
