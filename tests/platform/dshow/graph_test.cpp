// The test DLL registered in this Wine prefix and its filters used through the system:
// the device enumerator, CoCreateInstance and the filter graph manager.
#include "connectioncases.h"
#include "streamcheck.h"
#include "tests/support/filtercategory.h"

#include <gtest/gtest.h>

#include <string>

namespace {

typedef HRESULT(STDAPICALLTYPE* ServerFunction)();
typedef HRESULT(STDAPICALLTYPE* GetClassObjectFunction)(REFCLSID, REFIID, void**);

// An export of the test DLL; the detour through void* keeps the compiler from comparing the
// function types of FARPROC and the export.
template <class F>
F Export(HMODULE hModule, const char* pName)
{
    // GetProcAddress gives null for a name that is not exported, and the casts keep it null, so
    // callers have to test the result before they call it.
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(hModule, pName)));
}

// Passing no module to GetModuleFileNameW yields the path of the running program. Everything after
// the last backslash is replaced, so C:\t\tests.exe becomes C:\t\dshowtestfilters.dll. Without a
// backslash find_last_of returns npos, npos + 1 wraps to 0, and the bare DLL name is left.
std::wstring TestDllPath()
{
    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring result(path);
    return result.substr(0, result.find_last_of(L'\\') + 1) + L"dshowtestfilters.dll";
}

std::wstring ClassKey(REFCLSID clsid)
{
    return L"CLSID\\" + TestSupport::GuidText(clsid);
}

// Loads and registers the DLL once per test suite and undoes both at the end. The parameterized
// fixtures below inherit the static functions, so their suites repeat the cycle and refill the
// same static members.
class FilterGraphTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The reference taken here keeps the DLL mapped for the whole suite. The export pointers
        // stored below stay valid until TearDownTestSuite frees it.
        s_module = LoadLibraryW(TestDllPath().c_str());
        ASSERT_NE(s_module, nullptr);
        auto registerServer = Export<ServerFunction>(s_module, "DllRegisterServer");
        s_canUnloadNow = Export<ServerFunction>(s_module, "DllCanUnloadNow");
        s_getClassObject = Export<GetClassObjectFunction>(s_module, "DllGetClassObject");
        ASSERT_TRUE(registerServer && s_canUnloadNow && s_getClassObject);
        // Has to succeed before the first test, because CoCreateInstance finds the filters through
        // the registry keys written here.
        ASSERT_EQ(registerServer(), S_OK);
    }

    static void TearDownTestSuite()
    {
        auto unregisterServer = Export<ServerFunction>(s_module, "DllUnregisterServer");
        ASSERT_NE(unregisterServer, nullptr);
        EXPECT_EQ(unregisterServer(), S_OK);
        EXPECT_EQ(TestSupport::ReadClassesRootString(ClassKey(CLSID_DshowTestSource), nullptr), L"<missing>");
        EXPECT_EQ(TestSupport::ReadClassesRootString(ClassKey(CLSID_DshowTestSink), nullptr), L"<missing>");
        EXPECT_FALSE(FindInFilterCategory(CLSID_DshowTestSource)) << "the setup record is removed";
        EXPECT_FALSE(FindInFilterCategory(CLSID_DshowTestSink)) << "the setup record is removed";
        // Comes last: the static pointers lead into the DLL, and unregisterServer runs code in it.
        FreeLibrary(s_module);
    }

    // Runs after the test body, when its local references are gone. A leaked reference or a server
    // lock left behind by the test therefore shows up here, in the test that caused it.
    void TearDown() override
    {
        EXPECT_EQ(s_canUnloadNow(), S_OK) << "no object of the DLL is left";
    }

    // The friendly name under which the system device enumerator lists the class, if it does.
    static bool FindInFilterCategory(REFCLSID clsid, std::wstring* pFriendlyName = nullptr)
    {
        // The entry found below points into this list, so the list has to stay alive until the
        // name is copied. When the class is not listed, the caller's string keeps its old content.
        const auto entries = TestSupport::EnumerateCategory(CLSID_LegacyAmFilterCategory);
        const TestSupport::CategoryEntry* entry = TestSupport::FindEntry(entries, clsid);
        if (entry != nullptr && pFriendlyName != nullptr)
            *pFriendlyName = entry->friendlyName;
        return entry != nullptr;
    }

    // Static because SetUpTestSuite runs before any fixture object exists.
    static HMODULE s_module;
    static ServerFunction s_canUnloadNow;
    static GetClassObjectFunction s_getClassObject;
};

HMODULE FilterGraphTest::s_module = nullptr;
ServerFunction FilterGraphTest::s_canUnloadNow = nullptr;
GetClassObjectFunction FilterGraphTest::s_getClassObject = nullptr;

// A filter graph holding a new test source and test sink.
struct TestGraph
{
    // Uses EXPECT throughout because the fatal ASSERT macros contain a return statement that a
    // constructor does not accept. After a failure some members stay empty, so tests check the
    // ones they need.
    TestGraph()
    {
        EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   graph.OutVoid()),
                  S_OK);
        EXPECT_EQ(CoCreateInstance(CLSID_DshowTestSource, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   source.OutVoid()),
                  S_OK);
        EXPECT_EQ(CoCreateInstance(CLSID_DshowTestSink, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   sink.OutVoid()),
                  S_OK);
        // Leaves the pins and control interfaces empty when one of the three objects could not be
        // made, as the calls below would go through a null pointer.
        if (!graph || !source || !sink)
            return;
        EXPECT_EQ(graph->AddFilter(source.Get(), L"Source"), S_OK);
        EXPECT_EQ(graph->AddFilter(sink.Get(), L"Sink"), S_OK);
        out = FirstPin(source.Get());
        in = FirstPin(sink.Get());
        // These four results are not checked here. An interface that is refused leaves its
        // reference empty, which the run test asserts before use.
        source->QueryInterface(IID_IDshowTestSource, sourceControl.OutVoid());
        sink->QueryInterface(IID_IDshowTestSink, sinkRecords.OutVoid());
        graph->QueryInterface(IID_IMediaControl, control.OutVoid());
        graph->QueryInterface(IID_IMediaEvent, events.OutVoid());
    }

    // Waits for the graph's EC_COMPLETE; false when none came in time.
    bool WaitForCompletion()
    {
        // Each try waits up to 100 ms, so silence ends the loop after about 10 seconds. Other
        // events use up tries as well.
        for (int i = 0; i < 100; ++i) {
            long code = 0;
            LONG_PTR param1 = 0, param2 = 0;
            if (events->GetEvent(&code, &param1, &param2, 100) != S_OK)
                continue;
            // An event's parameters can own strings or references, so they are freed for each
            // event received, before the code decides whether to stop waiting.
            events->FreeEventParams(code, param1, param2);
            if (code == EC_COMPLETE)
                return true;
        }
        return false;
    }

    // Members are released in reverse order, so this reference goes last. The graph keeps its own
    // references on the added filters, which therefore live until the graph lets go of them.
    ComRef<IGraphBuilder> graph;
    ComRef<IBaseFilter> source, sink;
    ComRef<IPin> out, in;
    ComRef<IDshowTestSource> sourceControl;
    ComRef<IDshowTestSink> sinkRecords;
    ComRef<IMediaControl> control;
    ComRef<IMediaEvent> events;
};

TEST_F(FilterGraphTest, RegistrationWritesTheComServerKeys)
{
    std::wstring key = ClassKey(CLSID_DshowTestSource);
    EXPECT_EQ(TestSupport::ReadClassesRootString(key, nullptr), L"Dshow Test Source");
    const std::wstring server = TestSupport::ReadClassesRootString(key + L"\\InprocServer32", nullptr);
    // Compared without regard to case, because Windows file names ignore it and the registered
    // path may be spelled differently from the one built here.
    EXPECT_EQ(_wcsicmp(server.c_str(), TestDllPath().c_str()), 0) << server.c_str();
    // "Both" lets COM create the filter directly in either kind of apartment, without a proxy
    // between caller and object.
    EXPECT_EQ(TestSupport::ReadClassesRootString(key + L"\\InprocServer32", L"ThreadingModel"), L"Both");
    EXPECT_EQ(TestSupport::ReadClassesRootString(ClassKey(CLSID_DshowTestSink), nullptr), L"Dshow Test Sink");
}

TEST_F(FilterGraphTest, DeviceEnumeratorListsBothFiltersInTheirCategory)
{
    // One string serves both lookups. If the second class were not listed, the first name would
    // still be in it and the last comparison would fail too.
    std::wstring name;
    EXPECT_TRUE(FindInFilterCategory(CLSID_DshowTestSource, &name));
    EXPECT_EQ(name, L"Dshow Test Source");
    EXPECT_TRUE(FindInFilterCategory(CLSID_DshowTestSink, &name));
    EXPECT_EQ(name, L"Dshow Test Sink");
}

// Adds the parameter through WithParamInterface, since TestWithParam would bring in a second
// ::testing::Test base beside the one of FilterGraphTest.
class FilterGraphConnectionTest : public FilterGraphTest, public ::testing::WithParamInterface<ConnectionCase>
{
};

TEST_P(FilterGraphConnectionTest, ConnectDirectAgreesOnTheType)
{
    const ConnectionCase& c = GetParam();
    TestGraph g;
    ASSERT_TRUE(g.out && g.in);
    CMediaType mt = ConnectionType(c);
    // ConnectDirect inserts no other filters, so the result depends on these two pins alone. A
    // null type leaves the choice to their negotiation.
    HRESULT hr = g.graph->ConnectDirect(g.out.Get(), g.in.Get(), c.withType ? &mt : nullptr);
    EXPECT_EQ(hr, c.result);
    // Cases that expect a refusal end with the result check, as an unconnected pin has no type to
    // compare.
    if (SUCCEEDED(hr)) {
        CMediaType connected;
        ASSERT_EQ(g.in->ConnectionMediaType(&connected), S_OK);
        EXPECT_EQ(FormatByteOf(connected), c.connectedFormat);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FilterGraphConnectionTest, ::testing::ValuesIn(kConnectionCases),
                         ConnectionCaseName);

TEST_F(FilterGraphTest, GraphBuilderConnectJoinsThePins)
{
    TestGraph g;
    // Connect, unlike ConnectDirect, may try filters in between. The type is read from the output
    // pin here, while the parameterized test reads it from the input pin.
    ASSERT_EQ(g.graph->Connect(g.out.Get(), g.in.Get()), S_OK);
    CMediaType connected;
    ASSERT_EQ(g.out->ConnectionMediaType(&connected), S_OK);
    EXPECT_EQ(FormatByteOf(connected), kSinkFormatB);
}

class FilterGraphRunTest : public FilterGraphTest, public ::testing::WithParamInterface<DeliveryCase>
{
};

TEST_P(FilterGraphRunTest, PausesRunsStopsAndRunsAgainInAFreshGraph)
{
    // The second round builds everything anew in the same process, so state left over from the
    // first graph would show.
    for (int graphNumber = 0; graphNumber < 2; ++graphNumber) {
        SCOPED_TRACE(graphNumber);
        TestGraph g;
        ASSERT_TRUE(g.control && g.events && g.sourceControl && g.sinkRecords);
        ASSERT_EQ(g.sourceControl->SetOutputQueue(GetParam().useQueue, GetParam().bAuto, TRUE, 1, FALSE), S_OK);
        // The stream check after Stop has to be given the same two numbers.
        ASSERT_EQ(g.sourceControl->SetStream(40, 100), S_OK);
        ASSERT_EQ(g.graph->ConnectDirect(g.out.Get(), g.in.Get(), nullptr), S_OK);
        HRESULT hr = g.control->Pause();
        // S_FALSE means that the change to paused is still under way, which is normal while a sink
        // waits for its first sample.
        EXPECT_TRUE(hr == S_OK || hr == S_FALSE) << std::hex << hr;
        ASSERT_TRUE(SUCCEEDED(g.control->Run()));
        EXPECT_TRUE(g.WaitForCompletion());
        // Starts with a value other than the expected one, so a GetState that writes nothing
        // cannot pass.
        FILTER_STATE state = State_Stopped;
        g.sink->GetState(0, &state);
        // EC_COMPLETE only reports the end of the stream. The graph goes on running until Stop is
        // called.
        EXPECT_EQ(state, State_Running);
        ASSERT_EQ(g.control->Stop(), S_OK);
        g.sink->GetState(0, &state);
        EXPECT_EQ(state, State_Stopped);
        // The records are read after Stop, when no more samples are being delivered.
        ExpectCompleteStream(g.sinkRecords.Get(), 40, 100);
        ExpectDeliveryThread(g.sourceControl.Get(), g.sinkRecords.Get(), GetParam().onTheSourcesThread);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FilterGraphRunTest, ::testing::ValuesIn(kDeliveryCases), DeliveryCaseName);

TEST_F(FilterGraphTest, AFilterCanBeAggregated)
{
    CCountingOuter outer;
    ComRef<IUnknown> inner;
    ASSERT_EQ(CoCreateInstance(CLSID_DshowTestSink, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown, inner.OutVoid()),
              S_OK);
    // Set before the query through the filter below, which the owner can answer only with the help
    // of the inner object.
    outer.m_pInner = inner.Get();
    IBaseFilter* pFilter = nullptr;
    // Asked of the inner IUnknown, which answers for the filter itself. The pointer it returns
    // passes its reference calls and queries on to the owner.
    ASSERT_EQ(inner->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&pFilter)), S_OK);
    long refs = outer.m_refs;
    pFilter->AddRef();
    EXPECT_EQ(outer.m_refs, refs + 1) << "references on a part go to the owner";
    IDshowTestSink* pSink = nullptr;
    long queries = outer.m_queries;
    ASSERT_EQ(pFilter->QueryInterface(IID_IDshowTestSink, reinterpret_cast<void**>(&pSink)), S_OK);
    EXPECT_EQ(outer.m_queries, queries + 1) << "queries on a part go to the owner";
    pSink->Release();
    // Two releases match the reference from QueryInterface and the one from AddRef. Both come
    // before inner is reset, because references through pFilter are counted on the owner and do
    // not keep the filter alive.
    pFilter->Release();
    pFilter->Release();
    outer.m_pInner = nullptr;
    inner.Reset();

    ComRef<IBaseFilter> refused;
    EXPECT_TRUE(FAILED(CoCreateInstance(CLSID_DshowTestSink, &outer, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                        refused.OutVoid())))
        << "an owner can only ask for the inner IUnknown";
}

TEST_F(FilterGraphTest, ClassFactoryAndServerLocksKeepTheDllLoaded)
{
    ComRef<IClassFactory> factory;
    // The first request names a class that the DLL does not serve. The second names a known class
    // but an interface that its factory lacks, and gets a different error.
    EXPECT_EQ(s_getClassObject(CLSID_FilterGraph, IID_IClassFactory, factory.OutVoid()), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(s_getClassObject(CLSID_DshowTestSource, IID_IMemAllocator, factory.OutVoid()), E_NOINTERFACE);
    ASSERT_EQ(s_getClassObject(CLSID_DshowTestSource, IID_IClassFactory, factory.OutVoid()), S_OK);
    EXPECT_EQ(s_canUnloadNow(), S_FALSE) << "a class factory is alive";

    ComRef<IBaseFilter> filter;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IBaseFilter, filter.OutVoid()), S_OK);
    FILTER_STATE state = State_Running;
    ASSERT_EQ(filter->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Stopped);
    ASSERT_EQ(factory->LockServer(TRUE), S_OK);
    // With factory and filter both released, the lock taken above is the only thing left that can
    // make the next answer S_FALSE.
    factory.Reset();
    filter.Reset();
    EXPECT_EQ(s_canUnloadNow(), S_FALSE) << "a server lock is held";
    ASSERT_EQ(s_getClassObject(CLSID_DshowTestSource, IID_IUnknown, factory.OutVoid()), S_OK);
    // A new factory can undo the lock because the count belongs to the DLL, not to one factory.
    // TearDown would report a lock that was left.
    ASSERT_EQ(factory->LockServer(FALSE), S_OK);
    factory.Reset();
}

} // namespace

namespace {

TEST_F(FilterGraphTest, ReconnectPinHasTheGraphConnectThePinAgain)
{
    // Made by direct calls instead of through COM, so that the dynamic_cast below can reach the
    // C++ class and its ReconnectPin.
    ComRef<IBaseFilter> source = CreateFilter<IBaseFilter>(CreateDshowTestSource, IID_IBaseFilter);
    ComRef<IBaseFilter> sink = CreateFilter<IBaseFilter>(CreateDshowTestSink, IID_IBaseFilter);
    auto* pSource = dynamic_cast<CBaseFilter*>(source.Get());
    ASSERT_NE(pSource, nullptr);
    ComRef<IPin> out = FirstPin(source.Get());
    ComRef<IPin> in = FirstPin(sink.Get());
    CMediaType sourceType;
    MakeDshowTestType(&sourceType, MEDIASUBTYPE_DshowTestB, kSourceFormatB);
    EXPECT_EQ(pSource->ReconnectPin(out.Get(), &sourceType), E_NOINTERFACE) << "outside a graph";

    ComRef<IGraphBuilder> graph;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.OutVoid()),
              S_OK);
    ASSERT_EQ(graph->AddFilter(source.Get(), L"Source"), S_OK);
    ASSERT_EQ(graph->AddFilter(sink.Get(), L"Sink"), S_OK);
    // Without a proposed type the pins settle on kSinkFormatB. The reconnection asks for
    // kSourceFormatB, so the change can be seen.
    ASSERT_EQ(graph->ConnectDirect(out.Get(), in.Get(), nullptr), S_OK);
    CMediaType connected;
    ASSERT_EQ(in->ConnectionMediaType(&connected), S_OK);
    ASSERT_EQ(FormatByteOf(connected), kSinkFormatB);

    ASSERT_EQ(pSource->ReconnectPin(out.Get(), &sourceType), S_OK);
    // The graph may reconnect on a thread of its own.
    for (int wait = 0; wait < 200 && FormatByteOf(connected) != kSourceFormatB; ++wait) {
        // 200 waits of 10 ms give the graph about 2 seconds.
        Sleep(10);
        // Frees the old format block before the next call overwrites the structure. It also drops
        // the old type, so a query made while the pins are apart leaves nothing stale to compare.
        connected.InitMediaType();
        in->ConnectionMediaType(&connected);
    }
    EXPECT_EQ(FormatByteOf(connected), kSourceFormatB);
    // Removing a filter has the graph disconnect its pins, which ends the references that
    // connected pins hold on each other.
    graph->RemoveFilter(source.Get());
    graph->RemoveFilter(sink.Get());
}

} // namespace

namespace {

TEST_F(FilterGraphTest, AFilterRegistersItsOwnSetupRecord)
{
    ComRef<IAMovieSetup> setup;
    ASSERT_EQ(CoCreateInstance(CLSID_DshowTestSink, nullptr, CLSCTX_INPROC_SERVER, IID_IAMovieSetup, setup.OutVoid()),
              S_OK);
    ASSERT_EQ(setup->Unregister(), S_OK);
    EXPECT_FALSE(FindInFilterCategory(CLSID_DshowTestSink));
    EXPECT_EQ(setup->Unregister(), S_OK) << "removing a record that is not there";
    // Puts the record back, since the registration is shared by the whole suite and the device
    // enumerator test needs it in whatever order the tests run.
    ASSERT_EQ(setup->Register(), S_OK);
    EXPECT_TRUE(FindInFilterCategory(CLSID_DshowTestSink));
}

} // namespace
