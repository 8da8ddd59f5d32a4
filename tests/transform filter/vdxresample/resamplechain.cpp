#include "tests/transform filter/vdxresample/resamplechain.h"

#include "vdxbaseclasses/vorltransforminputpin.h"
#include "vdxbaseclasses/vorltransformoutputpin.h"

namespace ResampleTest {

ResampleChain::ResampleChain()
{
    source->AddOutputPin();
    sink->AddInputPin();
    filter->GetPin(0);
}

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
    PrerollTest::MakePcmType(&type, 48000);
    return source->Output(0)->Connect(filter->InputPin(), &type);
}

HRESULT ResampleChain::ConnectOutput()
{
    return filter->OutputPin()->Connect(sink->Pin(), nullptr);
}

void MakeFloatType(CMediaType* pmt, DWORD rate, WORD bits)
{
    pmt->InitMediaType();
    pmt->SetType(&MEDIATYPE_Audio);
    pmt->SetSubtype(&MEDIASUBTYPE_IEEE_FLOAT);
    pmt->SetFormatType(&FORMAT_WaveFormatEx);
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    format.nChannels = 1;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = bits;
    format.nBlockAlign = static_cast<WORD>(bits / 8);
    format.nAvgBytesPerSec = rate * (bits / 8);
    pmt->SetFormat(reinterpret_cast<BYTE*>(&format), sizeof(format));
}

STDMETHODIMP CGrantingAllocator::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (IsEqualIID(riid, IID_IMemAllocator))
        return GetInterface(static_cast<IMemAllocator*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CGrantingAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual)
{
    ++m_calls;
    m_asked = *pRequest;
    if (m_grant == Failing)
        return VFW_E_ALREADY_COMMITTED;
    *pActual = *pRequest;
    if (m_grant == MoreBuffers)
        pActual->cBuffers += 1;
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
