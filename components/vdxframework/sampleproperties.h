// The framework properties of one media sample and their property block.
#pragma once

#include <windows.h>

namespace VDxFramework {

// The values of a sample that nobody has set are those of a default-constructed record.
struct SampleProperties
{
    BOOL overrange = FALSE;
    BOOL statusMark = FALSE;
    BOOL triggerMark = FALSE;
    BOOL gap = FALSE;
    DWORD sequenceNumber = 0;
    DWORD channelIndex = 0;
    DWORD recordIndex = 0;
    LONG unitCode = 0;
    LONG markerCode = 0;
    double recordTimeStart = 0.0;
    double recordTimeEnd = 0.0;
    BOOL recordTimeValid = FALSE;
    BOOL recordStart = FALSE;
    BOOL recordEnd = FALSE;
    BOOL newTimeBase = FALSE;
    BOOL streamEnd = FALSE;
    double rangeScale = 1.0;
    double scale = 1.0;
    double offset = 0.0;
    LONGLONG userData = 0;
    double sampleTimeStart = 0.0;
    double sampleTimeEnd = 0.0;
};

// The property block: the signature "VDXP", the layout version 1, then every field of the record in
// declaration order, each little-endian in its own width and without gaps.
DWORD PropertyBlockSize();

// Writes the block into a buffer of PropertyBlockSize() bytes.
void WritePropertyBlock(const SampleProperties& properties, BYTE* block);

// Reads a block; false, with the record unchanged, when the size, signature or version differ.
bool ReadPropertyBlock(const BYTE* block, DWORD size, SampleProperties& properties);

} // namespace VDxFramework
