// Setup records of a filter and the registration of COM servers built on the layer.
#pragma once

#include "dshowsdk.h"

typedef REGPINTYPES AMOVIESETUP_MEDIATYPE;

// The fields of REGFILTERPINS, with a constant pin name so that static tables can hold literals.
struct AMOVIESETUP_PIN
{
    const WCHAR* strName;
    BOOL bRendered;
    BOOL bOutput;
    BOOL bZero;
    BOOL bMany;
    const CLSID* clsConnectsToFilter;
    const WCHAR* strConnectsToPin;
    UINT nMediaTypes;
    const AMOVIESETUP_MEDIATYPE* lpMediaType;
};

struct AMOVIESETUP_FILTER
{
    const CLSID* clsID;
    const WCHAR* strName;
    DWORD dwMerit;
    UINT nPins;
    const AMOVIESETUP_PIN* lpPin;
};

typedef AMOVIESETUP_FILTER* LPAMOVIESETUP_FILTER;

// Adds (bRegister TRUE) or removes one filter's setup record in the legacy DirectShow filter
// category; removing a record that is not there succeeds.
HRESULT AMovieSetupRegisterFilter2(const AMOVIESETUP_FILTER* pFilter, IFilterMapper2* pMapper,
                                   BOOL bRegister);

// Registers every class of g_Templates: the COM keys CLSID\{...} (name, InprocServer32 with the
// module's path and ThreadingModel "Both"), then the setup records through IFilterMapper2, or
// IFilterMapper where that is missing. bRegister FALSE removes the records, then the keys.
STDAPI AMovieDllRegisterServer2(BOOL bRegister);
