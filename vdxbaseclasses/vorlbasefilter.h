// CVorlBaseFilter: the framework's filter base. It holds the filter's framework pins in two lists,
// makes, numbers, names and finds them, notifies a property-page window by window messages, lists the
// property pages, finds the nearest framework pins up and down the graph, passes the stream-enabled
// flag downstream and the preroll counts upstream, and copies a received sample's properties onto the
// sample delivered for it. Returns HRESULTs and throws nothing of its own.
#pragma once

#include "include/vdxinterfaces.h"
#include "platform/dshow/streams.h"
#include "vdxbaseclasses/vorlinterfacelist.h"

#include <atomic>
#include <vector>

class CVorlInputPin;
class CVorlOutputPin;

// The derived filter makes and counts the pins (CreateInputPin, CreateOutputPin, GetPinCount) and
// declares the IUnknown methods of the CPersistStream, ISpecifyPropertyPages and
// IVDxNotifyPropertyPage parts (delegating to the owner, DECLARE_IUNKNOWN).
class CVorlBaseFilter : public CBaseFilter,
                        public CPersistStream,
                        public ISpecifyPropertyPages,
                        public IVDxNotifyPropertyPage
{
public:
    // The filter lock is CBaseFilter's lock; clsid is the answer of IPersist::GetClassID.
    CVorlBaseFilter(LPCWSTR pObjectName, LPUNKNOWN pUnk, REFCLSID clsid);
    // Releases every pin of both lists. A pin that anyone else holds keeps the filter alive, so this
    // runs only when the lists are the pins' last holders.
    ~CVorlBaseFilter() override;

    // IVDxNotifyPropertyPage, IPersistStream and ISpecifyPropertyPages, then CBaseFilter's.
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Inputs first, then outputs, in list order; null for n < 0 or past the end.
    CBasePin* GetPin(int n) override;

    // Makes a pin of the derived filter's class, no reference taken (inserting it takes the first);
    // E_OUTOFMEMORY without memory. pObjectName names the object, bstrPinName is the pin's name (the pin copies it).
    virtual HRESULT CreateInputPin(LPCWSTR pObjectName, BSTR bstrPinName, int pinNumber, CVorlInputPin** ppPin) = 0;
    virtual HRESULT CreateOutputPin(LPCWSTR pObjectName, BSTR bstrPinName, int pinNumber, CVorlOutputPin** ppPin) = 0;
    // The nearest pins (or filters) answering iid behind pStartPin in the given direction; see
    // WalkConnectedVDxPins.
    virtual HRESULT FindConnectedVDxPins(PIN_DIRECTION direction, IPin* pStartPin, REFIID iid,
                                         CVorlInterfaceList& found);
    // Under the filter lock: the next pin number, its name, the new pin, inserted. On any failure the
    // number is restored, a made pin is deleted and that failure returned.
    virtual HRESULT AddInputPin();
    virtual HRESULT AddOutputPin();
    // Under the filter lock: appends the pin and takes one reference on it; S_OK. The pin version
    // is not changed.
    virtual HRESULT InsertInputPin(CVorlInputPin* pPin);
    virtual HRESULT InsertOutputPin(CVorlOutputPin* pPin);
    // Under the filter lock: erases the pin, releases the list's reference and raises the pin version;
    // E_INVALIDARG and nothing changed for a pin not in the list. A removed pin that others still hold
    // keeps the filter alive until its last release.
    virtual HRESULT RemoveInputPin(CVorlInputPin* pPin);
    virtual HRESULT RemoveOutputPin(CVorlOutputPin* pPin);
    // A new BSTR "Input%d" / "Output%d" of the number for the caller to free; E_OUTOFMEMORY.
    virtual HRESULT GetInputPinName(int pinNumber, BSTR* pbstrName);
    virtual HRESULT GetOutputPinName(int pinNumber, BSTR* pbstrName);
    // The list element at i, no reference taken; null outside 0..count-1. No lock.
    virtual CVorlInputPin* GetInputPin(int i);
    virtual CVorlOutputPin* GetOutputPin(int i);
    // The pin's index (inputs first, then outputs); -1 when it is in neither list. No lock.
    virtual int GetPinIndex(const CBasePin* pPin);
    // TRUE when every input pin is stream-enabled (so TRUE without inputs).
    virtual BOOL AreAllInputsEnabled();
    // Asked by Pause when leaving State_Stopped: S_OK disables every input first. Default S_FALSE,
    // nothing written.
    virtual HRESULT CheckDisableInputsOnPause(BOOL* pbDisable);
    // The derived filter's own property pages: their count, and their class ids into clsids[0..count-1].
    virtual ULONG GetPageCount();
    virtual void GetPageClsids(ULONG count, CLSID* pClsids);
    // Pin callback: a pin's connection broke or its attachment was set. Sends the data-change message.
    virtual HRESULT OnPinChanged(CBasePin* pPin);
    // Pin callback after an input pin stored its flag: every output pin gets GetAllInputsEnabled, in
    // list order, stopping at the first failure, which is returned (bEnabled is not used).
    virtual HRESULT OnInputEnabledChanged(CVorlInputPin* pPin, BOOL bEnabled);
    // Pin callback after an output pin stored its count: the largest output preroll (unsigned) goes to
    // every input pin's SetPreroll, stopping at the first failure; the data-change message is sent
    // whatever happened; the last pin call's result is returned (dwPreroll is not used).
    virtual HRESULT OnOutputPrerollChanged(CVorlOutputPin* pPin, DWORD dwPreroll);
    // Stamps pSampleOut with the times and flags that pInputPin recorded for pSampleIn, its media time
    // and its framework property block. pOutputPin is not used.
    virtual HRESULT CopySampleProperties(CVorlInputPin* pInputPin, CVorlOutputPin* pOutputPin,
                                         IMediaSample* pSampleIn, IMediaSample* pSampleOut);
    // AreAllInputsEnabled into *pbEnabled; S_OK.
    virtual HRESULT GetAllInputsEnabled(BOOL* pbEnabled);
    // Asked first by every input pin's ReceiveConnection; a failure refuses the connection before
    // anything of it is done. Default S_OK.
    virtual HRESULT CheckReceiveConnection(CVorlInputPin* pPin, IPin* pConnector, const AM_MEDIA_TYPE* pmt);

    // IPersist of both IBaseFilter and IPersistStream: the class id given to the constructor.
    STDMETHODIMP GetClassID(CLSID* pClsID) override { return CBaseFilter::GetClassID(pClsID); }

    // IBaseFilter: the id read as a decimal number (blanks, one sign, digits) is the pin's index + 1.
    // VFW_E_NOT_FOUND with *ppPin null when there is no such pin.
    STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;
    // IMediaFilter, under the filter lock; the state message is sent (under the lock) after a
    // successful Stop (lParam TRUE), and after a successful Pause from State_Stopped (lParam 0).
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;

    // ISpecifyPropertyPages: the derived filter's pages, then CLSID_VDxPropertyPage; under the lock.
    STDMETHODIMP GetPages(CAUUID* pPages) override;

    // IVDxNotifyPropertyPage: each stores its value and sends its message at once when it can (window
    // and number set; for the connection and data-change messages also a pin 0); S_OK.
    STDMETHODIMP SetNotifyWindow(HWND hWnd) override;
    STDMETHODIMP SetStateMessage(UINT uMessage) override;
    STDMETHODIMP SetConnectionMessage(UINT uMessage) override;
    STDMETHODIMP SetDataChangeMessage(UINT uMessage) override;

    // Walks from pStartPin (of the given direction; else E_INVALIDARG) to its peer: a peer answering
    // iid is collected, else its filter when that answers, else the walk goes on from each of that
    // filter's pins of the given direction. found gets one pointer (one reference) per branch that ends
    // in a pin or filter answering iid. An unconnected pin or an unreadable peer collects nothing: S_OK.
    static HRESULT WalkConnectedVDxPins(PIN_DIRECTION direction, IPin* pStartPin, REFIID iid,
                                        CVorlInterfaceList& found);

    // The notification messages, sent synchronously with wParam 0 when a window and the message's
    // number are set. The pins send the connection message.
    void SendStateMessage(LPARAM lParam);
    void SendConnectionMessage(LPARAM lParam);
    void SendDataChangeMessage();

    CCritSec* FilterLock() { return &m_csFilter; }
    CCritSec* StreamingLock() { return &m_csStreaming; }

protected:
    // Under the filter lock: release every pin of the list in list order and empty it. The pin numbers
    // and the pin version stay.
    void RemoveAllInputPins();
    void RemoveAllOutputPins();

    std::vector<CVorlInputPin*> m_inputPins;     // the list's reference on each pin (AddListReference)
    std::vector<CVorlOutputPin*> m_outputPins;   // likewise
    int m_inputPinNumber;                        // number of the last pin AddInputPin made; never reset
    int m_outputPinNumber;
    CCritSec m_csFilter;                         // filter lock: state, pin lists, the pins' lock
    CCritSec m_csStreaming;                      // streaming lock, always taken after the filter lock
    // Set on application threads, read by the pins and state changes on any thread.
    std::atomic<HWND> m_hNotifyWindow;
    std::atomic<UINT> m_stateMessage;            // 0: not sent
    std::atomic<UINT> m_connectionMessage;
    std::atomic<UINT> m_dataChangeMessage;

private:
    void SendMessageToWindow(UINT message, LPARAM lParam);
};
