// CVorlPrerollFilter: the framework's template for single-channel sample filters that take part in the
// preroll protocol. It negotiates wave media types, makes a typed transform and overrange checker for
// the negotiated sample types when streaming starts, turns a downstream preroll request into an
// upstream one, cuts the output of each record into preroll, main and postroll chunks, and stamps each
// delivered output sample with its times, flags and overrange mark.
//
// TFilter is the abstract transform (virtual destructor); TFilterAllocator::AllocateFilter<In,Out>
// (TFilter**) -> HRESULT and TOverrangeCheckerAllocator::AllocateOverrangeChecker<In,Out>
// (COverrangeChecker**) make the typed objects. The derived filter supplies the pure hooks and answers
// its own interfaces before passing the rest to CVorlBaseFilter's NonDelegatingQueryInterface.
//
// The whole template lives in this one file: the error reports of its checks name this file and the
// fixed lines of the product line's reports (PrerollFilterLines).
#pragma once

#include "include/vdxinterfaces.h"
#include "include/vdxmediatypes.h"
#include "include/vorlsampletypedispatch.h"
#include "tools/common/diagnostics/vorlexception.h"
#include "transform filter/vdxresample/overrangechecker.h"
#include "vdxbaseclasses/vorlcomcall.h"
#include "vdxbaseclasses/vorlheld.h"
#include "vdxbaseclasses/vorlmediatype.h"
#include "vdxbaseclasses/vorltransformfilter.h"
#include "vdxbaseclasses/vorltransforminputpin.h"
#include "vdxbaseclasses/vorltransformoutputpin.h"

#include <boost/numeric/conversion/cast.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>

// The lines that the product line's error reports give for the template's checks.
namespace PrerollFilterLines {
constexpr int kDecimateFactorInteger = 288;
constexpr int kCheckInputFormat = 460;
constexpr int kPSampleIn = 578;
constexpr int kPOutput = 579;
constexpr int kReset = 590;
constexpr int kGetPointer = 601;
constexpr int kPInBuffer = 602;
constexpr int kLoopOutputSample = 706;
constexpr int kTransformSamples = 732;
constexpr int kUnsupportedState = 752;
constexpr int kDataSampleProps = 759;
constexpr int kDataLength = 765;
constexpr int kDataDeliver = 770;
constexpr int kEndOutputSample = 784;
constexpr int kEndSampleProps = 791;
constexpr int kEndDeliver = 801;
constexpr int kReceive = 806;
constexpr int kGetDeliveryBuffer = 839;
constexpr int kCopySampleProperties = 842;
constexpr int kGetAndInitOutputMediaSample = 848;
constexpr int kPSampleOut = 866;
constexpr int kSetDiscontinuity = 868;
constexpr int kSetTime = 869;
constexpr int kSetPreroll = 870;
constexpr int kSamplePropOut = 873;
constexpr int kOverrangeChecker = 882;
constexpr int kOverrangeCheck = 883;
constexpr int kInputAttachment = 907;
constexpr int kOutputAttachment = 909;
constexpr int kSetMediaSamplePropOut = 930;
constexpr int kCheckInputType = 1012;
constexpr int kCheckOutputType = 1062;
constexpr int kSetMediaType = 1109;
constexpr int kConnectionMediaType = 1124;
constexpr int kGetMediaType = 1182;
} // namespace PrerollFilterLines

// The result of OnAllocateTransform: nothing that a caller reads.
struct CVorlAllocationHookResult
{
};

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
class CVorlPrerollFilter : public CVorlTransformFilter
{
public:
    static constexpr std::int64_t kUnknownTotal = INT64_MAX;
    // The overrange test runs only for levels below this (an ordered comparison: never for NaN).
    static constexpr double kOverrangeSwitch = 100.000000001;
    // Reference times count 100 ns units.
    static constexpr double kReferenceTimeUnitsPerSecond = 10000000.0;

    CVorlPrerollFilter(LPCWSTR pObjectName, LPUNKNOWN pUnk, REFCLSID clsid);
    // Deletes the transform pair and releases a pending output sample.
    ~CVorlPrerollFilter() override;

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override = 0;

    // Hooks of the derived filter, in slot order.
    // Called in every allocation step after the old pair is released and before the new one is made.
    virtual CVorlAllocationHookResult OnAllocateTransform() = 0;
    // The input samples that must precede the first of outputPreroll wanted output samples.
    virtual UINT32 GetPreRoll(UINT32 outputPreroll) = 0;
    // Restarts the transform's stream; called for every input sample marked as a discontinuity.
    virtual HRESULT Reset() = 0;
    // One pass of the chunk loop: consumes pDataIn from *puiInIndex on (advancing it), writes at most
    // uiOutSize samples at pDataOut, adds their number to *puiOutCount and sets *pbInputDone once this
    // input is finished with; bFinish asks the transform to flush what it holds.
    virtual HRESULT TransformSamples(bool bFinish, bool* pbInputDone, const void* pDataIn, UINT uiInSize,
                                     UINT* puiInIndex, void* pDataOut, UINT uiOutSize, UINT* puiOutCount) = 0;
    // The level in percent; S_OK. pdLevel is not tested.
    virtual HRESULT GetOverrangeLevel(double* pdLevel);
    // Stores a level above 0.0 (S_OK); anything else, NaN included, is E_INVALIDARG and not stored.
    // Takes effect at the next output sample.
    virtual HRESULT SetOverrangeLevel(double dLevel);
    // Whether the decimate factor is the integer GetDecimateFactorInteger gives (default: true, 1).
    virtual bool HasDecimateFactorInteger();
    // Raises the failed check "HasDecimateFactorInteger()" when there is no integer factor.
    virtual UINT32 GetDecimateFactorInteger();
    // Input samples per output sample.
    virtual double GetDecimateFactor();
    // Caps a record's main output count on the fractional path; default unchanged.
    virtual std::int64_t ClampOutputSampleCount(std::int64_t count);

    // Transform filter hooks.
    // Mono wave audio or double-rate wave at a positive, finite rate with a finite sample period: PCM
    // 16 bit, framework integers of 8, 16 or 32 bit, IEEE float of 32 or 64 bit: S_OK; anything else
    // E_INVALIDARG.
    HRESULT CheckInputType(const CMediaType* pmtIn) override;
    // IEEE float 32/64 for wave audio and double-rate wave, framework wave float 32/64 for VDx wave;
    // a temporally compressed or any other type S_FALSE.
    HRESULT CheckOutputType(const CMediaType* pmtOut) override;
    // The input's connection type as float output: position 0 of the input's precision class (32 bit
    // up to 4 input bytes, else 64), 1 the other, at the input rate over the decimate factor. An output
    // rate that is not finite (no factor set) offers no type: VFW_S_NO_MORE_ITEMS.
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    // Records the tag, width (and for the input the rate) of a side; a changed tag or width drops the
    // transform pair. The input then rebuilds the output type and asks for a reconnect.
    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt) override;
    // Under the filter lock: a new transform pair for the recorded types. E_FAIL for a width the tag
    // has not; E_OUTOFMEMORY when no transform was made (an unknown tag included).
    HRESULT StartStreaming() override;
    // Streaming thread, streaming lock held: see the streaming section below.
    HRESULT Receive(IMediaSample* pSampleIn) override;
    // Byte sizes between the sides by the widths, in unsigned 32-bit arithmetic; unchanged while a
    // width is not known yet.
    long TranslateBufferSize(PIN_DIRECTION direction, long lBufferSize) override;

    // Stores the downstream count, converts it with GetPreRoll (through a temporary (char, char) pair
    // when there is no transform) under the filter and streaming locks, and passes it to the input
    // pin's SetPreroll, whose result is returned. The counts are atomic and read by the streaming
    // thread at their next use.
    HRESULT OnOutputPrerollChanged(CVorlOutputPin* pPin, DWORD dwPreroll) override;

    // Under the filter lock, the transform filter's; Stop then releases a pending output sample.
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;

protected:
    // Deletes the transform and the checker (either may be null) and sets both null.
    void ReleaseTransform();
    // The 36-way dispatch of the input tag and width and the recorded output tag and width.
    HRESULT AllocateTransform(WORD inputTag, UINT32 inputWidth);
    // One allocation step: old pair released, hook, checker, transform.
    template <class TYPE_IN, class TYPE_OUT>
    HRESULT AllocateTransformPair();
    // Records the tag and width of a wave type (dropping the pair on a change) and returns its rate;
    // 0.0 with nothing recorded for a type of another kind.
    double ReadMediaTypeFormat(const CMediaType* pmt, WORD& formatTag, UINT32& bytesPerSample);
    // Stopped with the output connected: asks for a reconnect with the output type rebuilt from the
    // input's precision and rate. Exceptions reach the caller.
    void UpdateOutputMediaType();
    // The output rate for a type of mt's kind: the input rate over the decimate factor, not finite
    // while no factor is set. For a kind that keeps a whole rate, a quotient a few units in its last
    // place from a whole number is that number: 48000 / (160 / 147.0) gives 44099.99999999999, which
    // only the rounding of the factor and the division keeps from 44100.
    double OutputSamplesPerSec(const CMediaType& mt);

    // Streaming.
    // An output sample in *ppSampleOut (a pending one is kept), stamped with the input's properties;
    // the count written into it is 0 for a new one. A sample that cannot be stamped is released.
    HRESULT GetAndInitOutputMediaSample(IMediaSample** ppSampleOut, IMediaSample* pSampleIn);
    // The size of the chunk m_pSampleOut is for, in output samples; sets m_chunkState.
    UINT32 NextChunk();
    // The main output count of a + b input samples, never negative.
    std::int64_t ExpectedOutputCount(std::int64_t a, std::int64_t b);
    double CalcRecordTime();
    REFERENCE_TIME CalcReferenceTime();
    double CalcSampleTime();
    // The seconds from the time origins to the next output sample of the record.
    double TimeOffset();
    static BYTE* GetSampleBuffer(IMediaSample* pSample);
    // Hands over the pending output sample with its reference (null when none is pending): from then
    // on nothing is pending and nothing counts as written.
    IMediaSample* TakePendingSample();
    // Releases the pending output sample and forgets what was written into it.
    void DropPendingSample();
    // Delivers the pending output sample, which is no longer pending from the call on, and returns the
    // result of the delivery. The filter's reference is released only after the delivery has returned.
    HRESULT DeliverPendingSample();
    // Stamps m_pSampleOut before its delivery: DirectShow flags and times first, then the framework
    // properties, the overrange mark and, when the pins' attachment codes differ, the scale.
    HRESULT SetMediaSamplePropOut(BOOL bNewTimeBase, BOOL bStreamEnd, BOOL bRecordStart, BOOL bRecordEnd,
                                  BOOL bDiscontinuity, BOOL bOverrange, BOOL bStatusMark, BOOL bPreroll,
                                  UINT32 uiCount, double dScale, double dRecordTimeStart, double dRecordTimeEnd,
                                  REFERENCE_TIME rtStart, REFERENCE_TIME rtEnd, double dSampleTimeStart,
                                  double dSampleTimeEnd);

private:
    HRESULT CheckInputFormat(const CMediaType* pmtIn);

protected:
    UINT32 m_chunkState;                       // 0 preroll, 1 main, 2 postroll
    TFilter* m_pcFilter;                       // owned; made with m_pcOverrangeChecker
    COverrangeChecker* m_pcOverrangeChecker;   // owned
    std::atomic<double> m_overrangeLevel;      // percent; written by application threads
    UINT32 m_inBytesPerSample;
    UINT32 m_outBytesPerSample;
    WORD m_inFormatTag;
    WORD m_outFormatTag;
    double m_inSamplesPerSec;
    IMediaSample* m_pSampleOut;                // pending output sample, one reference
    UINT32 m_prerollDone;
    UINT32 m_postrollDone;
    std::int64_t m_mainDone;
    std::int64_t m_mainTotal;                  // kUnknownTotal while not known
    std::int64_t m_inputReceived;              // input samples since the record start
    bool m_bStatusMark;                        // pending flags for the next data output sample
    bool m_bDiscontinuity;
    BOOL m_bNewTimeBase;
    BOOL m_bRecordStart;
    BOOL m_bStreamEnd;                         // end flags seen: finish and send the empty end sample
    BOOL m_bRecordEnd;
    BOOL m_bOverrange;
    std::atomic<UINT32> m_inputPreroll;        // P_in, asked of upstream; written by application threads
    std::atomic<UINT32> m_outputPreroll;       // P_out, wanted downstream; also the postroll length
    UINT32 m_produced;                         // samples written into m_pSampleOut
    double m_recordTimeOrigin;
    REFERENCE_TIME m_referenceTimeOrigin;
    double m_sampleTimeOrigin;
};

// ---- Construction, transform pair, preroll request, state changes ------------------------------------

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::CVorlPrerollFilter(LPCWSTR pObjectName,
                                                                                             LPUNKNOWN pUnk,
                                                                                             REFCLSID clsid)
    : CVorlTransformFilter(pObjectName, pUnk, clsid), m_chunkState(0), m_pcFilter(nullptr),
      m_pcOverrangeChecker(nullptr), m_overrangeLevel(110.0), m_inBytesPerSample(0), m_outBytesPerSample(0),
      m_inFormatTag(0), m_outFormatTag(0), m_inSamplesPerSec(0.0), m_pSampleOut(nullptr), m_prerollDone(0),
      m_postrollDone(0), m_mainDone(0),
      // A stream that never marks a record start runs as one record of unknown length.
      m_mainTotal(kUnknownTotal), m_inputReceived(0), m_bStatusMark(false), m_bDiscontinuity(false),
      m_bNewTimeBase(FALSE), m_bRecordStart(FALSE), m_bStreamEnd(FALSE), m_bRecordEnd(FALSE), m_bOverrange(FALSE),
      m_inputPreroll(0), m_outputPreroll(0), m_produced(0), m_recordTimeOrigin(0.0), m_referenceTimeOrigin(0),
      m_sampleTimeOrigin(0.0)
{
}

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::~CVorlPrerollFilter()
{
    ReleaseTransform();
    DropPendingSample();
}

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
void CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::ReleaseTransform()
{
    delete m_pcFilter;
    m_pcFilter = nullptr;
    delete m_pcOverrangeChecker;
    m_pcOverrangeChecker = nullptr;
}

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
template <class TYPE_IN, class TYPE_OUT>
HRESULT CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::AllocateTransformPair()
{
    ReleaseTransform();
    OnAllocateTransform();
    TOverrangeCheckerAllocator::template AllocateOverrangeChecker<TYPE_IN, TYPE_OUT>(&m_pcOverrangeChecker);
    HRESULT hr = TFilterAllocator::template AllocateFilter<TYPE_IN, TYPE_OUT>(&m_pcFilter);
    if (SUCCEEDED(hr) && m_pcFilter == nullptr)
        hr = E_OUTOFMEMORY;
    return hr;
}

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
HRESULT CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::AllocateTransform(WORD inputTag,
                                                                                                   UINT32 inputWidth)
{
    using namespace Vorlane::SampleType;
    return Dispatch(inputTag, inputWidth, [this](auto in) {
        return Dispatch(m_outFormatTag, m_outBytesPerSample, [this](auto out) {
            return AllocateTransformPair<typename decltype(in)::Type, typename decltype(out)::Type>();
        });
    });
}

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
HRESULT CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::StartStreaming()
{
    CAutoLock lock(&m_csFilter);
    HRESULT hr = AllocateTransform(m_inFormatTag, m_inBytesPerSample);
    if (SUCCEEDED(hr) && m_pcFilter == nullptr && hr == S_OK)
        hr = E_OUTOFMEMORY;
    return hr;
}

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
HRESULT CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::OnOutputPrerollChanged(
    CVorlOutputPin*, DWORD dwPreroll)
{
    m_outputPreroll = dwPreroll;
    UINT32 inputPreroll = 0;
    {
        // The question redesigns the transform, and a temporary one takes the transform's place: not
        // while the streaming thread uses it, a start makes it or another request asks it. Lock order
        // as Stop and Pause: the filter lock, then the streaming lock. Upstream is told outside them.
        CAutoLock lock(&m_csFilter);
        CAutoLock streamingLock(&m_csStreaming);
        const bool temporary = m_pcFilter == nullptr;
        if (temporary) {
            // The sample types do not matter for the question asked of it.
            const HRESULT hrAllocate = AllocateTransformPair<char, char>();
            if (FAILED(hrAllocate))
                return hrAllocate;
        }
        inputPreroll = GetPreRoll(dwPreroll);
        if (temporary)
            ReleaseTransform();
    }
    const HRESULT hr = m_pInput->SetPreroll(inputPreroll);
    m_inputPreroll = inputPreroll;
    SendDataChangeMessage();
    return hr;
}

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
STDMETHODIMP CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::Stop()
{
    CAutoLock lock(&m_csFilter);
    const HRESULT hr = CVorlTransformFilter::Stop();
    DropPendingSample();
    return hr;
}

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
STDMETHODIMP CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::Pause()
{
    CAutoLock lock(&m_csFilter);
    return CVorlTransformFilter::Pause();
}

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
HRESULT CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::GetOverrangeLevel(double* pdLevel)
{
    *pdLevel = m_overrangeLevel;
    return S_OK;
}

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
HRESULT CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::SetOverrangeLevel(double dLevel)
{
    if (!(dLevel > 0.0))
        return E_INVALIDARG;
    m_overrangeLevel = dLevel;
    return S_OK;
}

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
bool CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::HasDecimateFactorInteger()
{
    return true;
}

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
UINT32 CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::GetDecimateFactorInteger()
{
    VORL_CHECK_AT_LINE(HasDecimateFactorInteger(), PrerollFilterLines::kDecimateFactorInteger);
    return 1;
}

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
double CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::GetDecimateFactor()
{
    return static_cast<double>(GetDecimateFactorInteger());
}

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
std::int64_t CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::ClampOutputSampleCount(
    std::int64_t count)
{
    return count;
}

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
long CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::TranslateBufferSize(
    PIN_DIRECTION direction, long lBufferSize)
{
    if (m_inBytesPerSample == 0 || m_outBytesPerSample == 0)
        return lBufferSize;
    const UINT32 size = static_cast<UINT32>(lBufferSize);
    if (direction == PINDIR_OUTPUT)
        return static_cast<long>(m_outBytesPerSample * size / m_inBytesPerSample);
    return static_cast<long>(m_inBytesPerSample * size / m_outBytesPerSample);
}

// ---- Media types ---------------------------------------------------------------------------------------

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
HRESULT CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::CheckInputType(
    const CMediaType* pmtIn)
{
    try {
        using namespace Vorlane::MediaType;
        if (!IsWaveFormatExAudio(*pmtIn) && !IsDoubleRateWaveFormat(*pmtIn))
            return E_INVALIDARG;
        if (GetChannels(*pmtIn) > 1)
            return E_INVALIDARG;
        // Every output time is an offset in sample periods: a rate that is not positive and finite, or
        // one so small that a single period in reference-time units does not fit in REFERENCE_TIME (an
        // infinite period included), would stamp infinite, undefined or backward times. INT64_MAX
        // becomes 2^63 as a double, the first value beyond the type: the comparison is strict.
        const double rate = GetSamplesPerSec(*pmtIn);
        constexpr double kReferenceTimeBeyond = static_cast<double>(std::numeric_limits<REFERENCE_TIME>::max());
        if (!(rate > 0.0) || !std::isfinite(rate) || !(kReferenceTimeUnitsPerSecond / rate < kReferenceTimeBeyond))
            return E_INVALIDARG;
        if (GetFormatTag(*pmtIn) == WAVE_FORMAT_PCM)
            return GetBitsPerSample(*pmtIn) == 16 ? S_OK : E_INVALIDARG;
        return CheckInputFormat(pmtIn);
    }
    VORL_CATCH_TO_HRESULT_AT_LINE(PrerollFilterLines::kCheckInputType)
}

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
HRESULT CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::CheckInputFormat(
    const CMediaType* pmtIn)
{
    try {
        using namespace Vorlane::MediaType;
        if (GetChannels(*pmtIn) > 1)
            return E_INVALIDARG;
        const WORD bits = GetBitsPerSample(*pmtIn);
        switch (GetFormatTag(*pmtIn)) {
        case WAVE_FORMAT_VDX_INTEGER:
            return bits == 8 || bits == 16 || bits == 32 ? S_OK : E_INVALIDARG;
        case WAVE_FORMAT_IEEE_FLOAT:
            return bits == 32 || bits == 64 ? S_OK : E_INVALIDARG;
        default:
            return E_INVALIDARG;
        }
    }
    VORL_CATCH_TO_HRESULT_AT_LINE(PrerollFilterLines::kCheckInputFormat)
}

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
HRESULT CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::CheckOutputType(
    const CMediaType* pmtOut)
{
    try {
        using namespace Vorlane::MediaType;
        if (pmtOut->bTemporalCompression)
            return S_FALSE;
        WORD floatTag;
        if (IsWaveFormatExAudio(*pmtOut) || IsDoubleRateWaveFormat(*pmtOut))
            floatTag = WAVE_FORMAT_IEEE_FLOAT;
        else if (IsFrameworkWaveFormat(*pmtOut))
            floatTag = WAVE_FORMAT_VDX_WAVE_FLOAT;
        else
            return S_FALSE;
        const WORD bits = GetBitsPerSample(*pmtOut);
        return GetFormatTag(*pmtOut) == floatTag && (bits == 32 || bits == 64) ? S_OK : S_FALSE;
    }
    VORL_CATCH_TO_HRESULT_AT_LINE(PrerollFilterLines::kCheckOutputType)
}

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
HRESULT CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::GetMediaType(
    int iPosition, CMediaType* pMediaType)
{
    try {
        using namespace Vorlane::MediaType;
        if (m_pInput == nullptr || !m_pInput->IsConnected())
            return VFW_E_NOT_CONNECTED;
        // The type to fill may hold a format block of its own.
        pMediaType->ResetFormatBuffer();
        VORL_CHECK_HR_AT_LINE(m_pInput->ConnectionMediaType(pMediaType), PrerollFilterLines::kConnectionMediaType);
        const WORD inputClassBits = m_inBytesPerSample <= 4 ? 32 : 64;
        WORD bits;
        if (iPosition == 0)
            bits = inputClassBits;
        else if (iPosition == 1)
            bits = inputClassBits == 32 ? 64 : 32;
        else
            return VFW_S_NO_MORE_ITEMS;
        WORD tag;
        if (IsWaveFormatExAudio(*pMediaType) || IsDoubleRateWaveFormat(*pMediaType))
            tag = WAVE_FORMAT_IEEE_FLOAT;
        else if (IsFrameworkWaveFormat(*pMediaType))
            tag = WAVE_FORMAT_VDX_WAVE_FLOAT;
        else
            return E_FAIL;
        const double outputRate = OutputSamplesPerSec(*pMediaType);
        // A factor of 0 (none set yet) would offer an infinite rate.
        if (!std::isfinite(outputRate))
            return VFW_S_NO_MORE_ITEMS;
        SetSamplesPerSec(outputRate, *pMediaType);
        SetFormat(tag, bits, *pMediaType);
        return S_OK;
    }
    VORL_CATCH_TO_HRESULT_AT_LINE(PrerollFilterLines::kGetMediaType)
}

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
HRESULT CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::SetMediaType(
    PIN_DIRECTION direction, const CMediaType* pmt)
{
    try {
        if (direction == PINDIR_INPUT) {
            m_inSamplesPerSec = ReadMediaTypeFormat(pmt, m_inFormatTag, m_inBytesPerSample);
            UpdateOutputMediaType();
            return S_OK;
        }
        if (direction == PINDIR_OUTPUT) {
            ReadMediaTypeFormat(pmt, m_outFormatTag, m_outBytesPerSample);
            return S_OK;
        }
        return E_FAIL;
    }
    VORL_CATCH_TO_HRESULT_AT_LINE(PrerollFilterLines::kSetMediaType)
}

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
double CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::ReadMediaTypeFormat(
    const CMediaType* pmt, WORD& formatTag, UINT32& bytesPerSample)
{
    using namespace Vorlane::MediaType;
    if (!IsWaveFormatExAudio(*pmt) && !IsDoubleRateWaveFormat(*pmt) && !IsFrameworkWaveFormat(*pmt))
        return 0.0;
    const WORD tag = GetFormatTag(*pmt);
    if (tag != formatTag) {
        formatTag = tag;
        ReleaseTransform();
    }
    const UINT32 width = GetBitsPerSample(*pmt) / 8u;
    if (width != bytesPerSample) {
        bytesPerSample = width;
        ReleaseTransform();
    }
    return GetSamplesPerSec(*pmt);
}

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
void CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::UpdateOutputMediaType()
{
    using namespace Vorlane::MediaType;
    if (m_pOutput == nullptr || !m_pOutput->IsConnected() || m_State != State_Stopped)
        return;
    CMediaType mt(m_pOutput->CurrentMediaType());
    const WORD bits = m_inBytesPerSample > 4 ? 64 : 32;
    WORD tag = 0;
    if (IsWaveFormatExAudio(mt) || IsDoubleRateWaveFormat(mt))
        tag = WAVE_FORMAT_IEEE_FLOAT;
    else if (IsFrameworkWaveFormat(mt))
        tag = WAVE_FORMAT_VDX_WAVE_FLOAT;
    if (tag != 0) {
        const double outputRate = OutputSamplesPerSec(mt);
        // Without a factor there is no rate to reconnect with.
        if (!std::isfinite(outputRate))
            return;
        SetSamplesPerSec(outputRate, mt);
        SetFormat(tag, bits, mt);
    }
    m_pOutput->RequestReconnect(&mt);
}

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
double CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::OutputSamplesPerSec(
    const CMediaType& mt)
{
    const double rate = m_inSamplesPerSec / GetDecimateFactor();
    if (Vorlane::MediaType::IsDoubleRateWaveFormat(mt) || !std::isfinite(rate))
        return rate;
    // The factor and the division each round by at most half a unit in the last place; four units
    // leave room for a factor computed from its terms. A quotient that is truly fractional, a whole rate
    // times L / M, lies at least 1 / M from a whole number: far outside four units for any rate below
    // 2^31 and any M below about 10^6.
    const double whole = std::nearbyint(rate);
    const double tolerance = 4.0 * std::numeric_limits<double>::epsilon() * std::fabs(rate);
    return std::fabs(rate - whole) <= tolerance ? whole : rate;
}

// ---- Streaming -----------------------------------------------------------------------------------------
//
// A record is a run of input samples that starts with one marked as record start. Downstream wants
// P_out preroll output samples; upstream is asked for P_in input samples for them. The output of a
// record is P_out preroll samples, the main samples and P_out postroll samples (pre- and postroll
// marked as preroll); its input is P_in preroll samples, the main input and P_in postroll samples.
// Each delivered output sample is one chunk; the flags of the input samples gather until the next
// delivered data sample. An input sample with a record or stream end is followed downstream by one
// empty output sample that carries that end, after the data that it completed.
//
// Output samples never disagree with their count: each pass appends at the count already written,
// within the room the chunk has left; a short sample left when an end arrives is delivered before
// the empty end sample. A failure between obtaining an output sample and delivering it releases it.
// An input sample whose data length lies outside its buffer (negative, or beyond GetSize) is refused
// with VFW_E_BUFFER_OVERFLOW before anything of it is read or of the stream changes, a discontinuity it
// carries included; the stream goes on with the next sample as if it had never come.

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
HRESULT CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::Receive(IMediaSample* pSampleIn)
{
    try {
        using namespace PrerollFilterLines;
        if (!m_pInput->IsConnected())
            return E_FAIL;
        VORL_CHECK_POINTER_AT_LINE(pSampleIn, kPSampleIn);
        VORL_CHECK_POINTER_AT_LINE(m_pOutput, kPOutput);
        if (m_pInput->SampleProps()->dwStreamId != AM_STREAM_MEDIA)
            return m_pOutput->Deliver(pSampleIn);
        // A disabled output pin has no committed allocator: asking it for a buffer would fail.
        if (!m_pOutput->IsStreamEnabled())
            return S_OK;

        const long length = pSampleIn->GetActualDataLength();
        const long size = pSampleIn->GetSize();
        // The transform reads the whole length: one beyond the buffer would have it read memory that is
        // not the sample's. Refused with the code a sample gives for such a length itself, before any of
        // its flags reaches the stream.
        if (length < 0 || length > size) {
            CStringW text;
            text.Format(L"The data length of the input sample (%ld bytes) does not lie within its buffer (%ld "
                        L"bytes).",
                        length, size);
            VORL_THROW_CODE_MESSAGE(VFW_E_BUFFER_OVERFLOW, text.GetString());
        }

        const bool discontinuity = pSampleIn->IsDiscontinuity() == S_OK;
        if (discontinuity) {
            VORL_CHECK_HR_AT_LINE(Reset(), kReset);
            m_bDiscontinuity = true;
            m_tStart = 0;
        }
        const int inBytes = Vorlane::MediaType::GetBitsPerSample(m_pInput->CurrentMediaType()) / 8;
        const int nIn = length / inBytes;
        BYTE* pInBuffer = nullptr;
        VORL_CHECK_HR_AT_LINE(pSampleIn->GetPointer(&pInBuffer), kGetPointer);
        VORL_CHECK_POINTER_AT_LINE(pInBuffer, kPInBuffer);
        const bool bPreroll = pSampleIn->IsPreroll() == S_OK;
        double scale = 1.0;

        double tStart = 0.0;
        {
            Vorlane::Held<IVDxMediaSampleProp> props;
            const HRESULT hrQuery = pSampleIn->QueryInterface(IID_IVDxMediaSampleProp, props.OutVoid());
            if (FAILED(hrQuery) && hrQuery != E_NOINTERFACE)
                Vorlane::Com::RaiseError(hrQuery, pSampleIn, IID_IVDxMediaSampleProp);
            IVDxMediaSampleProp* const p = Vorlane::Com::Require(props.p, IID_IVDxMediaSample);
            const auto check = [p](HRESULT hr) { Vorlane::Com::Check(hr, p, IID_IVDxMediaSample); };

            BOOL rs = FALSE, ntb = FALSE, re = FALSE, se = FALSE;
            check(p->GetRecordStart(&rs));
            check(p->GetNewTimeBase(&ntb));
            if (ntb)
                m_bNewTimeBase = TRUE;
            if (rs)
                m_bRecordStart = TRUE;
            check(p->GetRecordEnd(&re));
            check(p->GetStreamEnd(&se));
            if (se)
                m_bStreamEnd = TRUE;
            if (re)
                m_bRecordEnd = TRUE;
            // A new record, time base or discontinuity drops the flags not yet written.
            if (rs || ntb || discontinuity) {
                m_bStatusMark = false;
                m_bOverrange = FALSE;
            }
            BOOL overrange = FALSE, statusMark = FALSE;
            check(p->GetOverrange(&overrange));
            if (overrange)
                m_bOverrange = TRUE;
            check(p->GetStatusMark(&statusMark));
            if (statusMark)
                m_bStatusMark = true;
            double tEnd = 0.0;
            BOOL valid = FALSE;
            check(p->GetRecordTime(&tStart, &tEnd, &valid));
            check(p->GetScale(&scale));
            if (valid && (rs || ntb || discontinuity))
                m_recordTimeOrigin = tStart;
            if (ntb || discontinuity) {
                REFERENCE_TIME rtStart = 0, rtStop = 0;
                pSampleIn->GetTime(&rtStart, &rtStop);
                m_referenceTimeOrigin = rtStart;
                double sStart = 0.0, sEnd = 0.0;
                Vorlane::Com::Check(p->GetSampleTime(&sStart, &sEnd), p, IID_IVDxMediaSampleProp);
                m_sampleTimeOrigin = sStart;
            }
            if (rs) {
                m_prerollDone = 0;
                m_postrollDone = 0;
                m_mainDone = 0;
                m_mainTotal = kUnknownTotal;
                m_inputReceived = 0;
                if (!valid)
                    tStart = 0.0;
            }
            if (m_mainTotal == kUnknownTotal) {
                const UINT32 inputPreroll = m_inputPreroll;
                if (inputPreroll == 0 && re)
                    m_mainTotal = ExpectedOutputCount(m_inputReceived, nIn);
                else if (bPreroll && tStart > 2.220446049250313e-16)
                    // A preroll-marked input sample with a positive record time ends the main input.
                    m_mainTotal = ExpectedOutputCount(m_inputReceived, -static_cast<std::int64_t>(inputPreroll));
            }
        }
        m_inputReceived += nIn;

        UINT inIndex = 0;
        bool done = false;
        do {
            VORL_CHECK_HR_AT_LINE(GetAndInitOutputMediaSample(&m_pSampleOut, pSampleIn), kLoopOutputSample);
            try {
                const UINT32 chunk = NextChunk();
                bool finish = false;
                if (m_mainTotal != kUnknownTotal) {
                    std::int64_t threshold;
                    if (HasDecimateFactorInteger())
                        threshold = static_cast<UINT32>(GetDecimateFactorInteger()) * m_mainTotal;
                    else
                        threshold = boost::numeric_cast<std::int64_t>(static_cast<double>(m_mainTotal) *
                                                                          GetDecimateFactor() +
                                                                      0.5);
                    threshold += static_cast<UINT32>(2u * m_inputPreroll);
                    finish = m_inputReceived >= threshold;
                }
                const bool endSeen = m_bRecordEnd || m_bStreamEnd;
                finish = finish || endSeen;

                const UINT32 room = chunk > m_produced ? chunk - m_produced : 0;
                BYTE* const pOut = GetSampleBuffer(m_pSampleOut) + static_cast<size_t>(m_produced) * m_outBytesPerSample;
                VORL_CHECK_HR_AT_LINE(TransformSamples(finish, &done, pInBuffer, static_cast<UINT>(nIn), &inIndex, pOut,
                                                       room, &m_produced),
                                      kTransformSamples);

                // Full, or (with an end to follow) the short last one; also a pending one whose chunk
                // shrank below what it holds, so that nothing produced is dropped.
                if (m_produced > 0 && (m_produced >= chunk || (done && endSeen))) {
                    const double t0 = CalcRecordTime();
                    const REFERENCE_TIME r0 = CalcReferenceTime();
                    const double s0 = CalcSampleTime();
                    switch (m_chunkState) {
                    case 1: m_mainDone += m_produced; break;
                    case 0: m_prerollDone += m_produced; break;
                    case 2: m_postrollDone += m_produced; break;
                    default: VORL_THROW_AT_LINE(L"Unsupported state", kUnsupportedState);
                    }
                    const double t1 = CalcRecordTime();
                    const REFERENCE_TIME r1 = CalcReferenceTime();
                    const double s1 = CalcSampleTime();
                    VORL_CHECK_HR_AT_LINE(SetMediaSamplePropOut(m_bNewTimeBase, FALSE, m_bRecordStart, FALSE,
                                                                m_bDiscontinuity, m_bOverrange, m_bStatusMark,
                                                                m_chunkState != 1, m_produced, scale, t0, t1, r0, r1,
                                                                s0, s1),
                                          kDataSampleProps);
                    m_bStatusMark = false;
                    m_bDiscontinuity = false;
                    m_bOverrange = FALSE;
                    m_bNewTimeBase = FALSE;
                    m_bRecordStart = FALSE;
                    VORL_CHECK_HR_AT_LINE(m_pSampleOut->SetActualDataLength(
                                              static_cast<long>(m_outBytesPerSample * m_produced)),
                                          kDataLength);
                    VORL_CHECK_HR_AT_LINE(DeliverPendingSample(), kDataDeliver);
                }
            } catch (...) {
                DropPendingSample();
                throw;
            }
            const UINT32 outputPreroll = m_outputPreroll;
            // The record is complete: input left in this sample is dropped. A part may have got more
            // than its count when a pending sample outgrew a chunk that shrank.
            if (m_prerollDone >= outputPreroll && m_postrollDone >= outputPreroll && m_mainDone >= m_mainTotal)
                done = true;
        } while (!done);

        if (m_bStreamEnd || m_bRecordEnd) {
            VORL_CHECK_HR_AT_LINE(GetAndInitOutputMediaSample(&m_pSampleOut, pSampleIn), kEndOutputSample);
            HRESULT hr = S_OK;
            try {
                const double t = CalcRecordTime();
                const REFERENCE_TIME r = CalcReferenceTime();
                const double s = CalcSampleTime();
                VORL_CHECK_HR_AT_LINE(SetMediaSamplePropOut(FALSE, m_bStreamEnd, FALSE, m_bRecordEnd, FALSE, FALSE,
                                                            FALSE, FALSE, 0, scale, t, t, r, r, s, s),
                                      kEndSampleProps);
                m_pSampleOut->SetActualDataLength(0);
                hr = DeliverPendingSample();
            } catch (...) {
                DropPendingSample();
                throw;
            }
            m_bStatusMark = false;
            m_bDiscontinuity = false;
            m_bRecordEnd = FALSE;
            m_bOverrange = FALSE;
            m_bStreamEnd = FALSE;
            VORL_CHECK_HR_AT_LINE(hr, kEndDeliver);
        }
        return S_OK;
    }
    VORL_CATCH_TO_HRESULT_AT_LINE(PrerollFilterLines::kReceive)
}

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
HRESULT CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::GetAndInitOutputMediaSample(
    IMediaSample** ppSampleOut, IMediaSample* pSampleIn)
{
    try {
        using namespace PrerollFilterLines;
        if (*ppSampleOut != nullptr)
            return S_OK;
        const AM_SAMPLE2_PROPERTIES* pProps = m_pInput->SampleProps();
        REFERENCE_TIME tStart = pProps->tStart;
        REFERENCE_TIME tStop = pProps->tStop;
        VORL_CHECK_HR_AT_LINE(m_pOutput->GetDeliveryBuffer(ppSampleOut,
                                                           (pProps->dwSampleFlags & AM_SAMPLE_TIMEVALID) ? &tStart
                                                                                                         : nullptr,
                                                           (pProps->dwSampleFlags & AM_SAMPLE_STOPVALID) ? &tStop
                                                                                                         : nullptr,
                                                           0),
                              kGetDeliveryBuffer);
        const HRESULT hr = CopySampleProperties(m_pInput, m_pOutput, pSampleIn, *ppSampleOut);
        if (FAILED(hr)) {
            (*ppSampleOut)->Release();
            *ppSampleOut = nullptr;
        }
        VORL_CHECK_HR_AT_LINE(hr, kCopySampleProperties);
        m_produced = 0;
        return S_OK;
    }
    VORL_CATCH_TO_HRESULT_AT_LINE(PrerollFilterLines::kGetAndInitOutputMediaSample)
}

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
UINT32 CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::NextChunk()
{
    const int capacity = m_pSampleOut->GetSize() / static_cast<int>(m_outBytesPerSample);
    const UINT32 outputPreroll = m_outputPreroll;
    if (m_prerollDone < outputPreroll) {
        m_chunkState = 0;
        return std::min<UINT32>(outputPreroll - m_prerollDone, static_cast<UINT32>(capacity));
    }
    // A main count already past its total (more output than the input promised) ends the main part.
    if (m_mainDone >= m_mainTotal && m_postrollDone < outputPreroll) {
        m_chunkState = 2;
        return std::min<UINT32>(outputPreroll - m_postrollDone, static_cast<UINT32>(capacity));
    }
    m_chunkState = 1;
    if (m_mainTotal != kUnknownTotal && m_mainTotal - m_mainDone < capacity)
        return static_cast<UINT32>(std::max<std::int64_t>(m_mainTotal - m_mainDone, 0));
    return static_cast<UINT32>(capacity);
}

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
std::int64_t CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::ExpectedOutputCount(
    std::int64_t a, std::int64_t b)
{
    const std::int64_t total = a + b;
    std::int64_t result;
    if (HasDecimateFactorInteger()) {
        result = total / static_cast<UINT32>(GetDecimateFactorInteger());
    } else {
        const double x = static_cast<double>(total) / GetDecimateFactor() + 0.5;
        result = ClampOutputSampleCount(boost::numeric_cast<std::int64_t>(x));
    }
    return std::max<std::int64_t>(result, 0);
}

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
double CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::TimeOffset()
{
    const double k = ((static_cast<double>(m_prerollDone) - static_cast<double>(static_cast<UINT32>(m_outputPreroll))) +
                      static_cast<double>(m_mainDone)) +
                     static_cast<double>(m_postrollDone);
    const double decimateFactor = GetDecimateFactor();
    return (static_cast<double>(static_cast<UINT32>(m_inputPreroll)) + decimateFactor * k) / m_inSamplesPerSec;
}

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
double CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::CalcRecordTime()
{
    return TimeOffset() + m_recordTimeOrigin;
}

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
REFERENCE_TIME CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::CalcReferenceTime()
{
    return m_referenceTimeOrigin - static_cast<REFERENCE_TIME>(TimeOffset() * -kReferenceTimeUnitsPerSecond);
}

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
double CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::CalcSampleTime()
{
    return TimeOffset() + m_sampleTimeOrigin;
}

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
BYTE* CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::GetSampleBuffer(IMediaSample* pSample)
{
    BYTE* pBuffer = nullptr;
    if (pSample == nullptr || FAILED(pSample->GetPointer(&pBuffer)))
        return nullptr;
    return pBuffer;
}

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
IMediaSample* CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::TakePendingSample()
{
    IMediaSample* const pSample = m_pSampleOut;
    m_pSampleOut = nullptr;
    m_produced = 0;
    return pSample;
}

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
void CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::DropPendingSample()
{
    if (IMediaSample* const pSample = TakePendingSample())
        pSample->Release();
}

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
HRESULT CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::DeliverPendingSample()
{
    // A Stop from inside the receiver's Receive, on this thread, releases a pending sample: the one being
    // delivered must not be pending then, or the receiver would go on with a sample already given back.
    Vorlane::Held<IMediaSample> delivered;
    delivered.p = TakePendingSample();
    return m_pOutput->Deliver(delivered.p);
}

// ---- Output sample properties --------------------------------------------------------------------------

template <class TFilter, class TFilterAllocator, class TOverrangeCheckerAllocator>
HRESULT CVorlPrerollFilter<TFilter, TFilterAllocator, TOverrangeCheckerAllocator>::SetMediaSamplePropOut(
    BOOL bNewTimeBase, BOOL bStreamEnd, BOOL bRecordStart, BOOL bRecordEnd, BOOL bDiscontinuity, BOOL bOverrange,
    BOOL bStatusMark, BOOL bPreroll, UINT32 uiCount, double dScale, double dRecordTimeStart, double dRecordTimeEnd,
    REFERENCE_TIME rtStart, REFERENCE_TIME rtEnd, double dSampleTimeStart, double dSampleTimeEnd)
{
    try {
        using namespace PrerollFilterLines;
        using Vorlane::Com::Check;
        VORL_CHECK_POINTER_AT_LINE(m_pSampleOut, kPSampleOut);
        // The DirectShow stamps come first: a failure below leaves them new.
        VORL_CHECK_HR_AT_LINE(m_pSampleOut->SetDiscontinuity(bDiscontinuity), kSetDiscontinuity);
        VORL_CHECK_HR_AT_LINE(m_pSampleOut->SetTime(&rtStart, &rtEnd), kSetTime);
        VORL_CHECK_HR_AT_LINE(m_pSampleOut->SetPreroll(bPreroll), kSetPreroll);

        Vorlane::Held<IVDxMediaSampleProp> props;
        const HRESULT hrQuery = m_pSampleOut->QueryInterface(IID_IVDxMediaSampleProp, props.OutVoid());
        if (FAILED(hrQuery) && hrQuery != E_NOINTERFACE)
            Vorlane::Com::RaiseError(hrQuery, m_pSampleOut, IID_IVDxMediaSampleProp);
        IVDxMediaSampleProp* const spIVDxMediaSamplePropOut = props.p;
        VORL_CHECK_POINTER_AT_LINE(spIVDxMediaSamplePropOut, kSamplePropOut);
        IVDxMediaSampleProp* const p = spIVDxMediaSamplePropOut;

        BOOL tested = FALSE;
        if (m_overrangeLevel < kOverrangeSwitch) {
            double rangeScale = 0.0;
            Check(p->GetRangeScale(&rangeScale), p, IID_IVDxMediaSample);
            VORL_CHECK_POINTER_AT_LINE(m_pcOverrangeChecker, kOverrangeChecker);
            VORL_CHECK_HR_AT_LINE(m_pcOverrangeChecker->Check(&tested, GetSampleBuffer(m_pSampleOut), uiCount,
                                                              m_overrangeLevel, rangeScale),
                                  kOverrangeCheck);
        }
        Check(p->SetOverrange((bOverrange || tested) ? TRUE : FALSE), p, IID_IVDxMediaSample);
        Check(p->SetStatusMark(bStatusMark), p, IID_IVDxMediaSample);
        Check(p->SetRecordEnd(bRecordEnd), p, IID_IVDxMediaSample);
        Check(p->SetStreamEnd(bStreamEnd), p, IID_IVDxMediaSample);
        Check(p->SetRecordStart(bRecordStart), p, IID_IVDxMediaSample);
        Check(p->SetNewTimeBase(bNewTimeBase), p, IID_IVDxMediaSample);
        Check(p->SetRecordTime(dRecordTimeStart, dRecordTimeEnd, TRUE), p, IID_IVDxMediaSample);
        Check(p->SetSampleTime(dSampleTimeStart, dSampleTimeEnd), p, IID_IVDxMediaSampleProp);

        Vorlane::Held<IVDxAttachmentA> inputAttachment;
        VORL_CHECK_HR_AT_LINE(m_pInput->QueryAttachmentA(inputAttachment.Out()), kInputAttachment);
        Vorlane::Held<IVDxAttachmentA> outputAttachment;
        VORL_CHECK_HR_AT_LINE(m_pOutput->QueryAttachmentA(outputAttachment.Out()), kOutputAttachment);
        IVDxAttachmentA* const a = Vorlane::Com::Require(inputAttachment.p, IID_IVDxAttachmentA);
        IVDxAttachmentA* const b = Vorlane::Com::Require(outputAttachment.p, IID_IVDxAttachmentA);
        LONG codeIn = 0, codeOut = 0;
        Check(a->GetCode(&codeIn), a, IID_IVDxAttachmentA);
        Check(b->GetCode(&codeOut), b, IID_IVDxAttachmentA);
        if (codeIn != codeOut)
            Check(p->SetScale(dScale), p, IID_IVDxMediaSample);
        return S_OK;
    }
    VORL_CATCH_TO_HRESULT_AT_LINE(PrerollFilterLines::kSetMediaSamplePropOut)
}
