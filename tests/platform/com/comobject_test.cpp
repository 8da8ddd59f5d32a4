/*
 * Tests the lookup and reference counting behind two ways of answering QueryInterface. A heap
 * object built on Platform::ComObject is queried through both of its interface pointers and
 * reports its deletion through a flag owned by the test. A stack object instead passes its own
 * table to Platform::QueryInterfaceFromTable, with a callback standing for its base class, and
 * keeps its counts in public members. A test reads those counts after each query to see whether a
 * reference was added and whether the callback ran.
 */
#include "platform/com/comobject.h"

#include <objidl.h>
#include <ocidl.h>

#include <gtest/gtest.h>

namespace {

// Two interfaces of one standalone object; it tells the test when it is deleted.
class CTwoInterfaces final : public Platform::ComObject<IPersistStream, IOleWindow>
{
public:
    explicit CTwoInterfaces(bool& deleted) : m_deleted(deleted) {}

    STDMETHODIMP GetClassID(CLSID*) override { return E_NOTIMPL; }
    STDMETHODIMP IsDirty() override { return S_FALSE; }
    STDMETHODIMP Load(IStream*) override { return E_NOTIMPL; }
    STDMETHODIMP Save(IStream*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    STDMETHODIMP GetWindow(HWND*) override { return E_NOTIMPL; }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

private:
    // Private, so a test can neither put the object on the stack nor delete it; it has to go
    // through its reference count.
    ~CTwoInterfaces() override { m_deleted = true; }

    // The destructor writes through this reference, so the bool must outlive the object.
    bool& m_deleted;
};

// An object with a table of its own and a base that answers what the table lacks.
class CWithBase final : public IPersistStream
{
public:
    HRESULT Query(REFIID riid, void** ppv)
    {
        using Entry = Platform::InterfaceEntry<CWithBase>;
        // IPersistStream derives from IPersist, so one pointer serves both ids and both rows use
        // the same cast.
        static constexpr Entry kInterfaces[] = {
            {IID_IPersistStream, Entry::As<IPersistStream>},
            {IID_IPersist, Entry::As<IPersistStream>},
        };
        // The callback leaves ppv alone and only counts the call, so its result shows up unchanged
        // in the return value.
        return Platform::QueryInterfaceFromTable(this, kInterfaces, riid, ppv, [&] {
            ++baseAsked;
            return baseAnswer;
        });
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return Query(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    // Does not delete at zero, because the object lives on the test's stack.
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP GetClassID(CLSID*) override { return E_NOTIMPL; }
    STDMETHODIMP IsDirty() override { return S_FALSE; }
    STDMETHODIMP Load(IStream*) override { return E_NOTIMPL; }
    STDMETHODIMP Save(IStream*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }

    ULONG refs = 1;
    int baseAsked = 0;
    HRESULT baseAnswer = E_NOINTERFACE;
};

TEST(ComObjectTest, EachInterfaceAnswersItsIdAndIUnknownIsOneIdentity)
{
    bool deleted = false;
    auto* object = new CTwoInterfaces(deleted);
    IPersistStream* persist = object;
    IOleWindow* window = object;
    struct Case
    {
        const char* name;
        const IID& iid;
        void* expected;
    };
    // IUnknown is expected at the IPersistStream base even when asked through the window, since
    // COM compares objects by that pointer.
    const Case cases[] = {
        {"IUnknown", IID_IUnknown, static_cast<IUnknown*>(persist)},
        {"IPersistStream", IID_IPersistStream, persist},
        {"IOleWindow", IID_IOleWindow, window},
    };
    for (const Case& c : cases) {
        for (IUnknown* asked : {static_cast<IUnknown*>(persist), static_cast<IUnknown*>(window)}) {
            void* answer = nullptr;
            ASSERT_EQ(asked->QueryInterface(c.iid, &answer), S_OK) << c.name;
            EXPECT_EQ(answer, c.expected) << c.name;
            // Gives back the reference of the query; after six queries the count is 1 again and
            // the Release below the loop is the last.
            static_cast<IUnknown*>(answer)->Release();
        }
    }
    EXPECT_FALSE(deleted);
    persist->Release();
    EXPECT_TRUE(deleted);
}

TEST(ComObjectTest, RefusesOtherIdsAndANullOut)
{
    bool deleted = false;
    auto* object = new CTwoInterfaces(deleted);
    // Starts non-null so that the check below proves a refused query clears it.
    void* answer = object;
    EXPECT_EQ(object->QueryInterface(IID_IPersist, &answer), E_NOINTERFACE) << "answered by no base interface";
    EXPECT_EQ(answer, nullptr);
    EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    // The count goes from 1 to 2, so the refused queries added no reference.
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_TRUE(deleted);
}

TEST(InterfaceTableTest, AnswersItsRowsWithAReferenceAndAsksTheBaseForNothingElse)
{
    CWithBase object;
    void* answer = nullptr;
    ASSERT_EQ(object.Query(IID_IPersist, &answer), S_OK);
    EXPECT_EQ(answer, static_cast<IPersistStream*>(&object)) << "an id answered by a derived interface";
    EXPECT_EQ(object.refs, 2u);
    EXPECT_EQ(object.baseAsked, 0);

    // A code other than E_NOINTERFACE shows that the base's result is not replaced by a default
    // one.
    object.baseAnswer = E_ACCESSDENIED;
    EXPECT_EQ(object.Query(IID_IOleWindow, &answer), E_ACCESSDENIED) << "the base's answer is passed on";
    EXPECT_EQ(object.baseAsked, 1);
    EXPECT_EQ(object.refs, 2u);

    // A null out pointer is refused before the base is asked, so the count stays at 1.
    EXPECT_EQ(object.Query(IID_IPersist, nullptr), E_POINTER);
    EXPECT_EQ(object.baseAsked, 1);
}

} // namespace
