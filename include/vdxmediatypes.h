// The framework's media kinds, their format blocks and the format tags of its sample streams.
//
// Kind                  major type                    subtype                  format type               block
// wave audio            MEDIATYPE_Audio               any                      FORMAT_WaveFormatEx       WAVEFORMATEX
// double-rate wave      MEDIATYPE_VDxDoubleRateWave   MEDIASUBTYPE_VDxSamples  FORMAT_VDxDoubleRateWave  VDXDOUBLERATEWAVEFORMAT
// VDx wave              MEDIATYPE_VDxWave             MEDIASUBTYPE_VDxSamples  FORMAT_VDxWave            WAVEFORMATEX layout
// VDx signal            MEDIATYPE_VDxSignal           MEDIASUBTYPE_VDxSamples  FORMAT_VDxSignal          VDXSIGNALFORMAT
#pragma once

#include "include/vdxguid.h"

#include <mmreg.h>

VDX_DEFINE_GUID(MEDIATYPE_VDxDoubleRateWave, 0xA566B2CE, 0x266B, 0x48EB, 0x90, 0xA4, 0x3E, 0xB1, 0x17, 0xA5, 0x89, 0x2E);
VDX_DEFINE_GUID(MEDIATYPE_VDxWave,           0xD8174C63, 0xFE3D, 0x11D2, 0x8E, 0x84, 0x00, 0x10, 0x4B, 0xB9, 0x24, 0xB2);
VDX_DEFINE_GUID(MEDIATYPE_VDxSignal,         0xD8174C60, 0xFE3D, 0x11D2, 0x8E, 0x84, 0x00, 0x10, 0x4B, 0xB9, 0x24, 0xB2);
VDX_DEFINE_GUID(MEDIASUBTYPE_VDxSamples,     0xD8174C61, 0xFE3D, 0x11D2, 0x8E, 0x84, 0x00, 0x10, 0x4B, 0xB9, 0x24, 0xB2);
VDX_DEFINE_GUID(FORMAT_VDxDoubleRateWave,    0x36395600, 0x8229, 0x4233, 0x95, 0xE6, 0x53, 0x99, 0x23, 0xC3, 0x51, 0x4E);
VDX_DEFINE_GUID(FORMAT_VDxWave,              0xD8174C64, 0xFE3D, 0x11D2, 0x8E, 0x84, 0x00, 0x10, 0x4B, 0xB9, 0x24, 0xB2);
VDX_DEFINE_GUID(FORMAT_VDxSignal,            0xD8174C62, 0xFE3D, 0x11D2, 0x8E, 0x84, 0x00, 0x10, 0x4B, 0xB9, 0x24, 0xB2);

// Format tags beside the platform's WAVE_FORMAT_PCM (1) and WAVE_FORMAT_IEEE_FLOAT (3).
// The sample width in bytes is wBitsPerSample / 8.
constexpr WORD WAVE_FORMAT_VDX_INTEGER      = 0xB370; // integers of 8, 16, 32 or 64 bit
constexpr WORD WAVE_FORMAT_VDX_WAVE_INTEGER = 0xB380; // integers
constexpr WORD WAVE_FORMAT_VDX_WAVE_FLOAT   = 0xB381; // IEEE floating point, 32 or 64 bit

#pragma pack(push, 1)

// Format block of the double-rate wave kind: the fields of WAVEFORMATEX with both rates as doubles, so
// that a stream may have a fractional sampling rate. Little-endian, no gaps (the doubles are unaligned).
struct VDXDOUBLERATEWAVEFORMAT
{
    WORD   wFormatTag;      // offset 0
    WORD   nChannels;       // offset 2
    double dSamplesPerSec;  // offset 4, any positive value
    double dAvgBytesPerSec; // offset 12, nBlockAlign * dSamplesPerSec
    WORD   nBlockAlign;     // offset 20, bytes per sample frame
    WORD   wBitsPerSample;  // offset 22
};

// Format block of the signal kind. Only the tag, the channel count and the sample width are used;
// the bytes between them describe the signal to components outside the framework and are opaque here.
// The signal kind has no sampling rate.
struct VDXSIGNALFORMAT
{
    WORD wFormatTag;        // offset 0
    WORD nChannels;         // offset 2
    BYTE abReserved[34];    // offsets 4 to 37
    WORD wBitsPerSample;    // offset 38
};

#pragma pack(pop)

static_assert(sizeof(VDXDOUBLERATEWAVEFORMAT) == 24, "the double-rate block has 24 bytes of fields");
static_assert(sizeof(VDXSIGNALFORMAT) == 40, "the signal block has 40 bytes of fields");
