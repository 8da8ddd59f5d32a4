#include "vdxbaseclasses/vorloutputpin.h"

#include "vdxbaseclasses/vorlbasefilter.h"
#include "vdxbaseclasses/vorlheld.h"
#include "vdxbaseclasses/vorlpinshared.h"

using Vorlane::Held;

CVorlOutputPin::CVorlOutputPin(LPCWSTR pObjectName, CVorlBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                               LPCWSTR pName, BOOL bUseOutputQueue)
    : CBaseOutputPin(pObjectName, pFilter, pLock, phr, pName),
      m_pAttachment(nullptr),
      m_bFlushingDownstream(FALSE),
      m_bReconnectRequested(FALSE),
      m_bStreamEnabled(TRUE),
      m_dwPreroll(0),
      m_bAuto(TRUE),
      m_bQueue(TRUE),
      m_lBatchSize(1),
      m_bBatchExact(FALSE),
      m_lListSize(100),
      m_dwPriority(THREAD_PRIORITY_NORMAL),
      m_bUseOutputQueue(bUseOutputQueue),
      m_pOutputQueue(nullptr),
      m_references(this, pFilter)
{
    HRESULT hr = CoCreateInstance(CLSID_VDxPinAttachment, nullptr, CLSCTX_INPROC_SERVER, IID_IVDxObject,
                                  reinterpret_cast<void**>(&m_pAttachment));
    if (FAILED(hr)) {
        m_pAttachment = nullptr;
        if (phr != nullptr)
            *phr = hr;
    }
}

CVorlOutputPin::~CVorlOutputPin()
{
    // The queue goes first because its worker thread may still be delivering samples; deleting it
    // ends that thread before the rest of the pin is torn down.
    delete m_pOutputQueue;
    if (m_pAttachment != nullptr)
        m_pAttachment->Release();
}

CVorlBaseFilter* CVorlOutputPin::VorlFilter() const
{
    // The constructor takes only framework filters.
    return static_cast<CVorlBaseFilter*>(m_pFilter);
}

HRESULT STDMETHODCALLTYPE CVorlOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    return Vorlane::Pins::QueryFrameworkPin(this, riid, ppv,
                                            [&] { return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv); });
}

ULONG STDMETHODCALLTYPE CVorlOutputPin::NonDelegatingAddRef()
{
    return m_references.AddRef();
}

ULONG STDMETHODCALLTYPE CVorlOutputPin::NonDelegatingRelease()
{
    return m_references.Release();
}

void CVorlOutputPin::AddListReference()
{
    m_references.AddListReference();
}

void CVorlOutputPin::ReleaseListReference()
{
    m_references.ReleaseListReference();
}

HRESULT CVorlOutputPin::Active()
{
    // A disabled or unconnected pin must not stop the filter from starting, so this is a success
    // with no queue made and no buffers committed.
    if (!m_bStreamEnabled || !IsConnected())
        return S_OK;
    if (m_bUseOutputQueue) {
        // A queue left from an earlier activation is dropped first, so calling this twice does not
        // leak one. The new queue takes the parameters as they stand now.
        delete m_pOutputQueue;
        HRESULT hr = S_OK;
        m_pOutputQueue = new (std::nothrow) COutputQueue(m_Connected, &hr, m_bAuto, m_bQueue, m_lBatchSize,
                                                         m_bBatchExact, m_lListSize, m_dwPriority);
        if (m_pOutputQueue == nullptr)
            return E_OUTOFMEMORY;
        // The queue's constructor reports failure through hr, not by a null pointer. The object is
        // removed because the delivery methods take any non-null pointer as a working queue.
        if (FAILED(hr)) {
            delete m_pOutputQueue;
            m_pOutputQueue = nullptr;
            return hr;
        }
    }
    if (m_pAllocator == nullptr)
        return VFW_E_NO_ALLOCATOR;
    return m_pAllocator->Commit();
}

HRESULT CVorlOutputPin::Inactive()
{
    // The queue is ended before the allocator is decommitted, so samples it still holds are
    // released first. The null pointer sends later calls down the direct path.
    delete m_pOutputQueue;
    m_pOutputQueue = nullptr;
    m_bRunTimeError = FALSE;
    if (m_pAllocator == nullptr)
        return VFW_E_NO_ALLOCATOR;
    return m_pAllocator->Decommit();
}

HRESULT CVorlOutputPin::CompleteConnect(IPin*)
{
    // The chosen allocator is stored in m_pAllocator with its reference, and Active and Inactive
    // later commit and decommit it. A failure here, or in the two updates below, is returned and
    // fails the connection.
    HRESULT hr = DecideAllocator(m_pInputPin, &m_pAllocator);
    if (FAILED(hr))
        return hr;
    VorlFilter()->SendConnectionMessage(1);
    if (m_pInputPin == nullptr)
        return hr;
    hr = UpdateStreamEnabled();
    if (FAILED(hr))
        return hr;
    return UpdatePreroll();
}

// Prefers the allocator offered by the input pin, but only if it is a framework one and accepts
// the buffer sizes; otherwise makes its own. On success ppAlloc holds one reference, on failure
// null. A pointer already in ppAlloc is overwritten without a release, so it must come in empty.
HRESULT CVorlOutputPin::DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc)
{
    *ppAlloc = nullptr;
    ALLOCATOR_PROPERTIES props = {};
    // The requirements are optional for an input pin. After a failure the structure is zeroed
    // again, so half-written values are not used.
    if (FAILED(pPin->GetAllocatorRequirements(&props)))
        props = ALLOCATOR_PROPERTIES{};
    // An alignment of 0 means no wish, while allocators expect at least 1.
    if (props.cbAlign == 0)
        props.cbAlign = 1;

    if (SUCCEEDED(pPin->GetAllocator(ppAlloc)) && *ppAlloc != nullptr) {
        Held<IVDxMemAllocator> framework;
        const bool isFramework = SUCCEEDED((*ppAlloc)->QueryInterface(IID_IVDxMemAllocator, framework.OutVoid()));
        if (!isFramework || FAILED(DecideBufferSize(*ppAlloc, &props))) {
            (*ppAlloc)->Release();
            *ppAlloc = nullptr;
        }
    } else {
        *ppAlloc = nullptr;
    }

    HRESULT hr = S_OK;
    if (*ppAlloc == nullptr) {
        hr = InitAllocator(ppAlloc);
        if (FAILED(hr))
            return hr;
        hr = DecideBufferSize(*ppAlloc, &props);
    }
    // The input pin is told last, once the buffer sizes are settled, and may still refuse. FALSE
    // means that it may change the samples in place.
    if (SUCCEEDED(hr))
        hr = pPin->NotifyAllocator(*ppAlloc, FALSE);
    if (FAILED(hr)) {
        (*ppAlloc)->Release();
        *ppAlloc = nullptr;
    }
    return hr;
}

HRESULT CVorlOutputPin::Deliver(IMediaSample* pSample)
{
    // A disabled stream carries no data: the sample stays with the caller.
    if (!m_bStreamEnabled)
        return S_OK;
    if (m_pOutputQueue != nullptr) {
        // The queue releases each sample that it is given, while the caller of Deliver keeps its
        // own reference, so one is added for the queue to use up.
        pSample->AddRef();
        long processed = 0;
        return m_pOutputQueue->ReceiveMultiple(&pSample, 1, &processed);
    }
    if (m_pInputPin == nullptr)
        return VFW_E_NOT_CONNECTED;
    return m_pInputPin->Receive(pSample);
}

HRESULT CVorlOutputPin::InitAllocator(IMemAllocator** ppAlloc)
{
    return CoCreateInstance(CLSID_VDxMemAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                            reinterpret_cast<void**>(ppAlloc));
}

HRESULT CVorlOutputPin::DeliverEndOfStream()
{
    // Sent through the queue, the end of stream stays behind the samples still waiting there. The
    // result of the direct call is ignored.
    if (m_pOutputQueue != nullptr)
        m_pOutputQueue->EOS();
    else if (m_Connected != nullptr)
        m_Connected->EndOfStream();
    return S_OK;
}

HRESULT CVorlOutputPin::DeliverBeginFlush()
{
    // Only the first of several begin calls is passed on, and DeliverEndFlush passes on only the
    // end that matches it: begin, begin, end, end reaches the next pin as one begin and one end.
    if (m_bFlushingDownstream)
        return S_OK;
    if (m_pOutputQueue != nullptr)
        m_pOutputQueue->BeginFlush();
    else if (m_Connected != nullptr)
        m_Connected->BeginFlush();
    m_bFlushingDownstream = TRUE;
    return S_OK;
}

HRESULT CVorlOutputPin::DeliverEndFlush()
{
    if (!m_bFlushingDownstream)
        return S_OK;
    if (m_pOutputQueue != nullptr)
        m_pOutputQueue->EndFlush();
    else if (m_Connected != nullptr)
        m_Connected->EndFlush();
    m_bFlushingDownstream = FALSE;
    return S_OK;
}

HRESULT CVorlOutputPin::DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    if (m_pOutputQueue != nullptr) {
        // The queue keeps the new segment in order with the samples around it. It returns no
        // result, so S_OK says only that the segment was handed over.
        m_pOutputQueue->NewSegment(tStart, tStop, dRate);
        return S_OK;
    }
    if (m_Connected == nullptr)
        return VFW_E_NOT_CONNECTED;
    return m_Connected->NewSegment(tStart, tStop, dRate);
}

BOOL CVorlOutputPin::IsStreamEnabled()
{
    return m_bStreamEnabled;
}

HRESULT CVorlOutputPin::RequestReconnect(const AM_MEDIA_TYPE* pmt)
{
    // The exchange sets the flag and reads its old value in one step, so of two threads asking
    // together only one reaches the graph. Connect clears the flag for the next request.
    if (m_bReconnectRequested.exchange(TRUE))
        return S_OK;
    return m_pFilter->ReconnectPin(static_cast<IPin*>(this), pmt);
}

void CVorlOutputPin::SetUseOutputQueue(BOOL bUseOutputQueue)
{
    m_bUseOutputQueue = bUseOutputQueue;
}

void CVorlOutputPin::SetOutputQueueParameters(BOOL bAuto, BOOL bQueue, LONG lBatchSize, BOOL bBatchExact,
                                              LONG lListSize, DWORD dwPriority)
{
    // The values are only stored. A running queue keeps those it was built with, and the new ones
    // apply from the next Active.
    m_bAuto = bAuto;
    m_bQueue = bQueue;
    m_lBatchSize = lBatchSize;
    m_bBatchExact = bBatchExact;
    m_lListSize = lListSize;
    m_dwPriority = dwPriority;
}

STDMETHODIMP CVorlOutputPin::Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt)
{
    m_bReconnectRequested = FALSE;
    return CBaseOutputPin::Connect(pReceivePin, pmt);
}

STDMETHODIMP CVorlOutputPin::Disconnect()
{
    HRESULT hr = CBaseOutputPin::Disconnect();
    // S_FALSE, which the base class returns for a pin that was not connected, is no failure, so
    // the message is sent and the preroll count cleared then too.
    if (FAILED(hr))
        return hr;
    VorlFilter()->SendConnectionMessage(0);
    m_dwPreroll = 0;
    return hr;
}

STDMETHODIMP CVorlOutputPin::QueryId(LPWSTR* Id)
{
    return Vorlane::Pins::QueryPinId(VorlFilter(), this, Id);
}

STDMETHODIMP CVorlOutputPin::Notify(IBaseFilter*, Quality)
{
    // Quality messages from downstream are declined; this class does not adapt its delivery to
    // them.
    return E_NOTIMPL;
}
