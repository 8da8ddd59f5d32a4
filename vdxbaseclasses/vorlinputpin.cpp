/*
 * Guards the connection, allocator and sample acceptance of an input pin. Connecting runs from
 * CheckConnect, which searches upstream for a framework pin, through ReceiveConnection, where the
 * filter may refuse first, to NotifyAllocator, which reports the finished connection. BreakConnect
 * undoes this by giving up the allocator and the attachment. Type changes and breaking need a
 * stopped filter, while CheckStreaming needs a running or paused one and reads the flags that
 * flushing and the enabled state leave behind.
 */
#include "vdxbaseclasses/vorlinputpin.h"

#include "vdxbaseclasses/vorlbasefilter.h"
#include "vdxbaseclasses/vorlheld.h"
#include "vdxbaseclasses/vorlpinshared.h"

using Vorlane::Held;

// The enabled flag starts FALSE, so CheckStreaming answers S_FALSE until a stream-enabled state
// has been stored.
CVorlInputPin::CVorlInputPin(LPCWSTR pObjectName, CVorlBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                             LPCWSTR pName)
    : CBaseInputPin(pObjectName, pFilter, pLock, phr, pName),
      m_pAttachment(nullptr),
      m_bStreamEnabled(FALSE),
      m_bReconnectRequested(FALSE),
      m_dwPreroll(0),
      m_references(this, pFilter)
{
}

CVorlInputPin::~CVorlInputPin()
{
    if (m_pAttachment != nullptr) {
        m_pAttachment->Release();
        m_pAttachment = nullptr;
    }
    // The pointer must end up null because the base class destructor runs next and releases a
    // non-null m_pAllocator itself.
    if (m_pAllocator != nullptr) {
        m_pAllocator->Release();
        m_pAllocator = nullptr;
    }
}

CVorlBaseFilter* CVorlInputPin::VorlFilter() const
{
    // The constructor takes only framework filters.
    return static_cast<CVorlBaseFilter*>(m_pFilter);
}

HRESULT STDMETHODCALLTYPE CVorlInputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    return Vorlane::Pins::QueryFrameworkPin(this, riid, ppv,
                                            [&] { return CBaseInputPin::NonDelegatingQueryInterface(riid, ppv); });
}

ULONG STDMETHODCALLTYPE CVorlInputPin::NonDelegatingAddRef()
{
    return m_references.AddRef();
}

ULONG STDMETHODCALLTYPE CVorlInputPin::NonDelegatingRelease()
{
    return m_references.Release();
}

void CVorlInputPin::AddListReference()
{
    m_references.AddListReference();
}

void CVorlInputPin::ReleaseListReference()
{
    m_references.ReleaseListReference();
}

HRESULT CVorlInputPin::SetMediaType(const CMediaType* pmt)
{
    if (!IsStopped())
        return E_FAIL;
    HRESULT hr = CBaseInputPin::SetMediaType(pmt);
    if (FAILED(hr))
        return hr;
    // The base class has already copied the type here, so a failure from this call leaves the new
    // type in place.
    return UpdateAttachment();
}

HRESULT CVorlInputPin::CheckConnect(IPin* pPin)
{
    // This runs before the base class compares directions, so an unconnected input pin fails with
    // the error of its ConnectedTo, not with VFW_E_INVALID_DIRECTION.
    HRESULT hr = FindUpstreamVDxPin(pPin);
    if (FAILED(hr))
        return hr;
    return CBasePin::CheckConnect(pPin);
}

HRESULT CVorlInputPin::BreakConnect()
{
    if (!IsStopped())
        return E_FAIL;
    HRESULT hr = DecommitAndRelease(&m_pAllocator);
    if (FAILED(hr))
        return hr;
    // The member is cleared before the filter is told, so whoever reads the attachment in response
    // finds none. Without an attachment, no notice goes out.
    if (m_pAttachment != nullptr) {
        m_pAttachment->Release();
        m_pAttachment = nullptr;
        VorlFilter()->OnPinChanged(this);
    }
    return S_OK;
}

HRESULT CVorlInputPin::CheckStreaming()
{
    if (IsStopped())
        return VFW_E_WRONG_STATE;
    // A sample that arrives during a flush belongs to the data being flushed: it is dropped.
    if (m_bFlushing)
        return S_FALSE;
    // Tested after the flushing flag: with both set, a sample gets S_FALSE rather than the error,
    // and EndFlush then clears both.
    if (m_bRunTimeError)
        return VFW_E_RUNTIME_ERROR;
    return m_bStreamEnabled ? S_OK : S_FALSE;
}

BOOL CVorlInputPin::IsStreamEnabled()
{
    return m_bStreamEnabled;
}

HRESULT CVorlInputPin::RequestReconnect(const AM_MEDIA_TYPE* pmt)
{
    // The atomic exchange lets just one of several simultaneous callers through to the graph.
    if (m_bReconnectRequested.exchange(TRUE))
        return S_OK;
    return m_pFilter->ReconnectPin(static_cast<IPin*>(this), pmt);
}

HRESULT CVorlInputPin::FindUpstreamVDxPin(IPin* pOtherPin)
{
    PIN_DIRECTION direction;
    HRESULT hr = pOtherPin->QueryDirection(&direction);
    if (FAILED(hr))
        return hr;
    Held<IPin> pin;
    // The search needs an output pin. An input pin is therefore replaced by its peer, and if it is
    // unconnected the search ends with that failure.
    if (direction == PINDIR_INPUT) {
        hr = pOtherPin->ConnectedTo(pin.Out());
        if (FAILED(hr))
            return hr;
    } else {
        pin.p = pOtherPin;
        // The extra reference balances the release by Held, as ConnectedTo supplies one in the
        // other branch.
        pin.p->AddRef();
    }

    Held<IVDxPin> framework;
    if (SUCCEEDED(pin.p->QueryInterface(IID_IVDxPin, framework.OutVoid())))
        return S_OK;

    // From here on, a filter that cannot be examined counts as acceptable: only a proven end of
    // the chain gives E_FAIL.
    PIN_INFO info = {};
    if (FAILED(pin.p->QueryPinInfo(&info)))
        return S_OK;
    Held<IBaseFilter> filter;
    filter.p = info.pFilter;
    FILTER_INFO filterInfo = {};
    if (filter.p == nullptr || FAILED(filter.p->QueryFilterInfo(&filterInfo)))
        return S_OK;
    // The graph is not used; holding it releases the reference that QueryFilterInfo added.
    Held<IFilterGraph> graph;
    graph.p = filterInfo.pGraph;
    Held<IEnumPins> pins;
    if (FAILED(filter.p->EnumPins(pins.Out())) || pins.p == nullptr)
        return S_OK;

    // The search goes on from the filter's first input pin; a filter that merges several inputs is
    // followed along its first.
    for (;;) {
        Held<IPin> next;
        ULONG fetched = 0;
        hr = pins.p->Next(1, next.Out(), &fetched);
        if (FAILED(hr))
            return S_OK;
        if (hr != S_OK || next.p == nullptr)
            return E_FAIL;   // no input pin: the chain starts at a source that is no framework filter
        PIN_DIRECTION nextDirection;
        // Example: for source, parser, this pin, the first call gets the parser's output and
        // recurses with its input. That call steps to the source's output, finds no input pin on
        // the source and returns E_FAIL, unless one of the two outputs answers IVDxPin.
        if (SUCCEEDED(next.p->QueryDirection(&nextDirection)) && nextDirection == PINDIR_INPUT)
            return FindUpstreamVDxPin(next.p);
    }
}

STDMETHODIMP CVorlInputPin::ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt)
{
    HRESULT hr = VorlFilter()->CheckReceiveConnection(this, pConnector, pmt);
    if (FAILED(hr))
        return hr;
    hr = CBaseInputPin::ReceiveConnection(pConnector, pmt);
    if (FAILED(hr))
        return hr;
    return UpdateStreamEnabled();
}

STDMETHODIMP CVorlInputPin::Disconnect()
{
    HRESULT hr = CBaseInputPin::Disconnect();
    if (SUCCEEDED(hr))
        VorlFilter()->SendConnectionMessage(0);
    return hr;
}

STDMETHODIMP CVorlInputPin::QueryId(LPWSTR* Id)
{
    return Vorlane::Pins::QueryPinId(VorlFilter(), this, Id);
}

STDMETHODIMP CVorlInputPin::BeginFlush()
{
    if (m_bFlushing)
        return S_OK;
    CAutoLock lock(m_pLock);
    m_bFlushing = TRUE;
    return S_OK;
}

STDMETHODIMP CVorlInputPin::EndFlush()
{
    if (!m_bFlushing)
        return S_OK;
    CAutoLock lock(m_pLock);
    m_bFlushing = FALSE;
    m_bRunTimeError = FALSE;
    return S_OK;
}

STDMETHODIMP CVorlInputPin::GetAllocator(IMemAllocator** ppAllocator)
{
    CheckPointer(ppAllocator, E_POINTER);
    if (m_pAllocator == nullptr) {
        HRESULT hr = CoCreateInstance(CLSID_VDxMemAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                                      reinterpret_cast<void**>(&m_pAllocator));
        if (FAILED(hr))
            return hr;
    }
    // The caller gets a reference of its own; the one from CoCreateInstance stays with the pin
    // until BreakConnect, a replacement or the destructor.
    return GetInterface(m_pAllocator, reinterpret_cast<void**>(ppAllocator));
}

STDMETHODIMP CVorlInputPin::NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly)
{
    // The base class stores the allocator chosen by the output pin in m_pAllocator, which may
    // replace the one GetAllocator made.
    HRESULT hr = CBaseInputPin::NotifyAllocator(pAllocator, bReadOnly);
    m_bReconnectRequested = FALSE;
    if (FAILED(hr))
        return hr;
    VorlFilter()->SendConnectionMessage(1);
    return hr;
}
