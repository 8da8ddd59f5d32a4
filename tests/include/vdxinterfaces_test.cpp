// The positions of the framework interfaces' methods are contract with components built apart from
// this code; they are read here from the compiler's own view of the tables.
#include "include/vdxinterfaces.h"
#include "transform filter/vdxresample/ivdxresample.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// With the Itanium C++ ABI that GCC follows on Windows too, a pointer to a virtual member function
// holds 1 + the method's byte offset in the table.
template <typename Method>
int PositionOf(Method method)
{
    // The memcpy below takes two words out of method. With a pointer to member of another size it
    // would read past the object or miss part of it, so the build stops instead.
    static_assert(sizeof(Method) == 2 * sizeof(uintptr_t), "pointer to member function of two words");
    uintptr_t words[2];
    std::memcpy(words, &method, sizeof(words));
    // A set low bit marks a virtual method: with 8-byte pointers the method in slot 3 gives 25,
    // and (25 - 1) / 8 is 3. A clear bit means a non-virtual method; the -1 returned then equals
    // none of the expected positions, so such an entry fails.
    return (words[0] & 1) != 0 ? static_cast<int>((words[0] - 1) / sizeof(void*)) : -1;
}

struct MethodPosition { std::string name; int position; int expected; };

// Interface and method are also turned into text, so a failing entry names itself. A method that
// is renamed, removed or overloaded stops the compilation here rather than failing a test.
#define VDX_POSITION(iface, method, expected) MethodPosition{ #iface "::" #method, PositionOf(&iface::method), expected }

class InterfacePositionTest : public testing::TestWithParam<MethodPosition> {};

TEST_P(InterfacePositionTest, MethodStandsAtItsPosition)
{
    EXPECT_EQ(GetParam().position, GetParam().expected) << GetParam().name;
}

// A COM table begins with QueryInterface, AddRef and Release in slots 0 to 2, so an interface's
// own methods start at 3. Both lists here run without a gap, 3 to 15 and 3 to 6.
INSTANTIATE_TEST_SUITE_P(Pin, InterfacePositionTest, testing::Values(
    VDX_POSITION(IVDxPin, GetAttachment, 3), VDX_POSITION(IVDxPin, SetAttachment, 4),
    VDX_POSITION(IVDxPin, UpdateAttachment, 5), VDX_POSITION(IVDxPin, QueryAttachmentA, 6),
    VDX_POSITION(IVDxPin, SetAttachmentA, 7), VDX_POSITION(IVDxPin, QueryAttachmentB, 8),
    VDX_POSITION(IVDxPin, SetAttachmentB, 9), VDX_POSITION(IVDxPin, GetStreamEnabled, 10),
    VDX_POSITION(IVDxPin, SetStreamEnabled, 11), VDX_POSITION(IVDxPin, UpdateStreamEnabled, 12),
    VDX_POSITION(IVDxPin, GetPreroll, 13), VDX_POSITION(IVDxPin, SetPreroll, 14),
    VDX_POSITION(IVDxPin, UpdatePreroll, 15),
    VDX_POSITION(IVDxNotifyPropertyPage, SetNotifyWindow, 3),
    VDX_POSITION(IVDxNotifyPropertyPage, SetStateMessage, 4),
    VDX_POSITION(IVDxNotifyPropertyPage, SetConnectionMessage, 5),
    VDX_POSITION(IVDxNotifyPropertyPage, SetDataChangeMessage, 6)));

// The numbers jump where slots are not listed, as from 6 to 21. An entry behind such a gap still
// fixes how many slots lie before it: a method inserted at 10 would move GetRecordTime to 22 and
// fail it.
INSTANTIATE_TEST_SUITE_P(MediaSample, InterfacePositionTest, testing::Values(
    VDX_POSITION(IVDxMediaSample, GetOverrange, 3), VDX_POSITION(IVDxMediaSample, SetOverrange, 4),
    VDX_POSITION(IVDxMediaSample, GetStatusMark, 5), VDX_POSITION(IVDxMediaSample, SetStatusMark, 6),
    VDX_POSITION(IVDxMediaSample, GetRecordTime, 21), VDX_POSITION(IVDxMediaSample, SetRecordTime, 22),
    VDX_POSITION(IVDxMediaSample, GetRecordStart, 23), VDX_POSITION(IVDxMediaSample, SetRecordStart, 24),
    VDX_POSITION(IVDxMediaSample, GetRecordEnd, 25), VDX_POSITION(IVDxMediaSample, SetRecordEnd, 26),
    VDX_POSITION(IVDxMediaSample, GetNewTimeBase, 27), VDX_POSITION(IVDxMediaSample, SetNewTimeBase, 28),
    VDX_POSITION(IVDxMediaSample, GetStreamEnd, 29), VDX_POSITION(IVDxMediaSample, SetStreamEnd, 30),
    VDX_POSITION(IVDxMediaSample, GetPropertyBlock, 32), VDX_POSITION(IVDxMediaSample, SetPropertyBlock, 33),
    VDX_POSITION(IVDxMediaSample, GetRangeScale, 34), VDX_POSITION(IVDxMediaSample, GetScale, 36),
    VDX_POSITION(IVDxMediaSample, SetScale, 39), VDX_POSITION(IVDxMediaSample, SetUserData, 41),
    VDX_POSITION(IVDxMediaSampleProp, GetSampleTime, 42), VDX_POSITION(IVDxMediaSampleProp, SetSampleTime, 43)));

// GetCode stands at 3 in IVDxObject and IVDxAttachmentB but at 8 in IVDxAttachmentA, so a position
// can't be carried from one interface to another by the method's name.
INSTANTIATE_TEST_SUITE_P(Attachment, InterfacePositionTest, testing::Values(
    VDX_POSITION(IVDxObject, GetCode, 3), VDX_POSITION(IVDxObject, TakeOver, 12),
    VDX_POSITION(IVDxObject, Clone, 20),
    VDX_POSITION(IVDxAttachmentA, GetName, 3), VDX_POSITION(IVDxAttachmentA, GetCode, 8),
    VDX_POSITION(IVDxAttachmentA, SetValueA, 19),
    VDX_POSITION(IVDxAttachmentB, GetCode, 3), VDX_POSITION(IVDxAttachmentB, SetValueB, 9)));

// Getters take the odd slots and their setters the even ones after them, from 3 to 18 without a
// gap, so swapping a pair makes both of its entries fail.
INSTANTIATE_TEST_SUITE_P(Resample, InterfacePositionTest, testing::Values(
    VDX_POSITION(IVDxResample, GetDecimationFactor, 3), VDX_POSITION(IVDxResample, SetDecimationFactor, 4),
    VDX_POSITION(IVDxResample, GetInterpolationFactor, 5), VDX_POSITION(IVDxResample, SetInterpolationFactor, 6),
    VDX_POSITION(IVDxResample, GetOutputSampleCount, 7), VDX_POSITION(IVDxResample, SetOutputSampleCount, 8),
    VDX_POSITION(IVDxResample, GetAttenuation, 9), VDX_POSITION(IVDxResample, SetAttenuation, 10),
    VDX_POSITION(IVDxResample, GetPassband, 11), VDX_POSITION(IVDxResample, SetPassband, 12),
    VDX_POSITION(IVDxResample, GetMediaSampleReductFactor, 13),
    VDX_POSITION(IVDxResample, SetMediaSampleReductFactor, 14),
    VDX_POSITION(IVDxResample, GetOverrangeLevel, 15), VDX_POSITION(IVDxResample, SetOverrangeLevel, 16),
    VDX_POSITION(IVDxResample, GetMediaSampleCount, 17), VDX_POSITION(IVDxResample, SetMediaSampleCount, 18)));

} // namespace
