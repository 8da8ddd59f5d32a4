// CVorlTransformOutputPin: the output pin of CVorlTransformFilter. It connects only after the filter's
// input pin, hands type checks, media types, buffer sizes, connection steps and quality messages to its
// filter, and offers seeking by passing it upstream through the filter's input pin.
#pragma once

#include "vdxbaseclasses/vorloutputpin.h"

class CVorlTransformFilter;

class CVorlTransformOutputPin : public CVorlOutputPin
{
public:
    CVorlTransformOutputPin(LPCWSTR pObjectName, CVorlTransformFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                            LPCWSTR pName, BOOL bUseOutputQueue);
    // Releases the seeking pass-through first.
    ~CVorlTransformOutputPin() override;

    // IMediaPosition and IMediaSeeking through a pass-through made on first use; then CVorlOutputPin's.
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Shared type: CheckInputType and the input's type or its upstream pin's QueryAccept; otherwise
    // CheckOutputType and CheckTransform. A refusing check gives S_FALSE.
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    // Copies the type, then the filter's SetMediaType; S_OK.
    HRESULT SetMediaType(const CMediaType* pmt) override;
    // E_UNEXPECTED while the input is unconnected; the filter's CheckConnect; the platform's.
    HRESULT CheckConnect(IPin* pPin) override;
    // The filter's BreakConnect (result ignored), then the platform's.
    HRESULT BreakConnect() override;
    // CVorlOutputPin's, then the filter's CompleteConnect.
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    // Under the filter lock: the filter's types once the input is connected, else VFW_S_NO_MORE_ITEMS.
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    // The filter's DecideBufferSize.
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProperties) override;

    // IPin
    // E_FAIL while the filter's input is unconnected; else CVorlOutputPin's.
    STDMETHODIMP Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) override;
    // Shared media type: the types of the pin the input is connected to (VFW_E_NOT_CONNECTED).
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
    // IQualityControl: the filter's AlterQuality; exactly S_FALSE passes the message upstream.
    STDMETHODIMP Notify(IBaseFilter* pSelf, Quality q) override;

    // The allocator decided for the connection and the downstream pin's IMemInputPin, no reference
    // taken; null while unconnected.
    IMemAllocator* PeekAllocator() const { return m_pAllocator; }
    IMemInputPin* ConnectedMemInputPin() const { return m_pInputPin; }

protected:
    CVorlTransformFilter* m_pTransformFilter;   // no reference: the filter owns the pin
    IUnknown* m_pPosition;                      // seeking pass-through; null until first asked for
};
