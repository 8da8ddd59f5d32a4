// CVorlTransformFilter::Receive: one output sample per input sample, stamped with the input's recorded
// properties, filled by the transform and delivered.
#include "vdxbaseclasses/vorltransformfilter.h"

#include "vdxbaseclasses/vorltransforminputpin.h"
#include "vdxbaseclasses/vorltransformoutputpin.h"

HRESULT CVorlTransformFilter::Receive(IMediaSample* pSample)
{
    const AM_SAMPLE2_PROPERTIES* pProps = m_pInput->SampleProps();
    if (pProps->dwStreamId != AM_STREAM_MEDIA)
        return m_pOutput->Deliver(pSample);
    // A disabled output pin has no committed allocator: asking it for a buffer would fail.
    if (!m_pOutput->IsStreamEnabled())
        return S_OK;

    REFERENCE_TIME tStart = pProps->tStart;
    REFERENCE_TIME tStop = pProps->tStop;
    IMediaSample* pOutSample = nullptr;
    HRESULT hr = m_pOutput->GetDeliveryBuffer(&pOutSample,
                                              (pProps->dwSampleFlags & AM_SAMPLE_TIMEVALID) ? &tStart : nullptr,
                                              (pProps->dwSampleFlags & AM_SAMPLE_STOPVALID) ? &tStop : nullptr, 0);
    if (FAILED(hr))
        return hr;
    hr = CopySampleProperties(m_pInput, m_pOutput, pSample, pOutSample);
    if (SUCCEEDED(hr)) {
        hr = Transform(pSample, pOutSample);
        if (SUCCEEDED(hr))
            hr = m_pOutput->Deliver(pOutSample);
    }
    // A receiver that keeps the sample holds a reference of its own.
    pOutSample->Release();
    return hr;
}
