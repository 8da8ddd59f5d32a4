// IVDxPin of the output pin: the attachment object and the stream-enabled flag are handed to the
// nearest framework pins downstream, the preroll count is the largest of theirs.
#include "vdxbaseclasses/vorloutputpin.h"

#include "vdxbaseclasses/vorlbasefilter.h"
#include "vdxbaseclasses/vorlheld.h"
#include "vdxbaseclasses/vorlpinshared.h"

#include <algorithm>

using Vorlane::Held;

STDMETHODIMP CVorlOutputPin::GetAttachment(IUnknown** ppAttachment)
{
    return Vorlane::Pins::GetAttachment(m_pAttachment, ppAttachment);
}

// The content is copied into the pin's own object rather than the pointer being swapped, so input
// pins downstream that already share this object see the new content without another push.
STDMETHODIMP CVorlOutputPin::SetAttachment(IUnknown* pAttachment)
{
    CheckPointer(pAttachment, E_POINTER);
    if (m_pAttachment == nullptr)
        return E_FAIL;
    return AttachmentMethod12(pAttachment);
}

// Hands the same pointer to the nearest framework pins downstream. A refusal stops the push, so
// pins later in the list keep the object they had; with nothing connected the walk finds no pin
// and the result is S_OK.
STDMETHODIMP CVorlOutputPin::UpdateAttachment()
{
    IUnknown* pAttachment = m_pAttachment;
    return Vorlane::Pins::PushToNearestVDxPins(
        this, PINDIR_OUTPUT, [pAttachment](IVDxPin* pPin) { return pPin->SetAttachment(pAttachment); });
}

STDMETHODIMP CVorlOutputPin::QueryAttachmentA(IVDxAttachmentA** ppAttachmentA)
{
    return Vorlane::Pins::QueryAttachment(m_pAttachment, IID_IVDxAttachmentA, reinterpret_cast<void**>(ppAttachmentA));
}

STDMETHODIMP CVorlOutputPin::SetAttachmentA(LONG_PTR value)
{
    Held<IVDxAttachmentA> attachment;
    HRESULT hr = QueryAttachmentA(attachment.Out());
    // Without an object the query answers E_FAIL, and attachment.p must not be used then.
    if (FAILED(hr))
        return hr;
    return attachment.p->SetValueA(value);
}

STDMETHODIMP CVorlOutputPin::QueryAttachmentB(IVDxAttachmentB** ppAttachmentB)
{
    return Vorlane::Pins::QueryAttachment(m_pAttachment, IID_IVDxAttachmentB, reinterpret_cast<void**>(ppAttachmentB));
}

STDMETHODIMP CVorlOutputPin::SetAttachmentB(LONG_PTR value)
{
    Held<IVDxAttachmentB> attachment;
    HRESULT hr = QueryAttachmentB(attachment.Out());
    if (FAILED(hr))
        return hr;
    return attachment.p->SetValueB(value);
}

STDMETHODIMP CVorlOutputPin::GetStreamEnabled(BOOL* pbEnabled)
{
    *pbEnabled = m_bStreamEnabled;
    return S_OK;
}

STDMETHODIMP CVorlOutputPin::SetStreamEnabled(BOOL bEnabled)
{
    // The flag is stored before the push because UpdateStreamEnabled sends the member, not the
    // argument. It stays stored when the push fails.
    m_bStreamEnabled = bEnabled;
    // An unconnected pin only remembers the flag; CompleteConnect pushes it once there is a peer.
    return m_pInputPin != nullptr ? UpdateStreamEnabled() : S_OK;
}

STDMETHODIMP CVorlOutputPin::UpdateStreamEnabled()
{
    // One read of the atomic serves the whole push, so the pins reached get the same value even if
    // another thread changes the flag meanwhile.
    const BOOL bEnabled = m_bStreamEnabled;
    return Vorlane::Pins::PushToNearestVDxPins(
        this, PINDIR_OUTPUT, [bEnabled](IVDxPin* pPin) { return pPin->SetStreamEnabled(bEnabled); });
}

STDMETHODIMP CVorlOutputPin::GetPreroll(DWORD* pdwPreroll)
{
    *pdwPreroll = m_dwPreroll;
    return S_OK;
}

STDMETHODIMP CVorlOutputPin::SetPreroll(DWORD dwPreroll)
{
    // The count is kept even when the filter's handler below returns a failure.
    m_dwPreroll = dwPreroll;
    if (m_pFilter == nullptr)
        return S_OK;
    return VorlFilter()->OnOutputPrerollChanged(this, dwPreroll);
}

// Asks the nearest framework pins downstream and keeps the largest count, so the most demanding
// branch is served: answers of 2, 5 and 3 store 5. With no such pin 0 is stored; a failed walk
// leaves the old count untouched.
STDMETHODIMP CVorlOutputPin::UpdatePreroll()
{
    CVorlInterfaceList downstream;
    HRESULT hr = Vorlane::Pins::FindNearestVDxPins(this, PINDIR_OUTPUT, downstream);
    if (FAILED(hr))
        return hr;
    DWORD largest = 0;
    for (size_t i = 0; i < downstream.Count(); ++i) {
        DWORD preroll = 0;
        if (FAILED(downstream.At<IVDxPin>(i)->GetPreroll(&preroll)))
            break;
        largest = std::max(largest, preroll);
    }
    // Going through SetPreroll, not the member, lets the filter hear of the new count.
    return SetPreroll(largest);
}
