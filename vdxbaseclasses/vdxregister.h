// Entering a framework filter in the system's filter mapper under one of the framework's filter
// categories, with a short name beside it, and removing it again.
#pragma once

#include <windows.h>

// Register (bRegister TRUE): makes the category (merit MERIT_DO_NOT_USE, named "Vorlane Source Filter"
// for CLSID_VDxSourceFilterCategory, "Vorlane Transform Filter" for any other), enters the filter in it
// under its name with merit MERIT_DO_NOT_USE and no pins, and writes "ShortName" beside it. Unregister:
// removes the filter's entry from the category; the category stays. Returns S_OK or the HRESULT of the
// first failing step, with the thread's COM error information set; nothing done before is undone.
// Throws nothing.
HRESULT g_VDxRegisterFilter(REFCLSID clsidFilter, LPCWSTR pFilterName, REFCLSID clsidCategory, LPCWSTR pShortName,
                            BOOL bRegister);
