/*
 * Builds a media type in stages: the three GUIDs first, then a format structure chosen by the
 * format type actually drawn, then now and then damage to the finished block. A near-valid flag
 * drawn at the start shifts the odds of the later stages towards acceptable values. The bad-rate
 * variant instead takes a well-formed type from the test support and varies only the rate. All
 * choices come from the caller's Rng, so adding or reordering draws changes what follows.
 */
#include "tests/transform filter/vdxresample/soak/randomtypes.h"

#include "include/vdxmediatypes.h"
#include "tests/support/sampletype.h"

#include <cstring>
#include <limits>
#include <uuids.h>
#include <vector>

namespace Soak {
namespace {

GUID RandomGuid(Rng& rng)
{
    GUID guid;
    const std::uint64_t a = rng.Next(), b = rng.Next();
    std::memcpy(&guid, &a, 8);
    std::memcpy(reinterpret_cast<BYTE*>(&guid) + 8, &b, 8);
    return guid;
}

WORD RandomTag(Rng& rng)
{
    static const WORD tags[] = { WAVE_FORMAT_PCM, WAVE_FORMAT_IEEE_FLOAT, WAVE_FORMAT_VDX_INTEGER,
                                 WAVE_FORMAT_VDX_WAVE_INTEGER, WAVE_FORMAT_VDX_WAVE_FLOAT, 0, 0xFFFF, 2 };
    return rng.Chance(0.9) ? rng.Pick(tags) : static_cast<WORD>(rng.Next());
}

WORD RandomBits(Rng& rng)
{
    // 7 bits gives a block align of 0 in the integer division by 8, and both 0xFFFF and 0xFFF8
    // give 8191.
    static const WORD bits[] = { 8, 16, 32, 64, 0, 24, 7, 128, 0xFFFF, 0xFFF8 };
    return rng.Chance(0.9) ? rng.Pick(bits) : static_cast<WORD>(rng.Next());
}

WORD RandomChannels(Rng& rng)
{
    // The repeated 1 weights the pick towards mono.
    static const WORD channels[] = { 1, 1, 1, 0, 2, 0xFFFF };
    return rng.Pick(channels);
}

double RandomRate(Rng& rng)
{
    // Includes the largest unsigned and signed 32-bit values, a fractional rate, and values no
    // wave format could hold.
    static const double rates[] = { 48000.0, 1.0, 0.0, -48000.0, 0.5, 1e-300, 4294967295.0, 2147483647.0, 1e300,
                                    std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                                    12345.678 };
    return rng.Chance(0.8) ? rng.Pick(rates) : rng.AnyDouble();
}

} // namespace

void RandomMediaType(Rng& rng, CMediaType* pmt)
{
    // Half the cases: a type the filter can take with at most one field changed, so that the checks
    // behind the first ones and the connection itself are reached.
    const bool nearValid = rng.Chance(0.5);
    pmt->InitMediaType();
    // The first four entries of majors and formats belong together by index, so their order must
    // match. The arrays are not static because RandomGuid has to draw anew on each call.
    const GUID majors[] = { MEDIATYPE_Audio, MEDIATYPE_VDxDoubleRateWave, MEDIATYPE_VDxWave, MEDIATYPE_VDxSignal,
                            MEDIATYPE_Video, GUID_NULL, RandomGuid(rng) };
    const GUID subtypes[] = { MEDIASUBTYPE_PCM, MEDIASUBTYPE_IEEE_FLOAT, MEDIASUBTYPE_VDxSamples, GUID_NULL,
                              RandomGuid(rng) };
    const GUID formats[] = { FORMAT_WaveFormatEx, FORMAT_VDxDoubleRateWave, FORMAT_VDxWave, FORMAT_VDxSignal,
                             FORMAT_None, GUID_NULL, RandomGuid(rng) };
    const int kind = static_cast<int>(rng.Below(4));
    // Mostly a consistent kind, so that the checks behind the kind are reached.
    const double keep = nearValid ? 0.97 : 0.8;
    // Each GUID is kept or replaced on its own: all three are kept in about 91% of near-valid
    // cases (0.97 cubed) and 51% of the others (0.8 cubed).
    pmt->majortype = rng.Chance(keep) ? majors[kind] : rng.Pick(majors);
    // Kind 0 is plain audio and takes PCM or float; the other three kinds share the samples
    // subtype at index 2.
    pmt->subtype = rng.Chance(keep) ? subtypes[kind == 0 ? rng.Below(2) : 2] : rng.Pick(subtypes);
    pmt->formattype = rng.Chance(keep) ? formats[kind] : rng.Pick(formats);
    pmt->bFixedSizeSamples = rng.Chance(0.5);
    pmt->bTemporalCompression = rng.Chance(nearValid ? 0.02 : 0.1);
    pmt->lSampleSize = static_cast<ULONG>(rng.Next());

    std::vector<BYTE> block;
    struct Width { WORD tag, bits; };
    // Tag and width are drawn as a pair, because a width that suits one tag need not suit another.
    static const Width valid[] = { { WAVE_FORMAT_PCM, 16 },         { WAVE_FORMAT_VDX_INTEGER, 8 },
                                   { WAVE_FORMAT_VDX_INTEGER, 16 }, { WAVE_FORMAT_VDX_INTEGER, 32 },
                                   { WAVE_FORMAT_IEEE_FLOAT, 32 },  { WAVE_FORMAT_IEEE_FLOAT, 64 },
                                   { WAVE_FORMAT_VDX_WAVE_FLOAT, 32 } };
    const Width width = rng.Pick(valid);
    const WORD tag = nearValid && rng.Chance(0.9) ? width.tag : RandomTag(rng);
    const WORD bits = nearValid && rng.Chance(0.9) ? width.bits : RandomBits(rng);
    const WORD channels = nearValid && rng.Chance(0.9) ? 1 : RandomChannels(rng);
    const double rate = nearValid && rng.Chance(0.9) ? 48000.0 : RandomRate(rng);
    // Follows the format type set above, not kind, so the structure matches the GUID even when
    // that was replaced. Format types without a branch of their own get a WAVEFORMATEX.
    if (pmt->formattype == FORMAT_VDxDoubleRateWave) {
        // The division comes first: 48000 at 16 bits gives 48000 * 2 = 96000 bytes per second.
        VDXDOUBLERATEWAVEFORMAT format{ tag, channels, rate, rate * (bits / 8), static_cast<WORD>(bits / 8), bits };
        block.assign(reinterpret_cast<BYTE*>(&format), reinterpret_cast<BYTE*>(&format) + sizeof(format));
    } else if (pmt->formattype == FORMAT_VDxSignal) {
        VDXSIGNALFORMAT format{};
        format.wFormatTag = tag;
        format.nChannels = channels;
        format.wBitsPerSample = bits;
        block.assign(reinterpret_cast<BYTE*>(&format), reinterpret_cast<BYTE*>(&format) + sizeof(format));
    } else {
        WAVEFORMATEX format{};
        format.wFormatTag = tag;
        format.nChannels = channels;
        format.nSamplesPerSec = rng.Chance(nearValid ? 0.9 : 0.7) ? 48000u : static_cast<DWORD>(rng.Next());
        format.wBitsPerSample = bits;
        format.nBlockAlign = static_cast<WORD>(bits / 8);
        // Unsigned 32-bit arithmetic, so a large random rate wraps around.
        format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
        // A nonzero value announces extra bytes that the block does not contain.
        format.cbSize = rng.Chance(nearValid ? 0.95 : 0.8) ? 0 : static_cast<WORD>(rng.Next());
        block.assign(reinterpret_cast<BYTE*>(&format), reinterpret_cast<BYTE*>(&format) + sizeof(format));
    }
    // Cases 0 to 3 damage the block: 4 of 40 draws when near valid, 4 of 8 otherwise.
    switch (rng.Below(nearValid ? 40 : 8)) {
    case 0: block.resize(rng.Below(static_cast<std::uint32_t>(block.size()))); break;   // short
    // The added bytes are zeros, and there may be none of them.
    case 1: block.resize(block.size() + rng.Below(300)); break;                        // oversized
    case 2:                                                                            // random bytes
        block.resize(rng.Below(64));
        for (BYTE& b : block)
            b = static_cast<BYTE>(rng.Next());
        break;
    case 3: block.clear(); break;                                                      // none
    default: break;
    }
    // An empty block skips SetFormat, so the type names a format but carries no block.
    if (!block.empty())
        pmt->SetFormat(block.data(), static_cast<ULONG>(block.size()));
}

void BadRateInputType(Rng& rng, CMediaType* pmt)
{
    // The reciprocals of denorm_min and 1e-320 overflow a double, while those of 1e-308 and 1e-12
    // do not, so testing 1 / rate alone would not cover the list.
    static const double rates[] = { 0.0, -0.0, -48000.0, -1e-300, std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::denorm_min(), 1e-320, 1e-308, 1e-12 };
    // The wave format stores its rate as an unsigned integer, so of these bad rates only zero can
    // be expressed there.
    if (rng.Chance(0.2)) {
        TestSupport::MakeWaveType(pmt, WAVE_FORMAT_PCM, 16, 0);
        return;
    }
    TestSupport::MakeSampleType(pmt, TestSupport::SampleKind::DoubleRate, WAVE_FORMAT_PCM, 16, rng.Pick(rates));
}

} // namespace Soak
