// The preroll test filter as a COM class of the test DLL vdxprerolltestfilter.dll, for graphs of the
// system's filter graph manager: its shape is set through IVdxPrerollTestFilter before streaming starts.
#pragma once

#include <objbase.h>

// The filter's class id is the preroll test filter's own (CLSID_PrerollTestFilter).
inline const GUID IID_IVdxPrerollTestFilter = {0x6c0e7b3a, 0x2f1d, 0x4b8e, {0x9a, 0x47, 0x13, 0xc5, 0xd2, 0xe8, 0xf6, 0x10}};
MIDL_INTERFACE("6C0E7B3A-2F1D-4B8E-9A47-13C5D2E8F610")
IVdxPrerollTestFilter : public IUnknown
{
    // Output j is input j * k + l; the upstream request is P_out * k + l. k > 0.
    virtual HRESULT STDMETHODCALLTYPE SetShape(UINT32 k, UINT32 l) = 0;
    // The decimate factor: k on the integer path, or the fractional factor given.
    virtual HRESULT STDMETHODCALLTYPE SetFractionalFactor(BOOL bFractional, double dFactor) = 0;
    // Output buffers of capacity samples; takes effect at the next connection of the output pin.
    virtual HRESULT STDMETHODCALLTYPE SetCapacity(long capacity) = 0;
    // Transform restarts since the filter was made.
    virtual HRESULT STDMETHODCALLTYPE GetResetCount(long* pCount) = 0;
};
__CRT_UUID_DECL(IVdxPrerollTestFilter, 0x6c0e7b3a, 0x2f1d, 0x4b8e, 0x9a, 0x47, 0x13, 0xc5, 0xd2, 0xe8, 0xf6, 0x10)

// Exported by the DLL: the transforms and filters of the test family alive in it.
using VdxPrerollTestLiveObjectsFunction = long(WINAPI*)();
