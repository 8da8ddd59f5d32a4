/*
 * Takes in samples on an input pin and keeps the allocator agreed for them. Receive first asks
 * CheckStreaming whether data may come, then RecordSampleProperties fills m_SampleProps, and a
 * changed media type is put to CheckMediaType. Flushing and run-time errors are flags that
 * CheckStreaming turns into results; EndFlush and Inactive clear both. The allocator is either
 * made on demand by GetAllocator or set by NotifyAllocator, and is decommitted on stop and on
 * disconnect.
 */
#include "baseinputpin.h"

#include "memallocator.h"
#include "platform/com/interfacetable.h"

CBaseInputPin::CBaseInputPin(LPCWSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                             LPCWSTR pName)
    : CBasePin(pObjectName, pFilter, pLock, phr, pName, PINDIR_INPUT),
      m_pAllocator(nullptr),
      m_bReadOnly(FALSE),
      m_bFlushing(FALSE),
      m_SampleProps{}
{
}

CBaseInputPin::~CBaseInputPin()
{
    if (m_pAllocator != nullptr) {
        m_pAllocator->Release();
        m_pAllocator = nullptr;
    }
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    using Entry = Platform::InterfaceEntry<CBaseInputPin>;
    static constexpr Entry kInterfaces[] = {{IID_IMemInputPin, Entry::As<IMemInputPin>}};
    return Platform::QueryInterfaceFromTable(this, kInterfaces, riid, ppv,
                                             [&] { return CBasePin::NonDelegatingQueryInterface(riid, ppv); });
}

STDMETHODIMP CBaseInputPin::GetAllocator(IMemAllocator** ppAllocator)
{
    CheckPointer(ppAllocator, E_POINTER);
    *ppAllocator = nullptr;
    CAutoLock lock(m_pLock);
    // Made once and kept, so repeated calls offer the same allocator until NotifyAllocator
    // replaces it or the connection is broken.
    if (m_pAllocator == nullptr) {
        HRESULT hr = CreateMemoryAllocator(&m_pAllocator);
        if (FAILED(hr))
            return hr;
    }
    return GetInterface(m_pAllocator, reinterpret_cast<void**>(ppAllocator));
}

STDMETHODIMP CBaseInputPin::NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly)
{
    CheckPointer(pAllocator, E_POINTER);
    CAutoLock lock(m_pLock);
    // The caller may hand back the allocator it got from GetAllocator; adding the reference before
    // the release keeps that object alive.
    pAllocator->AddRef();
    if (m_pAllocator != nullptr)
        m_pAllocator->Release();
    m_pAllocator = pAllocator;
    m_bReadOnly = bReadOnly;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*)
{
    return E_NOTIMPL;
}

STDMETHODIMP CBaseInputPin::Receive(IMediaSample* pSample)
{
    CheckPointer(pSample, E_POINTER);
    HRESULT hr = CheckStreaming();
    // S_FALSE during a flush is a success code, yet the sample was not taken. An override must
    // therefore compare the base result with S_OK and not use SUCCEEDED.
    if (hr != S_OK)
        return hr;
    hr = RecordSampleProperties(pSample);
    if (FAILED(hr))
        return hr;
    if ((m_SampleProps.dwSampleFlags & AM_SAMPLE_TYPECHANGED) != 0) {
        // Starts as not accepted, so a sample that flags a type change but carries no type is
        // refused as well.
        HRESULT hrCheck = S_FALSE;
        if (m_SampleProps.pMediaType != nullptr) {
            CMediaType mt(*m_SampleProps.pMediaType, &hrCheck);
            hrCheck = SUCCEEDED(hrCheck) ? CheckMediaType(&mt) : hrCheck;
        }
        if (hrCheck != S_OK) {
            // A type this pin cannot take ends the stream with an error for the graph. The end
            // of stream goes first, so that a pin that checks the stream state still passes it on.
            EndOfStream();
            // From here CheckStreaming refuses samples with VFW_E_RUNTIME_ERROR until EndFlush or
            // Inactive clears the flag.
            m_bRunTimeError = TRUE;
            m_pFilter->NotifyEvent(EC_ERRORABORT, VFW_E_TYPE_NOT_ACCEPTED, 0);
            return VFW_E_INVALIDMEDIATYPE;
        }
    }
    return S_OK;
}

// Prefers IMediaSample2, which fills the record in one call, and otherwise builds the record from
// the IMediaSample getters. Receive can then read m_SampleProps without caring which kind of
// sample came.
HRESULT CBaseInputPin::RecordSampleProperties(IMediaSample* pSample)
{
    IMediaSample2* pSample2 = nullptr;
    if (SUCCEEDED(pSample->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(&pSample2)))) {
        // A sample may fill only part of the record; nothing of the sample before may remain.
        m_SampleProps = AM_SAMPLE2_PROPERTIES{};
        HRESULT hr = pSample2->GetProperties(sizeof(m_SampleProps), reinterpret_cast<BYTE*>(&m_SampleProps));
        pSample2->Release();
        return hr;
    }

    // The single getters. A changed media type is kept by the pin until the next sample.
    m_SampleProps = AM_SAMPLE2_PROPERTIES{};
    m_SampleProps.cbData = sizeof(m_SampleProps);
    m_SampleProps.dwStreamId = AM_STREAM_MEDIA;
    // S_OK means both times are set, VFW_S_NO_STOP_TIME only the start. Another result leaves both
    // flags off, which marks an untimed sample and is no error for Receive.
    HRESULT hr = pSample->GetTime(&m_SampleProps.tStart, &m_SampleProps.tStop);
    if (hr == S_OK)
        m_SampleProps.dwSampleFlags |= AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID;
    else if (hr == VFW_S_NO_STOP_TIME)
        m_SampleProps.dwSampleFlags |= AM_SAMPLE_TIMEVALID;
    if (pSample->IsSyncPoint() == S_OK)
        m_SampleProps.dwSampleFlags |= AM_SAMPLE_SPLICEPOINT;
    if (pSample->IsPreroll() == S_OK)
        m_SampleProps.dwSampleFlags |= AM_SAMPLE_PREROLL;
    if (pSample->IsDiscontinuity() == S_OK)
        m_SampleProps.dwSampleFlags |= AM_SAMPLE_DATADISCONTINUITY;
    AM_MEDIA_TYPE* pmt = nullptr;
    if (pSample->GetMediaType(&pmt) == S_OK && pmt != nullptr) {
        // The sample's type is freed next, so pMediaType has to point at the pin's own copy.
        hr = m_mtReceived.Set(*pmt);
        DeleteMediaType(pmt);
        if (FAILED(hr))
            return hr;
        m_SampleProps.dwSampleFlags |= AM_SAMPLE_TYPECHANGED;
        m_SampleProps.pMediaType = &m_mtReceived;
    }
    m_SampleProps.lActual = pSample->GetActualDataLength();
    m_SampleProps.cbBuffer = pSample->GetSize();
    pSample->GetPointer(&m_SampleProps.pbBuffer);
    return S_OK;
}

STDMETHODIMP CBaseInputPin::ReceiveMultiple(IMediaSample** pSamples, long nSamples, long* nSamplesProcessed)
{
    CheckPointer(pSamples, E_POINTER);
    CheckPointer(nSamplesProcessed, E_POINTER);
    HRESULT hr = S_OK;
    *nSamplesProcessed = 0;
    // The count doubles as the index and covers accepted samples only. With 5 samples and S_FALSE
    // for the third, the count is 2 and S_FALSE is returned.
    while (nSamples-- > 0) {
        hr = Receive(pSamples[*nSamplesProcessed]);
        if (hr != S_OK)
            break;
        ++*nSamplesProcessed;
    }
    return hr;
}

STDMETHODIMP CBaseInputPin::ReceiveCanBlock()
{
    // Receive blocks when it hands samples on to a pin downstream that can block, or when
    // the filter has no outputs (it renders, and a renderer waits for its clock).
    int outputs = 0;
    int count = m_pFilter->GetPinCount();
    for (int i = 0; i < count; ++i) {
        CBasePin* pPin = m_pFilter->GetPin(i);
        PIN_DIRECTION dir;
        if (pPin == nullptr || FAILED(pPin->QueryDirection(&dir)) || dir != PINDIR_OUTPUT)
            continue;
        ++outputs;
        IPin* pConnected = pPin->GetConnected();
        if (pConnected == nullptr)
            continue;
        IMemInputPin* pInput = nullptr;
        // Without IMemInputPin the downstream behaviour is unknown, so blocking is assumed; an
        // error from its ReceiveCanBlock counts the same way.
        if (FAILED(pConnected->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&pInput))))
            return S_OK;
        HRESULT hr = pInput->ReceiveCanBlock();
        pInput->Release();
        if (hr != S_FALSE)
            return S_OK;
    }
    // An unconnected output still counts, so a filter with one idle output gives S_FALSE.
    return outputs == 0 ? S_OK : S_FALSE;
}

STDMETHODIMP CBaseInputPin::BeginFlush()
{
    CAutoLock lock(m_pLock);
    m_bFlushing = TRUE;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::EndFlush()
{
    CAutoLock lock(m_pLock);
    m_bFlushing = FALSE;
    m_bRunTimeError = FALSE;
    return S_OK;
}

HRESULT CBaseInputPin::PassNotify(Quality& q)
{
    IBaseFilter* pSelf = m_pFilter;
    if (m_pQSink != nullptr)
        return m_pQSink->Notify(pSelf, q);
    if (m_Connected == nullptr)
        return VFW_E_NOT_FOUND;
    IQualityControl* pUpstream = nullptr;
    if (FAILED(m_Connected->QueryInterface(IID_IQualityControl, reinterpret_cast<void**>(&pUpstream))))
        return VFW_E_NOT_FOUND;
    HRESULT hr = pUpstream->Notify(pSelf, q);
    pUpstream->Release();
    return hr;
}

HRESULT CBaseInputPin::BreakConnect()
{
    return DecommitAndRelease(&m_pAllocator);
}

HRESULT CBaseInputPin::Inactive()
{
    // Both flags are cleared before the allocator test, so the next run starts without them even
    // when VFW_E_NO_ALLOCATOR is returned.
    m_bRunTimeError = FALSE;
    m_bFlushing = FALSE;
    if (m_pAllocator == nullptr)
        return VFW_E_NO_ALLOCATOR;
    return m_pAllocator->Decommit();
}

HRESULT CBaseInputPin::CheckStreaming()
{
    // Order matters: a stopped pin reports VFW_E_WRONG_STATE even while flushing, and a flush
    // hides a run-time error.
    if (IsStopped())
        return VFW_E_WRONG_STATE;
    if (m_bFlushing)
        return S_FALSE;
    if (m_bRunTimeError)
        return VFW_E_RUNTIME_ERROR;
    return S_OK;
}
