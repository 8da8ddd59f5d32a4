/*
 * Checks an attachment object that holds a code, a name, a unit, a full scale and two
 * pointer-sized values. The object is reached through IVDxObject and through two further
 * interfaces, A and B, which work on the same content. Some calls go through CallAt with a
 * position in the method table and are compared with what the named methods report, which ties the
 * table order to the behaviour. The other tests follow the content through TakeOver, Clone, CopyTo
 * and Clear.
 */
#include "tests/components/vdxframework/comtest.h"

#include "include/vdxinterfaces.h"

#include <gtest/gtest.h>
#include <oleauto.h>

#include <string>

using ComTest::CallAt;

namespace {

// Positions in the tables that the framework's pins call without knowing the methods' names.
constexpr int kTakeOverPosition = 12;   // IVDxObject
// These numbers are part of the binary contract: inserting or moving a method in an interface
// shifts them, and CallAt would then reach a different method.
constexpr int kGetCodePosition = 8;     // IVDxAttachmentA
constexpr int kSetValueAPosition = 19;  // IVDxAttachmentA
constexpr int kSetValueBPosition = 9;   // IVDxAttachmentB

ComRef<IVDxObject> NewAttachment()
{
    return ComTest::Create<IVDxObject>(CLSID_VDxPinAttachment, IID_IVDxObject);
}

// Taking the getter as a member pointer lets one helper read both the name and the unit. The
// caller owns the BSTR it receives, so it is freed here after copying.
std::wstring Text(HRESULT (STDMETHODCALLTYPE IVDxObject::*get)(BSTR*), IVDxObject* object)
{
    BSTR text = nullptr;
    EXPECT_EQ((object->*get)(&text), S_OK);
    // SysStringLen gives 0 for a null BSTR, so null and an empty string both read as L"".
    std::wstring result(text, SysStringLen(text));
    SysFreeString(text);
    return result;
}

// Reads through interface A even when the code was set through IVDxObject, so each use also checks
// that the two share their content.
LONG CodeAtPosition8(IVDxObject* object)
{
    ComRef<IVDxAttachmentA> a = ComTest::Query<IVDxAttachmentA>(object, IID_IVDxAttachmentA);
    LONG code = -1;
    EXPECT_EQ(CallAt(a.Get(), kGetCodePosition, &code), S_OK);
    return code;
}

DWORD ChangeCount(IVDxObject* object)
{
    DWORD count = 0;
    EXPECT_EQ(object->GetChangeCount(&count), S_OK);
    return count;
}

// The code, name, unit and full scale passed here differ from those of a new object, so a copy
// that leaves one out is not equal to its source. A failed ASSERT leaves this helper but not the
// calling test.
void Fill(IVDxObject* object, LONG code, const wchar_t* name)
{
    ASSERT_EQ(object->SetCode(code), S_OK);
    ASSERT_EQ(object->SetName(name), S_OK);
    ASSERT_EQ(object->SetUnit(L"mV"), S_OK);
    ASSERT_EQ(object->SetFullScale(2.5), S_OK);
    ASSERT_EQ(object->SetValueA(11), S_OK);
    ASSERT_EQ(object->SetValueB(22), S_OK);
}

TEST(PinAttachment, NewObjectHasTheEmptyContent)
{
    ComRef<IVDxObject> object = NewAttachment();
    EXPECT_EQ(CodeAtPosition8(object.Get()), 0);
    EXPECT_EQ(Text(&IVDxObject::GetName, object.Get()), L"");
    EXPECT_EQ(Text(&IVDxObject::GetUnit, object.Get()), L"");
    // Starts away from the expected 1.0, so that value has to come from the object.
    double fullScale = 0;
    EXPECT_EQ(object->GetFullScale(&fullScale), S_OK);
    EXPECT_EQ(fullScale, 1.0);
    // The getters called above must not count as changes.
    EXPECT_EQ(ChangeCount(object.Get()), 0u);
}

TEST(PinAttachment, GetCodeAtPosition8GivesTheCodeSet)
{
    ComRef<IVDxObject> object = NewAttachment();
    ASSERT_EQ(object->SetCode(-123456), S_OK);
    EXPECT_EQ(CodeAtPosition8(object.Get()), -123456);
    ComRef<IVDxAttachmentA> a = ComTest::Query<IVDxAttachmentA>(object.Get(), IID_IVDxAttachmentA);
    // The cast gives the null the pointer type the method takes; a bare nullptr has a type of its
    // own.
    EXPECT_EQ(CallAt(a.Get(), kGetCodePosition, static_cast<LONG*>(nullptr)), E_POINTER);
}

TEST(PinAttachment, TakeOverAtPosition12CopiesTheWholeContent)
{
    ComRef<IVDxObject> source = NewAttachment();
    ComRef<IVDxObject> target = NewAttachment();
    Fill(source.Get(), 42, L"Channel 1");
    // Read after Fill, so that the later comparison covers just the takeover and the calls to
    // IsEqual.
    const DWORD sourceChanges = ChangeCount(source.Get());

    EXPECT_EQ(target->IsEqual(source.Get()), S_FALSE);
    // The method takes an IUnknown pointer, and a call by position needs the argument in exactly
    // that type.
    ASSERT_EQ(CallAt(target.Get(), kTakeOverPosition, static_cast<IUnknown*>(source.Get())), S_OK);

    EXPECT_EQ(target->IsEqual(source.Get()), S_OK);
    EXPECT_EQ(CodeAtPosition8(target.Get()), 42);
    EXPECT_EQ(Text(&IVDxObject::GetName, target.Get()), L"Channel 1");
    LONG_PTR valueB = 0;
    EXPECT_EQ(target->GetValueB(&valueB), S_OK);
    EXPECT_EQ(valueB, 22);
    // Taking over the whole content counts as one change, although filling the source took six
    // setter calls.
    EXPECT_EQ(ChangeCount(target.Get()), 1u);
    EXPECT_EQ(ChangeCount(source.Get()), sourceChanges) << "the source is only read";

    // Later changes of the source do not reach the copy.
    ASSERT_EQ(source->SetCode(43), S_OK);
    EXPECT_EQ(CodeAtPosition8(target.Get()), 42);
}

TEST(PinAttachment, TakeOverRefusesWhatIsNoAttachmentObject)
{
    ComRef<IVDxObject> target = NewAttachment();
    ASSERT_EQ(target->SetCode(5), S_OK);
    // A live COM object from another class: it passes the null check and has to be refused for
    // lacking the interface.
    ComRef<IUnknown> allocator = ComTest::Create<IUnknown>(CLSID_VDxMemAllocator, IID_IUnknown);

    EXPECT_EQ(target->TakeOver(nullptr), E_POINTER);
    EXPECT_EQ(target->TakeOver(allocator.Get()), E_NOINTERFACE);
    EXPECT_EQ(CodeAtPosition8(target.Get()), 5);
}

// Source and target are the same object here, so clearing the target before reading the source
// would lose the content.
TEST(PinAttachment, TakeOverFromItselfKeepsTheContent)
{
    ComRef<IVDxObject> object = NewAttachment();
    Fill(object.Get(), 7, L"Self");
    ASSERT_EQ(object->TakeOver(object.Get()), S_OK);
    EXPECT_EQ(CodeAtPosition8(object.Get()), 7);
    EXPECT_EQ(Text(&IVDxObject::GetName, object.Get()), L"Self");
}

TEST(PinAttachment, SettersOfTheTwoViewsReachTheirValues)
{
    ComRef<IVDxObject> object = NewAttachment();
    ComRef<IVDxAttachmentA> a = ComTest::Query<IVDxAttachmentA>(object.Get(), IID_IVDxAttachmentA);
    ComRef<IVDxAttachmentB> b = ComTest::Query<IVDxAttachmentB>(object.Get(), IID_IVDxAttachmentB);

    ASSERT_EQ(CallAt(a.Get(), kSetValueAPosition, static_cast<LONG_PTR>(0x12345678)), S_OK);
    // The address of a local serves as a value as wide as a pointer; in a 64-bit process a setter
    // that kept only 32 bits could be caught by it.
    ASSERT_EQ(CallAt(b.Get(), kSetValueBPosition, reinterpret_cast<LONG_PTR>(&object)), S_OK);

    LONG_PTR value = 0;
    EXPECT_EQ(object->GetValueA(&value), S_OK);
    EXPECT_EQ(value, 0x12345678);
    // Value B is read through interface B and value A through IVDxObject, so both ways in must
    // lead to one object.
    EXPECT_EQ(b->GetValueB(&value), S_OK);
    EXPECT_EQ(value, reinterpret_cast<LONG_PTR>(&object));
}

TEST(PinAttachment, CloneAndCopyToCarryTheContent)
{
    ComRef<IVDxObject> object = NewAttachment();
    Fill(object.Get(), 9, L"Original");
    ComRef<IUnknown> clone;
    ASSERT_EQ(object->Clone(clone.Out()), S_OK);
    EXPECT_EQ(object->IsEqual(clone.Get()), S_OK);

    ComRef<IVDxObject> target = NewAttachment();
    ASSERT_EQ(object->CopyTo(target.Get()), S_OK);
    EXPECT_EQ(target->IsEqual(object.Get()), S_OK);

    // The target was just shown to be filled, so equality with a new object proves that Clear
    // resets what IsEqual compares.
    ASSERT_EQ(target->Clear(), S_OK);
    EXPECT_EQ(target->IsEqual(NewAttachment().Get()), S_OK);
}

} // namespace
