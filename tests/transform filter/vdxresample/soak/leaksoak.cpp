// Each case builds a graph (its filters in one graph manager kept for the loop), streams a short run
// through it and tears it down. After each graph the
// live COM objects of this program's filters and of the resample DLL are back to none, and the
// process's handle count and private memory are back to the baseline taken after a warm-up, within
// kHandleTolerance handles and kMemoryTolerance bytes; at the end the DLL can be unloaded.
#include "tests/transform filter/vdxresample/soak/soakgraph.h"
#include "tests/transform filter/vdxresample/soak/soaktargets.h"

#include <psapi.h>

#include <algorithm>
#include <cstdio>

namespace Soak {
namespace {

constexpr DWORD kHandleTolerance = 16;
constexpr SIZE_T kMemoryTolerance = 4u << 20;
constexpr int kWarmUp = 20;

// The open handles, by probing every handle value (Wine's GetProcessHandleCount gives 0).
DWORD Handles()
{
    DWORD count = 0;
    for (ULONG_PTR value = 4; value < 0x2000; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags))
            ++count;
    }
    return count;
}

// The committed private memory; Wine leaves PrivateUsage 0 and reports it as the page-file usage.
SIZE_T PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof(counters));
    return counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
}

bool OneGraph(Runner* runner, IGraphBuilder* manager)
{
    SoakGraph graph(kGraphBytesPerSample * 4, manager);
    if (!graph.Ok()) {
        if (runner != nullptr)
            runner->Fail("hresult", graph.Error());
        return false;
    }
    const HRESULT hr = graph.RunToEnd(10000);
    if (hr != S_OK && runner != nullptr)
        runner->Fail("hresult", "the run gave " + Hex(hr));
    return true;
}

// Handles that one graph manager of the system keeps after its release (Wine's keeps one), measured
// apart: the graphs of the loop are built in one manager, so that its own count stays out of theirs.
long ManagerHandles()
{
    const DWORD before = Handles();
    for (int i = 0; i < 10; ++i) {
        ComRef<IGraphBuilder> manager;
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, manager.OutVoid());
    }
    return (static_cast<long>(Handles()) - static_cast<long>(before)) / 10;
}

} // namespace

void RunLeakTarget(Runner& runner)
{
    const long managerHandles = ManagerHandles();
    ComRef<IGraphBuilder> manager;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                manager.OutVoid()))) {
        runner.Fail("hresult", "no graph manager");
        return;
    }
    for (int i = 0; i < kWarmUp; ++i)
        OneGraph(nullptr, manager.Get());
    const DWORD handles = Handles();
    const SIZE_T memory = PrivateBytes();
    DWORD maxHandles = handles;
    SIZE_T maxMemory = memory;
    while (runner.Next()) {
        OneGraph(&runner, manager.Get());
        if (CBaseObject::ObjectsActive() != 0)
            runner.Fail("leak", std::to_string(CBaseObject::ObjectsActive()) + " objects of the test filters live");
        if (CanUnloadNow(L"VDxResample.dll") != S_OK)
            runner.Fail("leak", "objects of the resample DLL live after the graph");
        const DWORD h = Handles();
        const SIZE_T m = PrivateBytes();
        maxHandles = std::max(maxHandles, h);
        maxMemory = std::max(maxMemory, m);
        if (h > handles + kHandleTolerance)
            runner.Fail("leak", "handles " + std::to_string(h) + " over the baseline " + std::to_string(handles));
        if (m > memory + kMemoryTolerance)
            runner.Fail("leak", "private bytes " + std::to_string(m) + " over the baseline " + std::to_string(memory));
    }
    manager.Reset();
    CoFreeUnusedLibraries();
    if (CanUnloadNow(L"VDxResample.dll") != S_OK)
        runner.Fail("leak", "DllCanUnloadNow is not S_OK at the end");
    std::printf("leak: baseline %lu handles, %lu KiB private; highest %lu handles, %lu KiB private; tolerance %lu "
                "handles, %lu KiB; a bare graph manager keeps %ld handles\n",
                handles, static_cast<unsigned long>(memory / 1024), maxHandles,
                static_cast<unsigned long>(maxMemory / 1024), kHandleTolerance,
                static_cast<unsigned long>(kMemoryTolerance / 1024), managerHandles);
}

} // namespace Soak
