// CVorlTransformFilter: its two pins, the defaults of its hooks and the stream calls it passes on.
#include "vdxbaseclasses/vorltransformfilter.h"

#include "vdxbaseclasses/vorltransforminputpin.h"
#include "vdxbaseclasses/vorltransformoutputpin.h"

#include <new>

// No pins are made here: a derived constructor runs after this one and may still set the options.
// m_bUseOutputQueue is read when the output pin is created, so it has to be set before the first
// GetPin.
CVorlTransformFilter::CVorlTransformFilter(LPCWSTR pObjectName, LPUNKNOWN pUnk, REFCLSID clsid)
    : CVorlBaseFilter(pObjectName, pUnk, clsid),
      m_pInput(nullptr),
      m_pOutput(nullptr),
      m_bEndOfStreamDelivered(FALSE),
      m_bShareMediaType(FALSE),
      m_bNegotiateAllocator(FALSE),
      m_bUseOutputQueue(FALSE)
{
}

int CVorlTransformFilter::GetPinCount()
{
    return 2;
}

CBasePin* CVorlTransformFilter::GetPin(int n)
{
    {
        // The lock keeps two threads from both finding the list empty and making the pins twice.
        // Testing the input list alone is enough because the pins are made, and on failure
        // removed, as a pair.
        CAutoLock lock(&m_csFilter);
        if (m_inputPins.empty()) {
            if (FAILED(AddInputPin()))
                return nullptr;
            if (FAILED(AddOutputPin())) {
                // Emptying the input list again makes the next GetPin start over with both pins
                // instead of settling for half a filter.
                RemoveAllInputPins();
                // The list's reference was the input pin's last one: the pointer must not outlive it.
                m_pInput = nullptr;
                return nullptr;
            }
        }
    }
    return CVorlBaseFilter::GetPin(n);
}

HRESULT CVorlTransformFilter::CreateInputPin(LPCWSTR pObjectName, BSTR bstrPinName, int, CVorlInputPin** ppPin)
{
    // Starts as S_OK because the pin's constructor reports through it when it fails.
    HRESULT hr = S_OK;
    *ppPin = new (std::nothrow) CVorlTransformInputPin(pObjectName, this, &m_csFilter, &hr, bstrPinName);
    return *ppPin != nullptr ? hr : E_OUTOFMEMORY;
}

HRESULT CVorlTransformFilter::CreateOutputPin(LPCWSTR pObjectName, BSTR bstrPinName, int, CVorlOutputPin** ppPin)
{
    HRESULT hr = S_OK;
    // A pin whose constructor reports a failure is handed back all the same: AddOutputPin destroys it.
    *ppPin = new (std::nothrow)
        CVorlTransformOutputPin(pObjectName, this, &m_csFilter, &hr, bstrPinName, m_bUseOutputQueue);
    return *ppPin != nullptr ? hr : E_OUTOFMEMORY;
}

HRESULT CVorlTransformFilter::AddInputPin()
{
    HRESULT hr = CVorlBaseFilter::AddInputPin();
    // The cast relies on CreateInputPin having made element 0; an override of that method has to
    // return a CVorlTransformInputPin or a class derived from it. AddOutputPin depends on
    // CreateOutputPin in the same way.
    m_pInput = SUCCEEDED(hr) ? static_cast<CVorlTransformInputPin*>(GetInputPin(0)) : nullptr;
    return hr;
}

HRESULT CVorlTransformFilter::AddOutputPin()
{
    HRESULT hr = CVorlBaseFilter::AddOutputPin();
    m_pOutput = SUCCEEDED(hr) ? static_cast<CVorlTransformOutputPin*>(GetOutputPin(0)) : nullptr;
    return hr;
}

namespace {

HRESULT MakeName(LPCWSTR pName, BSTR* pbstrName)
{
    *pbstrName = SysAllocString(pName);
    return *pbstrName != nullptr ? S_OK : E_OUTOFMEMORY;
}

} // namespace

HRESULT CVorlTransformFilter::GetInputPinName(int, BSTR* pbstrName)
{
    return MakeName(L"Input", pbstrName);
}

HRESULT CVorlTransformFilter::GetOutputPinName(int, BSTR* pbstrName)
{
    return MakeName(L"Output", pbstrName);
}

// Carries the input pin's attachment content across to the output pin, whose own object takes it
// over. While only the input pin exists, the message is sent straight away.
HRESULT CVorlTransformFilter::OnPinChanged(CBasePin*)
{
    if (m_pOutput != nullptr) {
        IUnknown* pAttachment = nullptr;
        if (m_pInput == nullptr || FAILED(m_pInput->GetAttachment(&pAttachment)))
            pAttachment = nullptr;
        HRESULT hr = m_pOutput->SetAttachment(pAttachment);
        // GetAttachment gave a reference; SetAttachment takes over content only, so the reference
        // is dropped here, before the result is tested, on success and failure alike.
        if (pAttachment != nullptr)
            pAttachment->Release();
        if (FAILED(hr))
            return hr;
    }
    SendDataChangeMessage();
    return S_OK;
}

// The default refuses every type, so a derived filter must override this for an output type to be
// accepted through it.
HRESULT CVorlTransformFilter::CheckOutputType(const CMediaType*)
{
    return S_FALSE;
}

HRESULT CVorlTransformFilter::GetMediaType(int, CMediaType*)
{
    return E_UNEXPECTED;
}

HRESULT CVorlTransformFilter::CheckTransform(const CMediaType*, const CMediaType*)
{
    return S_OK;
}

HRESULT CVorlTransformFilter::SetMediaType(PIN_DIRECTION, const CMediaType*)
{
    return S_OK;
}

// Reaching this default is an error: a derived filter that lets samples get this far has to supply
// the transform.
HRESULT CVorlTransformFilter::Transform(IMediaSample*, IMediaSample*)
{
    return E_UNEXPECTED;
}

HRESULT CVorlTransformFilter::StartStreaming()
{
    return S_OK;
}

HRESULT CVorlTransformFilter::StopStreaming()
{
    return S_OK;
}

HRESULT CVorlTransformFilter::AlterQuality(Quality)
{
    return S_FALSE;
}

HRESULT CVorlTransformFilter::CheckConnect(PIN_DIRECTION, IPin*)
{
    return S_OK;
}

HRESULT CVorlTransformFilter::BreakConnect(PIN_DIRECTION)
{
    return S_OK;
}

// Runs for the pin that has just connected. If the input connects with type A while the output is
// connected with B, the output is asked to reconnect with A.
HRESULT CVorlTransformFilter::CompleteConnect(PIN_DIRECTION direction, IPin*)
{
    if (!m_bShareMediaType)
        return S_OK;
    // Equal types end the exchange: once the other pin has reconnected with the requested type,
    // its own CompleteConnect stops here instead of asking back.
    if (m_pInput->CurrentMediaType() == m_pOutput->CurrentMediaType())
        return S_OK;
    if (direction == PINDIR_INPUT && OutputConnected())
        return m_pOutput->RequestReconnect(&m_pInput->CurrentMediaType());
    if (direction == PINDIR_OUTPUT && InputConnected())
        return m_pInput->RequestReconnect(&m_pOutput->CurrentMediaType());
    // The other pin is not connected yet; the types are compared again when it connects.
    return S_OK;
}

bool CVorlTransformFilter::InputConnected() const
{
    return m_pInput != nullptr && m_pInput->IsConnected();
}

bool CVorlTransformFilter::OutputConnected() const
{
    return m_pOutput != nullptr && m_pOutput->IsConnected();
}

HRESULT CVorlTransformFilter::EndOfStream()
{
    return m_pOutput != nullptr ? m_pOutput->DeliverEndOfStream() : S_OK;
}

HRESULT CVorlTransformFilter::BeginFlush()
{
    // The flush calls test the connection, whereas EndOfStream and NewSegment test only that the
    // pin exists and leave an unconnected pin to answer for itself.
    return OutputConnected() ? m_pOutput->DeliverBeginFlush() : S_OK;
}

HRESULT CVorlTransformFilter::EndFlush()
{
    return OutputConnected() ? m_pOutput->DeliverEndFlush() : S_OK;
}

// With an output pin that is not connected the result is VFW_E_NOT_CONNECTED, not S_OK.
HRESULT CVorlTransformFilter::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    return m_pOutput != nullptr ? m_pOutput->DeliverNewSegment(tStart, tStop, dRate) : S_OK;
}

// An override must keep the two directions consistent, since the buffer negotiation uses both. If
// output is twice the input, PINDIR_INPUT turns 8192 into 4096 and PINDIR_OUTPUT turns 4096 into
// 8192.
long CVorlTransformFilter::TranslateBufferSize(PIN_DIRECTION, long lBufferSize)
{
    return lBufferSize;
}
