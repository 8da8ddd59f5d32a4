// CBaseOutputPin: an output pin that delivers to the connected pin's IMemInputPin through an
// allocator agreed at connection time.
#pragma once

#include "basepin.h"

class CBaseOutputPin : public CBasePin
{
public:
    CBaseOutputPin(LPCWSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName);
    ~CBaseOutputPin() override;

    // Takes the receiving pin's IMemInputPin (VFW_E_NO_TRANSPORT without one).
    HRESULT CheckConnect(IPin* pPin) override;
    // Decommits and releases the allocator, then releases the IMemInputPin.
    HRESULT BreakConnect() override;
    // Decides the allocator.
    HRESULT CompleteConnect(IPin* pReceivePin) override;

    // The receiver's allocator when it offers one that takes this pin's buffer sizes, else one
    // of InitAllocator; the receiver is told of the choice with NotifyAllocator.
    virtual HRESULT DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc);
    virtual HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* ppropInputRequest) = 0;
    // An empty sample from the agreed allocator; it may block until one is free.
    virtual HRESULT GetDeliveryBuffer(IMediaSample** ppSample, REFERENCE_TIME* pStartTime,
                                      REFERENCE_TIME* pEndTime, DWORD dwFlags);
    virtual HRESULT Deliver(IMediaSample* pSample);
    // The allocator of this layer.
    virtual HRESULT InitAllocator(IMemAllocator** ppAlloc);
    virtual HRESULT DeliverEndOfStream();
    virtual HRESULT DeliverBeginFlush();
    virtual HRESULT DeliverEndFlush();
    virtual HRESULT DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);

    // Commit the allocator when the filter leaves Stopped, decommit it when it stops.
    HRESULT Active() override;
    HRESULT Inactive() override;

    // An output pin receives no stream control calls.
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

protected:
    IMemAllocator* m_pAllocator;   // one reference
    IMemInputPin* m_pInputPin;     // the connected pin's; one reference
};
