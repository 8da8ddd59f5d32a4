/*
 * Registers a filter description with the filter mapper under the legacy filter category, or
 * removes it, translating the setup structures into the records the mapper takes.
 */
#include "combase.h"
#include "notregistered.h"
#include "setup.h"

#include <new>
#include <vector>

HRESULT AMovieSetupRegisterFilter2(const AMOVIESETUP_FILTER* pFilter, IFilterMapper2* pMapper, BOOL bRegister)
{
    CheckPointer(pFilter, E_POINTER);
    CheckPointer(pMapper, E_POINTER);
    if (!bRegister) {
        HRESULT hr = pMapper->UnregisterFilter(&CLSID_LegacyAmFilterCategory, nullptr, *pFilter->clsID);
        // File-not-found and path-not-found results count as success, so removing a filter that is
        // already gone does not fail.
        return IsNotRegistered(hr) ? S_OK : hr;
    }
    std::vector<REGFILTERPINS> pins;
    try {
        pins.resize(pFilter->nPins);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    for (UINT p = 0; p < pFilter->nPins; ++p) {
        const AMOVIESETUP_PIN& pin = pFilter->lpPin[p];
        pins[p] = REGFILTERPINS{const_cast<LPWSTR>(pin.strName), pin.bRendered, pin.bOutput, pin.bZero,
                                pin.bMany, pin.clsConnectsToFilter, pin.strConnectsToPin, pin.nMediaTypes,
                                pin.lpMediaType};
    }
    REGFILTER2 record{};
    record.dwVersion = 1;
    record.dwMerit = pFilter->dwMerit;
    record.cPins = pFilter->nPins;
    // The record only points at the pin array, so the vector must stay alive until RegisterFilter
    // returns.
    record.rgPins = pins.data();
    // The instance is named by the class id (null), the name that unregistering looks for.
    return pMapper->RegisterFilter(*pFilter->clsID, pFilter->strName, nullptr, &CLSID_LegacyAmFilterCategory,
                                   nullptr, &record);
}

