/*
 * Builds a media type for a test: the type is reset, its three GUIDs are chosen by sample kind,
 * and a matching format block is filled and copied in. Two kinds have a block layout of their own
 * and return early. The two wave kinds differ just in their GUIDs and share the WAVEFORMATEX code
 * at the end.
 */
#include "tests/support/sampletype.h"

#include "include/vdxmediatypes.h"
#include "platform/dshow/mediatype.h"

#include <cmath>

namespace TestSupport {
namespace {

void SetIdentifiers(CMediaType* pmt, const GUID& major, const GUID& subtype, const GUID& formatType)
{
    pmt->SetType(&major);
    pmt->SetSubtype(&subtype);
    pmt->SetFormatType(&formatType);
}

// The size comes from the static type, so Format must be the complete block, with no data trailing
// it.
template <class Format>
void SetBlock(CMediaType* pmt, Format& format)
{
    pmt->SetFormat(reinterpret_cast<BYTE*>(&format), sizeof(format));
}

} // namespace

void MakeSampleType(CMediaType* pmt, SampleKind kind, WORD tag, WORD bits, double rate, WORD channels)
{
    pmt->InitMediaType();
    // 16-bit stereo gives 2 * 16 / 8 = 4 bytes. The division comes last and truncates, so 12-bit
    // mono gives 1.
    const WORD blockAlign = static_cast<WORD>(channels * bits / 8);
    switch (kind) {
    case SampleKind::DoubleRate: {
        SetIdentifiers(pmt, MEDIATYPE_VDxDoubleRateWave, MEDIASUBTYPE_VDxSamples, FORMAT_VDxDoubleRateWave);
        // The rate stays fractional here, and so does the byte rate derived from it.
        VDXDOUBLERATEWAVEFORMAT format = { tag, channels, rate, rate * blockAlign, blockAlign, bits };
        SetBlock(pmt, format);
        return;
    }
    case SampleKind::Signal: {
        SetIdentifiers(pmt, MEDIATYPE_VDxSignal, MEDIASUBTYPE_VDxSamples, FORMAT_VDxSignal);
        VDXSIGNALFORMAT format = {};
        format.wFormatTag = tag;
        format.nChannels = channels;
        format.wBitsPerSample = bits;
        SetBlock(pmt, format);
        return;
    }
    case SampleKind::WaveAudio:
        SetIdentifiers(pmt, MEDIATYPE_Audio, tag == WAVE_FORMAT_IEEE_FLOAT ? MEDIASUBTYPE_IEEE_FLOAT : MEDIASUBTYPE_PCM,
                       FORMAT_WaveFormatEx);
        break;
    case SampleKind::VDxWave:
        SetIdentifiers(pmt, MEDIATYPE_VDxWave, MEDIASUBTYPE_VDxSamples, FORMAT_VDxWave);
        break;
    }
    WAVEFORMATEX format = {};
    format.wFormatTag = tag;
    format.nChannels = channels;
    // A rate of 44099.6 becomes 44100, and the byte rate is built on the rounded value: 44100 * 4
    // = 176400 for 16-bit stereo.
    format.nSamplesPerSec = static_cast<DWORD>(std::llround(rate));
    format.nAvgBytesPerSec = format.nSamplesPerSec * blockAlign;
    format.nBlockAlign = blockAlign;
    format.wBitsPerSample = bits;
    SetBlock(pmt, format);
}

void MakeWaveType(CMediaType* pmt, WORD tag, WORD bits, DWORD rate)
{
    MakeSampleType(pmt, SampleKind::WaveAudio, tag, bits, rate);
}

} // namespace TestSupport
