/*
 * Takes mono float samples from a DirectShow graph, passes them to a WAV writer and counts
 * samples, preroll and overrange marks. The pin admits one call at a time and hands each accepted
 * buffer to the filter, which scales it if needed, writes it and then counts it. SetWriter gives
 * the destination and ConnectedFormat also fixes the sample width that Take divides by, so both
 * belong before the first sample. The end of the stream is held as a flag and signalled once the
 * filter is running.
 */
#include "examples/resample/wavsink.h"

#include "examples/resample/commanderror.h"
#include "examples/resample/ownedfilter.h"
#include "include/vdxinterfaces.h"
#include "vdxbaseclasses/vorlinputpin.h"
#include "vdxbaseclasses/vorlmediatype.h"

#include <cmath>
#include <cstring>

namespace ResampleCommand {

namespace {

// {8D0EBB4C-A679-4F47-84A8-E94973E463CE}: the command's sink, known only inside the command.
const GUID CLSID_ResampleCommandSink = {0x8d0ebb4c, 0xa679, 0x4f47, {0x84, 0xa8, 0xe9, 0x49, 0x73, 0xe4, 0x63, 0xce}};

// One channel of 32- or 64-bit float, in the wave audio or the double-rate wave kind.
bool IsMonoFloat(const CMediaType* pmt)
{
    using namespace Vorlane::MediaType;
    // The kind is checked first, so that width, tag and channel count are looked at only in the
    // two known formats.
    if (!IsWaveFormatExAudio(*pmt) && !IsDoubleRateWaveFormat(*pmt))
        return false;
    const WORD bits = GetBitsPerSample(*pmt);
    return GetFormatTag(*pmt) == WAVE_FORMAT_IEEE_FLOAT && GetChannels(*pmt) == 1 && (bits == 32 || bits == 64);
}

class CWavSinkPin final : public CVorlInputPin
{
public:
    CWavSinkPin(LPCWSTR pObjectName, CWavSink* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName)
        : CVorlInputPin(pObjectName, pFilter, pLock, phr, pName), m_pSink(pFilter)
    {
    }

    HRESULT CheckMediaType(const CMediaType* pmt) override { return IsMonoFloat(pmt) ? S_OK : S_FALSE; }
    // Tells the filter upstream that Receive may block, as it does while the file is written.
    STDMETHODIMP ReceiveCanBlock() override { return S_OK; }
    STDMETHODIMP Receive(IMediaSample* pSample) override
    {
        CAutoLock lock(&m_receiveLock);
        // The base class must go first: it decides whether samples are accepted now and fills
        // m_SampleProps, from which the length is taken. Any result but S_OK, such as S_FALSE
        // during a flush, goes back with nothing written.
        HRESULT hr = CVorlInputPin::Receive(pSample);
        return hr == S_OK ? m_pSink->Take(pSample, m_SampleProps.lActual) : hr;
    }
    STDMETHODIMP EndOfStream() override
    {
        CAutoLock lock(&m_receiveLock);
        // While the pin flushes or the filter is stopped this is not S_OK, and the end of the
        // stream is not recorded.
        HRESULT hr = CBaseInputPin::CheckStreaming();
        if (hr == S_OK)
            m_pSink->CompleteStream();
        return hr;
    }

private:
    CWavSink* m_pSink;
    CCritSec m_receiveLock;   // samples and the end of the stream arrive one at a time
};

} // namespace

CWavSink::CWavSink() : CVorlBaseFilter(L"WAV writer", nullptr, CLSID_ResampleCommandSink) {}

STDMETHODIMP CWavSink::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    CheckPointer(ppv, E_POINTER);
    // The graph manager asks for this interface to learn that the filter is a renderer whose
    // EC_COMPLETE it has to wait for.
    if (riid == IID_IAMFilterMiscFlags)
        return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
    return CVorlBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CWavSink::CreateInputPin(LPCWSTR pObjectName, BSTR bstrPinName, int, CVorlInputPin** ppPin)
{
    HRESULT hr = S_OK;
    *ppPin = new (std::nothrow) CWavSinkPin(pObjectName, this, &m_csFilter, &hr, bstrPinName);
    return *ppPin != nullptr ? hr : E_OUTOFMEMORY;
}

// An end of stream that came while paused is reported at Run.
STDMETHODIMP CWavSink::Run(REFERENCE_TIME tStart)
{
    // The same lock as in CompleteStream: an end of stream comes either before the change to
    // running, and is reported here, or after it, and is reported there.
    CAutoLock lock(&m_csFilter);
    const HRESULT hr = CVorlBaseFilter::Run(tStart);
    if (SUCCEEDED(hr) && m_endOfStreamReached)
        NotifyEvent(EC_COMPLETE, S_OK, 0);
    return hr;
}

STDMETHODIMP CWavSink::Stop()
{
    CAutoLock lock(&m_csFilter);
    // Cleared so that the next run does not complete at once.
    m_endOfStreamReached = false;
    return CVorlBaseFilter::Stop();
}

// Without a connection the format comes back zeroed and the rate as 0.
WAVEFORMATEX CWavSink::ConnectedFormat(double* pRate)
{
    AM_MEDIA_TYPE mt = {};
    WAVEFORMATEX format = {};
    *pRate = 0.0;
    if (SUCCEEDED(GetInputPin(0)->ConnectionMediaType(&mt))) {
        // Checked when the pin connected.
        *pRate = Vorlane::MediaType::GetSamplesPerSec(mt);
        // The file's rate is a whole number while *pRate keeps the exact one: 44099.6 becomes
        // 44100.
        format = MakeMonoFormat(WAVE_FORMAT_IEEE_FLOAT, Vorlane::MediaType::GetBitsPerSample(mt),
                                static_cast<DWORD>(std::llround(*pRate)));
        // ConnectionMediaType gave a copy whose format block belongs to the caller.
        FreeMediaType(mt);
    }
    // The fallback of 4 keeps Take from dividing by zero.
    m_bytesPerSample = format.nBlockAlign != 0 ? format.nBlockAlign : 4;
    return format;
}

SinkCounts CWavSink::Counts() const
{
    SinkCounts counts;
    counts.samples = m_samples;
    counts.prerollSamples = m_prerollSamples;
    counts.buffers = m_buffers;
    counts.overrangeBuffers = m_overrangeBuffers;
    return counts;
}

HRESULT CWavSink::Take(IMediaSample* pSample, long bytes)
{
    if (bytes <= 0)
        return S_OK;   // the empty samples that carry a record's or the stream's end
    BYTE* pData = nullptr;
    HRESULT hr = pSample->GetPointer(&pData);
    if (FAILED(hr))
        return hr;
    const uint64_t count = static_cast<uint64_t>(bytes) / m_bytesPerSample;
    // A scale of 1.0 writes the received bytes unchanged; otherwise the width picks double or
    // float.
    const bool written = m_scale == 1.0 ? m_pWriter->Write(pData, static_cast<size_t>(bytes))
                         : m_bytesPerSample == 8 ? WriteScaled<double>(pData, count)
                                                 : WriteScaled<float>(pData, count);
    if (!written) {
        m_writeFailed = true;
        return E_FAIL;
    }
    // Counted only after the write, so the totals match what the writer accepted.
    m_samples += count;
    ++m_buffers;
    if (pSample->IsPreroll() == S_OK)
        m_prerollSamples += count;
    IVDxMediaSample* pProps = nullptr;
    // The interface is optional here: a sample without it is still written and counted, just not
    // checked for overrange.
    if (SUCCEEDED(pSample->QueryInterface(IID_IVDxMediaSample, reinterpret_cast<void**>(&pProps)))) {
        BOOL overrange = FALSE;
        if (SUCCEEDED(pProps->GetOverrange(&overrange)) && overrange)
            ++m_overrangeBuffers;
        pProps->Release();
    }
    return S_OK;
}

void CWavSink::SetWriter(WavWriter* pWriter, double scale)
{
    m_pWriter = pWriter;
    m_scale = scale;
}

// Scales into a buffer of its own, so the received sample stays unchanged. With a scale of 2^-15 a
// value of 16384 becomes 0.5.
template <typename T>
bool CWavSink::WriteScaled(const BYTE* pData, size_t count)
{
    // Grows to the largest block seen and is then reused without allocating.
    if (m_scaled.size() < count * sizeof(T))
        m_scaled.resize(count * sizeof(T));
    for (size_t i = 0; i < count; ++i) {
        T value;
        std::memcpy(&value, pData + i * sizeof(T), sizeof(T));
        value = static_cast<T>(value * m_scale);
        std::memcpy(m_scaled.data() + i * sizeof(T), &value, sizeof(T));
    }
    return m_pWriter->Write(m_scaled.data(), count * sizeof(T));
}

void CWavSink::CompleteStream()
{
    CAutoLock lock(&m_csFilter);
    m_endOfStreamReached = true;
    // While paused only the flag is set, and Run sends the event.
    if (m_State == State_Running)
        NotifyEvent(EC_COMPLETE, S_OK, 0);
}

CWavSink* CreateWavSink(IBaseFilter** ppFilter)
{
    return HandOutFilter(new CWavSink(), &CVorlBaseFilter::AddInputPin, ppFilter, L"sink filter");
}

} // namespace ResampleCommand
