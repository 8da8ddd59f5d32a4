// How the test source's output pin and the test sink's input pin agree on a media type, for
// each kind of type given to Connect: none, partial ones and full ones.
#pragma once

#include "comtestsupport.h"
#include "testfilters.h"

#include <gtest/gtest.h>

#include <string>

struct ConnectionCase
{
    const char* name;
    bool withType;
    GUID subtype;
    GUID formatType;
    DWORD formatByte;
    HRESULT result;
    DWORD connectedFormat;   // format byte of the agreed type
};

// The sink offers its own type B (0xB2) and takes only subtype B; the source offers A (0xA1)
// and B (0xB1) and takes both. The receiving pin's types are tried before the connecting pin's.
inline const ConnectionCase kConnectionCases[] = {
    {"NoType", false, GUID_NULL, GUID_NULL, 0, S_OK, kSinkFormatB},
    {"MajorTypeOnly", true, GUID_NULL, GUID_NULL, 0, S_OK, kSinkFormatB},
    {"FormatOnlyTheSourceOffers", true, GUID_NULL, FORMAT_DshowTest, kSourceFormatB, S_OK, kSourceFormatB},
    {"SubtypeTheSinkRefuses", true, MEDIASUBTYPE_DshowTestA, GUID_NULL, 0, VFW_E_NO_ACCEPTABLE_TYPES, 0},
    {"FullType", true, MEDIASUBTYPE_DshowTestB, FORMAT_DshowTest, kSourceFormatB, S_OK, kSourceFormatB},
    {"FullTypeTheSinkRefuses", true, MEDIASUBTYPE_DshowTestA, FORMAT_DshowTest, kSourceFormatA,
     VFW_E_TYPE_NOT_ACCEPTED, 0},
};

inline CMediaType ConnectionType(const ConnectionCase& c)
{
    return TestType(MEDIATYPE_DshowTest, c.subtype, c.formatType, c.formatByte);
}

inline std::string ConnectionCaseName(const ::testing::TestParamInfo<ConnectionCase>& info)
{
    return info.param.name;
}
