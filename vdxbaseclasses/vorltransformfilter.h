// CVorlTransformFilter: a framework filter with exactly one input and one output pin that transforms
// each received sample into a delivered one. It makes its pins on first use, defines the transform
// hooks a derived filter fills in, stops and pauses with the streaming lock so that no sample is in
// flight, and passes end of stream, flushes and new segments from the input to the output.
#pragma once

#include "vdxbaseclasses/vorlbasefilter.h"

class CVorlTransformInputPin;
class CVorlTransformOutputPin;

class CVorlTransformFilter : public CVorlBaseFilter
{
public:
    CVorlTransformFilter(LPCWSTR pObjectName, LPUNKNOWN pUnk, REFCLSID clsid);

    // 2, also before the pins exist.
    int GetPinCount() override;
    // Makes both pins on the first call (under the filter lock; a failed output pin removes the input
    // pin again and gives null); then 0 the input, 1 the output, else null.
    CBasePin* GetPin(int n) override;
    // A CVorlTransformInputPin / CVorlTransformOutputPin on the filter lock; E_OUTOFMEMORY without
    // memory; the output pin's constructor result otherwise.
    HRESULT CreateInputPin(LPCWSTR pObjectName, BSTR bstrPinName, int pinNumber, CVorlInputPin** ppPin) override;
    HRESULT CreateOutputPin(LPCWSTR pObjectName, BSTR bstrPinName, int pinNumber, CVorlOutputPin** ppPin) override;
    // The base operation, then m_pInput / m_pOutput = element 0 (null on failure).
    HRESULT AddInputPin() override;
    HRESULT AddOutputPin() override;
    // "Input" / "Output" whatever the number.
    HRESULT GetInputPinName(int pinNumber, BSTR* pbstrName) override;
    HRESULT GetOutputPinName(int pinNumber, BSTR* pbstrName) override;
    // The input pin's attachment goes to the output pin's SetAttachment (its failure is returned and
    // no message sent); then the data-change message.
    HRESULT OnPinChanged(CBasePin* pPin) override;

    // IMediaFilter, under the filter lock. Stop: input inactive, streaming lock, output inactive,
    // StopStreaming, base Stop. Pause: without an input connection one end of stream downstream per
    // stop; StartStreaming under the streaming lock when leaving State_Stopped; base Pause.
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;

    // Transform hooks, in slot order. pins pass their own direction where one is taken.
    // S_OK accepts the type; S_FALSE or a failure refuses it.
    virtual HRESULT CheckInputType(const CMediaType* pmtIn) = 0;
    virtual HRESULT CheckOutputType(const CMediaType* pmtOut);       // S_FALSE
    // The output type at a position; VFW_S_NO_MORE_ITEMS past the last.
    virtual HRESULT GetMediaType(int iPosition, CMediaType* pMediaType); // E_UNEXPECTED
    virtual HRESULT CheckTransform(const CMediaType* pmtIn, const CMediaType* pmtOut); // S_OK
    virtual HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt);     // S_OK
    // Fills pSampleOut from pSampleIn; any success delivers pSampleOut.
    virtual HRESULT Transform(IMediaSample* pSampleIn, IMediaSample* pSampleOut);     // E_UNEXPECTED
    // Sizes the output allocator (negotiation off: S_OK, nothing done).
    virtual HRESULT DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pProperties);
    // Negotiation off or output unconnected: E_NOTIMPL; else the downstream pin's, sizes translated.
    virtual HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProperties);
    // Negotiation off or output unconnected: S_OK; a mismatching output buffer size asks the output
    // pin to reconnect.
    virtual HRESULT NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly);
    virtual HRESULT StartStreaming();                                // S_OK, under both locks
    virtual HRESULT StopStreaming();                                 // S_OK, under both locks
    // S_FALSE: the output pin passes the message upstream.
    virtual HRESULT AlterQuality(Quality q);
    virtual HRESULT CheckConnect(PIN_DIRECTION direction, IPin* pPin);  // S_OK
    virtual HRESULT BreakConnect(PIN_DIRECTION direction);              // S_OK
    // With m_bShareMediaType and differing types, asks the other connected pin to reconnect.
    virtual HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* pReceivePin);
    // Called by the input pin with the streaming lock held, after the platform's checks of the sample.
    // A sample of a stream other than the media stream is delivered as it is; otherwise an output
    // sample is got, stamped, transformed and delivered. A disabled output pin commits no allocator:
    // its samples are dropped (S_OK) before a buffer is asked for.
    virtual HRESULT Receive(IMediaSample* pSample);
    // The output pin's DeliverEndOfStream (S_OK without one). Streaming lock held.
    virtual HRESULT EndOfStream();
    // The output pin's DeliverBeginFlush / DeliverEndFlush when connected, else S_OK. Filter lock held.
    virtual HRESULT BeginFlush();
    virtual HRESULT EndFlush();
    // The output pin's DeliverNewSegment (S_OK without one). No lock.
    virtual HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);
    // PINDIR_INPUT: an output-side size to an input-side one; PINDIR_OUTPUT the other way. Unchanged.
    virtual long TranslateBufferSize(PIN_DIRECTION direction, long lBufferSize);

    CVorlTransformInputPin* InputPin() const { return m_pInput; }
    CVorlTransformOutputPin* OutputPin() const { return m_pOutput; }
    BOOL SharesMediaType() const { return m_bShareMediaType; }
    // The pin exists and is connected.
    bool InputConnected() const;
    bool OutputConnected() const;

protected:
    CVorlTransformInputPin* m_pInput;     // element 0 of m_inputPins; the list holds its reference
    CVorlTransformOutputPin* m_pOutput;   // element 0 of m_outputPins; likewise
    BOOL m_bEndOfStreamDelivered;         // Pause without an input sent one downstream; cleared by Stop
    // Options a derived filter's constructor may set before the pins are made.
    BOOL m_bShareMediaType;               // both pins carry one media type
    BOOL m_bNegotiateAllocator;           // buffer sizes are negotiated through the filter
    BOOL m_bUseOutputQueue;               // handed to the output pin
};
