#include "vdxbaseclasses/vorlmediatype.h"

#include "include/vdxmediatypes.h"
#include "tools/common/diagnostics/vorlexception.h"
#include "tools/common/text/vorltext.h"

#include <uuids.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <limits>

namespace Vorlane {
namespace MediaType {
namespace {

// The lines that the product line's error reports give for the checks and refusals of this file.
constexpr int kGetFormatTagLine = 412;
constexpr int kGetBitsPerSampleLine = 452;
constexpr int kGetSamplesPerSecLine = 490;
constexpr int kSetSamplesPerSecRateLine = 501;
constexpr int kIntegerRateRangeLine = 505;
constexpr int kIntegerRateWholeLine = 506;
constexpr int kSetSamplesPerSecKindLine = 525;
constexpr int kGetChannelsLine = 546;
constexpr int kSetFormatLine = 644;

const wchar_t kUnknownFormatMessage[] = L"Unknown Media Type Format.";
const wchar_t kShortFormatMessage[] = L"The media type's format block is too short: %u bytes given, %u needed.";

enum class Kind { None, WaveAudio, DoubleRateWave, VDxWave, Signal };

// The fields of the WAVEFORMATEX layout that are read or written here end with wBitsPerSample.
constexpr ULONG kWaveFieldsSize = offsetof(WAVEFORMATEX, wBitsPerSample) + sizeof(WORD);
static_assert(kWaveFieldsSize == 16, "WAVEFORMATEX fields up to wBitsPerSample");

// Kind named by the type's GUIDs alone, whatever its format block.
Kind KindNamedBy(const AM_MEDIA_TYPE& mediaType)
{
    if (mediaType.majortype == MEDIATYPE_Audio && mediaType.formattype == FORMAT_WaveFormatEx)
        return Kind::WaveAudio;
    if (mediaType.subtype != MEDIASUBTYPE_VDxSamples)
        return Kind::None;
    if (mediaType.majortype == MEDIATYPE_VDxDoubleRateWave && mediaType.formattype == FORMAT_VDxDoubleRateWave)
        return Kind::DoubleRateWave;
    if (mediaType.majortype == MEDIATYPE_VDxWave && mediaType.formattype == FORMAT_VDxWave)
        return Kind::VDxWave;
    if (mediaType.majortype == MEDIATYPE_VDxSignal && mediaType.formattype == FORMAT_VDxSignal)
        return Kind::Signal;
    return Kind::None;
}

ULONG FieldsSize(Kind kind)
{
    switch (kind) {
    case Kind::DoubleRateWave: return sizeof(VDXDOUBLERATEWAVEFORMAT);
    case Kind::Signal: return sizeof(VDXSIGNALFORMAT);
    default: return kWaveFieldsSize;
    }
}

Kind KindOf(const AM_MEDIA_TYPE& mediaType)
{
    const Kind kind = KindNamedBy(mediaType);
    if (kind == Kind::None || mediaType.pbFormat == nullptr || mediaType.cbFormat < FieldsSize(kind))
        return Kind::None;
    return kind;
}

bool HasWaveLayout(Kind kind)
{
    return kind == Kind::WaveAudio || kind == Kind::VDxWave;
}

// Raises the failure for a type that the calling function does not accept, located at that function.
[[noreturn]] void Refuse(const AM_MEDIA_TYPE& mediaType, bool signalAccepted, const char* function, int line)
{
    const Kind named = KindNamedBy(mediaType);
    const bool accepted = named != Kind::None && (named != Kind::Signal || signalAccepted);
    if (accepted && mediaType.pbFormat != nullptr && mediaType.cbFormat < FieldsSize(named)) {
        const CStringW message = Text::FormatString(kShortFormatMessage, static_cast<unsigned>(mediaType.cbFormat),
                                                   static_cast<unsigned>(FieldsSize(named)));
        Exception::ThrowMessage(message, function, __FILE__, line);
    }
    Exception::ThrowMessage(kUnknownFormatMessage, function, __FILE__, line);
}

#define VORL_REFUSE_MEDIA_TYPE(mediaType, signalAccepted, line) \
    Refuse((mediaType), (signalAccepted), VORL_FUNCTION_NAME, (line))

// The fields are little-endian and packed: a double may start at any byte.
template <typename T>
T ReadField(const AM_MEDIA_TYPE& mediaType, size_t offset)
{
    T value;
    std::memcpy(&value, mediaType.pbFormat + offset, sizeof(T));
    return value;
}

template <typename T>
void WriteField(AM_MEDIA_TYPE& mediaType, size_t offset, T value)
{
    std::memcpy(mediaType.pbFormat + offset, &value, sizeof(T));
}

// The tag and the channel count stand at the same place in every kind's block.
constexpr size_t kTagOffset = offsetof(WAVEFORMATEX, wFormatTag);
constexpr size_t kChannelsOffset = offsetof(WAVEFORMATEX, nChannels);
static_assert(offsetof(VDXDOUBLERATEWAVEFORMAT, wFormatTag) == kTagOffset &&
              offsetof(VDXSIGNALFORMAT, wFormatTag) == kTagOffset, "tag at 0 in every block");
static_assert(offsetof(VDXDOUBLERATEWAVEFORMAT, nChannels) == kChannelsOffset &&
              offsetof(VDXSIGNALFORMAT, nChannels) == kChannelsOffset, "channels at 2 in every block");

// Bytes of one sample frame: (channels x bits) / 8 computed in 32 bits, rounded down, kept in 16 bits.
WORD BlockAlign(WORD channels, WORD bitsPerSample)
{
    return static_cast<WORD>((static_cast<UINT32>(channels) * bitsPerSample) / 8u);
}

} // namespace

// The local checks of SetSamplesPerSec; their names are part of the reported check texts.
// Halves rounded away from zero, as a double. Only called with values that fit a 32-bit integer.
static double Round(double x)
{
    return static_cast<double>(static_cast<INT32>(x < 0.0 ? x - 0.5 : x + 0.5));
}

// Equal within the double epsilon relative to a; a zero on either side must be matched exactly.
template <typename T>
static bool fequal(T a, T b)
{
    if (a == 0 || b == 0)
        return a == b;
    const T epsilon = std::numeric_limits<T>::epsilon();
    return b / a - epsilon < 1 && b / a + epsilon > 1;
}

// The rate of a kind that keeps it as a 32-bit integer must be a whole number of at most LONG_MAX.
static void CheckIntegerSamplesPerSec(double samplesPerSec)
{
    VORL_CHECK_AT_LINE(samplesPerSec <= LONG_MAX, kIntegerRateRangeLine);
    VORL_CHECK_AT_LINE(fequal<double>(Round(samplesPerSec) , samplesPerSec), kIntegerRateWholeLine);
}

bool IsWaveFormatExAudio(const AM_MEDIA_TYPE& mediaType)
{
    return KindOf(mediaType) == Kind::WaveAudio;
}

bool IsDoubleRateWaveFormat(const AM_MEDIA_TYPE& mediaType)
{
    return KindOf(mediaType) == Kind::DoubleRateWave;
}

bool IsFrameworkWaveFormat(const AM_MEDIA_TYPE& mediaType)
{
    return KindOf(mediaType) == Kind::VDxWave;
}

bool IsFrameworkSignalFormat(const AM_MEDIA_TYPE& mediaType)
{
    return KindOf(mediaType) == Kind::Signal;
}

WAVEFORMATEX* GetVDxWaveFormat(const AM_MEDIA_TYPE& mediaType)
{
    if (!IsFrameworkWaveFormat(mediaType))
        return nullptr;
    return reinterpret_cast<WAVEFORMATEX*>(mediaType.pbFormat);
}

WORD GetFormatTag(const AM_MEDIA_TYPE& mediaType)
{
    if (KindOf(mediaType) == Kind::None)
        VORL_REFUSE_MEDIA_TYPE(mediaType, true, kGetFormatTagLine);
    return ReadField<WORD>(mediaType, kTagOffset);
}

WORD GetChannels(const AM_MEDIA_TYPE& mediaType)
{
    if (KindOf(mediaType) == Kind::None)
        VORL_REFUSE_MEDIA_TYPE(mediaType, true, kGetChannelsLine);
    return ReadField<WORD>(mediaType, kChannelsOffset);
}

WORD GetBitsPerSample(const AM_MEDIA_TYPE& mediaType)
{
    switch (KindOf(mediaType)) {
    case Kind::WaveAudio:
    case Kind::VDxWave:
        return ReadField<WORD>(mediaType, offsetof(WAVEFORMATEX, wBitsPerSample));
    case Kind::DoubleRateWave:
        return ReadField<WORD>(mediaType, offsetof(VDXDOUBLERATEWAVEFORMAT, wBitsPerSample));
    case Kind::Signal:
        return ReadField<WORD>(mediaType, offsetof(VDXSIGNALFORMAT, wBitsPerSample));
    case Kind::None:
        break;
    }
    VORL_REFUSE_MEDIA_TYPE(mediaType, true, kGetBitsPerSampleLine);
}

double GetSamplesPerSec(const AM_MEDIA_TYPE& mediaType)
{
    const Kind kind = KindOf(mediaType);
    if (HasWaveLayout(kind))
        return static_cast<double>(ReadField<DWORD>(mediaType, offsetof(WAVEFORMATEX, nSamplesPerSec)));
    if (kind == Kind::DoubleRateWave)
        return ReadField<double>(mediaType, offsetof(VDXDOUBLERATEWAVEFORMAT, dSamplesPerSec));
    VORL_REFUSE_MEDIA_TYPE(mediaType, false, kGetSamplesPerSecLine);
}

void SetSamplesPerSec(double dSamplesPerSec, AM_MEDIA_TYPE& mediaType)
{
    VORL_CHECK_AT_LINE(dSamplesPerSec > 0.0, kSetSamplesPerSecRateLine);
    const Kind kind = KindOf(mediaType);
    if (HasWaveLayout(kind)) {
        CheckIntegerSamplesPerSec(dSamplesPerSec);
        const DWORD samplesPerSec = static_cast<DWORD>(static_cast<INT32>(dSamplesPerSec + 0.5));
        WriteField(mediaType, offsetof(WAVEFORMATEX, nSamplesPerSec), samplesPerSec);
    } else if (kind == Kind::DoubleRateWave) {
        WriteField(mediaType, offsetof(VDXDOUBLERATEWAVEFORMAT, dSamplesPerSec), dSamplesPerSec);
    } else {
        VORL_REFUSE_MEDIA_TYPE(mediaType, false, kSetSamplesPerSecKindLine);
    }
}

void SetFormat(WORD formatTag, WORD bitsPerSample, AM_MEDIA_TYPE& mediaType)
{
    const Kind kind = KindOf(mediaType);
    if (HasWaveLayout(kind)) {
        const WORD blockAlign = BlockAlign(ReadField<WORD>(mediaType, kChannelsOffset), bitsPerSample);
        const DWORD samplesPerSec = ReadField<DWORD>(mediaType, offsetof(WAVEFORMATEX, nSamplesPerSec));
        WriteField(mediaType, kTagOffset, formatTag);
        WriteField(mediaType, offsetof(WAVEFORMATEX, wBitsPerSample), bitsPerSample);
        WriteField(mediaType, offsetof(WAVEFORMATEX, nBlockAlign), blockAlign);
        WriteField(mediaType, offsetof(WAVEFORMATEX, nAvgBytesPerSec), static_cast<DWORD>(samplesPerSec * blockAlign));
    } else if (kind == Kind::DoubleRateWave) {
        const WORD blockAlign = BlockAlign(ReadField<WORD>(mediaType, kChannelsOffset), bitsPerSample);
        const double samplesPerSec = ReadField<double>(mediaType, offsetof(VDXDOUBLERATEWAVEFORMAT, dSamplesPerSec));
        WriteField(mediaType, kTagOffset, formatTag);
        WriteField(mediaType, offsetof(VDXDOUBLERATEWAVEFORMAT, wBitsPerSample), bitsPerSample);
        WriteField(mediaType, offsetof(VDXDOUBLERATEWAVEFORMAT, nBlockAlign), blockAlign);
        WriteField(mediaType, offsetof(VDXDOUBLERATEWAVEFORMAT, dAvgBytesPerSec),
                   static_cast<double>(blockAlign) * samplesPerSec);
    } else {
        VORL_REFUSE_MEDIA_TYPE(mediaType, false, kSetFormatLine);
    }
}

} // namespace MediaType
} // namespace Vorlane
