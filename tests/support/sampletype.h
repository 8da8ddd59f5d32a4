// The media types of the framework's sample kinds as the tests connect and check them: the kind's
// identifiers and a format block with the tag, width, channels and rate given.
#pragma once

#include <windows.h>

class CMediaType;

namespace TestSupport {

enum class SampleKind { WaveAudio, DoubleRate, VDxWave, Signal };

// Block align channels * bits / 8 and the byte rate that follows from it; the rest of the block zero.
// Wave audio has the subtype MEDIASUBTYPE_IEEE_FLOAT for the IEEE float tag and MEDIASUBTYPE_PCM for
// any other; the wave layouts take the nearest whole rate; the signal kind has no rate.
void MakeSampleType(CMediaType* pmt, SampleKind kind, WORD tag, WORD bits, double rate, WORD channels = 1);

// Mono wave audio of the tag and width at the rate.
void MakeWaveType(CMediaType* pmt, WORD tag, WORD bits, DWORD rate);

} // namespace TestSupport
