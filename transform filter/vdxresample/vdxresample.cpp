/*
 * Holds the resample filter's settings, saves and loads them, sizes its output buffers and
 * connects the filter to the typed transform in m_pcFilter. Settings are written under the filter
 * lock by the setters or by a load, and take effect when a later step reads them. DecideBufferSize
 * derives the output buffer size from the input allocator and the factor pair and keeps the
 * samples per buffer, which StartStreaming passes to the transform's Init. GetPreRoll must run
 * before Reset, because it leaves behind the fraction of an input sample that Reset hands to the
 * engine. TransformSamples then forwards each block of samples.
 */
#include "transform filter/vdxresample/vdxresample.h"

#include "tools/common/io/vorlstreamimpl.h"
#include "vdxbaseclasses/vorlheld.h"
#include "vdxbaseclasses/vorltransforminputpin.h"
#include "vdxbaseclasses/vorltransformoutputpin.h"

#include <boost/numeric/conversion/cast.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace {

// The lines that the product line's error reports give for the filter's checks and catch ladders.
namespace Lines {
constexpr int kWriteToStream = 77;
constexpr int kReadFromStream = 100;
constexpr int kGetPreRollFilter = 122;
constexpr int kGetPreRoll = 136;
constexpr int kResetFilter = 143;
constexpr int kReset = 147;
constexpr int kInputConnected = 164;
constexpr int kInputAllocator = 167;
constexpr int kInputAllocatorPointer = 169;
constexpr int kInputProperties = 172;
constexpr int kMediaSampleCount = 192;
constexpr int kSetProperties = 201;
constexpr int kGrantedSize = 203;
constexpr int kGrantedCount = 204;
constexpr int kBufferSize = 210;
constexpr int kDecideBufferSize = 214;
constexpr int kStartStreaming = 227;
constexpr int kGetValuePointer = 240;
constexpr int kGetValue = 245;
constexpr int kPutValue = 260;
constexpr int kDecimationFactor = 277;
constexpr int kInterpolationFactor = 296;
constexpr int kOutputSampleCount = 315;
constexpr int kAttenuation = 335;
constexpr int kPassband = 354;
constexpr int kReductFactorStopped = 376;
constexpr int kReductFactor = 379;
constexpr int kSampleCountStopped = 422;
constexpr int kSampleCount = 425;
} // namespace Lines

constexpr int kSmallestInt = std::numeric_limits<int>::min();

// Version text and settings; the version text is the framing's.
constexpr int kSettingsSize = 2 * 4 + 3 * 8;

} // namespace

// The pair 0/1 stands for "not set": GetDecimateFactor gives 0.0 for it and RequireDecimateFactor
// throws, so neither a buffer size nor a start comes from an unset pair.
CVDxResample::CVDxResample(LPUNKNOWN pUnk)
    : CVDxResamplePrerollFilter(L"CVDxResample", pUnk, CLSID_VDxResample), m_dwMediaSampleReductFactor(5),
      m_outputSampleCount(0), m_prerollRemainder(0.0), m_outputSamplesPerBuffer(0), m_inputSamplesPerBuffer(0),
      m_dwMediaSampleCount(1), m_attenuation(80.0), m_passband(0.9), m_decimateFactor(boost::rational<int>(0, 1))
{
}

CVDxResample::~CVDxResample() = default;

CUnknown* WINAPI CVDxResample::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr)
{
    // Allocation and construction are separate steps, so a constructor that throws does not free
    // the storage by itself; the catch block has to do it.
    void* storage = ::operator new(sizeof(CVDxResample), std::nothrow);
    if (storage != nullptr) {
        std::memset(storage, 0, sizeof(CVDxResample));
        try {
            return new (storage) CVDxResample(pUnk);
        } catch (...) {
            // Only memory can run out while the layers below build their members.
            ::operator delete(storage);
        }
    }
    // Reached both when the allocation fails and when the constructor throws. On success *phr is
    // left as the caller set it.
    if (phr != nullptr)
        *phr = E_OUTOFMEMORY;
    return nullptr;
}

STDMETHODIMP CVDxResample::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    // Only the filter's own settings interface is answered here; other ids go straight to
    // CVorlBaseFilter.
    if (IsEqualIID(riid, IID_IVDxResample))
        return GetInterface(static_cast<IVDxResample*>(this), ppv);
    return CVorlBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

// ---- Persistence -------------------------------------------------------------------------------------

int CVDxResample::SizeMax()
{
    // Two 4-byte ints and three 8-byte doubles make 32 bytes. A value added to WriteToStream must
    // be added to this size and to ReadFromStream as well.
    return kSettingsSize;
}

HRESULT CVDxResample::WriteToStream(IStream* pStream)
{
    try {
        using Vorlane::IO::Detail::WriteStreamBuffer;
        VORL_CHECK_POINTER(pStream);
        boost::rational<int> factor;
        double attenuation = 0.0;
        double passband = 0.0;
        double overrangeLevel = 0.0;
        {
            // A load stores its values under the filter lock: read under it, they are one load's set.
            // The stream is the caller's and may block, so it is written after the lock is let go,
            // as a load reads its stream before it takes the lock.
            CAutoLock lock(FilterLock());
            factor = m_decimateFactor;
            attenuation = m_attenuation;
            passband = m_passband;
            overrangeLevel = m_overrangeLevel;
        }
        const int decimation = factor.numerator();
        const int interpolation = factor.denominator();
        // The values go out as raw memory in a fixed order, and ReadFromStream takes them back in
        // the same order and widths. The output sample count, the reduction factor and the buffer
        // count are not saved.
        WriteStreamBuffer(pStream, &decimation, sizeof(decimation));
        WriteStreamBuffer(pStream, &interpolation, sizeof(interpolation));
        WriteStreamBuffer(pStream, &attenuation, sizeof(attenuation));
        WriteStreamBuffer(pStream, &passband, sizeof(passband));
        WriteStreamBuffer(pStream, &overrangeLevel, sizeof(overrangeLevel));
        return S_OK;
    }
    VORL_CATCH_TO_HRESULT_AT_LINE(Lines::kWriteToStream)
}

HRESULT CVDxResample::ReadFromStream(IStream* pStream)
{
    try {
        using Vorlane::IO::Detail::ReadStreamBuffer;
        VORL_CHECK_POINTER(pStream);
        // Everything is read into locals and checked before the first member is stored, so a load
        // that fails halfway leaves the current settings as they were.
        int decimationFactor = 0;
        int interpolationFactor = 0;
        double attenuation = 0.0;
        double passband = 0.0;
        double overrangeLevel = 0.0;
        ReadStreamBuffer(pStream, &decimationFactor, sizeof(decimationFactor));
        ReadStreamBuffer(pStream, &interpolationFactor, sizeof(interpolationFactor));
        ReadStreamBuffer(pStream, &attenuation, sizeof(attenuation));
        ReadStreamBuffer(pStream, &passband, sizeof(passband));
        ReadStreamBuffer(pStream, &overrangeLevel, sizeof(overrangeLevel));
        // Saved settings are what the setters accept: a filter loaded from a damaged or foreign stream
        // must not run with a negative factor or mark every sample as out of range.
        // Reducing a pair with the smallest int, which has no negation, divides by a negative one: the
        // processor's division fault, not an exception.
        VORL_CHECK(decimationFactor != kSmallestInt && interpolationFactor != kSmallestInt);
        // The constructor throws for a zero denominator, reduces the pair and moves the sign to
        // the numerator: 10 and 4 become 5/2, and 5 and -2 become -5/2, which the next check
        // refuses. Testing the numerator alone is therefore enough. 0/1 passes, so a filter saved
        // before its factors were set can be loaded again.
        const boost::rational<int> factor(decimationFactor, interpolationFactor);
        VORL_CHECK(factor.numerator() >= 0);
        // A NaN makes these comparisons false and is refused too.
        VORL_CHECK(attenuation >= 20 && attenuation <= 140);
        VORL_CHECK(passband >= 0.01 && passband <= 0.99);
        VORL_CHECK(overrangeLevel > 0);
        // The setters change one term of the pair under the filter lock: a load taken between their
        // read and their write would leave a pair that neither wrote.
        CAutoLock lock(FilterLock());
        m_decimateFactor = factor;
        m_attenuation = attenuation;
        m_passband = passband;
        m_overrangeLevel = overrangeLevel;
        return S_OK;
    }
    VORL_CATCH_TO_HRESULT_AT_LINE(Lines::kReadFromStream)
}

// ---- Preroll, streaming ------------------------------------------------------------------------------

UINT32 CVDxResample::GetPreRoll(UINT32 outputPreroll)
{
    UINT32 inputPreroll = 0;
    // The lambda gives the catch ladder a function that returns an HRESULT, while the method
    // itself returns a sample count.
    const HRESULT hr = [&]() -> HRESULT {
        try {
            VORL_CHECK_POINTER_AT_LINE(m_pcFilter, Lines::kGetPreRollFilter);
            const double decimateFactor = GetDecimateFactor();
            // This call also makes or redesigns the engine. Init in StartStreaming reuses that
            // design as long as the pair, the attenuation and the passband are unchanged.
            const int halfFilterLength = m_pcFilter->GetPreRoll(m_decimateFactor, m_attenuation, m_passband);
            // Input samples needed before the first wanted output: the output preroll converted to
            // the input rate plus the filter's delay. With a preroll of 11, a factor of 5/2 and a
            // half length of 20 this is 27.5 + 20 = 47.5.
            const double exact = static_cast<double>(outputPreroll) * decimateFactor + static_cast<double>(halfFilterLength);
            // The count is rounded up so that the preroll is never short: 47.5 gives 48. The cast
            // truncates, so the added 0.5 only keeps the whole number from falling to the one
            // below. A value beyond UINT32 throws, and the method then returns 0.
            inputPreroll = boost::numeric_cast<UINT32>(std::ceil(exact) + 0.5);
            // The surplus from rounding up, here 48 - 47.5 = 0.5 input samples. It is kept for
            // Reset and stays at its earlier value when a step above throws.
            m_prerollRemainder = static_cast<double>(inputPreroll) - exact;
            return S_OK;
        }
        VORL_CATCH_TO_HRESULT_AT_LINE(Lines::kGetPreRoll)
    }();
    // The caller passes the result upstream as a count: a failure must not travel as one.
    return SUCCEEDED(hr) ? inputPreroll : 0;
}

HRESULT CVDxResample::Reset()
{
    try {
        VORL_CHECK_POINTER_AT_LINE(m_pcFilter, Lines::kResetFilter);
        // Uses the remainder of the last successful GetPreRoll. The transform refuses the call
        // until GetPreRoll or Init has made its engine.
        return m_pcFilter->Reset(m_prerollRemainder);
    }
    VORL_CATCH_TO_HRESULT_AT_LINE(Lines::kReset)
}

HRESULT CVDxResample::TransformSamples(bool bFinish, bool* pbInputDone, const void* pDataIn, UINT uiInSize,
                                       UINT* puiInIndex, void* pDataOut, UINT uiOutSize, UINT* puiOutCount)
{
    // No try block is needed for the forwarded call, since the typed Transform turns its
    // exceptions into an HRESULT. It adds to *puiOutCount instead of setting it, so the caller
    // must give that count a starting value. For integer output types it returns a failure.
    if (m_pcFilter == nullptr)
        return E_UNEXPECTED;
    return m_pcFilter->Transform(bFinish, pbInputDone, pDataIn, uiInSize, puiInIndex, pDataOut, uiOutSize,
                                 puiOutCount);
}

CVorlAllocationHookResult CVDxResample::OnAllocateTransform()
{
    return CVorlAllocationHookResult();
}

bool CVDxResample::HasDecimateFactorInteger()
{
    // The answer does not depend on the pair: it is false for 4/1 as well, although that ratio is
    // whole.
    return false;
}

double CVDxResample::GetDecimateFactor()
{
    // The pair is read once, so numerator and denominator belong together even if a setter stores
    // a new pair meanwhile. The denominator of a rational is never 0, so the division is defined;
    // 5/2 gives 2.5.
    const boost::rational<int> factor = m_decimateFactor;
    return static_cast<double>(factor.numerator()) / static_cast<double>(factor.denominator());
}

double CVDxResample::RequireDecimateFactor()
{
    // DecideBufferSize divides by this result, so an unset pair has to throw here instead of
    // giving an infinite sample count.
    const double decimateFactor = GetDecimateFactor();
    VORL_CHECK_EXPLAIN(decimateFactor > 0.0, L"The decimation factor is not set: set the decimation and the "
                                             L"interpolation factor before the filter is connected or started.");
    return decimateFactor;
}

void CVDxResample::RefreshOutputMediaType()
{
    // The value is stored by now: a type the pair cannot give (a rate the output kind cannot carry)
    // must not turn the stored setting into a reported failure.
    try {
        UpdateOutputMediaType();
    } catch (...) {
    }
}

std::int64_t CVDxResample::ClampOutputSampleCount(std::int64_t count)
{
    // The smaller of the two counts: with a setting of 200, 500 becomes 200 and 150 stays 150.
    // With the initial setting of 0 no positive count gets through.
    const std::int64_t outputSampleCount = boost::numeric_cast<std::int64_t>(m_outputSampleCount.load());
    return count < outputSampleCount ? count : outputSampleCount;
}

HRESULT CVDxResample::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp)
{
    try {
        VORL_CHECK_POINTER(pAlloc);
        VORL_CHECK_POINTER(pProp);
        VORL_CHECK_EXPRESSION_AT_LINE(InputPin() != nullptr && InputPin()->IsConnected(),
                                      L"InputPin()->IsConnected()", Lines::kInputConnected);
        Vorlane::Held<IMemAllocator> inputAllocator;
        VORL_CHECK_HR_AT_LINE(InputPin()->GetAllocator(inputAllocator.Out()), Lines::kInputAllocator);
        IMemAllocator* const pInAlloc = inputAllocator.p;
        VORL_CHECK_POINTER_AT_LINE(pInAlloc, Lines::kInputAllocatorPointer);
        ALLOCATOR_PROPERTIES inputProperties{};
        VORL_CHECK_HR_AT_LINE(pInAlloc->GetProperties(&inputProperties), Lines::kInputProperties);
        // Both sides' types are set before the output allocator is decided.
        VORL_CHECK(m_inBytesPerSample > 0 && m_outBytesPerSample > 0);

        // Whole samples in one input buffer: 4096 bytes at 4 bytes per sample give 1024. A buffer
        // smaller than one sample counts as 1, which keeps the sample count above 0.
        m_inputSamplesPerBuffer = static_cast<UINT32>(
            std::max<int>(1, static_cast<int>(static_cast<UINT32>(inputProperties.cbBuffer) / m_inBytesPerSample)));
        // With the reduction factor 5, 1024 input samples and a pair of 5/2 this is 5120 / 2.5 =
        // 2048 output samples. A fraction is rounded up below, so a factor of 3 gives 1707 for
        // 1706.67.
        const double outputSamples =
            static_cast<double>(m_dwMediaSampleReductFactor * m_inputSamplesPerBuffer) / RequireDecimateFactor();
        // Beyond the range of the buffer size the conversions fail instead of wrapping.
        const int wholeOutputSamples = boost::numeric_cast<int>(std::ceil(outputSamples));
        // The product is formed in 64 bits, so it cannot wrap before the cast checks it against
        // long. 2048 samples of 4 bytes ask for 8192 bytes.
        pProp->cbBuffer = std::max<long>(
            1, boost::numeric_cast<long>(static_cast<std::int64_t>(wholeOutputSamples) * m_outBytesPerSample));
        // The buffer count that arrives in pProp is only ever raised: a request for 3 stays 3 with
        // a setting of 1 and becomes 4 with a setting of 4.
        if (m_dwMediaSampleCount == 0)
            VORL_CHECK_AT_LINE(m_dwMediaSampleCount > 0, Lines::kMediaSampleCount);
        else
            pProp->cBuffers = std::max<long>(pProp->cBuffers, static_cast<long>(m_dwMediaSampleCount));

        ALLOCATOR_PROPERTIES Actual{};
        VORL_CHECK_HR_AT_LINE(pAlloc->SetProperties(pProp, &Actual), Lines::kSetProperties);
        // SetProperties may succeed and still grant other values than those asked for, so its
        // HRESULT alone is not enough. A larger grant is refused as well as a smaller one.
        VORL_CHECK_AT_LINE(Actual.cbBuffer == pProp->cbBuffer, Lines::kGrantedSize);
        VORL_CHECK_AT_LINE(Actual.cBuffers == pProp->cBuffers, Lines::kGrantedCount);
        *pProp = Actual;
        // StartStreaming passes this count to Init as the largest output block, and the typed
        // Transform refuses a call whose uiOutSize exceeds it.
        m_outputSamplesPerBuffer = static_cast<UINT32>(Actual.cbBuffer / static_cast<long>(m_outBytesPerSample));
        // The lower bound of 1 applied to cbBuffer above keeps the request positive, but a buffer
        // of that size is refused here.
        VORL_CHECK_AT_LINE(Actual.cbBuffer >= 2, Lines::kBufferSize);
        return S_OK;
    }
    VORL_CATCH_TO_HRESULT_AT_LINE(Lines::kDecideBufferSize)
}

HRESULT CVDxResample::StartStreaming()
{
    try {
        // A failure of the base class is returned unchanged, before the transform is touched.
        const HRESULT hr = CVDxResamplePrerollFilter::StartStreaming();
        if (FAILED(hr))
            return hr;
        VORL_CHECK_POINTER(m_pcFilter);
        // Called only for its exception; the value is not needed here. It stops a start with the
        // pair still at 0/1.
        RequireDecimateFactor();
        // The output samples of a record with a preroll and an equally long postroll.
        const UINT32 prerollAndPostroll = 2u * m_outputPreroll;
        // A count of 1000 with a preroll of 20 gives 1000 + 2 * 20 = 1040. With the count still at
        // 0 only the 40 samples of preroll and postroll remain.
        const size_t outputSampleLimit = m_outputSampleCount + static_cast<size_t>(prerollAndPostroll);
        // Init refuses a buffer of 0 samples, so DecideBufferSize must have succeeded before the
        // first start.
        return m_pcFilter->Init(m_decimateFactor, m_outputSamplesPerBuffer, outputSampleLimit, m_attenuation,
                                m_passband);
    }
    VORL_CATCH_TO_HRESULT_AT_LINE(Lines::kStartStreaming)
}

// ---- IVDxResample ------------------------------------------------------------------------------------

template <class T, class Reader>
HRESULT CVDxResample::GetValue(T* value, Reader reader)
{
    // The pointer is checked before the lock is taken. The reader runs inside the try block, so a
    // conversion that throws in it also becomes an HRESULT.
    try {
        VORL_CHECK_POINTER_AT_LINE(value, Lines::kGetValuePointer);
        CAutoLock lock(FilterLock());
        *value = reader();
        return S_OK;
    }
    VORL_CATCH_TO_HRESULT_AT_LINE(Lines::kGetValue)
}

// Runs a setter's body under the filter lock and turns its exceptions into an HRESULT. The writers
// make their range checks before they store, which is why a refused value changes nothing. The
// lock is released by the time the catch ladder runs.
template <class Writer>
HRESULT CVDxResample::PutValue(Writer writer)
{
    try {
        CAutoLock lock(FilterLock());
        writer();
        return S_OK;
    }
    VORL_CATCH_TO_HRESULT_AT_LINE(Lines::kPutValue)
}

STDMETHODIMP CVDxResample::GetDecimationFactor(LONG* value)
{
    return GetValue(value, [this] { return static_cast<LONG>(m_decimateFactor.load().numerator()); });
}

STDMETHODIMP CVDxResample::SetDecimationFactor(LONG decimationFactor)
{
    return PutValue([&] {
        VORL_CHECK_AT_LINE(decimationFactor > 1, Lines::kDecimationFactor);
        // The new numerator meets the denominator of the reduced pair, not the value last passed
        // in. After 10 and 4 the pair is 5/2, so setting 6 gives 6/2, which is stored as 3/1.
        m_decimateFactor = boost::rational<int>(decimationFactor, m_decimateFactor.load().denominator());
    });
}

STDMETHODIMP CVDxResample::GetInterpolationFactor(LONG* value)
{
    return GetValue(value, [this] { return static_cast<LONG>(m_decimateFactor.load().denominator()); });
}

STDMETHODIMP CVDxResample::SetInterpolationFactor(LONG interpolationFactor)
{
    return PutValue([&] {
        VORL_CHECK_AT_LINE(interpolationFactor > 1, Lines::kInterpolationFactor);
        // Reduction applies here too: 10/1 with 4 becomes 5/2, and the getters then report 5 and
        // 2. A numerator of 0 turns any denominator back into 1.
        m_decimateFactor = boost::rational<int>(m_decimateFactor.load().numerator(), interpolationFactor);
    });
}

STDMETHODIMP CVDxResample::GetOutputSampleCount(LONG* value)
{
    return GetValue(value, [this] { return boost::numeric_cast<LONG>(m_outputSampleCount.load()); });
}

STDMETHODIMP CVDxResample::SetOutputSampleCount(LONG outputSampleCount)
{
    return PutValue([&] {
        VORL_CHECK_AT_LINE(outputSampleCount > 0, Lines::kOutputSampleCount);
        // ClampOutputSampleCount uses the new count from its next call on, while the limit given
        // to the engine changes only with the next StartStreaming.
        m_outputSampleCount = static_cast<size_t>(outputSampleCount);
    });
}

STDMETHODIMP CVDxResample::GetAttenuation(double* value)
{
    return GetValue(value, [this] { return m_attenuation.load(); });
}

STDMETHODIMP CVDxResample::SetAttenuation(double attenuation)
{
    return PutValue([&] {
        VORL_CHECK_AT_LINE(attenuation >= 20 && attenuation <= 140, Lines::kAttenuation);
        // The engine keeps its present design until GetPreRoll or Init is called again; the
        // changed value then makes it redesign the filter.
        m_attenuation = attenuation;
    });
}

STDMETHODIMP CVDxResample::GetPassband(double* value)
{
    return GetValue(value, [this] { return m_passband.load(); });
}

STDMETHODIMP CVDxResample::SetPassband(double passband)
{
    return PutValue([&] {
        // ReadFromStream repeats these bounds. Both places must change together, or a load would
        // refuse settings that were accepted here.
        VORL_CHECK_AT_LINE(passband >= 0.01 && passband <= 0.99, Lines::kPassband);
        m_passband = passband;
    });
}

STDMETHODIMP CVDxResample::GetMediaSampleReductFactor(ULONG* value)
{
    return GetValue(value, [this] { return static_cast<ULONG>(m_dwMediaSampleReductFactor); });
}

STDMETHODIMP CVDxResample::SetMediaSampleReductFactor(ULONG mediaSampleReductFactor)
{
    return PutValue([&] {
        // Without an output pin there is nothing to be stopped, and the check is left out.
        if (OutputPin() != nullptr)
            VORL_CHECK_AT_LINE(OutputPin()->IsStopped(), Lines::kReductFactorStopped);
        VORL_CHECK_AT_LINE(mediaSampleReductFactor <= 100, Lines::kReductFactor);
        // Stored before the calls below, so that whatever they work out from this setting uses the
        // new value. DecideBufferSize reads it when the output buffers are next negotiated.
        m_dwMediaSampleReductFactor = mediaSampleReductFactor;
        if (OutputPin() != nullptr)
            static_cast<IVDxPin*>(OutputPin())->UpdatePreroll();
        RefreshOutputMediaType();
    });
}

STDMETHODIMP CVDxResample::GetOverrangeLevel(double* percent)
{
    // Null is answered here with a bare E_POINTER, without going through GetValue and its error
    // information.
    if (percent == nullptr)
        return E_POINTER;
    return CVDxResamplePrerollFilter::GetOverrangeLevel(percent);
}

STDMETHODIMP CVDxResample::SetOverrangeLevel(double percent)
{
    // No check is added at this level: judging and storing the value is left to the base class.
    return CVDxResamplePrerollFilter::SetOverrangeLevel(percent);
}

STDMETHODIMP CVDxResample::GetMediaSampleCount(ULONG* value)
{
    return GetValue(value, [this] { return static_cast<ULONG>(m_dwMediaSampleCount); });
}

STDMETHODIMP CVDxResample::SetMediaSampleCount(ULONG mediaSampleCount)
{
    return PutValue([&] {
        if (OutputPin() != nullptr)
            VORL_CHECK_AT_LINE(OutputPin()->IsStopped(), Lines::kSampleCountStopped);
        VORL_CHECK_AT_LINE(mediaSampleCount > 0 && mediaSampleCount <= 10, Lines::kSampleCount);
        // Acts as the lower bound for cBuffers the next time DecideBufferSize runs; an allocator
        // that is already set up keeps its count.
        m_dwMediaSampleCount = mediaSampleCount;
        RefreshOutputMediaType();
    });
}
