// A pair of filters built on the DirectShow stand-in, for its tests: a source that pushes numbered
// samples from a thread of its own and a sink that records what arrives. Both are COM classes of
// the test DLL and can also be made directly in a test program.
#pragma once

#include <streams.h>

// {6A0D3F10-5B21-4C9E-9A41-3D7E2B1C0A01}
inline const GUID CLSID_DshowTestSource = {0x6a0d3f10, 0x5b21, 0x4c9e, {0x9a, 0x41, 0x3d, 0x7e, 0x2b, 0x1c, 0x0a, 0x01}};
// {6A0D3F10-5B21-4C9E-9A41-3D7E2B1C0A02}
inline const GUID CLSID_DshowTestSink = {0x6a0d3f10, 0x5b21, 0x4c9e, {0x9a, 0x41, 0x3d, 0x7e, 0x2b, 0x1c, 0x0a, 0x02}};
// The media type of the test stream: one major type, two subtypes, a four-byte format block.
// {6A0D3F10-5B21-4C9E-9A41-3D7E2B1C0A10}
inline const GUID MEDIATYPE_DshowTest = {0x6a0d3f10, 0x5b21, 0x4c9e, {0x9a, 0x41, 0x3d, 0x7e, 0x2b, 0x1c, 0x0a, 0x10}};
// {6A0D3F10-5B21-4C9E-9A41-3D7E2B1C0A11}
inline const GUID MEDIASUBTYPE_DshowTestA = {0x6a0d3f10, 0x5b21, 0x4c9e, {0x9a, 0x41, 0x3d, 0x7e, 0x2b, 0x1c, 0x0a, 0x11}};
// {6A0D3F10-5B21-4C9E-9A41-3D7E2B1C0A12}
inline const GUID MEDIASUBTYPE_DshowTestB = {0x6a0d3f10, 0x5b21, 0x4c9e, {0x9a, 0x41, 0x3d, 0x7e, 0x2b, 0x1c, 0x0a, 0x12}};
// {6A0D3F10-5B21-4C9E-9A41-3D7E2B1C0A13}
inline const GUID FORMAT_DshowTest = {0x6a0d3f10, 0x5b21, 0x4c9e, {0x9a, 0x41, 0x3d, 0x7e, 0x2b, 0x1c, 0x0a, 0x13}};
// {6A0D3F10-5B21-4C9E-9A41-3D7E2B1C0A20}
inline const GUID IID_IDshowTestSource = {0x6a0d3f10, 0x5b21, 0x4c9e, {0x9a, 0x41, 0x3d, 0x7e, 0x2b, 0x1c, 0x0a, 0x20}};
// {6A0D3F10-5B21-4C9E-9A41-3D7E2B1C0A21}
inline const GUID IID_IDshowTestSink = {0x6a0d3f10, 0x5b21, 0x4c9e, {0x9a, 0x41, 0x3d, 0x7e, 0x2b, 0x1c, 0x0a, 0x21}};

// Format bytes of the types that the pins offer: the sink's own differs from the source's.
constexpr DWORD kSourceFormatA = 0xA1;
constexpr DWORD kSourceFormatB = 0xB1;
constexpr DWORD kSinkFormatB = 0xB2;

// Sample i of the source: start time i * kSampleDuration, byte j = (7 i + j) mod 256.
constexpr REFERENCE_TIME kSampleDuration = 1000;
inline BYTE TestSampleByte(long sample, long offset)
{
    return static_cast<BYTE>((7 * sample + offset) & 0xFF);
}

MIDL_INTERFACE("6A0D3F10-5B21-4C9E-9A41-3D7E2B1C0A20")
IDshowTestSource : public IUnknown
{
    // Takes effect at the next start of streaming.
    virtual HRESULT STDMETHODCALLTYPE SetStream(long sampleCount, long bytesPerSample) = 0;
    // Delivery through COutputQueue with these parameters (useQueue FALSE: directly).
    virtual HRESULT STDMETHODCALLTYPE SetOutputQueue(BOOL useQueue, BOOL bAuto, BOOL bQueue, long batchSize,
                                                     BOOL batchExact) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStreamingThreadId(DWORD* pThreadId) = 0;
    // The result of the last Deliver that was not S_OK, else S_OK.
    virtual HRESULT STDMETHODCALLTYPE GetLastDeliveryResult(HRESULT* pResult) = 0;
};
__CRT_UUID_DECL(IDshowTestSource, 0x6a0d3f10, 0x5b21, 0x4c9e, 0x9a, 0x41, 0x3d, 0x7e, 0x2b, 0x1c, 0x0a, 0x20)

struct DshowTestSampleRecord
{
    REFERENCE_TIME tStart;
    REFERENCE_TIME tStop;
    DWORD dwSampleFlags;   // as the input pin recorded them
    long lActual;
    BOOL bDataIntact;      // every byte as TestSampleByte gives it for the sample's number
    DWORD dwThreadId;      // the thread that delivered it
};

MIDL_INTERFACE("6A0D3F10-5B21-4C9E-9A41-3D7E2B1C0A21")
IDshowTestSink : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetSampleCount(long* pCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSample(long index, DshowTestSampleRecord* pRecord) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEndOfStreamCount(long* pCount) = 0;
    // Samples that arrived after an end of stream (none in a sound stream).
    virtual HRESULT STDMETHODCALLTYPE GetLateSampleCount(long* pCount) = 0;
    // S_OK once an end of stream has arrived, S_FALSE when the time ran out first.
    virtual HRESULT STDMETHODCALLTYPE WaitForEndOfStream(DWORD milliseconds) = 0;
    virtual HRESULT STDMETHODCALLTYPE ClearRecords() = 0;
};
__CRT_UUID_DECL(IDshowTestSink, 0x6a0d3f10, 0x5b21, 0x4c9e, 0x9a, 0x41, 0x3d, 0x7e, 0x2b, 0x1c, 0x0a, 0x21)

// Creation functions of the class-factory table; a test program may call them directly.
CUnknown* CALLBACK CreateDshowTestSource(LPUNKNOWN pUnk, HRESULT* phr);
CUnknown* CALLBACK CreateDshowTestSink(LPUNKNOWN pUnk, HRESULT* phr);

// The media type of the test stream with the given subtype and format byte.
void MakeDshowTestType(CMediaType* pmt, const GUID& subtype, DWORD formatByte);

// A test source's buffer decision: at least four buffers of at least bytesPerSample bytes; E_FAIL when
// the allocator grants less.
HRESULT DecideTestSourceBuffers(IMemAllocator* pAlloc, const ALLOCATOR_PROPERTIES* pRequest, long bytesPerSample);

extern const AMOVIESETUP_FILTER g_DshowTestSourceSetup;
extern const AMOVIESETUP_FILTER g_DshowTestSinkSetup;
