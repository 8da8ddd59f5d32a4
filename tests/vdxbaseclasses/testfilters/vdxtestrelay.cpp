// The relay: a pass-through filter built on the platform's base classes alone (no framework pin), with
// one input and one output. It hands each sample it receives on unchanged, and passes end of stream,
// flushes and new segments along.
#include "vdxtestfilters.h"

namespace {

// Declared ahead because the pins point to the filter while the filter holds the pins by value.
class CVdxTestRelay;

class CRelayInput final : public CBaseInputPin
{
public:
    CRelayInput(CVdxTestRelay* pFilter, CCritSec* pLock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* pmt) override { return pmt->IsValid() ? S_OK : S_FALSE; }
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;
    // Opens the base class's protected allocator to CRelayOutput::DecideBufferSize.
    IMemAllocator* Allocator() const { return m_pAllocator; }

private:
    // Holds no reference: the pin is a member of the filter and cannot outlive it, and a counted
    // pointer would keep the filter alive for good.
    CVdxTestRelay* m_pRelay;
};

class CRelayOutput final : public CBaseOutputPin
{
public:
    CRelayOutput(CVdxTestRelay* pFilter, CCritSec* pLock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    // Buffers as large as the input's: the relay hands on the input's samples, never its own.
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override;

private:
    CVdxTestRelay* m_pRelay;
};

class CVdxTestRelay final : public CBaseFilter
{
public:
    // Filter and pins share one lock. CBaseFilter is constructed before m_lock and so is given
    // only its address; m_lock is declared ahead of the pins so that it exists before them and
    // outlives them.
    CVdxTestRelay(LPUNKNOWN pUnk, HRESULT* phr)
        : CBaseFilter(L"Vdx Test Relay", pUnk, &m_lock, CLSID_VdxTestRelay), m_input(this, &m_lock, phr),
          m_output(this, &m_lock, phr)
    {
    }
    DECLARE_IUNKNOWN
    int GetPinCount() override { return 2; }
    // The indexes must agree with GetPinCount: 0 is the input, 1 the output, anything else null.
    // No reference is added for the caller.
    CBasePin* GetPin(int n) override
    {
        return n == 0 ? static_cast<CBasePin*>(&m_input) : n == 1 ? static_cast<CBasePin*>(&m_output) : nullptr;
    }
    LPAMOVIESETUP_FILTER GetSetupData() override { return const_cast<LPAMOVIESETUP_FILTER>(&g_VdxTestRelaySetup); }

    CCritSec m_lock;
    CRelayInput m_input;
    CRelayOutput m_output;
};

CRelayInput::CRelayInput(CVdxTestRelay* pFilter, CCritSec* pLock, HRESULT* phr)
    : CBaseInputPin(L"Vdx Test Relay Input", pFilter, pLock, phr, L"In"), m_pRelay(pFilter)
{
}

STDMETHODIMP CRelayInput::Receive(IMediaSample* pSample)
{
    HRESULT hr = CBaseInputPin::Receive(pSample);
    // The test is for S_OK, not for success: during a flush the base returns S_FALSE, which must
    // go back upstream without the sample being delivered.
    return hr == S_OK ? m_pRelay->m_output.Deliver(pSample) : hr;
}

STDMETHODIMP CRelayInput::EndOfStream()
{
    HRESULT hr = CheckStreaming();
    return hr == S_OK ? m_pRelay->m_output.DeliverEndOfStream() : hr;
}

STDMETHODIMP CRelayInput::BeginFlush()
{
    // This pin starts refusing samples before downstream is flushed, so no new sample follows the
    // flush down.
    CBaseInputPin::BeginFlush();
    return m_pRelay->m_output.DeliverBeginFlush();
}

STDMETHODIMP CRelayInput::EndFlush()
{
    // The reverse order of BeginFlush: downstream leaves the flush first, and only then does this
    // pin accept samples again, so none reaches a pin that is still flushing.
    m_pRelay->m_output.DeliverEndFlush();
    return CBaseInputPin::EndFlush();
}

STDMETHODIMP CRelayInput::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    // The base keeps the segment's values on this pin; the result returned is that of downstream.
    CBaseInputPin::NewSegment(tStart, tStop, dRate);
    return m_pRelay->m_output.DeliverNewSegment(tStart, tStop, dRate);
}

CRelayOutput::CRelayOutput(CVdxTestRelay* pFilter, CCritSec* pLock, HRESULT* phr)
    : CBaseOutputPin(L"Vdx Test Relay Output", pFilter, pLock, phr, L"Out"), m_pRelay(pFilter)
{
}

HRESULT CRelayOutput::CheckMediaType(const CMediaType* pmt)
{
    // Until the input is connected every type is refused, so the input has to be connected first.
    // After that only the input's own type passes, since samples go through unconverted.
    return m_pRelay->m_input.IsConnected() && *pmt == m_pRelay->m_input.CurrentMediaType() ? S_OK : S_FALSE;
}

HRESULT CRelayOutput::GetMediaType(int iPosition, CMediaType* pmt)
{
    if (iPosition < 0)
        return E_INVALIDARG;
    if (iPosition > 0 || !m_pRelay->m_input.IsConnected())
        return VFW_S_NO_MORE_ITEMS;
    return pmt->Set(m_pRelay->m_input.CurrentMediaType());
}

HRESULT CRelayOutput::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest)
{
    ALLOCATOR_PROPERTIES request = *pRequest;
    IMemAllocator* pInputAllocator = m_pRelay->m_input.Allocator();
    // GetProperties overwrites the whole request, so the input allocator's values replace what
    // downstream asked for: 4 buffers of 1024 bytes on the input give a request for 4 of 1024
    // here. Without an input allocator there is nothing to copy, and the connection fails.
    if (pInputAllocator == nullptr || FAILED(pInputAllocator->GetProperties(&request)))
        return VFW_E_NO_ALLOCATOR;
    ALLOCATOR_PROPERTIES actual{};
    return pAlloc->SetProperties(&request, &actual);
}

} // namespace

CUnknown* CALLBACK CreateVdxTestRelay(LPUNKNOWN pUnk, HRESULT* phr)
{
    // Starts as S_OK because the pin constructors report only through this pointer, and a local
    // variable gives them a valid target even when phr is null.
    HRESULT hr = S_OK;
    auto* pFilter = new (std::nothrow) CVdxTestRelay(pUnk, &hr);
    if (pFilter == nullptr)
        hr = E_OUTOFMEMORY;
    if (phr != nullptr)
        *phr = hr;
    return pFilter;
}
