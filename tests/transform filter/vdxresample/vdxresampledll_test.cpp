// The DLL as applications use it: registered in the prefix, found in the framework's category, its
// class factory, creation with and without an owner, and when it may be unloaded.
#include "tests/support/comerrorstate.h"
#include "tests/support/comref.h"
#include "tests/support/filtercategory.h"
#include "transform filter/vdxresample/ivdxresample.h"

#include <gtest/gtest.h>

#include <dshow.h>

#include <atomic>
#include <string>

namespace {

using TestSupport::GuidText;
using TestSupport::ReadClassesRootString;

// The calling convention is part of the type because GetProcAddress returns an untyped pointer: on
// 32-bit x86 a call through a type without STDAPICALLTYPE would leave the stack unbalanced.
typedef HRESULT(STDAPICALLTYPE* CanUnloadNowFunction)();
typedef HRESULT(STDAPICALLTYPE* GetClassObjectFunction)(REFCLSID, REFIID, void**);

template <class F>
F Export(HMODULE module, const char* name)
{
    // A missing export comes back as null and stays null through both casts, so the callers
    // compare the result with nullptr. With F as void* this only tests that the name is exported.
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

class ResampleDll : public testing::Test
{
protected:
    // The registered DLL, loaded by COM for the test's first object and kept by the handle taken here.
    void SetUp() override
    {
        // Local on purpose: the reference ends with SetUp, so no test starts with a living
        // factory, which the unload test relies on.
        ComRef<IClassFactory> factory;
        ASSERT_EQ(CoGetClassObject(CLSID_VDxResample, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                   factory.OutVoid()),
                  S_OK);
        // GetModuleHandle finds only modules that are already loaded, so it has to follow the
        // CoGetClassObject call that brings the DLL in.
        m_module = GetModuleHandleW(L"VDxResample.dll");
        ASSERT_NE(m_module, nullptr);
        m_canUnloadNow = Export<CanUnloadNowFunction>(m_module, "DllCanUnloadNow");
        m_getClassObject = Export<GetClassObjectFunction>(m_module, "DllGetClassObject");
        // A fatal failure in SetUp makes googletest skip the test body, so the tests call through
        // both pointers unchecked.
        ASSERT_NE(m_canUnloadNow, nullptr);
        ASSERT_NE(m_getClassObject, nullptr);
    }

    // Asks the DLL's own export, not COM, for a factory. The check is an EXPECT because ASSERT
    // needs a function returning void.
    ComRef<IClassFactory> Factory()
    {
        ComRef<IClassFactory> factory;
        EXPECT_EQ(m_getClassObject(CLSID_VDxResample, IID_IClassFactory, factory.OutVoid()), S_OK);
        return factory;
    }

    // As a member of the fixture it outlives the interface references that the test bodies hold in
    // locals.
    TestSupport::CComThreadScope m_com;
    HMODULE m_module = nullptr;
    CanUnloadNowFunction m_canUnloadNow = nullptr;
    GetClassObjectFunction m_getClassObject = nullptr;
};

TEST_F(ResampleDll, IsAnInProcessServerWithThreadingModelBoth)
{
    const std::wstring classKey = L"CLSID\\" + GuidText(CLSID_VDxResample);
    EXPECT_EQ(ReadClassesRootString(classKey, nullptr), L"Vorlane Resample");
    const std::wstring server = ReadClassesRootString(classKey + L"\\InprocServer32", nullptr);
    // Only the file name is searched for, since the registered path depends on where the DLL was
    // registered.
    EXPECT_NE(server.find(L"VDxResample.dll"), std::wstring::npos) << server.c_str();
    // "Both" lets COM create the object directly in a single-threaded or a multithreaded
    // apartment, without a proxy.
    EXPECT_EQ(ReadClassesRootString(classKey + L"\\InprocServer32", L"ThreadingModel"), L"Both");
    // The two registration exports are looked up but not called, as a call would change the
    // registration that the other tests read.
    EXPECT_NE(Export<void*>(m_module, "DllRegisterServer"), nullptr);
    EXPECT_NE(Export<void*>(m_module, "DllUnregisterServer"), nullptr);
}

TEST_F(ResampleDll, IsFoundInTheTransformCategoryWithItsShortNameAndMerit)
{
    const auto entries = TestSupport::EnumerateCategory(CLSID_VDxTransformFilterCategory);
    const TestSupport::CategoryEntry* entry = TestSupport::FindEntry(entries, CLSID_VDxResample);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->friendlyName, L"Vorlane Resample");
    EXPECT_EQ(entry->shortName, L"Resample");
    EXPECT_EQ(entry->merit, 0x200000u);
    // The category is itself registered as an instance under the list of categories, and its
    // display name is stored there.
    EXPECT_EQ(ReadClassesRootString(L"CLSID\\" + GuidText(CLSID_ActiveMovieCategories) + L"\\Instance\\" +
                                        GuidText(CLSID_VDxTransformFilterCategory),
                                    L"FriendlyName"),
              L"Vorlane Transform Filter");
}

TEST_F(ResampleDll, EntersItsSetupRecordWithTheMeritThatKeepsTheGraphBuilderAway)
{
    const auto entries = TestSupport::EnumerateCategory(CLSID_LegacyAmFilterCategory);
    const TestSupport::CategoryEntry* entry = TestSupport::FindEntry(entries, CLSID_VDxResample);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->friendlyName, L"Vorlane Resample");
    // 0x200000 is DirectShow's MERIT_DO_NOT_USE; automatic graph building tries only filters of
    // higher merit, so this one is used only when an application adds it.
    EXPECT_EQ(entry->merit, 0x200000u);
}

TEST_F(ResampleDll, CarriesItsShortNameAsStringResource)
{
    wchar_t text[64] = {};
    // LoadString returns the characters copied without the terminator, 8 for "Resample", and 0 if
    // the string is missing from this module.
    ASSERT_EQ(LoadStringW(m_module, 1000, text, 64), 8);
    EXPECT_STREQ(text, L"Resample");
}

TEST_F(ResampleDll, HandsOutAFactoryOnlyForItsClassAndTheFactorysInterfaces)
{
    ComRef<IUnknown> object;
    EXPECT_EQ(m_getClassObject(CLSID_VDxMemAllocator, IID_IClassFactory, object.OutVoid()), CLASS_E_CLASSNOTAVAILABLE);
    // IBaseFilter belongs to the filter, not to its factory, so the class is accepted and the
    // interface refused.
    EXPECT_EQ(m_getClassObject(CLSID_VDxResample, IID_IBaseFilter, object.OutVoid()), E_NOINTERFACE);
    EXPECT_EQ(object.Get(), nullptr);
    EXPECT_EQ(m_getClassObject(CLSID_VDxResample, IID_IClassFactory, nullptr), E_POINTER);
    EXPECT_EQ(m_getClassObject(CLSID_VDxResample, IID_IUnknown, object.OutVoid()), S_OK);
}

TEST_F(ResampleDll, MakesAStoppedFilterWithTheDefaults)
{
    ComRef<IBaseFilter> filter;
    ASSERT_EQ(Factory()->CreateInstance(nullptr, IID_IBaseFilter, filter.OutVoid()), S_OK);
    // The outputs start with values other than the expected ones, here and below, so a getter that
    // returns S_OK without writing is noticed.
    FILTER_STATE state = State_Running;
    EXPECT_EQ(filter->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Stopped);
    ComRef<IVDxResample> resample;
    ASSERT_EQ(filter->QueryInterface(IID_IVDxResample, resample.OutVoid()), S_OK);
    LONG decimation = -1, interpolation = -1;
    double attenuation = 0;
    EXPECT_EQ(resample->GetDecimationFactor(&decimation), S_OK);
    EXPECT_EQ(resample->GetInterpolationFactor(&interpolation), S_OK);
    EXPECT_EQ(resample->GetAttenuation(&attenuation), S_OK);
    EXPECT_EQ(decimation, 0);
    EXPECT_EQ(interpolation, 1);
    EXPECT_EQ(attenuation, 80.0);
    CLSID clsid{};
    EXPECT_EQ(filter->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_VDxResample);
}

// An owner that counts what its inner object delegates to it.
class COuter : public IUnknown
{
public:
    // The owner answers for IUnknown itself, which gives the aggregate one identity, and passes
    // other interfaces to the inner object's own IUnknown. Each query is counted, including those
    // the inner object delegates.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        ++m_queries;
        if (IsEqualIID(riid, IID_IUnknown)) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return m_inner ? m_inner->QueryInterface(riid, ppv) : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    // Never deletes: the object lives on the test's stack, and the count, starting at 1 for the
    // test, is only there to be compared.
    STDMETHODIMP_(ULONG) Release() override { return --m_refs; }

    std::atomic<ULONG> m_refs{1};
    std::atomic<int> m_queries{0};
    ComRef<IUnknown> m_inner;   // the inner object's own IUnknown
};

TEST_F(ResampleDll, AggregatedItsInterfaceDelegatesToTheOwner)
{
    COuter outer;
    // Under aggregation the creator must ask for IUnknown; what it gets is the inner object's own
    // one, whose references are not passed to the owner.
    ASSERT_EQ(Factory()->CreateInstance(&outer, IID_IUnknown, outer.m_inner.OutVoid()), S_OK);
    // Raw pointers keep each reference and its release visible. The owner's count goes from 1 to 2
    // with this interface, to 3 with the owner pointer, and back to 1 after the two releases.
    IVDxResample* resample = nullptr;
    ASSERT_EQ(outer.m_inner->QueryInterface(IID_IVDxResample, reinterpret_cast<void**>(&resample)), S_OK);
    // The reference the query took is the owner's.
    EXPECT_EQ(outer.m_refs, 2u);
    // Taken as a base because creation may already have queried the owner; just the one delegated
    // query below has to add 1.
    const int queries = outer.m_queries;
    IUnknown* owner = nullptr;
    ASSERT_EQ(resample->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&owner)), S_OK);
    EXPECT_EQ(owner, static_cast<IUnknown*>(&outer));
    EXPECT_EQ(outer.m_queries, queries + 1);
    owner->Release();
    resample->Release();
    EXPECT_EQ(outer.m_refs, 1u);
    // The inner object's last reference goes while the owner is still whole.
    outer.m_inner.Reset();
}

TEST_F(ResampleDll, RefusesAnOwnerWithAnyInterfaceButIUnknown)
{
    COuter outer;
    ComRef<IUnknown> object;
    EXPECT_EQ(Factory()->CreateInstance(&outer, IID_IBaseFilter, object.OutVoid()), E_NOINTERFACE);
    EXPECT_EQ(object.Get(), nullptr);
    // A refused creation must leave no reference on the owner, whose count stays at the initial 1.
    EXPECT_EQ(outer.m_refs, 1u);
}

TEST_F(ResampleDll, CanBeUnloadedOnlyWhenNoFilterFactoryOrLockIsLeft)
{
    EXPECT_EQ(m_canUnloadNow(), S_OK);
    {
        ComRef<IClassFactory> factory = Factory();
        EXPECT_EQ(m_canUnloadNow(), S_FALSE) << "a factory lives";
        ComRef<IBaseFilter> filter;
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IBaseFilter, filter.OutVoid()), S_OK);
        ASSERT_EQ(factory->LockServer(TRUE), S_OK);
        // The factory goes first and the filter next, so that at the last check in this block the
        // lock alone keeps the DLL in use.
        factory.Reset();
        EXPECT_EQ(m_canUnloadNow(), S_FALSE) << "a filter lives";
        filter.Reset();
        EXPECT_EQ(m_canUnloadNow(), S_FALSE) << "a lock is held";
        // The lock is counted for the DLL, not for the factory that took it, so a new factory can
        // undo it. This factory must also be gone before the final check, which the end of the
        // block ensures.
        ComRef<IClassFactory> unlocking = Factory();
        ASSERT_EQ(unlocking->LockServer(FALSE), S_OK);
    }
    EXPECT_EQ(m_canUnloadNow(), S_OK);
}

} // namespace
