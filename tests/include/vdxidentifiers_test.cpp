// The framework's class ids, interface ids, categories and media-type GUIDs are contract with the other
// components of the product line: each is formatted as registry text and compared with its published
// text, written out here rather than derived from the constants.
#include "include/vdxinterfaces.h"
#include "include/vdxmediatypes.h"
#include "transform filter/vdxresample/ivdxresample.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <ostream>
#include <string>

namespace {

// Checks identifiers with one parameterized test over tables. The macros turn a constant into a
// row of name, value and expected text; TextOf formats the value, and RowName makes the row's name
// part of the test's name. A new identifier needs just a new row in the suite of its kind.
struct Identifier { const char* name; GUID value; const wchar_t* text; };

// GoogleTest finds this by argument-dependent lookup; otherwise it would print a row as raw bytes.
void PrintTo(const Identifier& row, std::ostream* out)
{
    *out << row.name;
}

// 32 hexadecimal digits, 4 hyphens and 2 braces make 38 characters, plus the terminator.
constexpr int kGuidTextLength = 39; // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" and its terminator

std::wstring TextOf(const GUID& guid)
{
    wchar_t text[kGuidTextLength] = {};
    // The call returns the characters written including the terminator, or 0 on failure. The
    // fallback text matches no GUID, so a failure shows up as a mismatch. Hexadecimal letters come
    // out in upper case, and the expected texts must be written that way.
    return StringFromGUID2(guid, text, kGuidTextLength) == kGuidTextLength ? text : L"<not formatted>";
}

class IdentifierTest : public testing::TestWithParam<Identifier> {};

TEST_P(IdentifierTest, HasItsPublishedText)
{
    // The left side is a std::wstring, so the contents are compared, not two pointers.
    EXPECT_EQ(TextOf(GetParam().value), GetParam().text);
}

// GoogleTest needs names that are unique within a suite and made of letters, digits and
// underscores, which C++ identifiers satisfy.
std::string RowName(const testing::TestParamInfo<Identifier>& info)
{
    return info.param.name;
}

// The # operator takes the constant's name as spelled, so the same word gives both the label and
// the value.
#define VDX_IDENTIFIER(name, text) Identifier{ #name, name, text }
// Smart pointers take an interface's id from __uuidof, the rest of the code from IID_<interface>.
#define VDX_INTERFACE(iface, text) \
    Identifier{ "IID_" #iface, IID_##iface, text }, Identifier{ "uuidof_" #iface, __uuidof(iface), text }

// The last row runs as ClassIds/IdentifierTest.HasItsPublishedText/CLSID_VDxResample, which can be
// given to --gtest_filter.
INSTANTIATE_TEST_SUITE_P(ClassIds, IdentifierTest, testing::Values(
    VDX_IDENTIFIER(CLSID_VDxMemAllocator, L"{1D1798E0-FE3C-11D2-8E84-00104BB924B2}"),
    VDX_IDENTIFIER(CLSID_VDxPinAttachment, L"{1D1798E1-FE3C-11D2-8E84-00104BB924B2}"),
    VDX_IDENTIFIER(CLSID_VDxPropertyPage, L"{1D1798E2-FE3C-11D2-8E84-00104BB924B2}"),
    VDX_IDENTIFIER(CLSID_VDxResample, L"{2B872D99-7410-49DE-A841-8FF8C68E0FD9}")), RowName);

// These two differ in a single digit, B1 against B2 in the first group, so a swap is easy to
// overlook.
INSTANTIATE_TEST_SUITE_P(Categories, IdentifierTest, testing::Values(
    VDX_IDENTIFIER(CLSID_VDxTransformFilterCategory, L"{A7C154B1-C008-11D2-84EB-00600896296E}"),
    VDX_IDENTIFIER(CLSID_VDxSourceFilterCategory, L"{A7C154B2-C008-11D2-84EB-00600896296E}")), RowName);

// Each line expands to two rows, since the IID_ constant and the id attached to the type are
// defined separately and could drift apart: 9 interfaces give 18 tests. The prefixes IID_ and
// uuidof_ keep their names distinct.
INSTANTIATE_TEST_SUITE_P(InterfaceIds, IdentifierTest, testing::Values(
    VDX_INTERFACE(IVDxMemAllocator, L"{D23D42A0-FE39-11D2-8E84-00104BB924B2}"),
    VDX_INTERFACE(IVDxMediaSample, L"{D23D42A1-FE39-11D2-8E84-00104BB924B2}"),
    VDX_INTERFACE(IVDxObject, L"{D23D42A3-FE39-11D2-8E84-00104BB924B2}"),
    VDX_INTERFACE(IVDxPin, L"{D23D42A4-FE39-11D2-8E84-00104BB924B2}"),
    VDX_INTERFACE(IVDxNotifyPropertyPage, L"{D23D42A5-FE39-11D2-8E84-00104BB924B2}"),
    VDX_INTERFACE(IVDxMediaSampleProp, L"{DFA51A03-40FE-46EC-87FB-995AE18EFC10}"),
    VDX_INTERFACE(IVDxAttachmentA, L"{99825EDE-3394-11D3-8EAD-00104BB924B2}"),
    VDX_INTERFACE(IVDxAttachmentB, L"{E68EA16E-8AD4-11D3-8F08-00104BB924B2}"),
    VDX_INTERFACE(IVDxResample, L"{776834D6-48DE-4CC1-89BB-2D881C8814D8}")), RowName);

// Major types, a subtype and format ids share this suite. MEDIATYPE_VDxWave and FORMAT_VDxWave
// differ just in the end of the first group, 63 against 64.
INSTANTIATE_TEST_SUITE_P(MediaTypes, IdentifierTest, testing::Values(
    VDX_IDENTIFIER(MEDIATYPE_VDxDoubleRateWave, L"{A566B2CE-266B-48EB-90A4-3EB117A5892E}"),
    VDX_IDENTIFIER(MEDIATYPE_VDxWave, L"{D8174C63-FE3D-11D2-8E84-00104BB924B2}"),
    VDX_IDENTIFIER(MEDIATYPE_VDxSignal, L"{D8174C60-FE3D-11D2-8E84-00104BB924B2}"),
    VDX_IDENTIFIER(MEDIASUBTYPE_VDxSamples, L"{D8174C61-FE3D-11D2-8E84-00104BB924B2}"),
    VDX_IDENTIFIER(FORMAT_VDxDoubleRateWave, L"{36395600-8229-4233-95E6-539923C3514E}"),
    VDX_IDENTIFIER(FORMAT_VDxWave, L"{D8174C64-FE3D-11D2-8E84-00104BB924B2}"),
    VDX_IDENTIFIER(FORMAT_VDxSignal, L"{D8174C62-FE3D-11D2-8E84-00104BB924B2}")), RowName);

} // namespace
