// CreatePosPassThru: an object, aggregated by a pin or filter, that answers IMediaSeeking and
// IMediaPosition by passing every call upstream: to the pin that the given input pin is
// connected to, or when that pin lacks the interface, to its filter.
#pragma once

#include "combase.h"

// pAgg owns the new object; pPin is the input pin whose upstream side is asked (null: none,
// every call then fails with VFW_E_NOT_CONNECTED). bRenderer is accepted and not used.
// *ppPassThru receives the object's non-delegating IUnknown with one reference.
STDAPI CreatePosPassThru(LPUNKNOWN pAgg, BOOL bRenderer, IPin* pPin, IUnknown** ppPassThru);
