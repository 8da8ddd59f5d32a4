// Recognising the framework's media kinds and reading or writing the sample rate, channel count, sample
// width and format tag of a media type whatever its kind.
//
// A media type is of a kind when its major type, subtype and format type are the kind's (the wave audio
// kind ignores the subtype) and its format block holds the kind's fields: at least 16 bytes for the
// WAVEFORMATEX layout, 24 for VDXDOUBLERATEWAVEFORMAT, 40 for VDXSIGNALFORMAT. A type whose block is
// missing or shorter is of no kind, so nothing here reads or writes past the end of a format block.
//
// The getters and setters raise CVorlException with E_VORL_FAIL for a type of no accepted kind:
// "Unknown Media Type Format.", or, when the type names a kind but its block is too short for the
// kind's fields, "The media type's format block is too short: <n> bytes given, <m> needed.".
// The rate functions and SetFormat do not accept the signal kind, which has no sampling rate.
#pragma once

#include <windows.h>
#include <mmreg.h>
#include <strmif.h>

namespace Vorlane {
namespace MediaType {

bool IsWaveFormatExAudio(const AM_MEDIA_TYPE& mediaType);
bool IsDoubleRateWaveFormat(const AM_MEDIA_TYPE& mediaType);
bool IsFrameworkWaveFormat(const AM_MEDIA_TYPE& mediaType);
bool IsFrameworkSignalFormat(const AM_MEDIA_TYPE& mediaType);

// The format block of a VDx wave type; null for any other type. Only the first 16 bytes (up to and
// including wBitsPerSample) are known to be there: cbSize may lie beyond the block.
WAVEFORMATEX* GetVDxWaveFormat(const AM_MEDIA_TYPE& mediaType);

WORD GetFormatTag(const AM_MEDIA_TYPE& mediaType);
WORD GetChannels(const AM_MEDIA_TYPE& mediaType);
WORD GetBitsPerSample(const AM_MEDIA_TYPE& mediaType);
double GetSamplesPerSec(const AM_MEDIA_TYPE& mediaType);

// Stores the rate; the wave audio and VDx wave kinds take only whole rates up to 2147483647.
// The byte rate is left as it is: SetFormat recomputes it. On failure the type is unchanged.
void SetSamplesPerSec(double dSamplesPerSec, AM_MEDIA_TYPE& mediaType);

// Sets the tag and the sample width and recomputes block align and byte rate from the channel count
// and the rate; nothing else of the type changes.
void SetFormat(WORD formatTag, WORD bitsPerSample, AM_MEDIA_TYPE& mediaType);

} // namespace MediaType
} // namespace Vorlane
