// CVorlOutputPin: the framework's output pin. A DirectShow output pin with IVDxPin that counts its own
// references, owns an attachment object that the input pins downstream share, drops samples while its
// stream is disabled, keeps the preroll count asked for downstream, uses a downstream allocator only when
// it is a framework allocator, can deliver through an output queue, and passes each flush on once.
#pragma once

#include "include/vdxinterfaces.h"
#include "platform/dshow/streams.h"
#include "vdxbaseclasses/vorlattachmentmethods.h"
#include "vdxbaseclasses/vorlpinreferences.h"

#include <atomic>

class CVorlBaseFilter;

class CVorlOutputPin : public CBaseOutputPin, public IVDxPin
{
public:
    // pLock is the filter lock. Makes the attachment object by class id; when that fails its HRESULT
    // is written to *phr and the pin has none (the filter then destroys it).
    CVorlOutputPin(LPCWSTR pObjectName, CVorlBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName,
                   BOOL bUseOutputQueue);
    // Deletes an output queue that still exists and releases the attachment object.
    ~CVorlOutputPin() override;

    DECLARE_IUNKNOWN
    // IVDxObject: the pin object itself; IVDxPin; then CBasePin's.
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    // The pin's own count, as the input pin's.
    ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
    ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;
    void AddListReference();
    void ReleaseListReference();

    // Called with the filter lock held. Disabled or unconnected: S_OK, nothing made or committed.
    // Otherwise the output queue when queueing is on, then the allocator's Commit
    // (VFW_E_NO_ALLOCATOR without one).
    HRESULT Active() override;
    // Deletes the queue, clears the run-time error, decommits (VFW_E_NO_ALLOCATOR without allocator).
    HRESULT Inactive() override;
    // Decides the allocator; the connection message (lParam 1); when connected, pushes the flag
    // downstream (a failure is returned) and pulls the preroll count, whose result is returned.
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    // Takes the downstream allocator only when it answers IVDxMemAllocator and DecideBufferSize takes it;
    // otherwise the framework allocator. The downstream pin's NotifyAllocator decides.
    HRESULT DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc) override;
    // Disabled: S_OK, the sample dropped. Then through the queue, else the downstream Receive
    // (VFW_E_NOT_CONNECTED when unconnected). Streaming thread.
    HRESULT Deliver(IMediaSample* pSample) override;
    // The framework allocator, made by class id.
    HRESULT InitAllocator(IMemAllocator** ppAlloc) override;
    // Through the queue when there is one, else to the connected pin (result ignored); S_OK.
    HRESULT DeliverEndOfStream() override;
    // Passed on once per begin/end pair (results ignored); S_OK. Called with the filter lock held.
    HRESULT DeliverBeginFlush() override;
    HRESULT DeliverEndFlush() override;
    // Through the queue (S_OK), else the connected pin's result; VFW_E_NOT_CONNECTED when unconnected.
    HRESULT DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

    virtual BOOL IsStreamEnabled();
    // Asks the graph once to reconnect this pin with the type; armed again by the next Connect.
    virtual HRESULT RequestReconnect(const AM_MEDIA_TYPE* pmt);
    // Take effect at the next Active; a queue that exists keeps its parameters.
    virtual void SetUseOutputQueue(BOOL bUseOutputQueue);
    virtual void SetOutputQueueParameters(BOOL bAuto, BOOL bQueue, LONG lBatchSize, BOOL bBatchExact,
                                          LONG lListSize, DWORD dwPriority);
    VORL_ATTACHMENT_METHODS

    // IPin
    // Arms the reconnect request again, then the platform's Connect.
    STDMETHODIMP Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) override;
    // The platform's; on success (S_OK or S_FALSE) the connection message with lParam 0 and the preroll
    // count 0 (the filter is not told).
    STDMETHODIMP Disconnect() override;
    // As the input pin's.
    STDMETHODIMP QueryId(LPWSTR* Id) override;
    // IQualityControl: E_NOTIMPL.
    STDMETHODIMP Notify(IBaseFilter* pSelf, Quality q) override;

    // IVDxPin (pushes the attachment and flag downstream, pulls the preroll count from downstream)
    STDMETHODIMP GetAttachment(IUnknown** ppAttachment) override;
    // The pin's own object takes over the given one's content (E_POINTER for null, E_FAIL without an
    // object of its own); the pointer held does not change.
    STDMETHODIMP SetAttachment(IUnknown* pAttachment) override;
    STDMETHODIMP UpdateAttachment() override;
    STDMETHODIMP QueryAttachmentA(IVDxAttachmentA** ppAttachmentA) override;
    // IVDxAttachmentA::SetValueA / IVDxAttachmentB::SetValueB of the pin's own object.
    STDMETHODIMP SetAttachmentA(LONG_PTR value) override;
    STDMETHODIMP QueryAttachmentB(IVDxAttachmentB** ppAttachmentB) override;
    STDMETHODIMP SetAttachmentB(LONG_PTR value) override;
    STDMETHODIMP GetStreamEnabled(BOOL* pbEnabled) override;
    // Stores the flag; when connected, UpdateStreamEnabled's result.
    STDMETHODIMP SetStreamEnabled(BOOL bEnabled) override;
    STDMETHODIMP UpdateStreamEnabled() override;
    STDMETHODIMP GetPreroll(DWORD* pdwPreroll) override;
    // Stores the count, then the filter's OnOutputPrerollChanged's result.
    STDMETHODIMP SetPreroll(DWORD dwPreroll) override;
    STDMETHODIMP UpdatePreroll() override;

protected:
    CVorlBaseFilter* VorlFilter() const;

    IUnknown* m_pAttachment;                    // the pin's own IVDxObject; one reference; never replaced
    BOOL m_bFlushingDownstream;                 // guarded by the filter lock
    std::atomic<BOOL> m_bReconnectRequested;
    std::atomic<BOOL> m_bStreamEnabled;         // read on the streaming thread
    std::atomic<DWORD> m_dwPreroll;             // samples of this stream wanted downstream
    BOOL m_bAuto;                               // the output queue's parameters, in its constructor's order
    BOOL m_bQueue;
    LONG m_lBatchSize;
    BOOL m_bBatchExact;
    LONG m_lListSize;
    DWORD m_dwPriority;
    BOOL m_bUseOutputQueue;
    COutputQueue* m_pOutputQueue;               // exists from Active to Inactive when queueing is on

private:
    CVorlPinReferences m_references;
};
