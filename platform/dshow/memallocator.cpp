#include "memallocator.h"

#include "mediatype.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

// ---- CMediaSample ----

CMediaSample::CMediaSample(CMemAllocator* pAllocator, BYTE* pBuffer, LONG length)
    : m_cRef(0), m_pAllocator(pAllocator), m_pBuffer(pBuffer), m_cbBuffer(length), m_pMediaType(nullptr)
{
    ResetProperties();
}

CMediaSample::~CMediaSample()
{
    DeleteMediaType(m_pMediaType);
}

void CMediaSample::ResetProperties()
{
    m_lActual = m_cbBuffer;
    m_dwFlags = 0;
    m_dwTypeSpecificFlags = 0;
    m_dwStreamId = AM_STREAM_MEDIA;
    m_tStart = m_tStop = 0;
    m_mtStart = m_mtStop = 0;
    m_bMediaTimeValid = FALSE;
    DeleteMediaType(m_pMediaType);
    m_pMediaType = nullptr;
}

STDMETHODIMP CMediaSample::QueryInterface(REFIID riid, void** ppv)
{
    CheckPointer(ppv, E_POINTER);
    if (riid == IID_IUnknown || riid == IID_IMediaSample || riid == IID_IMediaSample2)
        return GetInterface(static_cast<IMediaSample2*>(this), ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CMediaSample::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) CMediaSample::Release()
{
    LONG lRef = InterlockedDecrement(&m_cRef);
    if (lRef == 0) {
        // Giving the sample back may free it; only locals are used afterwards.
        CMemAllocator* pAllocator = m_pAllocator;
        pAllocator->ReleaseBuffer(this);
        pAllocator->Release();
    }
    return static_cast<ULONG>(lRef);
}

STDMETHODIMP CMediaSample::GetPointer(BYTE** ppBuffer)
{
    CheckPointer(ppBuffer, E_POINTER);
    *ppBuffer = m_pBuffer;
    return S_OK;
}

STDMETHODIMP_(LONG) CMediaSample::GetSize()
{
    return m_cbBuffer;
}

STDMETHODIMP CMediaSample::GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd)
{
    CheckPointer(pTimeStart, E_POINTER);
    CheckPointer(pTimeEnd, E_POINTER);
    if ((m_dwFlags & AM_SAMPLE_TIMEVALID) == 0)
        return VFW_E_SAMPLE_TIME_NOT_SET;
    *pTimeStart = m_tStart;
    if ((m_dwFlags & AM_SAMPLE_STOPVALID) == 0) {
        *pTimeEnd = m_tStart + 1;
        return VFW_S_NO_STOP_TIME;
    }
    *pTimeEnd = m_tStop;
    return S_OK;
}

STDMETHODIMP CMediaSample::SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd)
{
    SetFlag(AM_SAMPLE_TIMEVALID, pTimeStart != nullptr);
    SetFlag(AM_SAMPLE_STOPVALID, pTimeStart != nullptr && pTimeEnd != nullptr);
    if (pTimeStart != nullptr)
        m_tStart = *pTimeStart;
    if (pTimeStart != nullptr && pTimeEnd != nullptr)
        m_tStop = *pTimeEnd;
    return S_OK;
}

STDMETHODIMP CMediaSample::IsSyncPoint()
{
    return FlagState(AM_SAMPLE_SPLICEPOINT);
}

STDMETHODIMP CMediaSample::SetSyncPoint(BOOL bIsSyncPoint)
{
    return SetFlag(AM_SAMPLE_SPLICEPOINT, bIsSyncPoint);
}

STDMETHODIMP CMediaSample::IsPreroll()
{
    return FlagState(AM_SAMPLE_PREROLL);
}

STDMETHODIMP CMediaSample::SetPreroll(BOOL bIsPreroll)
{
    return SetFlag(AM_SAMPLE_PREROLL, bIsPreroll);
}

STDMETHODIMP_(LONG) CMediaSample::GetActualDataLength()
{
    return m_lActual;
}

STDMETHODIMP CMediaSample::SetActualDataLength(LONG length)
{
    if (length < 0 || length > m_cbBuffer)
        return VFW_E_BUFFER_OVERFLOW;
    m_lActual = length;
    return S_OK;
}

STDMETHODIMP CMediaSample::GetMediaType(AM_MEDIA_TYPE** ppMediaType)
{
    CheckPointer(ppMediaType, E_POINTER);
    *ppMediaType = nullptr;
    if (m_pMediaType == nullptr)
        return S_FALSE;
    *ppMediaType = CreateMediaType(m_pMediaType);
    return *ppMediaType != nullptr ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CMediaSample::SetMediaType(AM_MEDIA_TYPE* pMediaType)
{
    AM_MEDIA_TYPE* pCopy = nullptr;
    if (pMediaType != nullptr) {
        pCopy = CreateMediaType(pMediaType);
        if (pCopy == nullptr)
            return E_OUTOFMEMORY;
    }
    DeleteMediaType(m_pMediaType);
    m_pMediaType = pCopy;
    SetFlag(AM_SAMPLE_TYPECHANGED, pCopy != nullptr);
    return S_OK;
}

STDMETHODIMP CMediaSample::IsDiscontinuity()
{
    return FlagState(AM_SAMPLE_DATADISCONTINUITY);
}

STDMETHODIMP CMediaSample::SetDiscontinuity(BOOL bDiscontinuity)
{
    return SetFlag(AM_SAMPLE_DATADISCONTINUITY, bDiscontinuity);
}

STDMETHODIMP CMediaSample::GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd)
{
    CheckPointer(pTimeStart, E_POINTER);
    CheckPointer(pTimeEnd, E_POINTER);
    if (!m_bMediaTimeValid)
        return VFW_E_MEDIA_TIME_NOT_SET;
    *pTimeStart = m_mtStart;
    *pTimeEnd = m_mtStop;
    return S_OK;
}

// A null start or stop invalidates the media times (S_OK).
STDMETHODIMP CMediaSample::SetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd)
{
    if (pTimeStart == nullptr || pTimeEnd == nullptr) {
        m_bMediaTimeValid = FALSE;
        return S_OK;
    }
    m_mtStart = *pTimeStart;
    m_mtStop = *pTimeEnd;
    m_bMediaTimeValid = TRUE;
    return S_OK;
}

STDMETHODIMP CMediaSample::GetProperties(DWORD cbProperties, BYTE* pbProperties)
{
    CheckPointer(pbProperties, E_POINTER);
    AM_SAMPLE2_PROPERTIES props{};
    props.cbData = std::min<DWORD>(cbProperties, sizeof(props));
    props.dwTypeSpecificFlags = m_dwTypeSpecificFlags;
    props.dwSampleFlags = m_dwFlags;
    props.lActual = m_lActual;
    props.tStart = m_tStart;
    props.tStop = m_tStop;
    props.dwStreamId = m_dwStreamId;
    props.pMediaType = m_pMediaType;
    props.pbBuffer = m_pBuffer;
    props.cbBuffer = m_cbBuffer;
    std::memcpy(pbProperties, &props, props.cbData);
    return S_OK;
}

STDMETHODIMP CMediaSample::SetProperties(DWORD cbProperties, const BYTE* pbProperties)
{
    CheckPointer(pbProperties, E_POINTER);
    AM_SAMPLE2_PROPERTIES props{};
    if (cbProperties < sizeof(props.cbData) || cbProperties > sizeof(props))
        return E_INVALIDARG;
    std::memcpy(&props, pbProperties, cbProperties);
    // Only the fields that lie wholly within both the given size and the record's own are set.
    DWORD cb = std::min<DWORD>(std::min<DWORD>(cbProperties, props.cbData), sizeof(props));
    auto covers = [cb](size_t offset, size_t size) { return offset + size <= cb; };
    using P = AM_SAMPLE2_PROPERTIES;
    // The buffer is the allocator's: it cannot be replaced, only written through GetPointer.
    if ((covers(offsetof(P, pbBuffer), sizeof(props.pbBuffer)) && props.pbBuffer != nullptr) ||
        (covers(offsetof(P, cbBuffer), sizeof(props.cbBuffer)) && props.cbBuffer != 0))
        return E_INVALIDARG;
    if (covers(offsetof(P, lActual), sizeof(props.lActual)) &&
        (props.lActual < 0 || props.lActual > m_cbBuffer))
        return VFW_E_BUFFER_OVERFLOW;
    if (covers(offsetof(P, pMediaType), sizeof(props.pMediaType)) &&
        (props.dwSampleFlags & AM_SAMPLE_TYPECHANGED) != 0) {
        HRESULT hr = SetMediaType(props.pMediaType);
        if (FAILED(hr))
            return hr;
    }
    if (covers(offsetof(P, dwTypeSpecificFlags), sizeof(props.dwTypeSpecificFlags)))
        m_dwTypeSpecificFlags = props.dwTypeSpecificFlags;
    if (covers(offsetof(P, dwSampleFlags), sizeof(props.dwSampleFlags))) {
        // The type-change flag follows the type that the sample really holds.
        m_dwFlags = (props.dwSampleFlags & ~static_cast<DWORD>(AM_SAMPLE_TYPECHANGED)) |
                    (m_dwFlags & AM_SAMPLE_TYPECHANGED);
    }
    if (covers(offsetof(P, lActual), sizeof(props.lActual)))
        m_lActual = props.lActual;
    if (covers(offsetof(P, tStart), sizeof(props.tStart)))
        m_tStart = props.tStart;
    if (covers(offsetof(P, tStop), sizeof(props.tStop)))
        m_tStop = props.tStop;
    if (covers(offsetof(P, dwStreamId), sizeof(props.dwStreamId)))
        m_dwStreamId = props.dwStreamId;
    return S_OK;
}

HRESULT CMediaSample::SetFlag(DWORD flag, BOOL on)
{
    if (on)
        m_dwFlags |= flag;
    else
        m_dwFlags &= ~flag;
    return S_OK;
}

HRESULT CMediaSample::FlagState(DWORD flag) const
{
    return (m_dwFlags & flag) != 0 ? S_OK : S_FALSE;
}

// ---- CMemAllocator ----

CMemAllocator::CMemAllocator(LPCWSTR pName, LPUNKNOWN pUnk, HRESULT*)
    : CUnknown(pName, pUnk), m_props{}, m_bPropertiesSet(false), m_bCommitted(false), m_lOutstanding(0)
{
}

CMemAllocator::~CMemAllocator()
{
    FreeIdleMemory();
}

HRESULT STDMETHODCALLTYPE CMemAllocator::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    CheckPointer(ppv, E_POINTER);
    if (riid == IID_IMemAllocator)
        return GetInterface(static_cast<IMemAllocator*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual)
{
    CheckPointer(pRequest, E_POINTER);
    CheckPointer(pActual, E_POINTER);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bCommitted)
        return VFW_E_ALREADY_COMMITTED;
    if (m_lOutstanding > 0)
        return VFW_E_BUFFERS_OUTSTANDING;
    // The alignment must be a power of two; 0 is none.
    LONG align = pRequest->cbAlign;
    if (align <= 0 || (align & (align - 1)) != 0)
        return VFW_E_BADALIGN;
    if (pRequest->cBuffers < 0 || pRequest->cbBuffer < 0 || pRequest->cbPrefix < 0)
        return E_INVALIDARG;
    m_props.cBuffers = std::max<LONG>(pRequest->cBuffers, 1);
    m_props.cbBuffer = pRequest->cbBuffer;
    m_props.cbAlign = align;
    m_props.cbPrefix = pRequest->cbPrefix;
    m_bPropertiesSet = true;
    *pActual = m_props;
    return S_OK;
}

STDMETHODIMP CMemAllocator::GetProperties(ALLOCATOR_PROPERTIES* pProps)
{
    CheckPointer(pProps, E_POINTER);
    std::lock_guard<std::mutex> lock(m_mutex);
    *pProps = m_props;
    return S_OK;
}

STDMETHODIMP CMemAllocator::Commit()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bCommitted)
        return S_OK;
    if (!m_bPropertiesSet || m_props.cbBuffer <= 0)
        return VFW_E_SIZENOTSET;
    if (m_memory.empty()) {
        size_t blockSize = static_cast<size_t>(m_props.cbPrefix) + m_props.cbBuffer + m_props.cbAlign;
        try {
            m_memory.reserve(m_props.cBuffers);
            m_freeSamples.reserve(m_props.cBuffers);
            m_allSamples.reserve(m_props.cBuffers);
            for (LONG i = 0; i < m_props.cBuffers; ++i) {
                m_memory.emplace_back(blockSize);
                auto address = reinterpret_cast<uintptr_t>(m_memory.back().data()) + m_props.cbPrefix;
                uintptr_t aligned = (address + m_props.cbAlign - 1) & ~static_cast<uintptr_t>(m_props.cbAlign - 1);
                m_freeSamples.push_back(new CMediaSample(this, reinterpret_cast<BYTE*>(aligned), m_props.cbBuffer));
                m_allSamples.push_back(m_freeSamples.back());
            }
        } catch (const std::bad_alloc&) {
            FreeIdleMemory();
            return E_OUTOFMEMORY;
        }
    }
    m_bCommitted = true;
    return S_OK;
}

STDMETHODIMP CMemAllocator::Decommit()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bCommitted = false;
        if (m_lOutstanding == 0)
            FreeIdleMemory();
    }
    m_sampleFree.notify_all();
    return S_OK;
}

STDMETHODIMP CMemAllocator::GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME*, REFERENCE_TIME*, DWORD dwFlags)
{
    CheckPointer(ppBuffer, E_POINTER);
    *ppBuffer = nullptr;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (m_bCommitted && m_freeSamples.empty()) {
        if ((dwFlags & AM_GBF_NOWAIT) != 0)
            return VFW_E_TIMEOUT;
        m_sampleFree.wait(lock);
    }
    if (!m_bCommitted)
        return VFW_E_NOT_COMMITTED;
    CMediaSample* pSample = m_freeSamples.back();
    m_freeSamples.pop_back();
    ++m_lOutstanding;
    // A sample handed out keeps its allocator alive until it comes back.
    AddRef();
    pSample->AddRef();
    *ppBuffer = pSample;
    return S_OK;
}

STDMETHODIMP CMemAllocator::ReleaseBuffer(IMediaSample* pBuffer)
{
    CheckPointer(pBuffer, E_POINTER);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only a sample of this pool that is out and has lost its last reference comes back:
        // anything else would be handed out twice.
        auto owned = std::find_if(m_allSamples.begin(), m_allSamples.end(), [pBuffer](CMediaSample* pSample) {
            return static_cast<IMediaSample*>(pSample) == pBuffer;
        });
        if (owned == m_allSamples.end())
            return E_INVALIDARG;
        CMediaSample* pSample = *owned;
        if (pSample->IsReferenced() ||
            std::find(m_freeSamples.begin(), m_freeSamples.end(), pSample) != m_freeSamples.end())
            return E_INVALIDARG;
        pSample->ResetProperties();
        m_freeSamples.push_back(pSample);
        --m_lOutstanding;
        if (!m_bCommitted && m_lOutstanding == 0)
            FreeIdleMemory();
    }
    m_sampleFree.notify_one();
    return S_OK;
}

void CMemAllocator::FreeIdleMemory()
{
    for (CMediaSample* pSample : m_freeSamples)
        delete pSample;
    m_freeSamples.clear();
    m_allSamples.clear();
    m_memory.clear();
}

HRESULT DecommitAndRelease(IMemAllocator** ppAllocator)
{
    if (*ppAllocator == nullptr)
        return S_OK;
    HRESULT hr = (*ppAllocator)->Decommit();
    if (FAILED(hr))
        return hr;
    (*ppAllocator)->Release();
    *ppAllocator = nullptr;
    return S_OK;
}

HRESULT CreateMemoryAllocator(IMemAllocator** ppAllocator)
{
    CheckPointer(ppAllocator, E_POINTER);
    *ppAllocator = nullptr;
    auto* pAllocator = new (std::nothrow) CMemAllocator(L"CMemAllocator", nullptr, nullptr);
    if (pAllocator == nullptr)
        return E_OUTOFMEMORY;
    return pAllocator->NonDelegatingQueryInterface(IID_IMemAllocator, reinterpret_cast<void**>(ppAllocator));
}
