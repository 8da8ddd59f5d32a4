// The base filter's dealings with its property page: the notification messages, the page list, and the
// state changes that send the state message.
#include "vdxbaseclasses/vorlbasefilter.h"

#include "vdxbaseclasses/vorlinputpin.h"

void CVorlBaseFilter::SendMessageToWindow(UINT message, LPARAM lParam)
{
    // Loaded once, so the window tested is the window used even if another thread changes it in
    // between. SendMessageW returns only after the window procedure has handled the message, and
    // Stop and Pause wait for that while holding the filter lock.
    const HWND hWnd = m_hNotifyWindow.load();
    if (hWnd != nullptr && message != 0)
        SendMessageW(hWnd, message, 0, lParam);
}

void CVorlBaseFilter::SendStateMessage(LPARAM lParam)
{
    SendMessageToWindow(m_stateMessage.load(), lParam);
}

void CVorlBaseFilter::SendConnectionMessage(LPARAM lParam)
{
    SendMessageToWindow(m_connectionMessage.load(), lParam);
}

void CVorlBaseFilter::SendDataChangeMessage()
{
    SendMessageToWindow(m_dataChangeMessage.load(), 0);
}

STDMETHODIMP CVorlBaseFilter::SetNotifyWindow(HWND hWnd)
{
    m_hNotifyWindow = hWnd;
    // Reports the current state at once: lParam is 1 when stopped, 0 when paused or running.
    // Window and message number may be set in either order, as nothing is sent until both are
    // there.
    SendStateMessage(IsStopped());
    return S_OK;
}

STDMETHODIMP CVorlBaseFilter::SetStateMessage(UINT uMessage)
{
    m_stateMessage = uMessage;
    SendStateMessage(IsStopped());
    return S_OK;
}

STDMETHODIMP CVorlBaseFilter::SetConnectionMessage(UINT uMessage)
{
    m_connectionMessage = uMessage;
    // Asking for pin 0 makes the pins of a filter that makes them on first use.
    CBasePin* pPin = GetPin(0);
    // Only pin 0 is looked at: lParam is 1 when it is connected, else 0.
    if (pPin != nullptr)
        SendConnectionMessage(pPin->IsConnected());
    return S_OK;
}

STDMETHODIMP CVorlBaseFilter::SetDataChangeMessage(UINT uMessage)
{
    m_dataChangeMessage = uMessage;
    if (GetPin(0) != nullptr)
        SendDataChangeMessage();
    return S_OK;
}

HRESULT CVorlBaseFilter::OnPinChanged(CBasePin*)
{
    SendDataChangeMessage();
    return S_OK;
}

ULONG CVorlBaseFilter::GetPageCount()
{
    return 0;
}

void CVorlBaseFilter::GetPageClsids(ULONG, CLSID*)
{
}

STDMETHODIMP CVorlBaseFilter::GetPages(CAUUID* pPages)
{
    CheckPointer(pPages, E_POINTER);
    CAutoLock lock(&m_csFilter);
    // One more than the derived filter's own pages: with two of those, count is 3, they fill
    // elements 0 and 1, and the framework's page takes element 2. The caller frees the array with
    // CoTaskMemFree.
    const ULONG count = GetPageCount() + 1;
    pPages->cElems = count;
    pPages->pElems = static_cast<GUID*>(CoTaskMemAlloc(count * sizeof(GUID)));
    if (pPages->pElems == nullptr)
        return E_OUTOFMEMORY;
    pPages->pElems[count - 1] = CLSID_VDxPropertyPage;
    if (count > 1)
        GetPageClsids(count - 1, pPages->pElems);
    return S_OK;
}

STDMETHODIMP CVorlBaseFilter::Stop()
{
    CAutoLock lock(&m_csFilter);
    HRESULT hr = CBaseFilter::Stop();
    if (SUCCEEDED(hr))
        SendStateMessage(IsStopped());
    return hr;
}

STDMETHODIMP CVorlBaseFilter::Pause()
{
    CAutoLock lock(&m_csFilter);
    // Read before CBaseFilter::Pause changes m_State; a pause from running therefore neither
    // disables inputs nor sends a message.
    const bool wasStopped = m_State == State_Stopped;
    if (wasStopped) {
        BOOL bDisable = FALSE;
        if (CheckDisableInputsOnPause(&bDisable) == S_OK) {
            // Done before CBaseFilter::Pause activates the pins, so the inputs are already
            // disabled when streaming starts.
            for (CVorlInputPin* pPin : m_inputPins)
                pPin->SetStreamEnabled(FALSE);
        }
    }
    HRESULT hr = CBaseFilter::Pause();
    if (SUCCEEDED(hr) && wasStopped)
        SendStateMessage(0);
    return hr;
}
