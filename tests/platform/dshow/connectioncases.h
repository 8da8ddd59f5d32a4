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
    GUID majorType;
    GUID subtype;
    GUID formatType;
    DWORD formatByte;
    HRESULT result;
    DWORD connectedFormat;   // format byte of the agreed type
};

// The sink offers its own type B (0xB2) and takes only subtype B; the source offers A (0xA1)
// and B (0xB1) and takes both. The receiving pin's types are tried before the connecting pin's.
// A type with a major type and a format type is complete even when its subtype is GUID_NULL.
inline const ConnectionCase kConnectionCases[] = {
    {"NoType", false, GUID_NULL, GUID_NULL, GUID_NULL, 0, S_OK, kSinkFormatB},
    {"MajorTypeOnly", true, MEDIATYPE_DshowTest, GUID_NULL, GUID_NULL, 0, S_OK, kSinkFormatB},
    {"FormatOnlyTheSourceOffers", true, GUID_NULL, MEDIASUBTYPE_DshowTestB, FORMAT_DshowTest, kSourceFormatB, S_OK,
     kSourceFormatB},
    {"SubtypeTheSinkRefuses", true, MEDIATYPE_DshowTest, MEDIASUBTYPE_DshowTestA, GUID_NULL, 0,
     VFW_E_NO_ACCEPTABLE_TYPES, 0},
    {"FullType", true, MEDIATYPE_DshowTest, MEDIASUBTYPE_DshowTestB, FORMAT_DshowTest, kSourceFormatB, S_OK,
     kSourceFormatB},
    {"FullTypeTheSinkRefuses", true, MEDIATYPE_DshowTest, MEDIASUBTYPE_DshowTestA, FORMAT_DshowTest, kSourceFormatA,
     VFW_E_TYPE_NOT_ACCEPTED, 0},
    {"FullTypeWithoutSubtype", true, MEDIATYPE_DshowTest, GUID_NULL, FORMAT_DshowTest, kSourceFormatB,
     VFW_E_TYPE_NOT_ACCEPTED, 0},
};

inline CMediaType ConnectionType(const ConnectionCase& c)
{
    return TestType(c.majorType, c.subtype, c.formatType, c.formatByte);
}

inline std::string ConnectionCaseName(const ::testing::TestParamInfo<ConnectionCase>& info)
{
    return info.param.name;
}
