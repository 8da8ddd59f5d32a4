// CVorlTransformFilter's buffer negotiation: with m_bNegotiateAllocator the input side asks for the
// buffers that downstream wants and the output side sizes its buffers after the input's.
#include "vdxbaseclasses/vorltransformfilter.h"

#include "vdxbaseclasses/vorltransforminputpin.h"
#include "vdxbaseclasses/vorltransformoutputpin.h"

HRESULT CVorlTransformFilter::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProperties)
{
    if (!m_bNegotiateAllocator || !OutputConnected() || m_pOutput->ConnectedMemInputPin() == nullptr)
        return E_NOTIMPL;
    HRESULT hr = m_pOutput->ConnectedMemInputPin()->GetAllocatorRequirements(pProperties);
    if (FAILED(hr))
        return hr;
    // Only the size is carried over to the input side; count, alignment and prefix describe the
    // downstream buffers and are cleared. A size of 0 leaves the downstream answer as it came.
    if (pProperties->cbBuffer != 0) {
        pProperties->cbBuffer = TranslateBufferSize(PINDIR_INPUT, pProperties->cbBuffer);
        pProperties->cBuffers = 0;
        pProperties->cbAlign = 0;
        pProperties->cbPrefix = 0;
    }
    return hr;
}

// Runs when the input side's allocator is settled, and checks that the output buffers still fit
// it.
HRESULT CVorlTransformFilter::NotifyAllocator(IMemAllocator* pAllocator, BOOL)
{
    if (!m_bNegotiateAllocator || !OutputConnected())
        return S_OK;
    IMemAllocator* pOutputAllocator = m_pOutput->PeekAllocator();
    if (pOutputAllocator == nullptr)
        return VFW_E_NO_ALLOCATOR;
    ALLOCATOR_PROPERTIES input{};
    ALLOCATOR_PROPERTIES output{};
    HRESULT hr = pAllocator->GetProperties(&input);
    if (FAILED(hr))
        return hr;
    hr = pOutputAllocator->GetProperties(&output);
    if (FAILED(hr))
        return hr;
    // With sizes translated unchanged, an input of 4096 against an output of 2048 asks for a
    // reconnect with the same media type, because connecting decides the output allocator anew.
    if (output.cbBuffer != TranslateBufferSize(PINDIR_OUTPUT, input.cbBuffer))
        return m_pOutput->RequestReconnect(&m_pOutput->CurrentMediaType());
    return S_OK;
}

HRESULT CVorlTransformFilter::DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pProperties)
{
    if (!m_bNegotiateAllocator)
        return S_OK;
    // The input's translated size replaces whatever size downstream proposed. Without an input
    // allocator the proposed size stands.
    if (InputConnected() && m_pInput->PeekAllocator() != nullptr) {
        ALLOCATOR_PROPERTIES input{};
        HRESULT hr = m_pInput->PeekAllocator()->GetProperties(&input);
        if (FAILED(hr))
            return hr;
        pProperties->cbBuffer = TranslateBufferSize(PINDIR_OUTPUT, input.cbBuffer);
    }
    // Count and size are raised to at least 1, so that a proposal of zeros still requests a real
    // buffer.
    if (pProperties->cBuffers <= 0)
        pProperties->cBuffers = 1;
    if (pProperties->cbBuffer <= 0)
        pProperties->cbBuffer = 1;
    ALLOCATOR_PROPERTIES actual{};
    HRESULT hr = pAllocator->SetProperties(pProperties, &actual);
    if (FAILED(hr))
        return hr;
    // SetProperties can succeed and yet grant less than was asked, so the actual values decide:
    // 4096 bytes requested and 2048 granted gives E_FAIL, while larger values pass.
    const bool granted = actual.cBuffers >= pProperties->cBuffers && actual.cbBuffer >= pProperties->cbBuffer &&
                         actual.cbAlign >= pProperties->cbAlign;
    return granted ? S_OK : E_FAIL;
}
