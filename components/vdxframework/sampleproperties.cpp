/*
 * Turns a sample's property record into a flat byte block and back. One field visitor drives the
 * size computation, the writer and the reader, so the three agree on order and widths. Values are
 * copied bytewise, so the block needs no particular alignment.
 */
#include "components/vdxframework/sampleproperties.h"

#include <cstring>

namespace VDxFramework {
namespace {

constexpr DWORD kSignature = 0x50584456; // "VDXP" in memory order
constexpr DWORD kVersion = 1;

// Visits every field in the block's order: the one list that both directions share.
template <typename Record, typename Visit>
void ForEachField(Record& p, Visit visit)
{
    // The order of these calls is the stored layout. Swapping two fields of equal width keeps the
    // size, so older blocks would be misread unless kVersion changes too.
    visit(p.overrange);
    visit(p.statusMark);
    visit(p.triggerMark);
    visit(p.gap);
    visit(p.sequenceNumber);
    visit(p.channelIndex);
    visit(p.recordIndex);
    visit(p.unitCode);
    visit(p.markerCode);
    visit(p.recordTimeStart);
    visit(p.recordTimeEnd);
    visit(p.recordTimeValid);
    visit(p.recordStart);
    visit(p.recordEnd);
    visit(p.newTimeBase);
    visit(p.streamEnd);
    visit(p.rangeScale);
    visit(p.scale);
    visit(p.offset);
    visit(p.userData);
    visit(p.sampleTimeStart);
    visit(p.sampleTimeEnd);
}

DWORD ComputeBlockSize()
{
    // Signature and version take 8 bytes; fourteen 4-byte and eight 8-byte fields add 120, which
    // makes 128. Summing the fields leaves out the struct's padding.
    DWORD size = 2 * sizeof(DWORD);
    const SampleProperties record;
    ForEachField(record, [&](const auto& field) { size += sizeof(field); });
    return size;
}

} // namespace

DWORD PropertyBlockSize()
{
    static const DWORD size = ComputeBlockSize();
    return size;
}

void WritePropertyBlock(const SampleProperties& properties, BYTE* block)
{
    BYTE* position = block;
    // ForEachField takes its visitor by value, but the captured reference keeps header and fields
    // advancing one position.
    const auto put = [&](const auto& field) {
        std::memcpy(position, &field, sizeof(field));
        position += sizeof(field);
    };
    put(kSignature);
    put(kVersion);
    ForEachField(properties, put);
}

bool ReadPropertyBlock(const BYTE* block, DWORD size, SampleProperties& properties)
{
    // The copies below check no bounds, so the exact size must be established first.
    if (block == nullptr || size != PropertyBlockSize())
        return false;
    const BYTE* position = block;
    const auto get = [&](auto& field) {
        std::memcpy(&field, position, sizeof(field));
        position += sizeof(field);
    };
    DWORD signature = 0;
    DWORD version = 0;
    get(signature);
    get(version);
    if (signature != kSignature || version != kVersion)
        return false;
    SampleProperties read;
    ForEachField(read, get);
    properties = read;
    return true;
}

} // namespace VDxFramework
