#include "components/vdxframework/mediasample.h"

#include "components/vdxframework/memallocator.h"

#include <objbase.h>

#include <cstddef>
#include <cstdint>

namespace VDxFramework {

namespace {

// The framework's samples take a prefix of the record of any size, and its sample flags as they come
// (they hold the validity of the time stamps and of the media type).
const SamplePropertiesRules kVDxSampleRules = {
    /*zeroSizeIsNoOp*/ true,
    /*limitToRecordSize*/ false,
    /*actualLengthError*/ E_INVALIDARG,
    /*sampleFlagsAsGiven*/ true,
};

} // namespace

CVDxMediaSample::CVDxMediaSample(CVDxMemAllocator& allocator, LONG cbBuffer, LONG cbAlign, LONG cbPrefix)
    : CMediaSampleBase(nullptr, cbBuffer, kVDxSampleRules), m_allocator(allocator)
{
    const size_t alignment = static_cast<size_t>(cbAlign);
    const size_t size = static_cast<size_t>(cbPrefix) + static_cast<size_t>(cbBuffer) + alignment - 1;
    m_memory.reset(new BYTE[size]());
    const uintptr_t afterPrefix = reinterpret_cast<uintptr_t>(m_memory.get()) + static_cast<size_t>(cbPrefix);
    SetBufferPointer(reinterpret_cast<BYTE*>((afterPrefix + alignment - 1) / alignment * alignment));
}

void CVDxMediaSample::HandOut()
{
    m_refs = 1;
}

// The actual data length and the time stamp values stay; only their validity flags are cleared.
void CVDxMediaSample::Recycle()
{
    ClearSampleState();
    m_properties = SampleProperties();
}

// --- IUnknown ---------------------------------------------------------------------------------------

STDMETHODIMP CVDxMediaSample::QueryInterface(REFIID riid, void** ppv)
{
    using Entry = Platform::InterfaceEntry<CVDxMediaSample>;
    static constexpr Entry kInterfaces[] = {
        {IID_IVDxMediaSample, Entry::As<IVDxMediaSampleProp>},
        {IID_IVDxMediaSampleProp, Entry::As<IVDxMediaSampleProp>},
    };
    return Platform::QueryInterfaceFromTable(this, kInterfaces, riid, ppv,
                                             [&] { return CMediaSampleBase::QueryInterface(riid, ppv); });
}

STDMETHODIMP_(ULONG) CVDxMediaSample::AddRef()
{
    return ++m_refs;
}

// The last reference gives the sample back; the allocator may delete it then, so nothing of the object
// is touched after that call.
STDMETHODIMP_(ULONG) CVDxMediaSample::Release()
{
    const ULONG refs = --m_refs;
    if (refs == 0)
        m_allocator.ReleaseBuffer(this);
    return refs;
}

// --- IVDxMediaSample, IVDxMediaSampleProp -----------------------------------------------------------

STDMETHODIMP CVDxMediaSample::GetRecordTime(double* pdStart, double* pdEnd, BOOL* pbValid)
{
    if (pdStart == nullptr || pdEnd == nullptr || pbValid == nullptr)
        return E_POINTER;
    *pdStart = m_properties.recordTimeStart;
    *pdEnd = m_properties.recordTimeEnd;
    *pbValid = m_properties.recordTimeValid;
    return S_OK;
}

STDMETHODIMP CVDxMediaSample::SetRecordTime(double dStart, double dEnd, BOOL bValid)
{
    m_properties.recordTimeStart = dStart;
    m_properties.recordTimeEnd = dEnd;
    m_properties.recordTimeValid = bValid;
    return S_OK;
}

STDMETHODIMP CVDxMediaSample::ResetProperties()
{
    m_properties = SampleProperties();
    return S_OK;
}

STDMETHODIMP CVDxMediaSample::GetPropertyBlock(DWORD* pdwSize, BYTE** ppBlock)
{
    if (pdwSize == nullptr || ppBlock == nullptr)
        return E_POINTER;
    *ppBlock = nullptr;
    *pdwSize = 0;
    const DWORD size = PropertyBlockSize();
    BYTE* block = static_cast<BYTE*>(CoTaskMemAlloc(size));
    if (block == nullptr)
        return E_OUTOFMEMORY;
    WritePropertyBlock(m_properties, block);
    *ppBlock = block;
    *pdwSize = size;
    return S_OK;
}

STDMETHODIMP CVDxMediaSample::SetPropertyBlock(DWORD dwSize, const BYTE* pBlock)
{
    if (pBlock == nullptr)
        return E_POINTER;
    return ReadPropertyBlock(pBlock, dwSize, m_properties) ? S_OK : E_INVALIDARG;
}

STDMETHODIMP CVDxMediaSample::GetSampleTime(double* pdStart, double* pdEnd)
{
    if (pdStart == nullptr || pdEnd == nullptr)
        return E_POINTER;
    *pdStart = m_properties.sampleTimeStart;
    *pdEnd = m_properties.sampleTimeEnd;
    return S_OK;
}

STDMETHODIMP CVDxMediaSample::SetSampleTime(double dStart, double dEnd)
{
    m_properties.sampleTimeStart = dStart;
    m_properties.sampleTimeEnd = dEnd;
    return S_OK;
}

} // namespace VDxFramework
