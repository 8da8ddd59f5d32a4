// The command's sink filter, a framework filter of the command itself (added to the graph directly,
// never registered): its CVorlInputPin asks upstream for a preroll, takes one floating-point stream,
// writes every sample it receives (one channel of 32- or 64-bit float) to a WAV writer and counts preroll samples and overrange marks. It
// reports the end of the stream to the graph as a renderer does.
#pragma once

#include "examples/resample/wavfile.h"
#include "vdxbaseclasses/vorlbasefilter.h"

#include <atomic>
#include <vector>

namespace ResampleCommand {

class CWavSink;

// Makes the filter with its input pin. Returns the filter with one reference in *ppFilter and the
// object for its own calls.
CWavSink* CreateWavSink(IBaseFilter** ppFilter);

struct SinkCounts
{
    uint64_t samples = 0;          // all samples received, preroll included
    uint64_t prerollSamples = 0;   // of them, in samples marked as preroll
    uint64_t buffers = 0;          // media samples that held data
    uint64_t overrangeBuffers = 0; // of them, marked overrange
};

class CWavSink final : public CVorlBaseFilter, public IAMFilterMiscFlags
{
public:
    CWavSink();
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    int GetPinCount() override { return static_cast<int>(m_inputPins.size()); }
    HRESULT CreateInputPin(LPCWSTR pObjectName, BSTR bstrPinName, int, CVorlInputPin** ppPin) override;
    HRESULT CreateOutputPin(LPCWSTR, BSTR, int, CVorlOutputPin**) override { return E_NOTIMPL; }
    STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;
    STDMETHODIMP Stop() override;

    // Where the samples go while streaming, multiplied by scale (a power of two, so exactly): a float
    // WAV file has its full scale at 1.0, the filter's output that of its input. Set while stopped.
    void SetWriter(WavWriter* pWriter, double scale);
    // The WAV format of the connection, its rate rounded to a whole number; the exact rate in *pRate.
    WAVEFORMATEX ConnectedFormat(double* pRate);
    SinkCounts Counts() const;
    bool WriteFailed() const { return m_writeFailed; }

    // For the pin.
    HRESULT Take(IMediaSample* pSample, long bytes);
    void CompleteStream();

private:
    template <typename T>
    bool WriteScaled(const BYTE* pData, size_t count);

    WavWriter* m_pWriter = nullptr;
    double m_scale = 1.0;
    std::vector<BYTE> m_scaled;   // grows to the largest buffer once, then is reused
    std::atomic<uint64_t> m_bytesPerSample{4};
    std::atomic<uint64_t> m_samples{0}, m_prerollSamples{0}, m_buffers{0}, m_overrangeBuffers{0};
    std::atomic<bool> m_writeFailed{false};
    bool m_endOfStreamReached = false;   // guarded by the filter lock
};

} // namespace ResampleCommand
