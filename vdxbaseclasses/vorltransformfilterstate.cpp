// CVorlTransformFilter's Stop and Pause: streaming starts and stops under the streaming lock, so that
// neither overlaps a sample in flight; without an input connection the filter pauses on its own and
// tells downstream once that no sample will come.
#include "vdxbaseclasses/vorltransformfilter.h"

#include "vdxbaseclasses/vorltransforminputpin.h"
#include "vdxbaseclasses/vorltransformoutputpin.h"

STDMETHODIMP CVorlTransformFilter::Stop()
{
    CAutoLock lock(&m_csFilter);
    if (m_State == State_Stopped)
        return S_OK;
    if (!InputConnected() || !OutputConnected()) {
        m_bEndOfStreamDelivered = FALSE;
        return CVorlBaseFilter::Stop();
    }
    // The input goes inactive before the streaming lock is taken: its decommitted allocator releases
    // an upstream thread that waits for a buffer, so a Receive holding the lock can finish.
    m_pInput->Inactive();
    CAutoLock streamingLock(&m_csStreaming);
    m_pOutput->Inactive();
    HRESULT hr = StopStreaming();
    if (FAILED(hr))
        return hr;
    m_bEndOfStreamDelivered = FALSE;
    return CVorlBaseFilter::Stop();
}

STDMETHODIMP CVorlTransformFilter::Pause()
{
    CAutoLock lock(&m_csFilter);
    if (m_State == State_Paused)
        return S_OK;
    if (!InputConnected()) {
        // No sample can ever come: one end of stream keeps downstream from waiting for one.
        if (m_pOutput != nullptr && !m_bEndOfStreamDelivered) {
            m_pOutput->DeliverEndOfStream();
            m_bEndOfStreamDelivered = TRUE;
        }
        m_State = State_Paused;
        return S_OK;
    }
    if (!OutputConnected()) {
        m_State = State_Paused;
        return S_OK;
    }
    if (m_State == State_Stopped) {
        CAutoLock streamingLock(&m_csStreaming);
        HRESULT hr = StartStreaming();
        if (FAILED(hr))
            return hr;
    }
    return CVorlBaseFilter::Pause();
}
