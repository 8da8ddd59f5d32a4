/*
 * Checks the component from the outside, as COM sees it: what its two classes have in the
 * registry, which interfaces their objects answer, and when the component may be unloaded. The
 * registry tests read the machine's real entries, so the component must be registered before they
 * run. The unload tests depend on releasing every reference in a set order, since one object left
 * alive changes the answer.
 */
#include "tests/components/vdxframework/comtest.h"

#include "include/vdxinterfaces.h"
#include "tests/support/filtercategory.h"

#include <gtest/gtest.h>

#include <string>


namespace {

struct RegisteredClass { const char* name; CLSID clsid; const wchar_t* className; };

class ComponentRegistrationTest : public testing::TestWithParam<RegisteredClass> {};

TEST_P(ComponentRegistrationTest, IsAnInProcessServerWithThreadingModelBoth)
{
    // A GUID in text form takes 38 characters with its braces, plus the terminating null, so 40 is
    // enough.
    wchar_t clsidText[40] = {};
    StringFromGUID2(GetParam().clsid, clsidText, 40);
    const std::wstring classKey = std::wstring(L"CLSID\\") + clsidText;

    EXPECT_EQ(TestSupport::ReadClassesRootString(classKey, nullptr), GetParam().className);
    const std::wstring server = TestSupport::ReadClassesRootString(classKey + L"\\InprocServer32", nullptr);
    // An absent or empty registry value fails here too, because no file has an empty path.
    EXPECT_NE(GetFileAttributesW(server.c_str()), INVALID_FILE_ATTRIBUTES) << "no file at the registered path";
    EXPECT_NE(server.find(L"vdxframework.dll"), std::wstring::npos);
    // Both lets single-threaded and multithreaded apartments create the object directly, without a
    // proxy between them.
    EXPECT_EQ(TestSupport::ReadClassesRootString(classKey + L"\\InprocServer32", L"ThreadingModel"), L"Both");
}

INSTANTIATE_TEST_SUITE_P(Classes, ComponentRegistrationTest, testing::Values(
    RegisteredClass{ "SampleAllocator", CLSID_VDxMemAllocator, L"Vorlane Sample Allocator" },
    RegisteredClass{ "PinAttachment", CLSID_VDxPinAttachment, L"Vorlane Pin Attachment" }),
    [](const testing::TestParamInfo<RegisteredClass>& info) { return std::string(info.param.name); });

TEST(ComponentCreation, GivesEachClassWithTheInterfacesItAnswers)
{
    ComRef<IMemAllocator> allocator = ComTest::Create<IMemAllocator>(CLSID_VDxMemAllocator, IID_IMemAllocator);
    ASSERT_NE(allocator.Get(), nullptr);
    ComTest::Query<IVDxMemAllocator>(allocator.Get(), IID_IVDxMemAllocator);

    ComRef<IVDxObject> attachment = ComTest::Create<IVDxObject>(CLSID_VDxPinAttachment, IID_IVDxObject);
    ASSERT_NE(attachment.Get(), nullptr);
    ComTest::Query<IVDxAttachmentA>(attachment.Get(), IID_IVDxAttachmentA);
    ComTest::Query<IVDxAttachmentB>(attachment.Get(), IID_IVDxAttachmentB);

    ComRef<IUnknown> other;
    EXPECT_EQ(allocator->QueryInterface(IID_IVDxObject, other.OutVoid()), E_NOINTERFACE);
    // COM requires the out pointer to be null when an interface is refused; otherwise a caller
    // might release garbage.
    EXPECT_EQ(other.Get(), nullptr);
}

// Aggregation is allowed only when IUnknown is asked for, so the request uses it, and the refusal
// can then be put down to the outer object alone.
TEST(ComponentCreation, RefusesAggregation)
{
    ComRef<IUnknown> outer = ComTest::Create<IUnknown>(CLSID_VDxPinAttachment, IID_IUnknown);
    ComRef<IUnknown> inner;
    EXPECT_EQ(CoCreateInstance(CLSID_VDxPinAttachment, outer.Get(), CLSCTX_INPROC_SERVER, IID_IUnknown,
                               inner.OutVoid()),
              CLASS_E_NOAGGREGATION);
}

TEST(ComponentCreation, AnUnbalancedServerUnlockDoesNotReleaseLiveObjects)
{
    ComRef<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(CLSID_VDxPinAttachment, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               factory.OutVoid()),
              S_OK);
    ComRef<IVDxObject> attachment;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IVDxObject, attachment.OutVoid()), S_OK);
    // If locks and objects shared one plain counter, this call would take it from 1 to 0 while the
    // attachment is alive.
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);   // no lock was taken
    // The factory goes first, so that the attachment alone has to keep the component loaded.
    factory.Reset();
    EXPECT_EQ(ComTest::ComponentCanUnloadNow(), S_FALSE) << "the attachment still lives";
    attachment.Reset();
    EXPECT_EQ(ComTest::ComponentCanUnloadNow(), S_OK);
}

// Covers the ordinary case without a factory held or a lock: one object blocks unloading, and its
// release permits it again.
TEST(ComponentCreation, MayUnloadOnlyWhenNoObjectLives)
{
    ComRef<IVDxObject> attachment = ComTest::Create<IVDxObject>(CLSID_VDxPinAttachment, IID_IVDxObject);
    EXPECT_EQ(ComTest::ComponentCanUnloadNow(), S_FALSE);
    attachment.Reset();
    EXPECT_EQ(ComTest::ComponentCanUnloadNow(), S_OK);
}

} // namespace
