// What the DLL registers of the resample filter: its setup record for the system's filter mapper and
// the values of its entry in the framework's filter category.
#pragma once

#include "platform/dshow/setup.h"

extern const AMOVIESETUP_FILTER g_VDxResampleSetup;

// The class's name, also the filter's name in the filter mapper and its instance name in the category.
extern const wchar_t g_VDxResampleName[];
// The short name beside the category entry; the same text as the DLL's string 1000.
extern const wchar_t g_VDxResampleShortName[];
