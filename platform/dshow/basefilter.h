// CBaseFilter: IBaseFilter (with IMediaFilter and IPersist) and IAMovieSetup for a filter whose
// pins are CBasePin objects that the derived class counts and hands out.
#pragma once

#include "combase.h"
#include "critsec.h"
#include "setup.h"

class CBasePin;

class CBaseFilter : public CUnknown, public IBaseFilter, public IAMovieSetup
{
public:
    // pLock guards the state; it is the derived filter's lock, often shared with its pins.
    CBaseFilter(LPCWSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid);
    ~CBaseFilter() override;

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IPersist
    STDMETHODIMP GetClassID(CLSID* pClsID) override;

    // IMediaFilter
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;
    STDMETHODIMP GetState(DWORD dwMSecs, FILTER_STATE* State) override;
    STDMETHODIMP SetSyncSource(IReferenceClock* pClock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock** pClock) override;

    // IBaseFilter
    STDMETHODIMP EnumPins(IEnumPins** ppEnum) override;
    STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* pInfo) override;
    STDMETHODIMP JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR* pVendorInfo) override;

    // IAMovieSetup: registers the record of GetSetupData (S_FALSE when there is none)
    STDMETHODIMP Register() override;
    STDMETHODIMP Unregister() override;

    // Stream time: the clock's time less m_tStart; VFW_E_NO_CLOCK without a clock.
    virtual HRESULT StreamTime(REFERENCE_TIME& rtStream);
    virtual LONG GetPinVersion();
    virtual int GetPinCount() = 0;
    virtual CBasePin* GetPin(int n) = 0;
    virtual LPAMOVIESETUP_FILTER GetSetupData() { return nullptr; }

    void IncrementPinVersion();
    BOOL IsStopped();
    // Tells the graph's event sink; E_NOTIMPL when the filter is in no graph.
    HRESULT NotifyEvent(long EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2);
    // Asks the graph to connect the pin again: IFilterGraph2::ReconnectEx with the type when
    // the graph has it, else IFilterGraph::Reconnect; E_NOINTERFACE outside a graph.
    HRESULT ReconnectPin(IPin* pPin, const AM_MEDIA_TYPE* pmt);

protected:
    FILTER_STATE m_State;
    IReferenceClock* m_pClock;   // one reference
    REFERENCE_TIME m_tStart;     // the stream's start time on the clock, given to Run
    CLSID m_clsid;
    CCritSec* m_pLock;
    WCHAR* m_pName;              // the name in the graph; null outside a graph
    IFilterGraph* m_pGraph;      // no reference: the graph owns the filter
    IMediaEventSink* m_pSink;    // no reference, likewise
    volatile LONG m_PinVersion;
};
