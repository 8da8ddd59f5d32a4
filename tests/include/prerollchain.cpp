// The directly driven chain of the preroll filter's tests.
#include "tests/include/prerollchain.h"

#include "include/vdxinterfaces.h"
#include "vdxbaseclasses/vorlmediatype.h"
#include "vdxbaseclasses/vorltransforminputpin.h"
#include "vdxbaseclasses/vorltransformoutputpin.h"

#include <cstring>

namespace PrerollTest {

// Checks, then copies the sample's properties and its values widened to double into m_samples, so
// tests can inspect them after the buffer has gone back to its allocator.
STDMETHODIMP CRecordingPin::Receive(IMediaSample* pSample)
{
    // Anything but S_OK, S_FALSE included, ends the call here, so a sample the base class turns
    // away is not recorded.
    HRESULT hr = CBaseInputPin::Receive(pSample);
    if (hr != S_OK)
        return hr;
    // The optional hook runs before the sample is read; a result other than S_OK is returned as is
    // and leaves no record.
    if (m_beforeReading) {
        hr = m_beforeReading(pSample);
        if (hr != S_OK)
            return hr;
    }
    OutputSample out;
    pSample->GetTime(&out.t0, &out.t1);
    // IsPreroll and IsDiscontinuity answer no with S_FALSE, which is a success code, so the
    // comparison has to be with S_OK.
    out.preroll = pSample->IsPreroll() == S_OK;
    out.discontinuity = pSample->IsDiscontinuity() == S_OK;
    BYTE* p = nullptr;
    pSample->GetPointer(&p);
    const long bytes = pSample->GetActualDataLength();
    // The width as the connection type's kind places it; a type of no kind is read as 32-bit float.
    WORD bits = 32;
    try {
        bits = Vorlane::MediaType::GetBitsPerSample(m_mt);
    } catch (...) {
    }
    if (bits != 64)
        bits = 32;
    // Whole values only: 20 bytes give 5 floats at 32 bits, or 2 doubles at 64 bits with the last
    // 4 bytes left out.
    for (long i = 0; i < bytes / (bits / 8); ++i) {
        if (bits == 64) {
            double v;
            std::memcpy(&v, p + 8 * i, 8);
            out.data.push_back(v);
        } else {
            float v;
            std::memcpy(&v, p + 4 * i, 4);
            out.data.push_back(v);
        }
    }
    IVDxMediaSampleProp* props = nullptr;
    if (SUCCEEDED(pSample->QueryInterface(IID_IVDxMediaSampleProp, reinterpret_cast<void**>(&props)))) {
        BOOL valid = FALSE;
        props->GetOverrange(&out.overrange);
        props->GetStatusMark(&out.statusMark);
        props->GetRecordStart(&out.recordStart);
        props->GetRecordEnd(&out.recordEnd);
        props->GetStreamEnd(&out.streamEnd);
        props->GetNewTimeBase(&out.newTimeBase);
        props->GetRecordTime(&out.recordStart0, &out.recordEnd0, &valid);
        props->GetSampleTime(&out.sampleStart, &out.sampleEnd);
        props->GetScale(&out.scale);
        props->Release();
    }
    // The sample is recorded even when m_result is a failure code, so a test can see what arrived
    // before the refusal.
    m_samples.push_back(out);
    return m_result;
}

HRESULT CRecordingSink::CreateInputPin(LPCWSTR pObjectName, BSTR bstrPinName, int, CVorlInputPin** ppPin)
{
    HRESULT hr = S_OK;
    *ppPin = new CRecordingPin(pObjectName, this, &m_csFilter, &hr, bstrPinName);
    return hr;
}

PrerollChain::PrerollChain()
{
    source->AddOutputPin();
    sink->AddInputPin();
    filter->GetPin(0);
}

PrerollChain::~PrerollChain()
{
    // Stopping comes first because DirectShow pins refuse to disconnect while their filter is
    // running or paused.
    Stop();
    source->Output(0)->Disconnect();
    filter->InputPin()->Disconnect();
    filter->OutputPin()->Disconnect();
    SinkPin()->Disconnect();
}

HRESULT PrerollChain::Connect(const CMediaType& inputType, const AM_MEDIA_TYPE* pOutputType)
{
    // The input side is connected first, and its failure is returned without trying the output.
    HRESULT hr = source->Output(0)->Connect(filter->InputPin(), &inputType);
    if (FAILED(hr))
        return hr;
    return filter->OutputPin()->Connect(SinkPin(), pOutputType);
}

HRESULT PrerollChain::Start()
{
    // Starts from the downstream end, so the receivers are ready before the source can deliver.
    HRESULT hr = sink->Pause();
    if (SUCCEEDED(hr))
        hr = filter->Pause();
    if (SUCCEEDED(hr))
        hr = source->Pause();
    return hr;
}

void PrerollChain::Stop()
{
    source->Stop();
    filter->Stop();
    sink->Stop();
}

HRESULT PrerollChain::Send(const InputSample& sample)
{
    IMediaSample* pSample = nullptr;
    HRESULT hr = source->Output(0)->GetDeliveryBuffer(&pSample, nullptr, nullptr, 0);
    if (FAILED(hr))
        return hr;
    BYTE* p = nullptr;
    pSample->GetPointer(&p);
    // The data must fit the allocator's buffer; 100 shorts fill 200 bytes, and that length is set
    // next.
    std::memcpy(p, sample.data.data(), sample.data.size() * sizeof(short));
    pSample->SetActualDataLength(static_cast<long>(sample.data.size() * sizeof(short)));
    // The end lies one 100 ns unit after the start, whatever the amount of data.
    REFERENCE_TIME t0 = sample.time, t1 = sample.time + 1;
    pSample->SetTime(&t0, &t1);
    pSample->SetPreroll(sample.preroll);
    pSample->SetDiscontinuity(sample.discontinuity);
    IVDxMediaSampleProp* props = nullptr;
    pSample->QueryInterface(IID_IVDxMediaSampleProp, reinterpret_cast<void**>(&props));
    props->SetRecordStart(sample.recordStart);
    props->SetRecordEnd(sample.recordEnd);
    props->SetStreamEnd(sample.streamEnd);
    props->SetNewTimeBase(sample.newTimeBase);
    props->SetOverrange(sample.overrange);
    props->SetStatusMark(sample.statusMark);
    props->SetRecordTime(sample.recordTime, sample.recordTime, sample.recordTimeValid);
    props->SetSampleTime(sample.sampleTime, sample.sampleTime);
    props->SetScale(sample.scale);
    props->Release();
    hr = source->Output(0)->Deliver(pSample);
    // Gives up the reference from GetDeliveryBuffer whether or not delivery succeeded; otherwise
    // the buffer would never return to the allocator.
    pSample->Release();
    return hr;
}

} // namespace PrerollTest
