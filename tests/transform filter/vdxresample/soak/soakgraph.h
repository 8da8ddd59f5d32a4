// A graph of the system's graph manager for the concurrency and leak targets: the framework test
// source (its own streaming thread) sending a 16-bit PCM tone, the resample filter made by class id
// from the registered DLL, and the framework test sink that records what arrives.
#pragma once

#include "tests/support/comref.h"
#include "tests/vdxbaseclasses/testfilters/vdxtestfilters.h"
#include "transform filter/vdxresample/ivdxresample.h"

#include <control.h>

#include <string>
#include <vector>

namespace Soak {

constexpr long kGraphInputSamples = 4800;   // input values of one run
constexpr long kGraphBytesPerSample = 256;  // bytes of one source sample

class SoakGraph
{
public:
    // Builds and connects, in a new graph manager or the one given; Error() tells what failed. The
    // destructor removes the filters again.
    explicit SoakGraph(long inputSamples = kGraphInputSamples, IGraphBuilder* shared = nullptr);
    ~SoakGraph();
    bool Ok() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }
    // Runs until the sink has the end of stream (S_OK), or the time is out (S_FALSE); then stops.
    HRESULT RunToEnd(DWORD milliseconds);
    // The 32-bit output values the sink holds, in the order received.
    std::vector<float> DeliveredData();
    // The values one output buffer holds (the largest sample the sink has seen).
    long OutputBufferValues();
    void ClearSink() { sink->ClearRecords(); }
    // Connects the resample filter's output to the sink again when it is not connected (a reconnect
    // the graph could not complete leaves it so); true when it had to.
    bool ReconnectOutput();
    // The source's last delivery result, the connections and the sink's counts, for a report.
    std::string Describe();

    ComRef<IGraphBuilder> graph;
    ComRef<IMediaControl> control;
    ComRef<IBaseFilter> sourceFilter, resampleFilter, sinkFilter;
    ComRef<IVdxTestSource> source;
    ComRef<IVdxTestSink> sink;
    ComRef<IVDxResample> resample;

private:
    bool Step(HRESULT hr, const char* what);
    std::string m_error;
};

// DllCanUnloadNow of a loaded module (S_OK when it was never loaded).
HRESULT CanUnloadNow(const wchar_t* module);

} // namespace Soak
