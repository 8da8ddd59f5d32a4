// The fixed numbers that components built apart from this code rely on (format tags, the offsets of
// the format blocks' fields, the tools library's error codes, the filters' merit), each compared with its published value.
#include "include/vdxmediatypes.h"
#include "tools/common/diagnostics/vorlexception.h"

#include <strmif.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

namespace {

struct FixedNumber { const char* name; uint64_t value; uint64_t expected; };

void PrintTo(const FixedNumber& row, std::ostream* out)
{
    *out << row.name;
}

class FixedNumberTest : public testing::TestWithParam<FixedNumber> {};

TEST_P(FixedNumberTest, HasItsPublishedValue)
{
    EXPECT_EQ(GetParam().value, GetParam().expected) << std::hex << "0x" << GetParam().value;
}

std::string RowName(const testing::TestParamInfo<FixedNumber>& info)
{
    return info.param.name;
}

// A code is compared as its 32 bits, as it is written in hexadecimal.
#define VDX_NUMBER(name, expected) FixedNumber{ #name, static_cast<uint32_t>(name), expected }
#define VDX_OFFSET(type, field, expected) FixedNumber{ #type "_" #field, offsetof(type, field), expected }

INSTANTIATE_TEST_SUITE_P(FormatTags, FixedNumberTest, testing::Values(
    VDX_NUMBER(WAVE_FORMAT_VDX_INTEGER, 0xB370),
    VDX_NUMBER(WAVE_FORMAT_VDX_WAVE_INTEGER, 0xB380),
    VDX_NUMBER(WAVE_FORMAT_VDX_WAVE_FLOAT, 0xB381)), RowName);

INSTANTIATE_TEST_SUITE_P(FormatBlockOffsets, FixedNumberTest, testing::Values(
    VDX_OFFSET(VDXDOUBLERATEWAVEFORMAT, wFormatTag, 0),
    VDX_OFFSET(VDXDOUBLERATEWAVEFORMAT, nChannels, 2),
    VDX_OFFSET(VDXDOUBLERATEWAVEFORMAT, dSamplesPerSec, 4),
    VDX_OFFSET(VDXDOUBLERATEWAVEFORMAT, dAvgBytesPerSec, 12),
    VDX_OFFSET(VDXDOUBLERATEWAVEFORMAT, nBlockAlign, 20),
    VDX_OFFSET(VDXDOUBLERATEWAVEFORMAT, wBitsPerSample, 22),
    VDX_OFFSET(VDXSIGNALFORMAT, wFormatTag, 0),
    VDX_OFFSET(VDXSIGNALFORMAT, nChannels, 2),
    VDX_OFFSET(VDXSIGNALFORMAT, wBitsPerSample, 38)), RowName);

INSTANTIATE_TEST_SUITE_P(ErrorCodes, FixedNumberTest, testing::Values(
    VDX_NUMBER(E_VORL_FAIL, 0x80430000),
    VDX_NUMBER(E_VORL_ASSERTION, 0x80434343)), RowName);

// The merit with which the framework's filters and categories are registered.
INSTANTIATE_TEST_SUITE_P(Merits, FixedNumberTest, testing::Values(
    VDX_NUMBER(MERIT_DO_NOT_USE, 0x200000)), RowName);

} // namespace
