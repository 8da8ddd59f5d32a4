// CVorlTransformOutputPin: connects behind the filter's input, hands type checks, types, buffer sizes,
// connection steps and quality messages to the filter, and passes seeking upstream.
#include "vdxbaseclasses/vorltransformoutputpin.h"

#include "vdxbaseclasses/vorltransformfilter.h"
#include "vdxbaseclasses/vorltransforminputpin.h"

CVorlTransformOutputPin::CVorlTransformOutputPin(LPCWSTR pObjectName, CVorlTransformFilter* pFilter, CCritSec* pLock,
                                                 HRESULT* phr, LPCWSTR pName, BOOL bUseOutputQueue)
    : CVorlOutputPin(pObjectName, pFilter, pLock, phr, pName, bUseOutputQueue),
      m_pTransformFilter(pFilter),
      m_pPosition(nullptr)
{
}

CVorlTransformOutputPin::~CVorlTransformOutputPin()
{
    if (m_pPosition != nullptr)
        m_pPosition->Release();
}

HRESULT STDMETHODCALLTYPE CVorlTransformOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    CheckPointer(ppv, E_POINTER);
    if (riid != IID_IMediaPosition && riid != IID_IMediaSeeking)
        return CVorlOutputPin::NonDelegatingQueryInterface(riid, ppv);
    // One pass-through serves both interfaces and is kept until the destructor; later queries skip
    // its creation.
    if (m_pPosition == nullptr) {
        CVorlInputPin* pInput = m_pTransformFilter->GetInputPin(0);
        IUnknown* pPosition = nullptr;
        // The pin's owner is the outer object, so the interfaces handed out count their references
        // on the owner, while m_pPosition holds the inner IUnknown that the destructor releases.
        // FALSE says this is not a renderer.
        HRESULT hr = CreatePosPassThru(GetOwner(), FALSE, pInput != nullptr ? static_cast<IPin*>(pInput) : nullptr,
                                       &pPosition);
        if (FAILED(hr))
            return hr;
        // Two threads asking at once: the first object made stays, the other goes again.
        if (InterlockedCompareExchangePointer(reinterpret_cast<void**>(&m_pPosition), pPosition, nullptr) != nullptr)
            pPosition->Release();
    }
    // Reads the member, not the local pointer: if thread A stored its object first, thread B has
    // released its own and must query A's.
    return m_pPosition->QueryInterface(riid, ppv);
}

HRESULT CVorlTransformOutputPin::CheckMediaType(const CMediaType* pmt)
{
    CVorlTransformInputPin* pInput = m_pTransformFilter->InputPin();
    if (m_pTransformFilter->SharesMediaType()) {
        // Output and input carry one type.
        HRESULT hr = m_pTransformFilter->CheckInputType(pmt);
        if (FAILED(hr))
            return S_FALSE;
        if (hr != S_OK)
            return hr;
        // With no input connected the filter's word is enough. A type equal to the input's needs
        // no further question; any other needs the upstream pin's consent, because both sides
        // carry one type.
        if (!m_pTransformFilter->InputConnected() || *pmt == pInput->CurrentMediaType())
            return S_OK;
        return pInput->GetConnected()->QueryAccept(pmt);
    }
    HRESULT hr = m_pTransformFilter->CheckOutputType(pmt);
    if (FAILED(hr))
        return S_FALSE;
    // Without an input type there is no pair to check, so the filter's answer on the output type
    // alone is returned; S_FALSE ends here too.
    if (hr != S_OK || !m_pTransformFilter->InputConnected())
        return hr;
    // The input type goes first: here the candidate is the second argument, while in the input
    // pin's check it is the first.
    hr = m_pTransformFilter->CheckTransform(&pInput->CurrentMediaType(), pmt);
    return FAILED(hr) ? S_FALSE : hr;
}

HRESULT CVorlTransformOutputPin::SetMediaType(const CMediaType* pmt)
{
    CVorlOutputPin::SetMediaType(pmt);
    m_pTransformFilter->SetMediaType(PINDIR_OUTPUT, pmt);
    return S_OK;
}

HRESULT CVorlTransformOutputPin::CheckConnect(IPin* pPin)
{
    if (!m_pTransformFilter->InputConnected())
        return E_UNEXPECTED;
    HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_OUTPUT, pPin);
    if (FAILED(hr))
        return hr;
    return CVorlOutputPin::CheckConnect(pPin);
}

HRESULT CVorlTransformOutputPin::BreakConnect()
{
    m_pTransformFilter->BreakConnect(PINDIR_OUTPUT);
    return CVorlOutputPin::BreakConnect();
}

HRESULT CVorlTransformOutputPin::CompleteConnect(IPin* pReceivePin)
{
    // Base class first, unlike CheckConnect: the filter's hook runs only after the base class's
    // part has succeeded. Its success code is returned unchanged, where the input pin turns it
    // into S_OK.
    HRESULT hr = CVorlOutputPin::CompleteConnect(pReceivePin);
    if (FAILED(hr))
        return hr;
    return m_pTransformFilter->CompleteConnect(PINDIR_OUTPUT, pReceivePin);
}

HRESULT CVorlTransformOutputPin::GetMediaType(int iPosition, CMediaType* pMediaType)
{
    // The lock spans both the test and the filter's call. VFW_S_NO_MORE_ITEMS is a success code,
    // so before the input is connected the list looks empty rather than broken.
    CAutoLock lock(m_pTransformFilter->FilterLock());
    if (!m_pTransformFilter->InputConnected())
        return VFW_S_NO_MORE_ITEMS;
    return m_pTransformFilter->GetMediaType(iPosition, pMediaType);
}

HRESULT CVorlTransformOutputPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProperties)
{
    return m_pTransformFilter->DecideBufferSize(pAlloc, pProperties);
}

STDMETHODIMP CVorlTransformOutputPin::Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt)
{
    // Stops the attempt before the base class starts on it; CheckConnect tests the same condition
    // but answers E_UNEXPECTED.
    if (!m_pTransformFilter->InputConnected())
        return E_FAIL;
    return CVorlOutputPin::Connect(pReceivePin, pmt);
}

STDMETHODIMP CVorlTransformOutputPin::EnumMediaTypes(IEnumMediaTypes** ppEnum)
{
    if (!m_pTransformFilter->SharesMediaType())
        return CVorlOutputPin::EnumMediaTypes(ppEnum);
    CVorlTransformInputPin* pInput = m_pTransformFilter->InputPin();
    if (!m_pTransformFilter->InputConnected())
        return VFW_E_NOT_CONNECTED;
    return pInput->GetConnected()->EnumMediaTypes(ppEnum);
}

STDMETHODIMP CVorlTransformOutputPin::Notify(IBaseFilter*, Quality q)
{
    // S_FALSE means the filter left the message to others. S_OK or a failure ends it here, and
    // nothing is passed upstream.
    HRESULT hr = m_pTransformFilter->AlterQuality(q);
    if (hr != S_FALSE)
        return hr;
    return m_pTransformFilter->InputPin()->PassNotify(q);
}
