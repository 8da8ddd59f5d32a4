// CVorlTransformInputPin: connection steps and type checks go to the filter's hooks; samples and end of
// stream pass under the streaming lock, flushes under the filter lock.
#include "vdxbaseclasses/vorltransforminputpin.h"

#include "vdxbaseclasses/vorltransformfilter.h"
#include "vdxbaseclasses/vorltransformoutputpin.h"

CVorlTransformInputPin::CVorlTransformInputPin(LPCWSTR pObjectName, CVorlTransformFilter* pFilter, CCritSec* pLock,
                                               HRESULT* phr, LPCWSTR pName)
    : CVorlInputPin(pObjectName, pFilter, pLock, phr, pName), m_pTransformFilter(pFilter)
{
}

CVorlTransformInputPin::~CVorlTransformInputPin() = default;

HRESULT CVorlTransformInputPin::CheckMediaType(const CMediaType* pmt)
{
    HRESULT hr = m_pTransformFilter->CheckInputType(pmt);
    if (FAILED(hr))
        return S_FALSE;
    // A success other than S_OK, such as S_FALSE, ends the check too, so the output side is asked
    // only about a type the filter accepts outright.
    if (hr != S_OK)
        return hr;
    CVorlTransformOutputPin* pOutput = m_pTransformFilter->OutputPin();
    if (!m_pTransformFilter->OutputConnected())
        return S_OK;
    if (m_pTransformFilter->SharesMediaType()) {
        // A type equal to the output's current one needs no further question; any other must also
        // suit the pin downstream, since both sides carry one type.
        if (*pmt == pOutput->CurrentMediaType())
            return S_OK;
        return pOutput->GetConnected()->QueryAccept(pmt);
    }
    hr = m_pTransformFilter->CheckTransform(pmt, &pOutput->CurrentMediaType());
    return FAILED(hr) ? S_FALSE : hr;
}

HRESULT CVorlTransformInputPin::SetMediaType(const CMediaType* pmt)
{
    // The framework pin's own work (copy and attachment) happens only while stopped; the filter hears
    // of the type in any state. A type the filter cannot take is reported, so that a connection or a
    // type change it refused is not taken for a success.
    const BOOL bStopped = IsStopped();
    const HRESULT hrOwn = CVorlInputPin::SetMediaType(pmt);
    m_pTransformFilter->CheckInputType(pmt);
    // Both steps have run before either result is tested, so the filter has heard of the type even
    // when the pin's own failure is returned. While not stopped, only the filter's failure counts.
    const HRESULT hrFilter = m_pTransformFilter->SetMediaType(PINDIR_INPUT, pmt);
    if (bStopped && FAILED(hrOwn))
        return hrOwn;
    return FAILED(hrFilter) ? hrFilter : S_OK;
}

HRESULT CVorlTransformInputPin::CheckConnect(IPin* pPin)
{
    HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_INPUT, pPin);
    if (FAILED(hr))
        return hr;
    return CVorlInputPin::CheckConnect(pPin);
}

HRESULT CVorlTransformInputPin::BreakConnect()
{
    m_pTransformFilter->BreakConnect(PINDIR_INPUT);
    return CVorlInputPin::BreakConnect();
}

HRESULT CVorlTransformInputPin::CompleteConnect(IPin* pReceivePin)
{
    // The base class's CompleteConnect is not called; S_FALSE from the filter becomes S_OK.
    HRESULT hr = m_pTransformFilter->CompleteConnect(PINDIR_INPUT, pReceivePin);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CVorlTransformInputPin::CheckStreaming()
{
    // The first condition that holds decides: a flush yields S_FALSE even after a run-time error.
    // S_FALSE is a success code, so callers must compare with S_OK; a FAILED() test would let a
    // flushing pin go on.
    if (!m_pTransformFilter->OutputConnected())
        return VFW_E_NOT_CONNECTED;
    if (IsStopped())
        return VFW_E_WRONG_STATE;
    if (m_bFlushing)
        return S_FALSE;
    if (m_bRunTimeError)
        return VFW_E_RUNTIME_ERROR;
    return S_OK;
}

STDMETHODIMP CVorlTransformInputPin::EnumMediaTypes(IEnumMediaTypes** ppEnum)
{
    if (!m_pTransformFilter->SharesMediaType())
        return CVorlInputPin::EnumMediaTypes(ppEnum);
    CVorlTransformOutputPin* pOutput = m_pTransformFilter->OutputPin();
    if (!m_pTransformFilter->OutputConnected())
        return VFW_E_NOT_CONNECTED;
    // With one type on both sides, upstream is offered what the pin beyond the output lists.
    return pOutput->GetConnected()->EnumMediaTypes(ppEnum);
}

STDMETHODIMP CVorlTransformInputPin::EndOfStream()
{
    // Receive holds this same lock through transform and delivery, so an end of stream waits for
    // the sample in progress and cannot overtake it.
    CAutoLock lock(m_pTransformFilter->StreamingLock());
    HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;
    return m_pTransformFilter->EndOfStream();
}

STDMETHODIMP CVorlTransformInputPin::BeginFlush()
{
    // The streaming lock is not taken here: a Receive blocked downstream may hold it, and the
    // flush meant to free that thread would wait for it instead. The pin's own flag comes first,
    // so CheckStreaming already answers S_FALSE when the filter passes the flush on.
    CAutoLock lock(m_pTransformFilter->FilterLock());
    CVorlInputPin::BeginFlush();
    return m_pTransformFilter->OutputConnected() ? m_pTransformFilter->BeginFlush() : S_OK;
}

STDMETHODIMP CVorlTransformInputPin::EndFlush()
{
    // Reverse order of BeginFlush: the filter ends its flush while this pin still refuses data, so
    // nothing new gets in ahead of it.
    CAutoLock lock(m_pTransformFilter->FilterLock());
    if (m_pTransformFilter->OutputConnected())
        m_pTransformFilter->EndFlush();
    CVorlInputPin::EndFlush();
    return S_OK;
}

STDMETHODIMP CVorlTransformInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    m_tStart = tStart;
    m_tStop = tStop;
    m_dRate = dRate;
    return m_pTransformFilter->NewSegment(tStart, tStop, dRate);
}

STDMETHODIMP CVorlTransformInputPin::NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly)
{
    // The platform refuses a null allocator; the filter must not be asked about one.
    CheckPointer(pAllocator, E_POINTER);
    HRESULT hr = m_pTransformFilter->NotifyAllocator(pAllocator, bReadOnly);
    if (FAILED(hr))
        return hr;
    return CVorlInputPin::NotifyAllocator(pAllocator, bReadOnly);
}

STDMETHODIMP CVorlTransformInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps)
{
    CheckPointer(pProps, E_POINTER);
    return m_pTransformFilter->GetAllocatorRequirements(pProps);
}

STDMETHODIMP CVorlTransformInputPin::Receive(IMediaSample* pSample)
{
    // Held until the filter's Receive returns, delivery downstream included;
    // CVorlTransformFilter::Stop takes the same lock before StopStreaming, so streaming cannot
    // stop in mid-sample.
    CAutoLock lock(m_pTransformFilter->StreamingLock());
    HRESULT hr = CVorlInputPin::Receive(pSample);
    if (hr != S_OK)
        return hr;
    return m_pTransformFilter->Receive(pSample);
}
