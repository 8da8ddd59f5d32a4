// CVorlTransformInputPin: the input pin of CVorlTransformFilter. It hands type checks, connection steps,
// allocator negotiation and the streaming calls to its filter, holding the streaming lock while a
// sample or an end of stream passes and the filter lock during a flush.
#pragma once

#include "vdxbaseclasses/vorlinputpin.h"

class CVorlTransformFilter;

class CVorlTransformInputPin : public CVorlInputPin
{
public:
    CVorlTransformInputPin(LPCWSTR pObjectName, CVorlTransformFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                           LPCWSTR pName);
    ~CVorlTransformInputPin() override;

    // The filter's CheckInputType (a failure refuses with S_FALSE); with the output connected, the
    // shared-type test or CheckTransform against the output type.
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    // Stopped: copy and UpdateAttachment; in any state the filter's CheckInputType and SetMediaType.
    // Results not looked at: S_OK.
    HRESULT SetMediaType(const CMediaType* pmt) override;
    // The filter's CheckConnect, then CVorlInputPin's.
    HRESULT CheckConnect(IPin* pPin) override;
    // The filter's BreakConnect (result ignored), then CVorlInputPin's result.
    HRESULT BreakConnect() override;
    // The filter's CompleteConnect: a failure is returned, any success S_OK.
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    // VFW_E_NOT_CONNECTED when the output is unconnected, VFW_E_WRONG_STATE when stopped, S_FALSE while
    // flushing (a flushed sample is dropped: it neither reaches the output nor advances the
    // transform), VFW_E_RUNTIME_ERROR after a run-time error, else S_OK. The stream-enabled flag is
    // not tested.
    HRESULT CheckStreaming() override;

    // IPin
    // Shared media type: the types of the pin the output is connected to (VFW_E_NOT_CONNECTED).
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
    // Under the streaming lock: CheckStreaming, then the filter's EndOfStream.
    STDMETHODIMP EndOfStream() override;
    // Under the filter lock: the pin's own flush flag, then the filter's (when the output is connected).
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    // Stores the segment, then the filter's NewSegment. No lock.
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

    // IMemInputPin
    // The filter's NotifyAllocator first (a failure keeps the previous allocator), then CVorlInputPin's.
    STDMETHODIMP NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;
    // Under the streaming lock: the platform's checks; only exactly S_OK reaches the filter's Receive.
    STDMETHODIMP Receive(IMediaSample* pSample) override;

    // The allocator that upstream chose for this pin, no reference taken; null before one is notified.
    IMemAllocator* PeekAllocator() const { return m_pAllocator; }

protected:
    CVorlTransformFilter* m_pTransformFilter;   // no reference: the filter owns the pin
};
