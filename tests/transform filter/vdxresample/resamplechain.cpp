/*
 * Runs the resample filter between a source and a recording sink without a graph manager: the pins
 * are connected directly, the filters paused, and samples pushed from the source's output pin. A
 * test connects input and output, calls Start and then Send; the destructor stops and disconnects
 * whatever was set up. The allocator at the end answers SetProperties with a chosen grant and
 * keeps the request for the test to inspect.
 */
#include "tests/transform filter/vdxresample/resamplechain.h"

#include "tests/support/sampletype.h"
#include "vdxbaseclasses/vorltransforminputpin.h"
#include "vdxbaseclasses/vorltransformoutputpin.h"

#include <cstring>

namespace ResampleTest {

ResampleChain::ResampleChain()
{
    source->AddOutputPin();
    sink->AddInputPin();
    // The returned pin is not used; the call is made for its effect alone, before InputPin() and
    // OutputPin() are first needed.
    filter->GetPin(0);
}

// All three filters stop before any pin is disconnected, since a DirectShow pin refuses to
// disconnect while its filter is active. Disconnect clears only its own end, so both pins of each
// connection are called.
ResampleChain::~ResampleChain()
{
    source->Stop();
    filter->Stop();
    sink->Stop();
    source->Output(0)->Disconnect();
    filter->InputPin()->Disconnect();
    filter->OutputPin()->Disconnect();
    sink->Pin()->Disconnect();
}

HRESULT ResampleChain::ConnectInput()
{
    CMediaType type;
    TestSupport::MakeWaveType(&type, WAVE_FORMAT_PCM, 16, 48000);
    return ConnectInput(type);
}

HRESULT ResampleChain::ConnectInput(const CMediaType& type)
{
    return source->Output(0)->Connect(filter->InputPin(), &type);
}

HRESULT ResampleChain::ConnectOutput(const AM_MEDIA_TYPE* pType)
{
    return filter->OutputPin()->Connect(sink->Pin(), pType);
}

HRESULT ResampleChain::Start()
{
    // Downstream first, as a graph starts its filters.
    for (IBaseFilter* pFilter : { static_cast<IBaseFilter*>(sink.p), static_cast<IBaseFilter*>(filter.p),
                                  static_cast<IBaseFilter*>(source.p) }) {
        const HRESULT hr = pFilter->Pause();
        // A success code other than S_OK, such as S_FALSE for a pause still in progress, does not
        // end the loop. After a failure the filters already paused stay so until the destructor.
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT ResampleChain::Send(const void* data, size_t bytes, bool discontinuity, bool streamEnd, bool recordStart)
{
    IMediaSample* pSample = nullptr;
    HRESULT hr = source->Output(0)->GetDeliveryBuffer(&pSample, nullptr, nullptr, 0);
    if (FAILED(hr))
        return hr;
    BYTE* p = nullptr;
    pSample->GetPointer(&p);
    // Checked before the copy, as the buffer has a fixed size. This exit must also release the
    // sample, or its buffer would not return to the allocator.
    if (bytes > static_cast<size_t>(pSample->GetSize())) {
        pSample->Release();
        return E_INVALIDARG;
    }
    std::memcpy(p, data, bytes);
    pSample->SetActualDataLength(static_cast<long>(bytes));
    pSample->SetDiscontinuity(discontinuity);
    // The two flags travel only through this interface; a sample without it is still delivered,
    // with the flags dropped.
    IVDxMediaSampleProp* props = nullptr;
    if (SUCCEEDED(pSample->QueryInterface(IID_IVDxMediaSampleProp, reinterpret_cast<void**>(&props)))) {
        props->SetStreamEnd(streamEnd);
        props->SetRecordStart(recordStart);
        props->Release();
    }
    hr = source->Output(0)->Deliver(pSample);
    pSample->Release();
    return hr;
}

STDMETHODIMP CGrantingAllocator::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (IsEqualIID(riid, IID_IMemAllocator))
        return GetInterface(static_cast<IMemAllocator*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CGrantingAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual)
{
    // Counted and recorded before the grant is chosen, so a refused request can be inspected as
    // well.
    ++m_calls;
    m_asked = *pRequest;
    if (m_grant == Failing)
        return VFW_E_ALREADY_COMMITTED;
    *pActual = *pRequest;
    if (m_grant == MoreBuffers)
        pActual->cBuffers += 1;
    // Rounds up by integer division: 100 becomes 611 / 512 * 512 = 512, 512 stays 512, and 513
    // becomes 1024.
    if (m_grant == RoundedSize)
        pActual->cbBuffer = (pRequest->cbBuffer + 511) / 512 * 512;
    return S_OK;
}

STDMETHODIMP CGrantingAllocator::GetProperties(ALLOCATOR_PROPERTIES* pProps)
{
    *pProps = m_asked;
    return S_OK;
}

} // namespace ResampleTest
