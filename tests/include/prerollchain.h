// A preroll test filter between a framework source pin and a recording framework sink pin, connected
// and driven directly through the pins (no graph manager): the test hands each input sample, with its
// framework properties, to the filter's input pin and reads what reached the sink.
#pragma once

#include "tests/include/prerolltestfilter.h"
#include "tests/vdxbaseclasses/frameworkfixture.h"

#include <functional>
#include <vector>

namespace PrerollTest {

// An input sample: its values (16-bit PCM) and properties.
struct InputSample
{
    std::vector<short> data;
    bool recordStart = false;
    bool recordEnd = false;
    bool streamEnd = false;
    bool newTimeBase = false;
    bool discontinuity = false;
    bool preroll = false;
    bool overrange = false;
    bool statusMark = false;
    bool recordTimeValid = false;
    double recordTime = 0.0;
    REFERENCE_TIME time = 0;
    double sampleTime = 0.0;
    double scale = 1.0;
};

// What the sink saw of one output sample.
struct OutputSample
{
    REFERENCE_TIME t0 = 0, t1 = 0;
    bool preroll = false;
    bool discontinuity = false;
    std::vector<double> data;
    BOOL overrange = FALSE, statusMark = FALSE, recordStart = FALSE, recordEnd = FALSE, streamEnd = FALSE,
         newTimeBase = FALSE;
    double recordStart0 = 0.0, recordEnd0 = 0.0;
    double sampleStart = 0.0, sampleEnd = 0.0;
    double scale = 0.0;
};

class CRecordingPin : public FrameworkTest::CTestInputPin
{
public:
    using FrameworkTest::CTestInputPin::CTestInputPin;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    std::vector<OutputSample> m_samples;
    HRESULT m_result = S_OK;   // returned after recording
    // Called with each sample taken, before the pin reads it; any result but S_OK is returned at
    // once, with the sample unread.
    std::function<HRESULT(IMediaSample*)> m_beforeReading;
};

class CRecordingSink : public FrameworkTest::CTestFilter
{
public:
    HRESULT CreateInputPin(LPCWSTR pObjectName, BSTR bstrPinName, int pinNumber, CVorlInputPin** ppPin) override;
    CRecordingPin* Pin() { return static_cast<CRecordingPin*>(GetInputPin(0)); }
};

class PrerollChain
{
public:
    // Makes the three filters and their pins; Connect joins them.
    PrerollChain();
    ~PrerollChain();
    // Input type given; the output type is the filter's first offered one (nullptr) or the one given.
    HRESULT Connect(const CMediaType& inputType, const AM_MEDIA_TYPE* pOutputType = nullptr);
    HRESULT Start();
    void Stop();
    // Delivers the sample from the source pin; the result of the filter's input pin.
    HRESULT Send(const InputSample& sample);

    FrameworkTest::Owned<FrameworkTest::CTestFilter> source;
    FrameworkTest::Owned<CPrerollTestFilter> filter;
    FrameworkTest::Owned<CRecordingSink> sink;
    CRecordingPin* SinkPin() { return sink->Pin(); }
    std::vector<OutputSample>& Out() { return sink->Pin()->m_samples; }
};

} // namespace PrerollTest
