// The command's source filter, a framework filter of the command itself (added to the graph directly,
// never registered): its CVorlOutputPin sends one record of a stream of samples. The record is the
// input preroll that the pin is asked for, as zeros before the signal, the signal, and as many zeros
// after it; the zeros are marked as preroll, so that the filter downstream knows where the signal ends.
#pragma once

#include "examples/resample/wavfile.h"
#include "vdxbaseclasses/vorlbasefilter.h"

#include <atomic>
#include <string>

namespace ResampleCommand {

class CSignalSource;

// Samples per media sample that the source sends.
constexpr long kSourceBlockSamples = 4096;

// Makes the filter with its output pin; the reader must outlive it. Returns the filter with one
// reference in *ppFilter and the object for its own calls.
CSignalSource* CreateSignalSource(const WAVEFORMATEX& format, uint64_t sampleCount, SampleReader& reader,
                                  IBaseFilter** ppFilter);

class CSignalSource final : public CVorlBaseFilter
{
public:
    CSignalSource(const WAVEFORMATEX& format, uint64_t sampleCount, SampleReader& reader);
    DECLARE_IUNKNOWN

    int GetPinCount() override { return static_cast<int>(m_outputPins.size()); }
    HRESULT CreateInputPin(LPCWSTR, BSTR, int, CVorlInputPin**) override { return E_NOTIMPL; }
    HRESULT CreateOutputPin(LPCWSTR pObjectName, BSTR bstrPinName, int, CVorlOutputPin** ppPin) override;
    HRESULT OnOutputPrerollChanged(CVorlOutputPin* pPin, DWORD dwPreroll) override;

    const CMediaType& MediaType() const { return m_mediaType; }
    double Rate() const { return m_rate; }
    // The input preroll asked of the source, in samples (sent before and after the signal).
    DWORD PrerollAsked() const { return m_preroll; }
    // Signal samples sent so far, and preroll samples (the zeros before and after the signal).
    uint64_t SignalSamplesSent() const { return m_signalSent; }
    uint64_t PrerollSamplesSent() const { return m_prerollSent; }
    uint64_t SignalSampleCount() const { return m_sampleCount; }
    // S_OK, or the failure that ended the stream early, with its text.
    HRESULT StreamResult() const { return m_streamResult; }
    std::wstring StreamError() const;

    // For the pin's streaming thread.
    SampleReader& Reader() { return m_reader; }
    void CountSent(uint64_t count, bool signal) { (signal ? m_signalSent : m_prerollSent) += count; }
    void EndStream(HRESULT hr, const std::wstring& error);

private:
    CMediaType m_mediaType;
    double m_rate;
    uint64_t m_sampleCount;
    SampleReader& m_reader;
    std::atomic<DWORD> m_preroll{0};
    std::atomic<uint64_t> m_signalSent{0};
    std::atomic<uint64_t> m_prerollSent{0};
    std::atomic<HRESULT> m_streamResult{S_OK};
    mutable CCritSec m_errorLock;
    std::wstring m_streamError;
};

} // namespace ResampleCommand
