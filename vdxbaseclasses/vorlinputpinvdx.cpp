// IVDxPin of the input pin: the attachment object and the stream-enabled flag are taken from the
// nearest framework pin upstream, the preroll count is handed to every one of them.
#include "vdxbaseclasses/vorlinputpin.h"

#include "vdxbaseclasses/vorlbasefilter.h"
#include "vdxbaseclasses/vorlheld.h"
#include "vdxbaseclasses/vorlpinshared.h"

using Vorlane::Held;

STDMETHODIMP CVorlInputPin::GetAttachment(IUnknown** ppAttachment)
{
    return Vorlane::Pins::GetAttachment(m_pAttachment, ppAttachment);
}

STDMETHODIMP CVorlInputPin::SetAttachment(IUnknown* pAttachment)
{
    if (!IsStopped())
        return E_FAIL;
    // The new object gains its reference before the old one loses its own, so passing in the
    // object already held cannot drop its last reference midway.
    if (pAttachment != nullptr)
        pAttachment->AddRef();
    if (m_pAttachment != nullptr)
        m_pAttachment->Release();
    m_pAttachment = pAttachment;
    // The filter is told only after the pointer is stored, so code that reads the attachment from
    // this notification sees the new object.
    VorlFilter()->OnPinChanged(this);
    return S_OK;
}

STDMETHODIMP CVorlInputPin::UpdateAttachment()
{
    Held<IUnknown> attachment;
    CVorlInterfaceList upstream;
    // Only the first pin found is asked. When the walk fails, finds no pin, or that pin's call
    // fails, the pointer stays null and the call below clears the attachment.
    if (SUCCEEDED(Vorlane::Pins::FindNearestVDxPins(this, PINDIR_INPUT, upstream)) && !upstream.Empty()) {
        if (FAILED(upstream.At<IVDxPin>(0)->GetAttachment(attachment.Out())))
            attachment.p = nullptr;
    }
    // SetAttachment takes its own reference and also makes the stopped check, so on a running
    // filter the walk is done but E_FAIL comes back and the old object stays.
    return SetAttachment(attachment.p);
}

STDMETHODIMP CVorlInputPin::QueryAttachmentA(IVDxAttachmentA** ppAttachmentA)
{
    return Vorlane::Pins::QueryAttachment(m_pAttachment, IID_IVDxAttachmentA, reinterpret_cast<void**>(ppAttachmentA));
}

STDMETHODIMP CVorlInputPin::SetAttachmentA(LONG_PTR)
{
    return E_FAIL;
}

STDMETHODIMP CVorlInputPin::QueryAttachmentB(IVDxAttachmentB** ppAttachmentB)
{
    return Vorlane::Pins::QueryAttachment(m_pAttachment, IID_IVDxAttachmentB, reinterpret_cast<void**>(ppAttachmentB));
}

STDMETHODIMP CVorlInputPin::SetAttachmentB(LONG_PTR)
{
    return E_FAIL;
}

STDMETHODIMP CVorlInputPin::GetStreamEnabled(BOOL* pbEnabled)
{
    *pbEnabled = IsStreamEnabled();
    return S_OK;
}

STDMETHODIMP CVorlInputPin::SetStreamEnabled(BOOL bEnabled)
{
    m_bStreamEnabled = bEnabled;
    VorlFilter()->OnInputEnabledChanged(this, bEnabled);
    return S_OK;
}

STDMETHODIMP CVorlInputPin::UpdateStreamEnabled()
{
    // Enabled is the default: with no framework pin upstream, or one whose call fails without
    // writing the flag, the stream counts as enabled.
    BOOL bEnabled = TRUE;
    CVorlInterfaceList upstream;
    if (SUCCEEDED(Vorlane::Pins::FindNearestVDxPins(this, PINDIR_INPUT, upstream)) && !upstream.Empty())
        upstream.At<IVDxPin>(0)->GetStreamEnabled(&bEnabled);
    // Going through the setter tells the filter even when the value is the same as before.
    return SetStreamEnabled(bEnabled);
}

STDMETHODIMP CVorlInputPin::GetPreroll(DWORD* pdwPreroll)
{
    *pdwPreroll = m_dwPreroll;
    return S_OK;
}

STDMETHODIMP CVorlInputPin::SetPreroll(DWORD dwPreroll)
{
    m_dwPreroll = dwPreroll;
    return UpdatePreroll();
}

STDMETHODIMP CVorlInputPin::UpdatePreroll()
{
    // The count is read once, so every pin reached by this walk is given the same number even if
    // the member changes meanwhile.
    const DWORD dwPreroll = m_dwPreroll;
    return Vorlane::Pins::PushToNearestVDxPins(this, PINDIR_INPUT,
                                               [dwPreroll](IVDxPin* pPin) { return pPin->SetPreroll(dwPreroll); });
}
