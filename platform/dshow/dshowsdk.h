// The system headers that the DirectShow stand-in builds on. dshow.h would otherwise pull in
// strsafe.h, which marks the C library's string and printf functions as deprecated for every
// file included after it, and switch off the shell's string functions.
#pragma once

#ifndef NO_DSHOW_STRSAFE
#define NO_DSHOW_STRSAFE
#endif

#include <windows.h>
#include <shlwapi.h>
#include <dshow.h>
