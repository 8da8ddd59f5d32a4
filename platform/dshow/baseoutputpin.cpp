/*
 * Sends samples and stream events to the connected input pin. While connecting, CheckConnect
 * fetches the receiver's IMemInputPin and CompleteConnect settles the allocator with it, so that
 * order must hold. Active commits the allocator, GetDeliveryBuffer and Deliver then move samples,
 * and Inactive decommits it. Samples travel through m_pInputPin, whereas end of stream, flushes
 * and new segments go to the IPin in m_Connected.
 */
#include "baseoutputpin.h"

#include "memallocator.h"

namespace {

void ReleaseAndClear(IMemAllocator** ppAlloc)
{
    if (*ppAlloc != nullptr) {
        (*ppAlloc)->Release();
        *ppAlloc = nullptr;
    }
}

} // namespace

CBaseOutputPin::CBaseOutputPin(LPCWSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                               LPCWSTR pName)
    : CBasePin(pObjectName, pFilter, pLock, phr, pName, PINDIR_OUTPUT), m_pAllocator(nullptr), m_pInputPin(nullptr)
{
}

CBaseOutputPin::~CBaseOutputPin()
{
    ReleaseAndClear(&m_pAllocator);
    if (m_pInputPin != nullptr)
        m_pInputPin->Release();
}

HRESULT CBaseOutputPin::CheckConnect(IPin* pPin)
{
    HRESULT hr = CBasePin::CheckConnect(pPin);
    if (FAILED(hr))
        return hr;
    IMemInputPin* pInputPin = nullptr;
    if (FAILED(pPin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&pInputPin))))
        return VFW_E_NO_TRANSPORT;
    // An earlier check may have left its interface here; it is released so that the pin holds one
    // at most.
    if (m_pInputPin != nullptr)
        m_pInputPin->Release();
    m_pInputPin = pInputPin;
    return S_OK;
}

HRESULT CBaseOutputPin::BreakConnect()
{
    HRESULT hr = DecommitAndRelease(&m_pAllocator);
    // On failure m_pInputPin stays held; a later CheckConnect or the destructor releases it.
    if (FAILED(hr))
        return hr;
    if (m_pInputPin != nullptr) {
        m_pInputPin->Release();
        m_pInputPin = nullptr;
    }
    return S_OK;
}

HRESULT CBaseOutputPin::CompleteConnect(IPin*)
{
    return DecideAllocator(m_pInputPin, &m_pAllocator);
}

HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc)
{
    ReleaseAndClear(ppAlloc);
    ALLOCATOR_PROPERTIES props{};
    // A receiver need not state requirements: CBaseInputPin answers E_NOTIMPL, which gives all
    // zeros here and then an alignment of 1.
    if (FAILED(pPin->GetAllocatorRequirements(&props)))
        props = ALLOCATOR_PROPERTIES{};
    if (props.cbAlign == 0)
        props.cbAlign = 1;

    // Sizes the allocator just obtained and offers it to the receiver; drops it on failure.
    auto offer = [&](HRESULT hrObtained) {
        HRESULT hr = hrObtained;
        // Turns a success code that came with no allocator into a failure.
        if (SUCCEEDED(hr) && *ppAlloc == nullptr)
            hr = E_NOINTERFACE;
        if (SUCCEEDED(hr))
            hr = DecideBufferSize(*ppAlloc, &props);
        if (SUCCEEDED(hr))
            hr = pPin->NotifyAllocator(*ppAlloc, FALSE);
        if (FAILED(hr))
            ReleaseAndClear(ppAlloc);
        return hr;
    };
    // The argument is evaluated before the lambda body runs, so *ppAlloc is already filled when
    // offer reads it. A refusal leaves it null again for the second attempt.
    if (SUCCEEDED(offer(pPin->GetAllocator(ppAlloc))))
        return S_OK;
    HRESULT hr = offer(InitAllocator(ppAlloc));
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CBaseOutputPin::InitAllocator(IMemAllocator** ppAlloc)
{
    return CreateMemoryAllocator(ppAlloc);
}

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** ppSample, REFERENCE_TIME* pStartTime,
                                          REFERENCE_TIME* pEndTime, DWORD dwFlags)
{
    CheckPointer(ppSample, E_POINTER);
    *ppSample = nullptr;
    if (m_pAllocator == nullptr)
        return E_NOINTERFACE;
    return m_pAllocator->GetBuffer(ppSample, pStartTime, pEndTime, dwFlags);
}

HRESULT CBaseOutputPin::Deliver(IMediaSample* pSample)
{
    if (m_pInputPin == nullptr)
        return VFW_E_NOT_CONNECTED;
    // The receiver's S_FALSE comes back unchanged; CBaseInputPin gives it while flushing, and the
    // sample was then not taken.
    return m_pInputPin->Receive(pSample);
}

HRESULT CBaseOutputPin::DeliverEndOfStream()
{
    if (m_Connected == nullptr)
        return VFW_E_NOT_CONNECTED;
    return m_Connected->EndOfStream();
}

HRESULT CBaseOutputPin::DeliverBeginFlush()
{
    if (m_Connected == nullptr)
        return VFW_E_NOT_CONNECTED;
    return m_Connected->BeginFlush();
}

HRESULT CBaseOutputPin::DeliverEndFlush()
{
    if (m_Connected == nullptr)
        return VFW_E_NOT_CONNECTED;
    return m_Connected->EndFlush();
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    if (m_Connected == nullptr)
        return VFW_E_NOT_CONNECTED;
    return m_Connected->NewSegment(tStart, tStop, dRate);
}

HRESULT CBaseOutputPin::Active()
{
    // CBaseFilter::Pause stops at this error, so a connected output pin without an allocator keeps
    // the filter from leaving Stopped.
    if (m_pAllocator == nullptr)
        return VFW_E_NO_ALLOCATOR;
    return m_pAllocator->Commit();
}

HRESULT CBaseOutputPin::Inactive()
{
    m_bRunTimeError = FALSE;
    if (m_pAllocator == nullptr)
        return VFW_E_NO_ALLOCATOR;
    return m_pAllocator->Decommit();
}

STDMETHODIMP CBaseOutputPin::EndOfStream()
{
    return E_UNEXPECTED;
}

STDMETHODIMP CBaseOutputPin::BeginFlush()
{
    return E_UNEXPECTED;
}

STDMETHODIMP CBaseOutputPin::EndFlush()
{
    return E_UNEXPECTED;
}
