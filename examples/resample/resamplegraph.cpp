/*
 * Connects the signal source, the resample filter and the WAV sink into one graph, runs it to its
 * end and gathers the figures for the summary. The order matters: the settings go in before the
 * pins connect, the output format and the preroll are read once both connections stand, and the
 * size check comes before the writer is made. While the source's own thread streams, the calling
 * thread waits in an event loop that also drives the progress callback. Failures travel as
 * exceptions, and the output file is committed only after a stream that ended well.
 */
#include "examples/resample/resamplegraph.h"

#include "examples/resample/commanderror.h"
#include "examples/resample/filterfactors.h"
#include "examples/resample/signalsource.h"
#include "transform filter/vdxresample/ivdxresample.h"
#include "vdxbaseclasses/vorlinputpin.h"
#include "vdxbaseclasses/vorlmediatype.h"
#include "vdxbaseclasses/vorloutputpin.h"

#include <atlbase.h>

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace ResampleCommand {

namespace {

// Short form for messages: 0.5 gives "0.5" and 100.0 gives "100", where std::to_wstring would add
// six decimals.
std::wstring Number(double value)
{
    wchar_t text[64];
    swprintf(text, 64, L"%g", value);
    return text;
}

// A refused setting names the option and the value, then the filter's own text.
void Apply(HRESULT hr, const wchar_t* option, const std::wstring& value)
{
    if (FAILED(hr))
        FailCom(std::wstring(option) + L" " + value + L": the filter refuses it", hr);
}

// Returns the first pin of the direction, or null when there is none or the pins cannot be
// enumerated; the caller has to test for null.
CComPtr<IPin> FindPin(IBaseFilter* pFilter, PIN_DIRECTION direction)
{
    CComPtr<IEnumPins> pins;
    if (FAILED(pFilter->EnumPins(&pins)))
        return nullptr;
    IPin* pPin = nullptr;
    while (pins->Next(1, &pPin, nullptr) == S_OK) {
        CComPtr<IPin> pin;
        // Attach takes over the reference that Next handed out without adding one, so a pin that
        // does not match is released at the end of its turn.
        pin.Attach(pPin);
        PIN_DIRECTION pinDirection;
        if (SUCCEEDED(pin->QueryDirection(&pinDirection)) && pinDirection == direction)
            return pin;
    }
    return nullptr;
}

CComPtr<IBaseFilter> CreateResampleFilter()
{
    CComPtr<IBaseFilter> filter;
    const HRESULT hr = CoCreateInstance(CLSID_VDxResample, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                        reinterpret_cast<void**>(&filter));
    // An unregistered class gets its own message because the user can cure it; other failures show
    // the COM error text.
    if (hr == REGDB_E_CLASSNOTREG)
        Fail(L"the resample filter is not registered: register VDxResample.dll with regsvr32 (scripts/resample.sh does)");
    if (FAILED(hr))
        FailCom(L"cannot create the resample filter", hr);
    return filter;
}

// Sets the filter up from the options and reads back what it holds.
void ConfigureFilter(IVDxResample* pResample, const CommandOptions& options, uint64_t inputSamples, ResampleRun& run)
{
    // The decimation factor first: the filter drops an interpolation factor set before it.
    const FilterFactors factors = FactorsForFilter(options.interpolation, options.decimation);
    Apply(pResample->SetDecimationFactor(factors.decimation), L"--decimation", std::to_wstring(factors.decimation));
    Apply(pResample->SetInterpolationFactor(factors.interpolation), L"--interpolation",
          std::to_wstring(factors.interpolation));
    // An option that was not given is not set at all, so the filter keeps its own value, which is
    // read back below.
    if (options.attenuation)
        Apply(pResample->SetAttenuation(*options.attenuation), L"--attenuation", Number(*options.attenuation));
    if (options.passband)
        Apply(pResample->SetPassband(*options.passband), L"--passband", Number(*options.passband));
    if (options.overrangeLevel)
        Apply(pResample->SetOverrangeLevel(*options.overrangeLevel), L"--overrange", Number(*options.overrangeLevel));
    // The summary and the length below use what the filter holds, not what was passed: a ratio of
    // 1/2 goes in as 2/4 and is read back as 1/2. The fields start at 0, so a pair the filter did
    // not fill in is refused before it is used as a divisor.
    pResample->GetDecimationFactor(&run.decimation);
    pResample->GetInterpolationFactor(&run.interpolation);
    pResample->GetAttenuation(&run.attenuation);
    pResample->GetPassband(&run.passband);
    pResample->GetOverrangeLevel(&run.overrangeLevel);
    if (run.decimation <= 0 || run.interpolation <= 0)
        Fail(L"the filter holds no factor pair: " + std::to_wstring(run.interpolation) + L"/" +
             std::to_wstring(run.decimation));
    // The signal's length at the new rate, rounded as the filter rounds the length it expects. A new
    // filter delivers only preroll and postroll: that length is the count unless one is given, and
    // the filter delivers no more than that length of signal whatever the count.
    const double factor = static_cast<double>(run.decimation) / static_cast<double>(run.interpolation);
    // For example, 1000 input samples at interpolation 2 and decimation 3 have the factor 1.5:
    // 666.67 plus 0.5 truncates to 667.
    const double expected = std::trunc(static_cast<double>(inputSamples) / factor + 0.5);
    // The filter takes the count as a long, whose largest value on this platform is this limit.
    // With a count given by the user the expected length is not converted to long, so it may be
    // larger.
    if (!options.outputCount && expected > 2147483647.0)
        Fail(L"the signal is too long: its output would exceed 2147483647 samples");
    const long count = options.outputCount ? *options.outputCount : static_cast<long>(expected);
    Apply(pResample->SetOutputSampleCount(count), L"--count", std::to_wstring(count));
    run.outputCount = count;
    // With 667 samples expected, a count of 500 leaves 500 samples of signal, and a count of 1000
    // still gives 667.
    run.signalOutputSamples = std::min<uint64_t>(static_cast<uint64_t>(count), static_cast<uint64_t>(expected));
}

// The whole output goes into one WAV file: what it cannot hold is refused before anything streams.
void CheckOutputFits(const ResampleRun& run)
{
    // Preroll and postroll have the same length and both go into the file: 667 samples with a
    // preroll of 100 make 867, or 3468 bytes at 4 bytes a sample. The 2ull keeps the product in 64
    // bits, where a DWORD could wrap.
    const uint64_t samples = run.signalOutputSamples + 2ull * run.outputPreroll;
    const uint64_t bytes = samples * run.outputFormat.nBlockAlign;
    if (bytes > kWavMaxDataBytes)
        Fail(L"the output would take " + std::to_wstring(bytes) + L" bytes (" + std::to_wstring(samples) +
             L" samples of " + DescribeFormat(run.outputFormat) + L"), more than the " +
             std::to_wstring(kWavMaxDataBytes) + L" bytes of samples a WAV file can hold");
}

void ConnectInput(IGraphBuilder* pGraph, IPin* pSourceOut, IPin* pFilterIn, const CMediaType& type,
                  const WAVEFORMATEX& format)
{
    // Asked before connecting so that an unsuitable format gets a message that names the accepted
    // ones. The comparison is with S_OK because a refusal may come as S_FALSE, which SUCCEEDED
    // would let through.
    if (pFilterIn->QueryAccept(&type) != S_OK)
        Fail(L"the resample filter does not take the input's format (" + DescribeFormat(format) +
             L"): it takes one channel of 16-bit PCM or of 32- or 64-bit float");
    // ConnectDirect joins just these two pins with this type; the graph manager puts no converter
    // between them.
    const HRESULT hr = pGraph->ConnectDirect(pSourceOut, pFilterIn, &type);
    if (FAILED(hr))
        FailCom(L"cannot connect the source to the resample filter", hr);
}

// The filter's offered output type of the width asked, or its first one (bits 0).
void ConnectOutput(IGraphBuilder* pGraph, IPin* pFilterOut, IPin* pSinkIn, int bits)
{
    HRESULT hr = E_FAIL;
    if (bits == 0) {
        // Without a type the two pins settle on one between themselves.
        hr = pGraph->ConnectDirect(pFilterOut, pSinkIn, nullptr);
    } else {
        CComPtr<IEnumMediaTypes> types;
        hr = pFilterOut->EnumMediaTypes(&types);
        AM_MEDIA_TYPE* pmt = nullptr;
        bool found = false;
        // The loop ends at the first type of the width asked, even if connecting with it fails;
        // that failure is then reported as a connection error, not as a width the filter does not
        // offer. Each enumerated type belongs to this loop and is deleted after use, the matching
        // one included.
        while (SUCCEEDED(hr) && !found && types->Next(1, &pmt, nullptr) == S_OK) {
            if (Vorlane::MediaType::GetBitsPerSample(*pmt) == bits) {
                found = true;
                hr = pGraph->ConnectDirect(pFilterOut, pSinkIn, pmt);
            }
            DeleteMediaType(pmt);
        }
        if (SUCCEEDED(hr) && !found)
            Fail(L"the resample filter offers no " + std::to_wstring(bits) + L"-bit output for this input");
    }
    if (FAILED(hr))
        FailCom(L"cannot connect the resample filter to the sink", hr);
}

// What the output is multiplied by in the file: integer input has its full scale at 2^(bits-1).
double FullScaleFactor(const WAVEFORMATEX& inputFormat)
{
    if (inputFormat.wFormatTag != WAVE_FORMAT_PCM)
        return 1.0;
    // For 16 bits this is 2^-15, so -32768 becomes -1.0 and 16384 becomes 0.5. A power of two
    // changes only the exponent of a float and so adds no rounding in the normal range.
    return std::ldexp(1.0, 1 - static_cast<int>(inputFormat.wBitsPerSample));
}

double SecondsSince(const LARGE_INTEGER& start)
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    // Ticks divided by ticks per second: 25000000 ticks at 10000000 a second are 2.5 seconds.
    return static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Until the sink reports the end of the stream, or a filter an abort.
void WaitForCompletion(IMediaEvent* pEvents, CSignalSource* pSource, const ProgressCallback& progress)
{
    for (;;) {
        long code = 0;
        LONG_PTR param1 = 0, param2 = 0;
        // A wait that runs out after 250 ms is the clock of the progress display. Events are
        // handled at once and make no progress call.
        if (pEvents->GetEvent(&code, &param1, &param2, 250) != S_OK) {
            progress(pSource->SignalSamplesSent(), pSource->SignalSampleCount());
            continue;
        }
        // Frees what the event's parameters may refer to. The HRESULT that an abort carries in
        // param1 is a plain value and can still be read below.
        pEvents->FreeEventParams(code, param1, param2);
        if (code == EC_COMPLETE)
            return;
        // The source stores its text before it raises the abort, so the text is there by now and
        // is preferred to the bare code, which serves for aborts from elsewhere.
        if (code == EC_ERRORABORT || code == EC_USERABORT || code == EC_STREAM_ERROR_STOPPED)
            Fail(pSource->StreamError().empty() ? L"the graph stopped: " + ComErrorText(static_cast<HRESULT>(param1))
                                                : pSource->StreamError());
    }
}

} // namespace

ResampleRun RunResampleGraph(const CommandOptions& options, const WAVEFORMATEX& inputFormat, uint64_t inputSamples,
                             SampleReader& reader, const ProgressCallback& progress)
{
    ResampleRun run;
    run.inputFormat = inputFormat;
    run.inputSamples = inputSamples;

    CComPtr<IGraphBuilder> graph;
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(&graph));
    if (FAILED(hr))
        FailCom(L"cannot create the filter graph manager", hr);
    CComPtr<IBaseFilter> sourceFilter, sinkFilter;
    // pSource and pSink are plain pointers without a reference of their own; they stay valid
    // because sourceFilter and sinkFilter hold the objects until this function ends.
    CSignalSource* pSource = CreateSignalSource(inputFormat, inputSamples, reader, &sourceFilter);
    CWavSink* pSink = CreateWavSink(&sinkFilter);
    CComPtr<IBaseFilter> resampleFilter = CreateResampleFilter();
    CComPtr<IVDxResample> resample;
    hr = resampleFilter.QueryInterface(&resample);
    if (FAILED(hr))
        FailCom(L"the resample filter has no IVDxResample", hr);
    ConfigureFilter(resample, options, inputSamples, run);

    if (FAILED(hr = graph->AddFilter(sourceFilter, L"Signal source")) ||
        FAILED(hr = graph->AddFilter(resampleFilter, L"Vorlane Resample")) ||
        FAILED(hr = graph->AddFilter(sinkFilter, L"WAV writer")))
        FailCom(L"cannot add the filters to the graph", hr);
    CComPtr<IPin> filterIn = FindPin(resampleFilter, PINDIR_INPUT);
    CComPtr<IPin> filterOut = FindPin(resampleFilter, PINDIR_OUTPUT);
    if (!filterIn || !filterOut)
        Fail(L"the resample filter has not its two pins");
    ConnectInput(graph, pSource->GetOutputPin(0), filterIn, pSource->MediaType(), inputFormat);
    ConnectOutput(graph, filterOut, pSink->GetInputPin(0), options.outputBits.value_or(0));
    // The format and the exact rate come from the sink's connection, so this has to follow
    // ConnectOutput.
    run.outputFormat = pSink->ConnectedFormat(&run.outputRate);

    // The request travels up through the filter, which asks the source for the input preroll.
    run.outputPreroll = options.preroll;
    hr = pSink->GetInputPin(0)->SetPreroll(options.preroll);
    if (FAILED(hr))
        FailCom(L"--preroll " + std::to_wstring(options.preroll) + L": the request failed", hr);
    // Read only after the sink's request above, which sets this number on its way up.
    run.inputPreroll = pSource->PrerollAsked();
    CheckOutputFits(run);

    // Made after the settings, connections and size have all been accepted. The sink keeps a
    // pointer to this local object, so from Run onwards each way out of the function has to stop
    // the graph first.
    WavWriter writer(options.outputPath, run.outputFormat);
    pSink->SetWriter(&writer, FullScaleFactor(inputFormat));
    CComPtr<IMediaControl> control;
    CComPtr<IMediaEvent> events;
    if (FAILED(hr = graph.QueryInterface(&control)) ||
        FAILED(hr = graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events))))
        FailCom(L"the filter graph manager has no media control", hr);
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    hr = control->Run();
    if (FAILED(hr)) {
        // The text is taken before Stop, whose own COM calls could replace the error object it is
        // read from.
        const std::wstring text = ComErrorText(hr);
        control->Stop();
        Fail(L"the graph does not run: " + text);
    }
    try {
        WaitForCompletion(events, pSource, progress);
    } catch (...) {
        // The streaming thread still uses the reader and the writer, so the graph is stopped
        // before the exception unwinds them.
        control->Stop();
        throw;
    }
    // Taken before Stop, so the time to shut the graph down is not counted.
    run.seconds = SecondsSince(start);
    control->Stop();
    // Stopping has joined the source's thread, so the counters are final. With an input preroll of
    // 100 and a signal of 1000 samples, a full run gives 1200 here.
    run.inputSamplesSent = pSource->SignalSamplesSent() + pSource->PrerollSamplesSent();
    run.inputPrerollSamplesSent = pSource->PrerollSamplesSent();
    run.delivered = pSink->Counts();
    // Throwing here skips the Commit below, so a file with a failed write is not finished as if it
    // were whole.
    if (pSink->WriteFailed())
        Fail(L"cannot write '" + options.outputPath + L"' (disk full?)");
    writer.Commit();
    return run;
}

} // namespace ResampleCommand
