// The filter framework's COM interfaces and the class ids of its components.
//
// Every method returns HRESULT and is called with the COM calling convention. The numbers in the
// comments are the method's position in the interface's table, IUnknown's three methods being 0 to 2;
// those positions are binary contract with components built apart from this code, so a method is never
// moved, removed or inserted, and no method is overloaded (that would change the table's order).
#pragma once

#include "include/vdxguid.h"

#include <objbase.h>
#include <strmif.h>

// Class ids of the framework's components and filter categories.
VDX_DEFINE_GUID(CLSID_VDxMemAllocator,            0x1D1798E0, 0xFE3C, 0x11D2, 0x8E, 0x84, 0x00, 0x10, 0x4B, 0xB9, 0x24, 0xB2);
VDX_DEFINE_GUID(CLSID_VDxPinAttachment,           0x1D1798E1, 0xFE3C, 0x11D2, 0x8E, 0x84, 0x00, 0x10, 0x4B, 0xB9, 0x24, 0xB2);
VDX_DEFINE_GUID(CLSID_VDxPropertyPage,            0x1D1798E2, 0xFE3C, 0x11D2, 0x8E, 0x84, 0x00, 0x10, 0x4B, 0xB9, 0x24, 0xB2);
VDX_DEFINE_GUID(CLSID_VDxTransformFilterCategory, 0xA7C154B1, 0xC008, 0x11D2, 0x84, 0xEB, 0x00, 0x60, 0x08, 0x96, 0x29, 0x6E);
VDX_DEFINE_GUID(CLSID_VDxSourceFilterCategory,    0xA7C154B2, 0xC008, 0x11D2, 0x84, 0xEB, 0x00, 0x60, 0x08, 0x96, 0x29, 0x6E);

// Interface ids: IID_<interface>, and __uuidof(<interface>) for smart pointers.
#define VDX_DEFINE_IID(iface, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)            \
    struct iface;                                                                  \
    VDX_DEFINE_GUID(IID_##iface, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8);       \
    __CRT_UUID_DECL(iface, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)

VDX_DEFINE_IID(IVDxMemAllocator, 0xD23D42A0, 0xFE39, 0x11D2, 0x8E, 0x84, 0x00, 0x10, 0x4B, 0xB9, 0x24, 0xB2);
VDX_DEFINE_IID(IVDxMediaSample, 0xD23D42A1, 0xFE39, 0x11D2, 0x8E, 0x84, 0x00, 0x10, 0x4B, 0xB9, 0x24, 0xB2);
VDX_DEFINE_IID(IVDxObject, 0xD23D42A3, 0xFE39, 0x11D2, 0x8E, 0x84, 0x00, 0x10, 0x4B, 0xB9, 0x24, 0xB2);
VDX_DEFINE_IID(IVDxPin, 0xD23D42A4, 0xFE39, 0x11D2, 0x8E, 0x84, 0x00, 0x10, 0x4B, 0xB9, 0x24, 0xB2);
VDX_DEFINE_IID(IVDxNotifyPropertyPage, 0xD23D42A5, 0xFE39, 0x11D2, 0x8E, 0x84, 0x00, 0x10, 0x4B, 0xB9, 0x24, 0xB2);
VDX_DEFINE_IID(IVDxMediaSampleProp, 0xDFA51A03, 0x40FE, 0x46EC, 0x87, 0xFB, 0x99, 0x5A, 0xE1, 0x8E, 0xFC, 0x10);
VDX_DEFINE_IID(IVDxAttachmentA, 0x99825EDE, 0x3394, 0x11D3, 0x8E, 0xAD, 0x00, 0x10, 0x4B, 0xB9, 0x24, 0xB2);
VDX_DEFINE_IID(IVDxAttachmentB, 0xE68EA16E, 0x8AD4, 0x11D3, 0x8F, 0x08, 0x00, 0x10, 0x4B, 0xB9, 0x24, 0xB2);

// ---------------------------------------------------------------------------------------------------
// The pin attachment object (CLSID_VDxPinAttachment): a description of the stream that a framework
// output pin carries and hands downstream, shared by the input pins connected behind it.
//
// Content, all of it taken over by TakeOver and compared by IsEqual:
//   code       LONG      identifies the measurement channel whose values the stream carries; two pins
//                        whose objects have the same code carry values of the same channel and scaling.
//                        0 in a new object.
//   name       text      the channel's name, empty in a new object.
//   unit       text      the physical unit of the values, empty in a new object.
//   full scale double    the value that stands for the channel's full range, 1.0 in a new object.
//   value A/B  LONG_PTR  one integer or pointer each, kept for the application; 0 in a new object.
// The change count grows by one with every call that writes the content (set, take over, clear).
// Texts are returned as BSTRs that the caller frees with SysFreeString; a null text pointer sets "".
// The object is safe to use from several threads at once.

// The attachment object's main interface; the framework pins forward AttachmentMethod03 to 20 to it.
struct IVDxObject : public IUnknown
{
    STDMETHOD(GetCode)(LONG* plCode) PURE;                 //  3
    STDMETHOD(SetCode)(LONG lCode) PURE;                   //  4
    STDMETHOD(GetName)(BSTR* pbstrName) PURE;              //  5
    STDMETHOD(SetName)(LPCOLESTR pszName) PURE;            //  6
    STDMETHOD(GetUnit)(BSTR* pbstrUnit) PURE;              //  7
    STDMETHOD(SetUnit)(LPCOLESTR pszUnit) PURE;            //  8
    STDMETHOD(GetFullScale)(double* pdFullScale) PURE;     //  9
    STDMETHOD(SetFullScale)(double dFullScale) PURE;       // 10
    // S_OK when the other attachment object has the same content, S_FALSE when not.
    STDMETHOD(IsEqual)(IUnknown* pOther) PURE;             // 11
    // Copies the whole content of another attachment object (not null) into this one; the other object
    // is read through its IVDxObject. E_POINTER for null, E_NOINTERFACE for an object without IVDxObject.
    STDMETHOD(TakeOver)(IUnknown* pSource) PURE;           // 12
    // Gives the content the values of a new object.
    STDMETHOD(Clear)() PURE;                               // 13
    STDMETHOD(GetChangeCount)(DWORD* pdwCount) PURE;       // 14
    STDMETHOD(GetValueA)(LONG_PTR* pValue) PURE;           // 15
    STDMETHOD(SetValueA)(LONG_PTR value) PURE;             // 16
    STDMETHOD(GetValueB)(LONG_PTR* pValue) PURE;           // 17
    STDMETHOD(SetValueB)(LONG_PTR value) PURE;             // 18
    // The other object takes over this object's content (TakeOver called the other way round).
    STDMETHOD(CopyTo)(IUnknown* pTarget) PURE;             // 19
    // A new attachment object with this object's content, with a reference, as IVDxObject's IUnknown.
    STDMETHOD(Clone)(IUnknown** ppClone) PURE;             // 20
};

// A view of the attachment object for the filters that compare codes; same content, same methods.
struct IVDxAttachmentA : public IUnknown
{
    STDMETHOD(GetName)(BSTR* pbstrName) PURE;              //  3
    STDMETHOD(SetName)(LPCOLESTR pszName) PURE;            //  4
    STDMETHOD(GetUnit)(BSTR* pbstrUnit) PURE;              //  5
    STDMETHOD(SetUnit)(LPCOLESTR pszUnit) PURE;            //  6
    STDMETHOD(SetCode)(LONG lCode) PURE;                   //  7
    STDMETHOD(GetCode)(LONG* plCode) PURE;                 //  8
    STDMETHOD(GetFullScale)(double* pdFullScale) PURE;     //  9
    STDMETHOD(SetFullScale)(double dFullScale) PURE;       // 10
    STDMETHOD(GetChangeCount)(DWORD* pdwCount) PURE;       // 11
    STDMETHOD(GetValueA)(LONG_PTR* pValue) PURE;           // 12
    STDMETHOD(GetValueB)(LONG_PTR* pValue) PURE;           // 13
    STDMETHOD(SetValueB)(LONG_PTR value) PURE;             // 14
    STDMETHOD(IsEqual)(IUnknown* pOther) PURE;             // 15
    STDMETHOD(TakeOver)(IUnknown* pSource) PURE;           // 16
    STDMETHOD(Clear)() PURE;                               // 17
    STDMETHOD(CopyTo)(IUnknown* pTarget) PURE;             // 18
    // Reached through IVDxPin::SetAttachmentA.
    STDMETHOD(SetValueA)(LONG_PTR value) PURE;             // 19
};

// A reading view of the attachment object with the one setter that IVDxPin::SetAttachmentB reaches.
struct IVDxAttachmentB : public IUnknown
{
    STDMETHOD(GetCode)(LONG* plCode) PURE;                 //  3
    STDMETHOD(GetName)(BSTR* pbstrName) PURE;              //  4
    STDMETHOD(GetUnit)(BSTR* pbstrUnit) PURE;              //  5
    STDMETHOD(GetFullScale)(double* pdFullScale) PURE;     //  6
    STDMETHOD(GetValueA)(LONG_PTR* pValue) PURE;           //  7
    STDMETHOD(GetValueB)(LONG_PTR* pValue) PURE;           //  8
    STDMETHOD(SetValueB)(LONG_PTR value) PURE;             //  9
};

// ---------------------------------------------------------------------------------------------------
// The framework's pin interface, on every framework pin: the attachment object and the stream-enabled
// flag flow downstream, the preroll count (a number of samples) flows upstream.
struct IVDxPin : public IUnknown
{
    STDMETHOD(GetAttachment)(IUnknown** ppAttachment) PURE;           //  3
    STDMETHOD(SetAttachment)(IUnknown* pAttachment) PURE;             //  4
    STDMETHOD(UpdateAttachment)() PURE;                               //  5
    STDMETHOD(QueryAttachmentA)(IVDxAttachmentA** ppAttachmentA) PURE; //  6
    STDMETHOD(SetAttachmentA)(LONG_PTR value) PURE;                   //  7: IVDxAttachmentA::SetValueA
    STDMETHOD(QueryAttachmentB)(IVDxAttachmentB** ppAttachmentB) PURE; //  8
    STDMETHOD(SetAttachmentB)(LONG_PTR value) PURE;                   //  9: IVDxAttachmentB::SetValueB
    STDMETHOD(GetStreamEnabled)(BOOL* pbEnabled) PURE;                // 10
    STDMETHOD(SetStreamEnabled)(BOOL bEnabled) PURE;                  // 11
    STDMETHOD(UpdateStreamEnabled)() PURE;                            // 12
    STDMETHOD(GetPreroll)(DWORD* pdwPreroll) PURE;                    // 13
    STDMETHOD(SetPreroll)(DWORD dwPreroll) PURE;                      // 14
    STDMETHOD(UpdatePreroll)() PURE;                                  // 15
};

// The filter's side of its property page: the window to notify and the three messages it is sent.
struct IVDxNotifyPropertyPage : public IUnknown
{
    STDMETHOD(SetNotifyWindow)(HWND hWnd) PURE;                //  3
    STDMETHOD(SetStateMessage)(UINT uMessage) PURE;            //  4
    STDMETHOD(SetConnectionMessage)(UINT uMessage) PURE;       //  5
    STDMETHOD(SetDataChangeMessage)(UINT uMessage) PURE;       //  6
};

// ---------------------------------------------------------------------------------------------------
// The framework's sample allocator (CLSID_VDxMemAllocator) answers IMemAllocator and this interface,
// which marks it as a framework allocator.
struct IVDxMemAllocator : public IUnknown
{
    // The number of samples made by the last Commit and of those not handed out; 0 and 0 when
    // the allocator holds no samples.
    STDMETHOD(GetBufferCounts)(LONG* plAllocated, LONG* plFree) PURE; //  3
};

// Per-sample properties between framework filters, on every sample of the framework allocator.
//
// Unset properties: flags FALSE, counters and codes 0, record time 0 to 0 and not valid, scale and
// range scale 1.0, offset 0.0, sample time 0 to 0. A sample gets these values again when it goes back
// to its allocator. Times are in seconds. The property block carries every property of this interface
// and of IVDxMediaSampleProp (not the platform's IMediaSample properties).
struct IVDxMediaSample : public IUnknown
{
    // The sample holds a value beyond the range of its channel.
    STDMETHOD(GetOverrange)(BOOL* pbOverrange) PURE;                    //  3
    STDMETHOD(SetOverrange)(BOOL bOverrange) PURE;                      //  4
    // A status change of the source falls into the sample.
    STDMETHOD(GetStatusMark)(BOOL* pbStatusMark) PURE;                  //  5
    STDMETHOD(SetStatusMark)(BOOL bStatusMark) PURE;                    //  6
    // A trigger event falls into the sample.
    STDMETHOD(GetTriggerMark)(BOOL* pbTriggerMark) PURE;                //  7
    STDMETHOD(SetTriggerMark)(BOOL bTriggerMark) PURE;                  //  8
    // Values were lost between the previous sample and this one.
    STDMETHOD(GetGap)(BOOL* pbGap) PURE;                                //  9
    STDMETHOD(SetGap)(BOOL bGap) PURE;                                  // 10
    STDMETHOD(GetSequenceNumber)(DWORD* pdwNumber) PURE;                // 11
    STDMETHOD(SetSequenceNumber)(DWORD dwNumber) PURE;                  // 12
    STDMETHOD(GetChannelIndex)(DWORD* pdwIndex) PURE;                   // 13
    STDMETHOD(SetChannelIndex)(DWORD dwIndex) PURE;                     // 14
    STDMETHOD(GetRecordIndex)(DWORD* pdwIndex) PURE;                    // 15
    STDMETHOD(SetRecordIndex)(DWORD dwIndex) PURE;                      // 16
    STDMETHOD(GetUnitCode)(LONG* plCode) PURE;                          // 17
    STDMETHOD(SetUnitCode)(LONG lCode) PURE;                            // 18
    STDMETHOD(GetMarkerCode)(LONG* plCode) PURE;                        // 19
    STDMETHOD(SetMarkerCode)(LONG lCode) PURE;                          // 20
    STDMETHOD(GetRecordTime)(double* pdStart, double* pdEnd, BOOL* pbValid) PURE; // 21
    STDMETHOD(SetRecordTime)(double dStart, double dEnd, BOOL bValid) PURE;       // 22
    STDMETHOD(GetRecordStart)(BOOL* pbRecordStart) PURE;                // 23
    STDMETHOD(SetRecordStart)(BOOL bRecordStart) PURE;                  // 24
    STDMETHOD(GetRecordEnd)(BOOL* pbRecordEnd) PURE;                    // 25
    STDMETHOD(SetRecordEnd)(BOOL bRecordEnd) PURE;                      // 26
    STDMETHOD(GetNewTimeBase)(BOOL* pbNewTimeBase) PURE;                // 27
    STDMETHOD(SetNewTimeBase)(BOOL bNewTimeBase) PURE;                  // 28
    STDMETHOD(GetStreamEnd)(BOOL* pbStreamEnd) PURE;                    // 29
    STDMETHOD(SetStreamEnd)(BOOL bStreamEnd) PURE;                      // 30
    // Gives every property its unset value.
    STDMETHOD(ResetProperties)() PURE;                                  // 31
    // All properties as one block that the callee allocates with CoTaskMemAlloc and the caller frees
    // with CoTaskMemFree. Its layout belongs to the allocator component; only a block that a sample
    // gave is accepted by SetPropertyBlock (else E_INVALIDARG, nothing changed).
    STDMETHOD(GetPropertyBlock)(DWORD* pdwSize, BYTE** ppBlock) PURE;   // 32
    STDMETHOD(SetPropertyBlock)(DWORD dwSize, const BYTE* pBlock) PURE; // 33
    // The value that stands for the full range of the sample's values, in the sample's own scale.
    STDMETHOD(GetRangeScale)(double* pdRangeScale) PURE;                // 34
    STDMETHOD(SetRangeScale)(double dRangeScale) PURE;                  // 35
    // A value of the sample stands for value * scale + offset in the channel's unit.
    STDMETHOD(GetScale)(double* pdScale) PURE;                          // 36
    STDMETHOD(GetOffset)(double* pdOffset) PURE;                        // 37
    STDMETHOD(SetOffset)(double dOffset) PURE;                          // 38
    STDMETHOD(SetScale)(double dScale) PURE;                            // 39
    // One 64-bit value kept for the application.
    STDMETHOD(GetUserData)(LONGLONG* pllData) PURE;                     // 40
    STDMETHOD(SetUserData)(LONGLONG llData) PURE;                       // 41
};

// The sample's own time: the stream time of its first and last value, in seconds.
struct IVDxMediaSampleProp : public IVDxMediaSample
{
    STDMETHOD(GetSampleTime)(double* pdStart, double* pdEnd) PURE;      // 42
    STDMETHOD(SetSampleTime)(double dStart, double dEnd) PURE;          // 43
};
