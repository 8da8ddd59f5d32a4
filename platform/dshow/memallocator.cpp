/*
 * Runs a pool of samples through a commit cycle: SetProperties fixes the sizes, Commit builds the
 * samples, GetBuffer hands them out, and a sample's last Release returns it through ReleaseBuffer.
 * The pool state is guarded by m_mutex, and m_sampleFree wakes callers waiting in GetBuffer.
 * Decommit stops the handing out at once, but the memory goes only when no sample is out. Each
 * sample handed out holds a reference on the allocator.
 */
#include "memallocator.h"

#include "platform/com/interfacetable.h"

#include <algorithm>
#include <cstddef>
#include <new>

// ---- CMediaSample ----

namespace {

// The layer's samples check the record strictly: it must hold its cbData, which limits it further,
// and AM_SAMPLE_TYPECHANGED always says whether the sample holds a type.
const SamplePropertiesRules kMediaSampleRules = {
    /*zeroSizeIsNoOp*/ false,
    /*limitToRecordSize*/ true,
    /*actualLengthError*/ VFW_E_BUFFER_OVERFLOW,
    /*sampleFlagsAsGiven*/ false,
};

} // namespace

// A sample starts with no references; GetBuffer adds the first one when it hands the sample out.
CMediaSample::CMediaSample(CMemAllocator* pAllocator, BYTE* pBuffer, LONG length)
    : CMediaSampleBase(pBuffer, length, kMediaSampleRules), m_cRef(0), m_pAllocator(pAllocator)
{
}

void CMediaSample::ResetProperties()
{
    ClearSampleState();
    ClearLengthAndTimes();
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
        // ReleaseBuffer comes first because it uses the allocator's lock and condition variable;
        // the Release after it drops the reference taken in GetBuffer and may destroy the
        // allocator.
        pAllocator->ReleaseBuffer(this);
        pAllocator->Release();
    }
    return static_cast<ULONG>(lRef);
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
    using Entry = Platform::InterfaceEntry<CMemAllocator>;
    static constexpr Entry kInterfaces[] = {{IID_IMemAllocator, Entry::As<IMemAllocator>}};
    return Platform::QueryInterfaceFromTable(this, kInterfaces, riid, ppv,
                                             [&] { return CUnknown::NonDelegatingQueryInterface(riid, ppv); });
}

STDMETHODIMP CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual)
{
    CheckPointer(pRequest, E_POINTER);
    CheckPointer(pActual, E_POINTER);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bCommitted)
        return VFW_E_ALREADY_COMMITTED;
    // After Decommit the old pool lives on while samples are out, so the sizes must not change
    // until the last one is back.
    if (m_lOutstanding > 0)
        return VFW_E_BUFFERS_OUTSTANDING;
    // The alignment must be a power of two; 0 is none.
    LONG align = pRequest->cbAlign;
    if (align <= 0 || (align & (align - 1)) != 0)
        return VFW_E_BADALIGN;
    if (pRequest->cBuffers < 0 || pRequest->cbBuffer < 0 || pRequest->cbPrefix < 0)
        return E_INVALIDARG;
    // A request for 0 buffers becomes 1. A buffer size of 0 is accepted here, but Commit then
    // answers VFW_E_SIZENOTSET.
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
    // The pool still exists if samples have been out since the last Decommit. It is then used
    // again as it is, and still fits m_props because SetProperties refuses changes meanwhile.
    if (m_memory.empty()) {
        size_t blockSize = static_cast<size_t>(m_props.cbPrefix) + m_props.cbBuffer + m_props.cbAlign;
        try {
            // Reserving up front means the push_back calls below do not allocate, so a new sample
            // cannot be lost to an exception before it is recorded.
            m_memory.reserve(m_props.cBuffers);
            m_freeSamples.reserve(m_props.cBuffers);
            m_allSamples.reserve(m_props.cBuffers);
            for (LONG i = 0; i < m_props.cBuffers; ++i) {
                m_memory.emplace_back(blockSize);
                auto address = reinterpret_cast<uintptr_t>(m_memory.back().data()) + m_props.cbPrefix;
                // Rounds the address behind the prefix up to the alignment: with prefix 4,
                // alignment 16 and a block at 0x1003, 0x1007 becomes 0x1010. The shift is at most
                // cbAlign - 1 bytes, which the extra cbAlign in blockSize covers.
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
    // Every waiter must wake, see that the allocator is decommitted and return
    // VFW_E_NOT_COMMITTED.
    m_sampleFree.notify_all();
    return S_OK;
}

STDMETHODIMP CMemAllocator::GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME*, REFERENCE_TIME*, DWORD dwFlags)
{
    CheckPointer(ppBuffer, E_POINTER);
    *ppBuffer = nullptr;
    std::unique_lock<std::mutex> lock(m_mutex);
    // The condition is tested again after each wake-up, because another caller may have taken the
    // sample or Decommit may have run.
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
        // Finishes a Decommit that came while samples were still out.
        if (!m_bCommitted && m_lOutstanding == 0)
            FreeIdleMemory();
    }
    m_sampleFree.notify_one();
    return S_OK;
}

void CMemAllocator::FreeIdleMemory()
{
    // Only free samples are deleted but all the lists are cleared, so this may run only when no
    // sample is out. The destructor meets that rule because each sample out holds a reference on
    // the allocator.
    for (CMediaSample* pSample : m_freeSamples)
        delete pSample;
    m_freeSamples.clear();
    m_allSamples.clear();
    m_memory.clear();
}

HRESULT DecommitAndRelease(IMemAllocator** ppAllocator)
{
    // A null pointer counts as done, and success nulls the pointer, so a second call does nothing.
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
