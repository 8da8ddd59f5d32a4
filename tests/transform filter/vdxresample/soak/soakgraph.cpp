/*
 * Builds source, resample filter and sink into a DirectShow graph, runs it and reads back what the
 * sink recorded. The constructor passes each result through Step, which keeps the first error and
 * ends the build there, so later members can stay null. Callers therefore check Ok() before the
 * other methods, which use those members unchecked; only the destructor copes with a half-built
 * graph. RunToEnd clears the sink before it streams, so the methods that read the sink afterwards
 * see that run alone.
 */
#include "tests/transform filter/vdxresample/soak/soakgraph.h"

#include "include/vdxguid.h"
#include "tests/support/sampletype.h"
#include "tests/vdxbaseclasses/transformrig.h"
#include "include/vdxmediatypes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Soak {
namespace {

// Gives the filter's first pin of that direction, or null when it has none or cannot list its
// pins.
ComRef<IPin> FindPin(IBaseFilter* filter, PIN_DIRECTION direction)
{
    ComRef<IEnumPins> pins;
    ComRef<IPin> pin;
    if (FAILED(filter->EnumPins(pins.Out())))
        return pin;
    while (pins->Next(1, pin.Out(), nullptr) == S_OK) {
        PIN_DIRECTION found;
        if (SUCCEEDED(pin->QueryDirection(&found)) && found == direction)
            return pin;
    }
    // The result has to be null here, whatever pin of the other direction the loop looked at last.
    pin.Reset();
    return pin;
}

} // namespace

// Any success code passes. Once an error is stored every later call returns false, even for a
// success, so the text names the first step that failed.
bool SoakGraph::Step(HRESULT hr, const char* what)
{
    if (SUCCEEDED(hr) || !m_error.empty())
        return m_error.empty();
    char text[32];
    snprintf(text, sizeof(text), " gave 0x%08lx", static_cast<unsigned long>(hr));
    m_error = std::string(what) + text;
    return false;
}

SoakGraph::SoakGraph(long inputSamples, IGraphBuilder* shared)
{
    if (shared != nullptr)
        shared->QueryInterface(IID_IGraphBuilder, graph.OutVoid());
    // The || chain evaluates a call only after the steps before it succeeded, so graph is set
    // before it is used. COM must already be initialized on this thread.
    if (!Step(graph ? S_OK
                    : CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                       graph.OutVoid()),
              "the graph manager") ||
        !Step(graph->QueryInterface(IID_IMediaControl, control.OutVoid()), "IMediaControl") ||
        !Step(CoCreateInstance(CLSID_VDxResample, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               resampleFilter.OutVoid()),
              "the resample filter by class id"))
        return;
    sourceFilter = TransformTest::MakeFilter(&CreateVdxTestSource);
    sinkFilter = TransformTest::MakeFilter(&CreateVdxTestSink);
    if (!Step(sourceFilter && sinkFilter ? S_OK : E_OUTOFMEMORY, "the test filters") ||
        !Step(sourceFilter->QueryInterface(IID_IVdxTestSource, source.OutVoid()), "IVdxTestSource") ||
        !Step(sinkFilter->QueryInterface(IID_IVdxTestSink, sink.OutVoid()), "IVdxTestSink") ||
        !Step(resampleFilter->QueryInterface(IID_IVDxResample, resample.OutVoid()), "IVDxResample") ||
        !Step(graph->AddFilter(sourceFilter.Get(), L"Source"), "AddFilter source") ||
        !Step(graph->AddFilter(resampleFilter.Get(), L"Resample"), "AddFilter resample") ||
        !Step(graph->AddFilter(sinkFilter.Get(), L"Sink"), "AddFilter sink"))
        return;
    CMediaType pcm;
    TestSupport::MakeWaveType(&pcm, WAVE_FORMAT_PCM, 16, 48000);
    std::vector<short> tone(static_cast<size_t>(inputSamples));
    // The default 4800 values are 9600 bytes, or 37.5 source samples of 256 bytes. The peak of
    // 16000 fits a short.
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<short>(16000.0 * std::sin(0.01 * static_cast<double>(i)));
    if (!Step(source->SetMediaType(&pcm), "SetMediaType") ||
        !Step(source->SetStreamData(reinterpret_cast<const BYTE*>(tone.data()), static_cast<long>(tone.size() * 2),
                                    kGraphBytesPerSample),
              "SetStreamData") ||
        !Step(resample->SetDecimationFactor(5), "SetDecimationFactor") ||
        !Step(resample->SetInterpolationFactor(2), "SetInterpolationFactor") ||
        !Step(resample->SetOutputSampleCount(1000000), "SetOutputSampleCount"))
        return;
    ComRef<IPin> sourceOut = FindPin(sourceFilter.Get(), PINDIR_OUTPUT);
    ComRef<IPin> resampleIn = FindPin(resampleFilter.Get(), PINDIR_INPUT);
    ComRef<IPin> resampleOut = FindPin(resampleFilter.Get(), PINDIR_OUTPUT);
    ComRef<IPin> sinkIn = FindPin(sinkFilter.Get(), PINDIR_INPUT);
    if (!Step(sourceOut && resampleIn && resampleOut && sinkIn ? S_OK : E_NOINTERFACE, "the pins"))
        return;
    // ConnectDirect puts no other filter in between, and both filters must already be in the
    // graph. The input goes first with the PCM type fixed; && tries the output only after that,
    // and its null type leaves the choice to the two pins.
    Step(graph->ConnectDirect(sourceOut.Get(), resampleIn.Get(), &pcm), "ConnectDirect to the resample filter") &&
        Step(graph->ConnectDirect(resampleOut.Get(), sinkIn.Get(), nullptr), "ConnectDirect to the sink");
}

SoakGraph::~SoakGraph()
{
    // The graph is stopped before its filters are taken out; control is null when the build failed
    // early.
    if (control)
        control->Stop();
    if (graph) {
        // A shared graph outlives this object, so the filters would otherwise stay in it and pile
        // up over repeated builds.
        for (ComRef<IBaseFilter>* filter : { &sourceFilter, &resampleFilter, &sinkFilter })
            if (*filter)
                graph->RemoveFilter(filter->Get());
    }
}

HRESULT SoakGraph::RunToEnd(DWORD milliseconds)
{
    sink->ClearRecords();
    HRESULT hr = control->Run();
    if (FAILED(hr))
        return hr;
    hr = sink->WaitForEndOfStream(milliseconds);
    const HRESULT stopped = control->Stop();
    // A failed Stop outranks the wait's result. When Stop succeeds, a time-out still comes back as
    // S_FALSE, which FAILED() does not catch.
    return FAILED(stopped) ? stopped : hr;
}

// Works in two passes: the record lengths give the size, then one GetData copies everything from
// offset 0. Records of 100 and 60 bytes make 160 bytes, or 40 values.
std::vector<float> SoakGraph::DeliveredData()
{
    long count = 0;
    sink->GetSampleCount(&count);
    long bytes = 0;
    for (long i = 0; i < count; ++i) {
        VdxTestSampleRecord record{};
        if (SUCCEEDED(sink->GetSample(i, &record)))
            bytes += record.lActual;
    }
    std::vector<float> values(static_cast<size_t>(bytes) / sizeof(float));
    long copied = 0;
    sink->GetData(0, static_cast<long>(values.size() * sizeof(float)), reinterpret_cast<BYTE*>(values.data()), &copied);
    // Cut to what was really copied, so no zeros from the allocation pass for output.
    values.resize(static_cast<size_t>(copied) / sizeof(float));
    return values;
}

// A largest record of 1024 bytes gives 256 values; with no records the result is 0. It equals the
// buffer's capacity only if some sample filled its buffer.
long SoakGraph::OutputBufferValues()
{
    long count = 0, largest = 0;
    sink->GetSampleCount(&count);
    for (long i = 0; i < count; ++i) {
        VdxTestSampleRecord record{};
        if (SUCCEEDED(sink->GetSample(i, &record)))
            largest = std::max(largest, record.lActual);
    }
    return largest / static_cast<long>(sizeof(float));
}

bool SoakGraph::ReconnectOutput()
{
    ComRef<IPin> output = FindPin(resampleFilter.Get(), PINDIR_OUTPUT);
    ComRef<IPin> peer;
    // ConnectedTo fails on an unconnected pin, so success means there is nothing to do.
    if (!output || SUCCEEDED(output->ConnectedTo(peer.Out())))
        return false;
    ComRef<IPin> sinkIn = FindPin(sinkFilter.Get(), PINDIR_INPUT);
    // A connection is held by both pins, and the sink's may still have its half; it must let go
    // before it can accept a new one. The return value tells that a reconnect was tried, not that
    // it worked.
    sinkIn->Disconnect();
    graph->ConnectDirect(output.Get(), sinkIn.Get(), nullptr);
    return true;
}

std::string SoakGraph::Describe()
{
    HRESULT last = S_OK;
    source->GetLastDeliveryResult(&last);
    long samples = 0;
    sink->GetSampleCount(&samples);
    VdxTestSinkCounts counts{};
    sink->GetCounts(&counts);
    // Returns string literals, so the pointers are still valid when snprintf reads them.
    auto connected = [](IBaseFilter* filter, PIN_DIRECTION direction) {
        ComRef<IPin> pin = FindPin(filter, direction);
        ComRef<IPin> peer;
        return pin && SUCCEEDED(pin->ConnectedTo(peer.Out())) ? "connected" : "not connected";
    };
    char text[300];
    snprintf(text, sizeof(text),
             "source's last delivery 0x%08lx, resample input %s, output %s; sink: %ld samples, %ld ends of stream, "
             "%ld/%ld flushes",
             static_cast<unsigned long>(last), connected(resampleFilter.Get(), PINDIR_INPUT),
             connected(resampleFilter.Get(), PINDIR_OUTPUT), samples, counts.endOfStream, counts.beginFlush,
             counts.endFlush);
    return text;
}

HRESULT CanUnloadNow(const wchar_t* module)
{
    using Function = HRESULT(STDAPICALLTYPE*)();
    // GetModuleHandleW neither loads the module nor adds a reference, so asking does not itself
    // keep the DLL in memory. A loaded module without the export gives E_FAIL.
    const HMODULE handle = GetModuleHandleW(module);
    if (handle == nullptr)
        return S_OK;
    auto function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(handle, "DllCanUnloadNow")));
    return function != nullptr ? function() : E_FAIL;
}

} // namespace Soak
