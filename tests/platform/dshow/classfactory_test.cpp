// The class factory and entry points of the layer, served from a table of this test program, and
// the filter setup records that registration hands to the mapper.
#include "comtestsupport.h"
#include "failingallocations.h"
#include "testfilters.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// {6A0D3F10-5B21-4C9E-9A41-3D7E2B1C0A31}
const CLSID CLSID_FailsWithObject = {0x6a0d3f10, 0x5b21, 0x4c9e, {0x9a, 0x41, 0x3d, 0x7e, 0x2b, 0x1c, 0x0a, 0x31}};
// {6A0D3F10-5B21-4C9E-9A41-3D7E2B1C0A32}
const CLSID CLSID_NoMemory = {0x6a0d3f10, 0x5b21, 0x4c9e, {0x9a, 0x41, 0x3d, 0x7e, 0x2b, 0x1c, 0x0a, 0x32}};
// {6A0D3F10-5B21-4C9E-9A41-3D7E2B1C0A33}
const CLSID CLSID_FailsWithoutObject = {0x6a0d3f10, 0x5b21, 0x4c9e, {0x9a, 0x41, 0x3d, 0x7e, 0x2b, 0x1c, 0x0a, 0x33}};

// Set by a destructor and never cleared there, so a test resets it before it creates the object.
bool g_failedObjectDestroyed = false;
int g_loads = 0;
int g_unloads = 0;

class CFailedObject final : public CUnknown
{
public:
    CFailedObject() : CUnknown(L"CFailedObject", nullptr) {}
    ~CFailedObject() override { g_failedObjectDestroyed = true; }
};

// Returns an object together with a failure code, so the factory has to pass on the code and also
// dispose of the object.
CUnknown* CALLBACK CreateFailedObject(LPUNKNOWN, HRESULT* phr)
{
    *phr = E_ACCESSDENIED;
    return new CFailedObject;
}

// Leaves phr untouched: the null result is the sole sign of failure, which the factory is expected
// to turn into E_OUTOFMEMORY.
CUnknown* CALLBACK CreateNothing(LPUNKNOWN, HRESULT*)
{
    return nullptr;
}

// Null with a code of its own; that code must win over E_OUTOFMEMORY.
CUnknown* CALLBACK CreateNothingWithFailure(LPUNKNOWN, HRESULT* phr)
{
    *phr = E_ABORT;
    return nullptr;
}

// Init routine of the sink's row, run with TRUE on loading and FALSE on unloading.
void CALLBACK CountLoads(BOOL bLoading, const CLSID* pClsid)
{
    // The conditional yields one of the two counters itself, not a copy, so the increment reaches
    // the global.
    if (*pClsid == CLSID_DshowTestSink)
        ++(bLoading ? g_loads : g_unloads);
}

} // namespace

// Outside the unnamed namespace because the layer's entry points find the table by this external
// name. A row holds a name, a class id, a creation function, an optional init routine and optional
// filter setup data.
CFactoryTemplate g_Templates[] = {
    {L"Sink", &CLSID_DshowTestSink, CreateDshowTestSink, CountLoads, nullptr},
    {L"Fails with object", &CLSID_FailsWithObject, CreateFailedObject, nullptr, nullptr},
    {L"No memory", &CLSID_NoMemory, CreateNothing, nullptr, nullptr},
    {L"Fails without object", &CLSID_FailsWithoutObject, CreateNothingWithFailure, nullptr, nullptr},
};
// Computed from the array, so an added row is counted without a change here.
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

namespace {

// A failed lookup is recorded as a test failure, but the reference is still returned and the
// caller goes on to use it.
ComRef<IClassFactory> Factory(REFCLSID clsid)
{
    ComRef<IClassFactory> factory;
    EXPECT_EQ(DllGetClassObject(clsid, IID_IClassFactory, factory.OutVoid()), S_OK);
    return factory;
}

TEST(ClassFactoryTest, CreationResultsFollowTheCreationFunction)
{
    ComRef<IUnknown> object;
    g_failedObjectDestroyed = false;
    EXPECT_EQ(Factory(CLSID_FailsWithObject)->CreateInstance(nullptr, IID_IUnknown, object.OutVoid()), E_ACCESSDENIED);
    EXPECT_TRUE(g_failedObjectDestroyed) << "an object that reports a failure is deleted";
    EXPECT_EQ(Factory(CLSID_NoMemory)->CreateInstance(nullptr, IID_IUnknown, object.OutVoid()), E_OUTOFMEMORY);
    EXPECT_EQ(Factory(CLSID_FailsWithoutObject)->CreateInstance(nullptr, IID_IUnknown, object.OutVoid()), E_ABORT);
    // None of the three failures may leave a pointer behind.
    EXPECT_FALSE(object);

    ComRef<IClassFactory> sinks = Factory(CLSID_DshowTestSink);
    // Here creation succeeds but the sink lacks the interface, so the error comes from the query
    // that follows.
    EXPECT_EQ(sinks->CreateInstance(nullptr, IID_IMemAllocator, object.OutVoid()), E_NOINTERFACE);
    CCountingOuter outer;
    // COM lets an aggregated object be created only when IUnknown is asked for, as the outer
    // object needs the inner one's own IUnknown.
    EXPECT_EQ(sinks->CreateInstance(&outer, IID_IBaseFilter, object.OutVoid()), E_NOINTERFACE);
    // Still the initial reference, so the refused aggregation kept none on the outer object.
    EXPECT_EQ(outer.m_refs, 1);
    ASSERT_EQ(sinks->CreateInstance(nullptr, IID_IBaseFilter, object.OutVoid()), S_OK);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    // Both the filter and its factory have to go before the module may report that it can be
    // unloaded.
    object.Reset();
    sinks.Reset();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST(ClassFactoryTest, ClassObjectsOnlyForTheTableAndItsInterfaces)
{
    ComRef<IUnknown> object;
    // A class known to the system but absent from the table, so the lookup must not reach beyond
    // the table.
    EXPECT_EQ(DllGetClassObject(CLSID_FilterGraph, IID_IClassFactory, object.OutVoid()), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(DllGetClassObject(CLSID_DshowTestSink, IID_IPersist, object.OutVoid()), E_NOINTERFACE);
    EXPECT_EQ(DllGetClassObject(CLSID_DshowTestSink, IID_IUnknown, object.OutVoid()), S_OK);
    EXPECT_EQ(DllGetClassObject(CLSID_DshowTestSink, IID_IUnknown, nullptr), E_POINTER);
}

TEST(ClassFactoryTest, EntryPointRecordsTheModuleAndRunsTheInitRoutines)
{
    HINSTANCE hModule = GetModuleHandleW(nullptr);
    // The counters are global, so they are cleared to make the expected values independent of
    // earlier calls.
    g_loads = g_unloads = 0;
    EXPECT_TRUE(DllEntryPoint(hModule, DLL_PROCESS_ATTACH, nullptr));
    EXPECT_EQ(g_hInst, hModule);
    EXPECT_EQ(g_loads, 1);
    // Attaching a thread succeeds but must not run the init routines again, so the load count
    // stays at 1.
    EXPECT_TRUE(DllEntryPoint(hModule, DLL_THREAD_ATTACH, nullptr));
    EXPECT_EQ(g_loads, 1);
    EXPECT_TRUE(DllEntryPoint(hModule, DLL_PROCESS_DETACH, nullptr));
    EXPECT_EQ(g_unloads, 1);
}

} // namespace

namespace {

// A filter mapper that only counts the records it is given.
class CCountingMapper final : public IFilterMapper2
{
public:
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed results, since the mapper lives on the stack and its lifetime does not depend on
    // references.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateCategory(REFCLSID, DWORD, LPCWSTR) override { return E_NOTIMPL; }
    STDMETHODIMP UnregisterFilter(const CLSID*, LPCOLESTR, REFCLSID) override { return E_NOTIMPL; }
    STDMETHODIMP RegisterFilter(REFCLSID, LPCWSTR, IMoniker**, const CLSID*, LPCOLESTR,
                                const REGFILTER2* pRecord) override
    {
        // Copies the count out at once and keeps no pointer to the record, which need not outlive
        // the call.
        m_pins.push_back(pRecord->cPins);
        return S_OK;
    }
    STDMETHODIMP EnumMatchingFilters(IEnumMoniker**, DWORD, BOOL, DWORD, BOOL, DWORD, const GUID*, const REGPINMEDIUM*,
                                     const CLSID*, BOOL, BOOL, DWORD, const GUID*, const REGPINMEDIUM*,
                                     const CLSID*) override
    {
        return E_NOTIMPL;
    }

    std::vector<ULONG> m_pins;
};

TEST(FilterSetupTest, ASetupRecordWithoutMemoryIsRefusedNotThrown)
{
    const AMOVIESETUP_PIN pins[2] = {{L"In", FALSE, FALSE, FALSE, FALSE, nullptr, nullptr, 0, nullptr},
                                     {L"Out", FALSE, TRUE, FALSE, FALSE, nullptr, nullptr, 0, nullptr}};
    const AMOVIESETUP_FILTER filter = {&CLSID_NoMemory, L"No Memory", MERIT_DO_NOT_USE, 2, pins};
    CCountingMapper mapper;
    // Declared outside the block so that the result can be checked once allocations work again;
    // the checks and the mapper's vector may allocate too.
    HRESULT hr = S_OK;
    {
        CFailingAllocations noMemory;
        hr = AMovieSetupRegisterFilter2(&filter, &mapper, TRUE);
    }
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    // The failure must come before the mapper is called, so that no partial record gets
    // registered.
    EXPECT_TRUE(mapper.m_pins.empty());
    // The same call with memory available succeeds, which shows that the refusal was due to the
    // allocation alone.
    EXPECT_EQ(AMovieSetupRegisterFilter2(&filter, &mapper, TRUE), S_OK);
    // The braces make a vector with one element of value 2: one record, with two pins.
    EXPECT_EQ(mapper.m_pins, std::vector<ULONG>{2});
}

} // namespace
