/*
 * Samples are owned by m_samples for as long as they exist, and m_free lists those that can be
 * handed out; a sample in the first but not the second is out. SetProperties, Commit and GetBuffer
 * must succeed in that order before a caller has a buffer. The way back starts in the sample
 * itself, whose last Release calls ReleaseBuffer. One mutex guards both lists, the properties and
 * the committed flag, and the condition variable wakes threads waiting in GetBuffer.
 */
#include "components/vdxframework/memallocator.h"

#include <vfwmsgs.h>

#include <algorithm>
#include <new>

namespace VDxFramework {

STDMETHODIMP CVDxMemAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual)
{
    if (pRequest == nullptr || pActual == nullptr)
        return E_POINTER;
    const ALLOCATOR_PROPERTIES request = *pRequest;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_committed)
        return VFW_E_ALREADY_COMMITTED;
    if (!AllSamplesFree())
        return VFW_E_BUFFERS_OUTSTANDING;
    // A power of two shares no bit with the number below it: 16 & 15 is 0 and passes, while 24 &
    // 23 is 16 and is refused.
    if (request.cbAlign <= 0 || (request.cbAlign & (request.cbAlign - 1)) != 0)
        return VFW_E_BADALIGN;
    if (request.cBuffers < 0 || request.cbBuffer < 0 || request.cbPrefix < 0)
        return E_INVALIDARG;
    m_samples.clear();
    m_free.clear();
    m_properties = request;
    m_propertiesSet = true;
    *pActual = m_properties;
    return S_OK;
}

STDMETHODIMP CVDxMemAllocator::GetProperties(ALLOCATOR_PROPERTIES* pProps)
{
    if (pProps == nullptr)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    *pProps = m_properties;
    return S_OK;
}

STDMETHODIMP CVDxMemAllocator::Commit()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_committed)
        return S_OK;
    if (!m_propertiesSet || m_properties.cBuffers == 0 || m_properties.cbBuffer == 0)
        return VFW_E_SIZENOTSET;
    // Samples still there (a decommit waiting for samples that are out) are used again.
    if (m_samples.empty()) {
        try {
            m_samples.reserve(m_properties.cBuffers);
            // With room for every sample reserved here, the push_back in ReleaseBuffer never has
            // to allocate.
            m_free.reserve(m_properties.cBuffers);
            for (LONG i = 0; i < m_properties.cBuffers; ++i) {
                m_samples.push_back(std::make_unique<CVDxMediaSample>(*this, m_properties.cbBuffer,
                                                                      m_properties.cbAlign, m_properties.cbPrefix));
                m_free.push_back(m_samples.back().get());
            }
        } catch (const std::bad_alloc&) {
            m_samples.clear();
            m_free.clear();
            return E_OUTOFMEMORY;
        }
    }
    m_committed = true;
    return S_OK;
}

STDMETHODIMP CVDxMemAllocator::Decommit()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_committed)
            return S_OK;
        m_committed = false;
        // With three samples and one out, m_free holds two, so all three stay; a Commit before the
        // last returns uses them again.
        if (AllSamplesFree()) {
            m_free.clear();
            m_samples.clear();
        }
    }
    // Every waiter has to wake, since each must see the cleared flag and give up.
    m_sampleFreed.notify_all();
    return S_OK;
}

STDMETHODIMP CVDxMemAllocator::GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME*, REFERENCE_TIME*, DWORD dwFlags)
{
    if (ppBuffer == nullptr)
        return E_POINTER;
    *ppBuffer = nullptr;
    CVDxMediaSample* sample = nullptr;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Both conditions are tested again after each wait, because a wakeup may be spurious or
        // another thread may have taken the sample. The committed flag comes first, so samples
        // that came back after a decommit are not handed out.
        for (;;) {
            if (!m_committed)
                return VFW_E_NOT_COMMITTED;
            if (!m_free.empty())
                break;
            if ((dwFlags & AM_GBF_NOWAIT) != 0)
                return VFW_E_TIMEOUT;
            m_sampleFreed.wait(lock);
        }
        sample = m_free.back();
        m_free.pop_back();
        sample->HandOut();
    }
    AddRef(); // held by the sample until it comes back
    *ppBuffer = static_cast<IMediaSample2*>(sample);
    return S_OK;
}

STDMETHODIMP CVDxMemAllocator::ReleaseBuffer(IMediaSample* pBuffer)
{
    if (pBuffer == nullptr)
        return E_POINTER;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The pointer is only compared, never dereferenced, so a foreign sample is refused without
        // touching it.
        const auto owned = std::find_if(m_samples.begin(), m_samples.end(), [&](const auto& sample) {
            return static_cast<IMediaSample*>(static_cast<IMediaSample2*>(sample.get())) == pBuffer;
        });
        // Only a sample of this allocator that is out and has lost its last reference comes back:
        // anything else would be handed out twice.
        if (owned == m_samples.end())
            return E_INVALIDARG;
        CVDxMediaSample* sample = owned->get();
        if (sample->IsReferenced() || std::find(m_free.begin(), m_free.end(), sample) != m_free.end())
            return E_INVALIDARG;
        sample->Recycle();
        m_free.push_back(sample);
        // This can delete the sample just returned, which is why its Release touches no member
        // after calling here.
        if (!m_committed && AllSamplesFree()) {
            m_free.clear();
            m_samples.clear();
        }
    }
    m_sampleFreed.notify_one();
    // This stays outside the locked block because the mutex is a member and would be destroyed
    // while held.
    Release(); // the sample's hold; may delete the allocator
    return S_OK;
}

STDMETHODIMP CVDxMemAllocator::GetBufferCounts(LONG* plAllocated, LONG* plFree)
{
    if (plAllocated == nullptr || plFree == nullptr)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    *plAllocated = static_cast<LONG>(m_samples.size());
    *plFree = static_cast<LONG>(m_free.size());
    return S_OK;
}

} // namespace VDxFramework
