// Throughput of the resample filter in a graph of the system's filter graph manager (the framework's
// test source pushing the stream from its own thread into the registered filter, the test sink
// recording what arrives) against the typed transform driven directly on the same input with the same
// block sizes, measured in the same run: input samples per second of each and their ratio, the median
// of several runs. The DLLs of the build tree are registered for the run and unregistered after it.
#include "transform filter/vdxresample/ivdxresample.h"
#include "transform filter/vdxresample/resampletransform.h"
#include "vdxtestfilters.h"

#include <control.h>
#include <dshow.h>
#include <mmreg.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

typedef HRESULT(STDAPICALLTYPE* ServerFunction)();

// The servers the graph needs, in the order they are registered.
const wchar_t* const kServers[] = { VDX_BENCH_FRAMEWORK_DLL, VDX_BENCH_TESTFILTERS_DLL, VDX_BENCH_RESAMPLE_DLL };

bool CallServers(const char* function)
{
    for (const wchar_t* path : kServers) {
        const HMODULE module = LoadLibraryW(path);
        const auto call = module != nullptr ? reinterpret_cast<ServerFunction>(
                                                  reinterpret_cast<void*>(GetProcAddress(module, function)))
                                            : nullptr;
        if (call == nullptr || FAILED(call())) {
            std::fprintf(stderr, "%s of %ls failed\n", function, path);
            return false;
        }
    }
    return true;
}

constexpr long kBytesPerInputSample = 8192;
constexpr DWORD kInputRate = 48000;

struct Case
{
    const char* name;
    LONG decimation, interpolation;
};

const Case kCases[] = { { "5/2", 5, 2 }, { "2/3", 2, 3 }, { "160/147", 160, 147 } };

template <class T>
T* Query(IUnknown* object, REFIID iid)
{
    T* result = nullptr;
    object->QueryInterface(iid, reinterpret_cast<void**>(&result));
    return result;
}

IPin* FindPin(IBaseFilter* filter, PIN_DIRECTION direction)
{
    IEnumPins* pins = nullptr;
    IPin* found = nullptr;
    if (FAILED(filter->EnumPins(&pins)))
        return nullptr;
    IPin* pin = nullptr;
    while (found == nullptr && pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION pinDirection;
        if (SUCCEEDED(pin->QueryDirection(&pinDirection)) && pinDirection == direction)
            found = pin;
        else
            pin->Release();
    }
    pins->Release();
    return found;
}

void MakeType(AM_MEDIA_TYPE& type, WAVEFORMATEX& format, WORD tag, WORD bits, DWORD rate)
{
    format = WAVEFORMATEX{};
    format.wFormatTag = tag;
    format.nChannels = 1;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = bits;
    format.nBlockAlign = static_cast<WORD>(bits / 8);
    format.nAvgBytesPerSec = rate * format.nBlockAlign;
    type = AM_MEDIA_TYPE{};
    type.majortype = MEDIATYPE_Audio;
    type.subtype = tag == WAVE_FORMAT_PCM ? MEDIASUBTYPE_PCM : MEDIASUBTYPE_IEEE_FLOAT;
    type.bFixedSizeSamples = TRUE;
    type.lSampleSize = format.nBlockAlign;
    type.formattype = FORMAT_WaveFormatEx;
    type.cbFormat = sizeof(format);
    type.pbFormat = reinterpret_cast<BYTE*>(&format);
}

// One run of the stream through a new graph: the seconds from Run to the sink's end of stream, and the
// output samples of one buffer (0 when the graph failed).
struct GraphRun
{
    double seconds = 0.0;
    UINT outputPerBuffer = 0;
};

GraphRun RunGraph(const Case& c, const std::vector<short>& input)
{
    GraphRun run;
    IGraphBuilder* graph = nullptr;
    IBaseFilter* filters[3] = {};
    const CLSID* classes[3] = { &CLSID_VdxTestSource, &CLSID_VDxResample, &CLSID_VdxTestSink };
    bool ok = SUCCEEDED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                         reinterpret_cast<void**>(&graph)));
    for (int i = 0; ok && i < 3; ++i)
        ok = SUCCEEDED(CoCreateInstance(*classes[i], nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                        reinterpret_cast<void**>(&filters[i]))) &&
             SUCCEEDED(graph->AddFilter(filters[i], nullptr));
    IVDxResample* settings = ok ? Query<IVDxResample>(filters[1], IID_IVDxResample) : nullptr;
    IVdxTestSource* source = ok ? Query<IVdxTestSource>(filters[0], IID_IVdxTestSource) : nullptr;
    IVdxTestSink* sink = ok ? Query<IVdxTestSink>(filters[2], IID_IVdxTestSink) : nullptr;
    IMediaControl* control = ok ? Query<IMediaControl>(graph, IID_IMediaControl) : nullptr;
    ok = settings != nullptr && source != nullptr && sink != nullptr && control != nullptr;

    AM_MEDIA_TYPE inputType, outputType;
    WAVEFORMATEX inputFormat, outputFormat;
    MakeType(inputType, inputFormat, WAVE_FORMAT_PCM, 16, kInputRate);
    MakeType(outputType, outputFormat, WAVE_FORMAT_IEEE_FLOAT, 32,
             static_cast<DWORD>(std::lround(kInputRate * double(c.interpolation) / c.decimation)));
    ok = ok && SUCCEEDED(settings->SetDecimationFactor(c.decimation)) &&
         SUCCEEDED(settings->SetInterpolationFactor(c.interpolation)) &&
         SUCCEEDED(settings->SetOutputSampleCount(2147483647)) && SUCCEEDED(source->SetMediaType(&inputType)) &&
         SUCCEEDED(source->SetStreamData(reinterpret_cast<const BYTE*>(input.data()),
                                         static_cast<long>(input.size() * sizeof(short)), kBytesPerInputSample));
    for (int i = 0; ok && i < 2; ++i) {
        IPin* out = FindPin(filters[i], PINDIR_OUTPUT);
        IPin* in = FindPin(filters[i + 1], PINDIR_INPUT);
        ok = out != nullptr && in != nullptr && SUCCEEDED(graph->ConnectDirect(out, in, i == 0 ? &inputType : &outputType));
        if (out != nullptr)
            out->Release();
        if (in != nullptr)
            in->Release();
    }
    if (ok) {
        const auto start = std::chrono::steady_clock::now();
        ok = SUCCEEDED(control->Run()) && sink->WaitForEndOfStream(600000) == S_OK;
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        VdxTestSampleRecord first{};
        if (ok && SUCCEEDED(sink->GetSample(0, &first)))
            run.outputPerBuffer = static_cast<UINT>(first.lActual / sizeof(float));
        control->Stop();
    }
    for (IUnknown* p : { static_cast<IUnknown*>(control), static_cast<IUnknown*>(sink),
                         static_cast<IUnknown*>(source), static_cast<IUnknown*>(settings) })
        if (p != nullptr)
            p->Release();
    for (IBaseFilter* filter : filters) {
        if (filter != nullptr) {
            graph->RemoveFilter(filter);
            filter->Release();
        }
    }
    if (graph != nullptr)
        graph->Release();
    if (!ok)
        run.outputPerBuffer = 0;
    return run;
}

// The transform on the same input blocks into output buffers of the same size; each full buffer is
// copied out, as the sink copies what it receives.
double RunDirect(const Case& c, const std::vector<short>& input, UINT outputPerBuffer)
{
    CResampleTransForm<short, float> transform;
    if (FAILED(transform.Init(boost::rational<int>(c.decimation, c.interpolation), outputPerBuffer, 2147483647,
                              80.0, 0.9)) ||
        FAILED(transform.Reset(0.0)))
        return 0.0;
    std::vector<float> buffer(outputPerBuffer);
    std::vector<float> received;
    received.reserve(input.size() * c.interpolation / c.decimation + outputPerBuffer);
    const size_t perBlock = kBytesPerInputSample / sizeof(short);
    const auto start = std::chrono::steady_clock::now();
    UINT produced = 0;
    for (size_t first = 0; first < input.size(); first += perBlock) {
        const UINT size = static_cast<UINT>(std::min(perBlock, input.size() - first));
        UINT index = 0;
        bool done = false;
        while (!done) {
            if (FAILED(transform.Transform(false, &done, input.data() + first, size, &index, buffer.data() + produced,
                                           outputPerBuffer - produced, &produced)))
                return 0.0;
            if (produced == outputPerBuffer) {
                received.insert(received.end(), buffer.begin(), buffer.end());
                produced = 0;
            }
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    size_t samples = 4000000;
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--samples") == 0)
            samples = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (!CallServers("DllRegisterServer"))
        return 1;
    std::vector<short> input(samples);
    for (size_t i = 0; i < samples; ++i)
        input[i] = static_cast<short>(20000.0 * std::sin(0.01 * static_cast<double>(i)));

    std::printf("short -> float, %zu input samples, %ld bytes per input buffer, median of %d runs\n", samples,
                kBytesPerInputSample, runs);
    std::printf("%-8s %16s %16s %8s\n", "ratio", "graph Msamples/s", "direct Msamples/s", "ratio");
    int failures = 0;
    for (const Case& c : kCases) {
        std::vector<double> graphSeconds, directSeconds;
        UINT outputPerBuffer = 0;
        for (int r = 0; r < runs; ++r) {
            const GraphRun run = RunGraph(c, input);
            if (run.outputPerBuffer == 0)
                break;
            outputPerBuffer = run.outputPerBuffer;
            graphSeconds.push_back(run.seconds);
            directSeconds.push_back(RunDirect(c, input, outputPerBuffer));
        }
        if (graphSeconds.size() != static_cast<size_t>(runs)) {
            std::printf("%-8s the graph did not run\n", c.name);
            ++failures;
            continue;
        }
        const double graph = static_cast<double>(samples) / Median(graphSeconds) / 1e6;
        const double direct = static_cast<double>(samples) / Median(directSeconds) / 1e6;
        std::printf("%-8s %16.2f %16.2f %8.3f\n", c.name, graph, direct, graph / direct);
    }
    CallServers("DllUnregisterServer");
    CoUninitialize();
    return failures == 0 ? 0 : 1;
}
