// Test filters built on the framework, for the tests of framework filters in real graphs: a source whose
// output pin is a CVorlOutputPin, a pass-through transform on CVorlTransformFilter, a sink whose
// CVorlInputPin asks for a preroll, and a relay that is no framework filter. All carry the stand-in's
// test stream (MEDIATYPE_DshowTest) unless told otherwise. They are COM classes of the test DLL
// vdxtestfilters.dll and can also be made directly from the library vdx_testfilters.
#pragma once

#include "include/vdxinterfaces.h"
#include "testfilters.h"

// {8B51C2E0-4A7D-4E19-B6A3-5D2F0C7E9B01}
inline const GUID CLSID_VdxTestSource = {0x8b51c2e0, 0x4a7d, 0x4e19, {0xb6, 0xa3, 0x5d, 0x2f, 0x0c, 0x7e, 0x9b, 0x01}};
// {8B51C2E0-4A7D-4E19-B6A3-5D2F0C7E9B02}
inline const GUID CLSID_VdxTestPassThrough = {0x8b51c2e0, 0x4a7d, 0x4e19, {0xb6, 0xa3, 0x5d, 0x2f, 0x0c, 0x7e, 0x9b, 0x02}};
// {8B51C2E0-4A7D-4E19-B6A3-5D2F0C7E9B03}
inline const GUID CLSID_VdxTestSink = {0x8b51c2e0, 0x4a7d, 0x4e19, {0xb6, 0xa3, 0x5d, 0x2f, 0x0c, 0x7e, 0x9b, 0x03}};
// {8B51C2E0-4A7D-4E19-B6A3-5D2F0C7E9B04}
inline const GUID CLSID_VdxTestRelay = {0x8b51c2e0, 0x4a7d, 0x4e19, {0xb6, 0xa3, 0x5d, 0x2f, 0x0c, 0x7e, 0x9b, 0x04}};

// Sample i of the source: times i * kSampleDuration to (i + 1) * kSampleDuration, media times i to i + 1, bytes
// TestSampleByte(i, j) unless data was given; framework properties as these functions give them.
inline DWORD VdxTestSequenceNumber(long i) { return 1000u + static_cast<DWORD>(i); }
inline BOOL VdxTestOverrange(long i) { return i % 3 == 0; }
inline double VdxTestScale(long i) { return 0.5 + i; }

// One sample of a scripted stream (IVdxTestSource::SetScript): its length, and the properties the source
// sets on it in place of the numbered ones. Record time start and end are both recordTime, sample time
// start and end both sampleTime. The reference and media times stay those of the sample's number.
struct VdxTestScriptedSample
{
    long bytes;
    BOOL discontinuity;
    BOOL preroll;
    BOOL recordStart;
    BOOL recordEnd;
    BOOL streamEnd;
    BOOL newTimeBase;
    BOOL overrange;
    BOOL statusMark;
    BOOL recordTimeValid;
    double recordTime;
    double sampleTime;
    double scale;
};

inline const GUID IID_IVdxTestSource = {0x8b51c2e0, 0x4a7d, 0x4e19, {0xb6, 0xa3, 0x5d, 0x2f, 0x0c, 0x7e, 0x9b, 0x10}};
MIDL_INTERFACE("8B51C2E0-4A7D-4E19-B6A3-5D2F0C7E9B10")
IVdxTestSource : public IUnknown
{
    // Take effect at the next start of streaming. bytesPerSample > 0.
    virtual HRESULT STDMETHODCALLTYPE SetStream(long sampleCount, long bytesPerSample) = 0;
    // The bytes to send instead of the pattern, cut into samples of bytesPerSample (the last may be
    // shorter); null sends the pattern again.
    virtual HRESULT STDMETHODCALLTYPE SetStreamData(const BYTE* pData, long bytes, long bytesPerSample) = 0;
    // The only type the output pin offers and takes (null: the test stream with subtype B).
    virtual HRESULT STDMETHODCALLTYPE SetMediaType(const AM_MEDIA_TYPE* pmt) = 0;
    // After sample afterSample: begin flush, flushedSamples samples (which must not arrive), end flush,
    // a new segment from the next sample's time; -1 for none.
    virtual HRESULT STDMETHODCALLTYPE SetFlush(long afterSample, long flushedSamples) = 0;
    // S_OK once the streaming thread has sent everything, S_FALSE when the time ran out first.
    virtual HRESULT STDMETHODCALLTYPE WaitForStreamSent(DWORD milliseconds) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStreamingThreadId(DWORD* pThreadId) = 0;
    // The result of the last Deliver that was not S_OK, else S_OK.
    virtual HRESULT STDMETHODCALLTYPE GetLastDeliveryResult(HRESULT* pResult) = 0;
    // How often the filter was told of a new preroll count of its output pin, and the last count.
    virtual HRESULT STDMETHODCALLTYPE GetPrerollNotifications(long* pCount, DWORD* pLastPreroll) = 0;
    // Takes effect at the next start of streaming: the stream is these count samples, each with its own
    // length and properties; their bytes follow one another through the stream data (the pattern where
    // the data ends or none was given). Null or 0 goes back to the numbered samples.
    virtual HRESULT STDMETHODCALLTYPE SetScript(const VdxTestScriptedSample* pSamples, long count) = 0;
    // Takes effect at the next start of streaming: the stream is sampleCount samples that all carry the
    // stream data's first bytesPerSample bytes (SetStreamData). The source writes those bytes into each
    // buffer of its allocator only the first time that buffer comes, so that a measurement of what is
    // downstream does not include the source's copying. 0 goes back to the stream data as it is.
    virtual HRESULT STDMETHODCALLTYPE SetRepeatedSample(long sampleCount) = 0;
};
__CRT_UUID_DECL(IVdxTestSource, 0x8b51c2e0, 0x4a7d, 0x4e19, 0xb6, 0xa3, 0x5d, 0x2f, 0x0c, 0x7e, 0x9b, 0x10)

struct VdxTestTransformCounts
{
    long startStreaming;
    long stopStreaming;
    long transforms;
    long setMediaType;    // SetMediaType calls from either pin
};

inline const GUID IID_IVdxTestTransform = {0x8b51c2e0, 0x4a7d, 0x4e19, {0xb6, 0xa3, 0x5d, 0x2f, 0x0c, 0x7e, 0x9b, 0x11}};
MIDL_INTERFACE("8B51C2E0-4A7D-4E19-B6A3-5D2F0C7E9B11")
IVdxTestTransform : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetCounts(VdxTestTransformCounts* pCounts) = 0;
};
__CRT_UUID_DECL(IVdxTestTransform, 0x8b51c2e0, 0x4a7d, 0x4e19, 0xb6, 0xa3, 0x5d, 0x2f, 0x0c, 0x7e, 0x9b, 0x11)

struct VdxTestSampleRecord
{
    REFERENCE_TIME tStart;
    REFERENCE_TIME tStop;
    DWORD dwSampleFlags;     // as the input pin recorded them
    long lActual;
    BOOL bPatternIntact;     // every byte as TestSampleByte gives it for the sample's time
    BOOL bFrameworkSample;   // the sample answers IVDxMediaSample (it is the framework allocator's)
    DWORD dwSequenceNumber;  // the framework properties, when it is
    BOOL bOverrange;
    double dScale;
    DWORD dwThreadId;
    // The rest of the framework properties, when it is a framework sample.
    BOOL bStatusMark;
    BOOL bRecordStart;
    BOOL bRecordEnd;
    BOOL bStreamEnd;
    BOOL bNewTimeBase;
    BOOL bRecordTimeValid;
    double dRecordTimeStart;
    double dRecordTimeEnd;
    double dSampleTimeStart;
    double dSampleTimeEnd;
    // The platform's media time: S_OK from GetMediaTime, and its values then.
    HRESULT hrMediaTime;
    LONGLONG llMediaStart;
    LONGLONG llMediaStop;
};

struct VdxTestSinkCounts
{
    long endOfStream;
    long beginFlush;
    long endFlush;
    long newSegment;
    REFERENCE_TIME segmentStart;   // of the last new segment
    long lateSamples;              // samples after an end of stream (none in a sound stream)
};

inline const GUID IID_IVdxTestSink = {0x8b51c2e0, 0x4a7d, 0x4e19, {0xb6, 0xa3, 0x5d, 0x2f, 0x0c, 0x7e, 0x9b, 0x12}};
MIDL_INTERFACE("8B51C2E0-4A7D-4E19-B6A3-5D2F0C7E9B12")
IVdxTestSink : public IUnknown
{
    // The count that the sink's input pin asks of upstream (IVDxPin::SetPreroll of the pin).
    virtual HRESULT STDMETHODCALLTYPE SetPrerollRequest(DWORD dwPreroll) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSampleCount(long* pCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSample(long index, VdxTestSampleRecord* pRecord) = 0;
    // The bytes of every sample in the order received, from offset; *pCopied gets the number copied.
    virtual HRESULT STDMETHODCALLTYPE GetData(long offset, long bytes, BYTE* pData, long* pCopied) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCounts(VdxTestSinkCounts* pCounts) = 0;
    // S_OK once an end of stream has arrived, S_FALSE when the time ran out first.
    virtual HRESULT STDMETHODCALLTYPE WaitForEndOfStream(DWORD milliseconds) = 0;
    virtual HRESULT STDMETHODCALLTYPE ClearRecords() = 0;
    // TRUE: the sink keeps no records and no data, it only counts the samples and their bytes
    // (GetReceivedCount); for measurements of what is upstream. FALSE (the default): it records.
    virtual HRESULT STDMETHODCALLTYPE SetCountOnly(BOOL countOnly) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetReceivedCount(LONGLONG* pSamples, LONGLONG* pBytes) = 0;
};
__CRT_UUID_DECL(IVdxTestSink, 0x8b51c2e0, 0x4a7d, 0x4e19, 0xb6, 0xa3, 0x5d, 0x2f, 0x0c, 0x7e, 0x9b, 0x12)

// Creation functions of the class-factory table; a test program may call them directly.
CUnknown* CALLBACK CreateVdxTestSource(LPUNKNOWN pUnk, HRESULT* phr);
CUnknown* CALLBACK CreateVdxTestPassThrough(LPUNKNOWN pUnk, HRESULT* phr);
CUnknown* CALLBACK CreateVdxTestSink(LPUNKNOWN pUnk, HRESULT* phr);
CUnknown* CALLBACK CreateVdxTestRelay(LPUNKNOWN pUnk, HRESULT* phr);

extern const AMOVIESETUP_FILTER g_VdxTestSourceSetup;
extern const AMOVIESETUP_FILTER g_VdxTestPassThroughSetup;
extern const AMOVIESETUP_FILTER g_VdxTestSinkSetup;
extern const AMOVIESETUP_FILTER g_VdxTestRelaySetup;
