// The framework's sample allocator (CLSID_VDxMemAllocator): a platform memory allocator whose samples
// carry the framework's properties.
//
// It grants exactly the buffer count, size and prefix asked for (no rounding) and aligns the start of
// each buffer to cbAlign (a power of two). Commit makes the samples; GetBuffer waits for a free one
// unless AM_GBF_NOWAIT is given (then VFW_E_TIMEOUT), and ends its wait with VFW_E_NOT_COMMITTED when
// the allocator is decommitted; its time arguments are not used. Decommit frees the samples at once or,
// when some are still out, when the last of them comes back. Every sample that is out holds a reference
// on the allocator. ReleaseBuffer takes back only a sample of its own that is out and no longer
// referenced (else E_INVALIDARG). All methods may be called from any thread.
#pragma once

#include "components/vdxframework/mediasample.h"
#include "components/vdxframework/module.h"
#include "include/vdxinterfaces.h"
#include "platform/com/comobject.h"

#include <strmif.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace VDxFramework {

class CVDxMemAllocator final : public Platform::ComObject<IMemAllocator, IVDxMemAllocator>
{
public:
    // IMemAllocator
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) override;
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* pProps) override;
    STDMETHODIMP Commit() override;
    STDMETHODIMP Decommit() override;
    STDMETHODIMP GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime, REFERENCE_TIME* pEndTime,
                           DWORD dwFlags) override;
    STDMETHODIMP ReleaseBuffer(IMediaSample* pBuffer) override;

    // IVDxMemAllocator
    STDMETHODIMP GetBufferCounts(LONG* plAllocated, LONG* plFree) override;

private:
    ~CVDxMemAllocator() override = default;

    bool AllSamplesFree() const { return m_free.size() == m_samples.size(); }

    CModuleLock m_moduleLock;

    std::mutex m_mutex;
    std::condition_variable m_sampleFreed;
    ALLOCATOR_PROPERTIES m_properties = { 0, 0, 1, 0 };
    bool m_propertiesSet = false;
    bool m_committed = false;
    std::vector<std::unique_ptr<CVDxMediaSample>> m_samples; // made by the last Commit
    std::vector<CVDxMediaSample*> m_free;
};

} // namespace VDxFramework
