// The resample filter's class id and its own COM interface, through which an application reads and
// changes the filter's settings. The positions of the methods (IUnknown's three being 0 to 2) are
// binary contract with the applications: no method is moved, removed, inserted or overloaded.
#pragma once

#include "include/vdxinterfaces.h"

VDX_DEFINE_GUID(CLSID_VDxResample, 0x2B872D99, 0x7410, 0x49DE, 0xA8, 0x41, 0x8F, 0xF8, 0xC6, 0x8E, 0x0F, 0xD9);
VDX_DEFINE_IID(IVDxResample, 0x776834D6, 0x48DE, 0x4CC1, 0x89, 0xBB, 0x2D, 0x88, 0x1C, 0x88, 0x14, 0xD8);

// Getters write their value and return S_OK; a null pointer gives E_VORL_ASSERTION with COM error
// information (GetOverrangeLevel: E_POINTER). A setter that refuses its value changes nothing and
// returns E_VORL_ASSERTION with COM error information naming the failed condition.
struct IVDxResample : public IUnknown
{
    // Decimation factor: the numerator of the reduced factor pair, 0 until one is set. Values > 1.
    STDMETHOD(GetDecimationFactor)(LONG* value) PURE;                              //  3
    STDMETHOD(SetDecimationFactor)(LONG decimationFactor) PURE;                    //  4
    // Interpolation factor: the denominator of the reduced pair, 1 until set. Values > 1; set the
    // decimation factor first (with none set, the pair stays 0/1).
    STDMETHOD(GetInterpolationFactor)(LONG* value) PURE;                           //  5
    STDMETHOD(SetInterpolationFactor)(LONG interpolationFactor) PURE;              //  6
    // Output samples delivered after a restart besides preroll and postroll; 0 in a new filter. Values > 0.
    STDMETHOD(GetOutputSampleCount)(LONG* value) PURE;                             //  7
    STDMETHOD(SetOutputSampleCount)(LONG outputSampleCount) PURE;                  //  8
    // Stop-band attenuation in dB, 20 to 140; 80 in a new filter.
    STDMETHOD(GetAttenuation)(double* value) PURE;                                 //  9
    STDMETHOD(SetAttenuation)(double attenuation) PURE;                            // 10
    // Passband edge as a fraction of the usable band, 0.01 to 0.99; 0.9 in a new filter.
    STDMETHOD(GetPassband)(double* value) PURE;                                    // 11
    STDMETHOD(SetPassband)(double passband) PURE;                                  // 12
    // Input buffers' worth of samples that one output buffer holds, at most 100; 5 in a new filter.
    // Set only while the filter is stopped; acts at the next output connection.
    STDMETHOD(GetMediaSampleReductFactor)(ULONG* value) PURE;                      // 13
    STDMETHOD(SetMediaSampleReductFactor)(ULONG mediaSampleReductFactor) PURE;     // 14
    // Overrange level in percent; 110 in a new filter (levels above 100 check nothing). The setter
    // returns E_INVALIDARG without error information for a level that is not above 0.
    STDMETHOD(GetOverrangeLevel)(double* percent) PURE;                            // 15
    STDMETHOD(SetOverrangeLevel)(double percent) PURE;                             // 16
    // Least number of output buffers, 1 to 10; 1 in a new filter. Set only while the filter is stopped.
    STDMETHOD(GetMediaSampleCount)(ULONG* value) PURE;                             // 17
    STDMETHOD(SetMediaSampleCount)(ULONG mediaSampleCount) PURE;                   // 18
};
