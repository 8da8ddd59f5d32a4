// The framework input pin on its own: its counts, checks, flushes, allocator and attachment methods.
#include "tests/vdxbaseclasses/frameworkfixture.h"

#include "tests/components/vdxframework/comtest.h"

namespace FrameworkTest {
namespace {

// Gives each test a filter with a single input pin in slot 0. The raw pin pointer is not released
// here and is good only while the filter lives.
struct InputFixture
{
    Owned<CTestFilter> filter;
    CTestInputPin* pin;
    InputFixture() { filter->AddInputPin(); pin = filter->Input(0); }
};

TEST(InputPin, ANewPinIsDisabledWithoutAttachmentOrPreroll)
{
    InputFixture f;
    EXPECT_FALSE(f.pin->IsStreamEnabled());
    // Starts at 1 so that the 0 read back shows the call wrote it.
    DWORD preroll = 1;
    EXPECT_EQ(f.pin->GetPreroll(&preroll), S_OK);
    EXPECT_EQ(preroll, 0u);
    IUnknown* attachment = nullptr;
    EXPECT_EQ(f.pin->GetAttachment(&attachment), E_FAIL);
    // The null check comes before the look for an attachment: with none attached, a null pointer
    // still gives E_POINTER and a valid one E_FAIL.
    EXPECT_EQ(f.pin->GetAttachment(nullptr), E_POINTER);
    LONG code = 0;
    EXPECT_EQ(f.pin->AttachmentMethod03(&code), E_FAIL);
    EXPECT_EQ(f.pin->AttachmentMethod13(), E_FAIL);
    IVDxAttachmentA* a = nullptr;
    EXPECT_EQ(f.pin->QueryAttachmentA(&a), E_FAIL);
    EXPECT_EQ(f.pin->QueryAttachmentB(nullptr), E_POINTER);
    EXPECT_EQ(f.pin->SetAttachmentA(1), E_FAIL);
    EXPECT_EQ(f.pin->SetAttachmentB(1), E_FAIL);
}

TEST(InputPin, IVDxObjectIsThePinItselfAndCountsOnThePin)
{
    InputFixture f;
    IUnknown* object = nullptr;
    ASSERT_EQ(static_cast<IPin*>(f.pin)->QueryInterface(IID_IVDxObject, reinterpret_cast<void**>(&object)), S_OK);
    // Compared as untyped addresses: the pointer handed out is the start of the whole pin object,
    // with no offset to one of its interface parts.
    EXPECT_EQ(static_cast<void*>(object), static_cast<void*>(f.pin));
    // One reference from before plus the one QueryInterface added; the Release below returns the 1
    // that remains.
    EXPECT_EQ(f.pin->References(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    IVDxPin* vdxPin = nullptr;
    ASSERT_EQ(static_cast<IPin*>(f.pin)->QueryInterface(IID_IVDxPin, reinterpret_cast<void**>(&vdxPin)), S_OK);
    EXPECT_EQ(vdxPin, static_cast<IVDxPin*>(f.pin));
    EXPECT_EQ(vdxPin->Release(), 1u);
    EXPECT_EQ(f.pin->NonDelegatingQueryInterface(IID_IPin, nullptr), E_POINTER);
    // Asking through IVDxPin must reach the pin's other interfaces too, as COM identity demands.
    IMemInputPin* memInput = nullptr;
    ASSERT_EQ(vdxPin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&memInput)), S_OK);
    memInput->Release();
}

struct StreamingCase
{
    const char* name;
    FILTER_STATE state;
    BOOL flushing;
    BOOL runTimeError;
    BOOL enabled;
    HRESULT expected;
};

TEST(InputPin, CheckStreamingDecidesWhetherASampleIsTaken)
{
    // The rows fix which condition wins. Stopped beats flushing and a run-time error, and flushing
    // beats the error, so a pin with both drops the sample with S_FALSE instead of reporting
    // VFW_E_RUNTIME_ERROR. S_FALSE is also the answer of a disabled pin, so a caller cannot tell
    // the two apart by it.
    const StreamingCase cases[] = {
        {"stopped", State_Stopped, FALSE, FALSE, TRUE, VFW_E_WRONG_STATE},
        {"stopped, flushing with an error", State_Stopped, TRUE, TRUE, TRUE, VFW_E_WRONG_STATE},
        {"paused and enabled", State_Paused, FALSE, FALSE, TRUE, S_OK},
        {"running and enabled", State_Running, FALSE, FALSE, TRUE, S_OK},
        {"disabled", State_Paused, FALSE, FALSE, FALSE, S_FALSE},
        {"run-time error", State_Paused, FALSE, TRUE, TRUE, VFW_E_RUNTIME_ERROR},
        {"flushing: the sample is dropped", State_Paused, TRUE, FALSE, TRUE, S_FALSE},
        {"flushing with a run-time error", State_Paused, TRUE, TRUE, TRUE, S_FALSE},
    };
    for (const StreamingCase& c : cases) {
        // A new pin for each row, so no flag carries over from the row before.
        InputFixture f;
        f.filter->SetState(c.state);
        f.pin->SetFlags(c.flushing, c.runTimeError);
        f.pin->SetStreamEnabled(c.enabled);
        EXPECT_EQ(f.pin->CheckStreaming(), c.expected) << c.name;
        f.filter->SetState(State_Stopped);
    }
}

TEST(InputPin, FlushesActOnlyOnAChange)
{
    InputFixture f;
    f.filter->SetState(State_Paused);
    f.pin->SetStreamEnabled(TRUE);
    // Sets the error without a flush, the state in which a stray EndFlush could wrongly clear it.
    f.pin->SetFlags(FALSE, TRUE);
    EXPECT_EQ(f.pin->EndFlush(), S_OK);   // not flushing: the run-time error stays
    EXPECT_EQ(f.pin->CheckStreaming(), VFW_E_RUNTIME_ERROR);
    EXPECT_EQ(f.pin->BeginFlush(), S_OK);
    EXPECT_EQ(f.pin->BeginFlush(), S_OK);
    // The error is still set, but the flush hides it, hence S_FALSE. The second BeginFlush
    // succeeded without changing anything, so one EndFlush is enough to undo both.
    EXPECT_EQ(f.pin->CheckStreaming(), S_FALSE);
    EXPECT_EQ(f.pin->EndFlush(), S_OK);   // clears the flag and the error
    // S_OK also needs the pin to be enabled, so the flush left that setting alone.
    EXPECT_EQ(f.pin->CheckStreaming(), S_OK);
    f.filter->SetState(State_Stopped);
}

TEST(InputPin, MediaTypeBreakAndAttachmentChangeOnlyWhenStopped)
{
    InputFixture f;
    f.filter->SetState(State_Paused);
    CMediaType mt;
    MakeTestType(&mt);
    EXPECT_EQ(f.pin->SetMediaType(&mt), E_FAIL);
    EXPECT_EQ(f.pin->BreakConnect(), E_FAIL);
    // Even clearing the attachment is refused while the filter is not stopped.
    EXPECT_EQ(f.pin->SetAttachment(nullptr), E_FAIL);
    f.filter->SetState(State_Stopped);
    EXPECT_EQ(f.pin->SetMediaType(&mt), S_OK);   // no framework pin upstream: the attachment is cleared
    EXPECT_EQ(f.pin->Attachment(), nullptr);
}

TEST(InputPin, SetAttachmentSharesTheObjectAndAForeignObjectIsNotCalled)
{
    InputFixture f;
    ComRef<IUnknown> attachment = ComTest::Create<IUnknown>(CLSID_VDxPinAttachment, IID_IUnknown);
    ASSERT_EQ(f.pin->SetAttachment(attachment.Get()), S_OK);
    // The very pointer passed in is kept, so the pin and the caller work on one object.
    EXPECT_EQ(f.pin->Attachment(), attachment.Get());
    // The 42 stored here comes back from AttachmentMethod03, which shows that both calls reach the
    // same attachment.
    EXPECT_EQ(f.pin->AttachmentMethod04(42), S_OK);
    LONG code = 0;
    EXPECT_EQ(f.pin->AttachmentMethod03(&code), S_OK);
    EXPECT_EQ(code, 42);
    ComRef<IVDxAttachmentA> a;
    EXPECT_EQ(f.pin->QueryAttachmentA(a.Out()), S_OK);
    // An object that is no attachment object: the forwarders refuse instead of calling a wrong method.
    ComRef<IMemAllocator> foreign = ComTest::CreateAllocator();
    // SetAttachment takes any COM object; its kind matters only once a method is forwarded. The
    // result then is E_NOINTERFACE, as against E_FAIL when nothing is attached.
    ASSERT_EQ(f.pin->SetAttachment(foreign.Get()), S_OK);
    EXPECT_EQ(f.pin->AttachmentMethod03(&code), E_NOINTERFACE);
    ASSERT_EQ(f.pin->SetAttachment(nullptr), S_OK);
    IUnknown* none = nullptr;
    EXPECT_EQ(f.pin->GetAttachment(&none), E_FAIL);
}

TEST(InputPin, GetAllocatorMakesTheFrameworkAllocatorOnce)
{
    InputFixture f;
    EXPECT_EQ(f.pin->GetAllocator(nullptr), E_POINTER);
    ComRef<IMemAllocator> first;
    ComRef<IMemAllocator> second;
    ASSERT_EQ(f.pin->GetAllocator(first.Out()), S_OK);
    ASSERT_EQ(f.pin->GetAllocator(second.Out()), S_OK);
    // The second call hands out the allocator of the first, so callers share one object.
    EXPECT_EQ(first.Get(), second.Get());
    ComRef<IVDxMemAllocator> framework;
    EXPECT_EQ(first->QueryInterface(IID_IVDxMemAllocator, framework.OutVoid()), S_OK);
}

TEST(InputPin, AReconnectIsRequestedOnceUntilAnAllocatorIsAccepted)
{
    InputFixture f;
    CMediaType mt;
    MakeTestType(&mt);
    // Outside a graph the platform's request fails; it counts as asked all the same.
    EXPECT_EQ(f.pin->RequestReconnect(&mt), E_NOINTERFACE);
    // S_OK here means nothing was asked: another request to the platform would have failed with
    // E_NOINTERFACE again.
    EXPECT_EQ(f.pin->RequestReconnect(&mt), S_OK);
    ComRef<IMemAllocator> allocator = ComTest::CreateAllocator();
    EXPECT_EQ(f.pin->NotifyAllocator(allocator.Get(), FALSE), S_OK);
    // Accepting an allocator re-arms the request, so the platform is asked once more and the same
    // failure returns.
    EXPECT_EQ(f.pin->RequestReconnect(&mt), E_NOINTERFACE);
}

TEST(InputPin, ADeletedPinReleasesItsAttachmentAndAllocator)
{
    ComRef<IUnknown> attachment = ComTest::Create<IUnknown>(CLSID_VDxPinAttachment, IID_IUnknown);
    ComRef<IMemAllocator> allocator = ComTest::CreateAllocator();
    {
        // The inner scope destroys filter and pin while both objects are still held outside it.
        InputFixture f;
        f.pin->SetAttachment(attachment.Get());
        f.pin->NotifyAllocator(allocator.Get(), FALSE);
    }
    // Release returns the count that is left, so an AddRef and Release pair reads it. A result of
    // 1 is the local reference alone; a reference leaked by the pin would make it 2.
    attachment->AddRef();
    EXPECT_EQ(attachment->Release(), 1u);
    allocator->AddRef();
    EXPECT_EQ(allocator->Release(), 1u);
}

// Every IVDxPin method at its position of the interface's table, as a caller that knows only positions.
TEST(InputPin, IVDxPinMethodsSitAtTheirPositions)
{
    // Positions count from 0, and IUnknown's three methods take 0 to 2, so the interface's own
    // methods start at 3. Inserting or reordering a virtual method shifts these numbers and breaks
    // callers built against the old table.
    InputFixture f;
    IVDxPin* pin = f.pin;
    EXPECT_EQ(ComTest::CallAt(pin, 11, BOOL{TRUE}), S_OK);        // SetStreamEnabled
    BOOL enabled = FALSE;
    EXPECT_EQ(ComTest::CallAt(pin, 10, &enabled), S_OK);           // GetStreamEnabled
    EXPECT_TRUE(enabled);
    EXPECT_EQ(ComTest::CallAt(pin, 14, DWORD{77}), S_OK);          // SetPreroll
    DWORD preroll = 0;
    EXPECT_EQ(ComTest::CallAt(pin, 13, &preroll), S_OK);           // GetPreroll
    EXPECT_EQ(preroll, 77u);
    EXPECT_EQ(ComTest::CallAt(pin, 3, static_cast<IUnknown**>(nullptr)), E_POINTER);  // GetAttachment
    // Nothing is attached yet, so the two setters have no object to forward to.
    EXPECT_EQ(ComTest::CallAt(pin, 7, LONG_PTR{1}), E_FAIL);       // SetAttachmentA
    EXPECT_EQ(ComTest::CallAt(pin, 9, LONG_PTR{1}), E_FAIL);       // SetAttachmentB
    EXPECT_EQ(ComTest::CallAt(pin, 5), S_OK);                      // UpdateAttachment
    EXPECT_EQ(ComTest::CallAt(pin, 12), S_OK);                     // UpdateStreamEnabled: none upstream
    // The update found no pin upstream to copy from and left the value set through position 11.
    EXPECT_TRUE(f.pin->IsStreamEnabled());
    EXPECT_EQ(ComTest::CallAt(pin, 15), S_OK);                     // UpdatePreroll
    EXPECT_EQ(ComTest::CallAt(pin, 6, static_cast<void**>(nullptr)), E_POINTER);  // QueryAttachmentA
    EXPECT_EQ(ComTest::CallAt(pin, 8, static_cast<void**>(nullptr)), E_POINTER);  // QueryAttachmentB
    EXPECT_EQ(ComTest::CallAt(pin, 4, static_cast<IUnknown*>(nullptr)), S_OK);    // SetAttachment
}

} // namespace
} // namespace FrameworkTest
