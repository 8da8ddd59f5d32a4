// CVorlInputPin: the framework's input pin. A DirectShow input pin with IVDxPin that counts its own
// references, shares the attachment object of the nearest framework pin upstream, keeps a stream-enabled
// flag and a preroll count, connects only behind a framework pin, offers the framework allocator, and
// changes its media type or breaks its connection only while its filter is stopped.
#pragma once

#include "include/vdxinterfaces.h"
#include "platform/dshow/streams.h"
#include "vdxbaseclasses/vorlattachmentmethods.h"
#include "vdxbaseclasses/vorlpinreferences.h"

#include <atomic>

class CVorlBaseFilter;

class CVorlInputPin : public CBaseInputPin, public IVDxPin
{
public:
    // pLock is the filter lock. phr is not written.
    CVorlInputPin(LPCWSTR pObjectName, CVorlBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName);
    // Releases the attachment object, then the allocator.
    ~CVorlInputPin() override;

    // Every interface part counts on the pin itself (it is made without an outer object).
    DECLARE_IUNKNOWN
    // IVDxObject: the pin object itself; IVDxPin; then CBaseInputPin's.
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    // The pin's own count; the last release deletes the pin, also while its filter lives. While anyone
    // but the filter's list holds the pin, the pin holds its filter.
    ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
    ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;
    // The filter list's reference, which does not hold the filter.
    void AddListReference();
    void ReleaseListReference();

    // Stopped only (else E_FAIL, nothing changed): copies the type, then UpdateAttachment's result.
    HRESULT SetMediaType(const CMediaType* pmt) override;
    // FindUpstreamVDxPin's failure, else VFW_E_INVALID_DIRECTION for a pin of this pin's direction.
    HRESULT CheckConnect(IPin* pPin) override;
    // Stopped only (else E_FAIL): decommits and drops the allocator (a failed Decommit is returned and
    // keeps both), drops the attachment object and tells the filter (OnPinChanged).
    HRESULT BreakConnect() override;
    // VFW_E_WRONG_STATE when stopped; S_FALSE while flushing (the sample is dropped);
    // VFW_E_RUNTIME_ERROR after a run-time error; then S_OK when enabled, S_FALSE when disabled.
    HRESULT CheckStreaming() override;

    virtual BOOL IsStreamEnabled();
    // Asks the graph once to reconnect this pin with the type; S_OK for every further request until
    // the pin accepts an allocator.
    virtual HRESULT RequestReconnect(const AM_MEDIA_TYPE* pmt);
    // S_OK when a framework pin is found upstream of pOtherPin, directly or through filters with one
    // input pin; E_FAIL when the chain starts at a source without one; the failure of a pin call.
    virtual HRESULT FindUpstreamVDxPin(IPin* pOtherPin);
    VORL_ATTACHMENT_METHODS

    // IPin
    // The filter's CheckReceiveConnection, the platform's ReceiveConnection, then UpdateStreamEnabled.
    STDMETHODIMP ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) override;
    // The platform's Disconnect; on success (S_OK or S_FALSE) the connection message with lParam 0.
    STDMETHODIMP Disconnect() override;
    // The pin's index in its filter + 1 in decimal, CoTaskMemAlloc'ed; VFW_E_NOT_FOUND outside its lists.
    STDMETHODIMP QueryId(LPWSTR* Id) override;
    // Set / clear the flushing flag (the end also the run-time error) under the pin lock, only on a
    // change; nothing is passed on.
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    // IMemInputPin
    // The pin's allocator with a reference, a framework allocator made by class id on first use.
    STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override;
    // The platform's; the reconnect request is armed again whatever its result; on success the
    // connection message with lParam 1.
    STDMETHODIMP NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) override;

    // IVDxPin (pulls the attachment and flag from upstream, pushes the preroll count upstream)
    STDMETHODIMP GetAttachment(IUnknown** ppAttachment) override;
    // Stopped only (else E_FAIL, nothing changed): stores the object (null clears it), tells the filter.
    STDMETHODIMP SetAttachment(IUnknown* pAttachment) override;
    STDMETHODIMP UpdateAttachment() override;
    STDMETHODIMP QueryAttachmentA(IVDxAttachmentA** ppAttachmentA) override;
    // E_FAIL: an input pin does not write the attachment.
    STDMETHODIMP SetAttachmentA(LONG_PTR value) override;
    STDMETHODIMP QueryAttachmentB(IVDxAttachmentB** ppAttachmentB) override;
    STDMETHODIMP SetAttachmentB(LONG_PTR value) override;
    STDMETHODIMP GetStreamEnabled(BOOL* pbEnabled) override;
    // Stores the flag and tells the filter (OnInputEnabledChanged, result ignored); S_OK in any state.
    STDMETHODIMP SetStreamEnabled(BOOL bEnabled) override;
    STDMETHODIMP UpdateStreamEnabled() override;
    STDMETHODIMP GetPreroll(DWORD* pdwPreroll) override;
    // Stores the count, then UpdatePreroll's result.
    STDMETHODIMP SetPreroll(DWORD dwPreroll) override;
    STDMETHODIMP UpdatePreroll() override;

protected:
    CVorlBaseFilter* VorlFilter() const;

    IUnknown* m_pAttachment;                    // shared with the nearest framework pin upstream; one reference
    std::atomic<BOOL> m_bStreamEnabled;         // read on the streaming thread
    std::atomic<BOOL> m_bReconnectRequested;
    std::atomic<DWORD> m_dwPreroll;             // samples of this stream asked of upstream

private:
    CVorlPinReferences m_references;
};
