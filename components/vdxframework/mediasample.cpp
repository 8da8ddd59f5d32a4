#include "components/vdxframework/mediasample.h"

#include "components/vdxframework/memallocator.h"
#include "platform/dshow/mediatype.h"

#include <objbase.h>
#include <vfwmsgs.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace VDxFramework {

CVDxMediaSample::CVDxMediaSample(CVDxMemAllocator& allocator, LONG cbBuffer, LONG cbAlign, LONG cbPrefix)
    : m_allocator(allocator), m_cbBuffer(cbBuffer), m_lActual(cbBuffer)
{
    const size_t alignment = static_cast<size_t>(cbAlign);
    const size_t size = static_cast<size_t>(cbPrefix) + static_cast<size_t>(cbBuffer) + alignment - 1;
    m_memory.reset(new BYTE[size]());
    const uintptr_t afterPrefix = reinterpret_cast<uintptr_t>(m_memory.get()) + static_cast<size_t>(cbPrefix);
    m_pBuffer = reinterpret_cast<BYTE*>((afterPrefix + alignment - 1) / alignment * alignment);
}

CVDxMediaSample::~CVDxMediaSample()
{
    DeleteMediaType(m_pMediaType);
}

void CVDxMediaSample::HandOut()
{
    m_refs = 1;
}

void CVDxMediaSample::Recycle()
{
    m_dwTypeSpecificFlags = 0;
    m_dwSampleFlags = 0;
    m_dwStreamId = AM_STREAM_MEDIA;
    m_mediaTimeValid = false;
    ReplaceMediaType(nullptr);
    m_properties = SampleProperties();
}

// --- IUnknown ---------------------------------------------------------------------------------------

STDMETHODIMP CVDxMediaSample::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IMediaSample || riid == IID_IMediaSample2)
        *ppv = static_cast<IMediaSample2*>(this);
    else if (riid == IID_IVDxMediaSample || riid == IID_IVDxMediaSampleProp)
        *ppv = static_cast<IVDxMediaSampleProp*>(this);
    else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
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

// --- IMediaSample -----------------------------------------------------------------------------------

STDMETHODIMP CVDxMediaSample::GetPointer(BYTE** ppBuffer)
{
    return Read(m_pBuffer, ppBuffer);
}

STDMETHODIMP_(LONG) CVDxMediaSample::GetSize()
{
    return m_cbBuffer;
}

STDMETHODIMP CVDxMediaSample::GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd)
{
    if (pTimeStart == nullptr || pTimeEnd == nullptr)
        return E_POINTER;
    if ((m_dwSampleFlags & AM_SAMPLE_TIMEVALID) == 0)
        return VFW_E_SAMPLE_TIME_NOT_SET;
    *pTimeStart = m_start;
    if ((m_dwSampleFlags & AM_SAMPLE_STOPVALID) == 0) {
        *pTimeEnd = m_start + 1;
        return VFW_S_NO_STOP_TIME;
    }
    *pTimeEnd = m_end;
    return S_OK;
}

STDMETHODIMP CVDxMediaSample::SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd)
{
    m_dwSampleFlags &= ~(AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID);
    if (pTimeStart == nullptr)
        return S_OK;
    m_start = *pTimeStart;
    m_dwSampleFlags |= AM_SAMPLE_TIMEVALID;
    if (pTimeEnd != nullptr) {
        m_end = *pTimeEnd;
        m_dwSampleFlags |= AM_SAMPLE_STOPVALID;
    }
    return S_OK;
}

HRESULT CVDxMediaSample::SetFlag(DWORD flag, BOOL on)
{
    if (on)
        m_dwSampleFlags |= flag;
    else
        m_dwSampleFlags &= ~flag;
    return S_OK;
}

HRESULT CVDxMediaSample::TestFlag(DWORD flag) const
{
    return (m_dwSampleFlags & flag) != 0 ? S_OK : S_FALSE;
}

STDMETHODIMP CVDxMediaSample::IsSyncPoint()
{
    return TestFlag(AM_SAMPLE_SPLICEPOINT);
}

STDMETHODIMP CVDxMediaSample::SetSyncPoint(BOOL bIsSyncPoint)
{
    return SetFlag(AM_SAMPLE_SPLICEPOINT, bIsSyncPoint);
}

STDMETHODIMP CVDxMediaSample::IsPreroll()
{
    return TestFlag(AM_SAMPLE_PREROLL);
}

STDMETHODIMP CVDxMediaSample::SetPreroll(BOOL bIsPreroll)
{
    return SetFlag(AM_SAMPLE_PREROLL, bIsPreroll);
}

STDMETHODIMP_(LONG) CVDxMediaSample::GetActualDataLength()
{
    return m_lActual;
}

STDMETHODIMP CVDxMediaSample::SetActualDataLength(LONG length)
{
    if (length < 0 || length > m_cbBuffer)
        return VFW_E_BUFFER_OVERFLOW;
    m_lActual = length;
    return S_OK;
}

STDMETHODIMP CVDxMediaSample::GetMediaType(AM_MEDIA_TYPE** ppMediaType)
{
    if (ppMediaType == nullptr)
        return E_POINTER;
    *ppMediaType = nullptr;
    if ((m_dwSampleFlags & AM_SAMPLE_TYPECHANGED) == 0 || m_pMediaType == nullptr)
        return S_FALSE;
    *ppMediaType = CreateMediaType(m_pMediaType);
    return *ppMediaType != nullptr ? S_OK : E_OUTOFMEMORY;
}

void CVDxMediaSample::ReplaceMediaType(AM_MEDIA_TYPE* copy)
{
    DeleteMediaType(m_pMediaType);
    m_pMediaType = copy;
    SetFlag(AM_SAMPLE_TYPECHANGED, copy != nullptr);
}

STDMETHODIMP CVDxMediaSample::SetMediaType(AM_MEDIA_TYPE* pMediaType)
{
    AM_MEDIA_TYPE* copy = nullptr;
    if (pMediaType != nullptr) {
        copy = CreateMediaType(pMediaType);
        if (copy == nullptr)
            return E_OUTOFMEMORY;
    }
    ReplaceMediaType(copy);
    return S_OK;
}

STDMETHODIMP CVDxMediaSample::IsDiscontinuity()
{
    return TestFlag(AM_SAMPLE_DATADISCONTINUITY);
}

STDMETHODIMP CVDxMediaSample::SetDiscontinuity(BOOL bDiscontinuity)
{
    return SetFlag(AM_SAMPLE_DATADISCONTINUITY, bDiscontinuity);
}

STDMETHODIMP CVDxMediaSample::GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd)
{
    if (pTimeStart == nullptr || pTimeEnd == nullptr)
        return E_POINTER;
    if (!m_mediaTimeValid)
        return VFW_E_MEDIA_TIME_NOT_SET;
    *pTimeStart = m_mediaStart;
    *pTimeEnd = m_mediaEnd;
    return S_OK;
}

// A null start or stop invalidates the media times (S_OK), as the platform's sample does.
STDMETHODIMP CVDxMediaSample::SetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd)
{
    if (pTimeStart == nullptr || pTimeEnd == nullptr) {
        m_mediaTimeValid = false;
        return S_OK;
    }
    m_mediaStart = *pTimeStart;
    m_mediaEnd = *pTimeEnd;
    m_mediaTimeValid = true;
    return S_OK;
}

// --- IMediaSample2 ----------------------------------------------------------------------------------

namespace {

// Whether a prefix of cb bytes of AM_SAMPLE2_PROPERTIES holds the whole field at offset, of size.
bool Covers(DWORD cb, size_t offset, size_t size)
{
    return cb >= offset + size;
}

#define VDX_COVERS(cb, field) Covers((cb), offsetof(AM_SAMPLE2_PROPERTIES, field), sizeof(AM_SAMPLE2_PROPERTIES::field))

} // namespace

STDMETHODIMP CVDxMediaSample::GetProperties(DWORD cbProperties, BYTE* pbProperties)
{
    if (cbProperties == 0)
        return S_OK;
    if (pbProperties == nullptr)
        return E_POINTER;
    AM_SAMPLE2_PROPERTIES properties = {};
    properties.cbData = std::min<DWORD>(cbProperties, sizeof(properties));
    properties.dwTypeSpecificFlags = m_dwTypeSpecificFlags;
    properties.dwSampleFlags = m_dwSampleFlags;
    properties.lActual = m_lActual;
    properties.tStart = m_start;
    properties.tStop = m_end;
    properties.dwStreamId = m_dwStreamId;
    properties.pMediaType = (m_dwSampleFlags & AM_SAMPLE_TYPECHANGED) != 0 ? m_pMediaType : nullptr;
    properties.pbBuffer = m_pBuffer;
    properties.cbBuffer = m_cbBuffer;
    std::memcpy(pbProperties, &properties, properties.cbData);
    return S_OK;
}

// Only the fields inside the given prefix are set; the sample flags are taken as they come (they hold
// the validity of the time stamps and of the media type).
STDMETHODIMP CVDxMediaSample::SetProperties(DWORD cbProperties, const BYTE* pbProperties)
{
    if (cbProperties == 0)
        return S_OK;
    if (pbProperties == nullptr)
        return E_POINTER;
    if (cbProperties > sizeof(AM_SAMPLE2_PROPERTIES))
        return E_INVALIDARG;
    AM_SAMPLE2_PROPERTIES given = {};
    std::memcpy(&given, pbProperties, cbProperties);
    if ((VDX_COVERS(cbProperties, pbBuffer) && given.pbBuffer != nullptr) ||
        (VDX_COVERS(cbProperties, cbBuffer) && given.cbBuffer != 0) ||
        (VDX_COVERS(cbProperties, lActual) && (given.lActual < 0 || given.lActual > m_cbBuffer)))
        return E_INVALIDARG;

    const bool setsType = VDX_COVERS(cbProperties, pMediaType) && VDX_COVERS(cbProperties, dwSampleFlags) &&
                          (given.dwSampleFlags & AM_SAMPLE_TYPECHANGED) != 0 && given.pMediaType != nullptr;
    AM_MEDIA_TYPE* typeCopy = nullptr;
    if (setsType) {
        typeCopy = CreateMediaType(given.pMediaType);
        if (typeCopy == nullptr)
            return E_OUTOFMEMORY;
    }

    if (VDX_COVERS(cbProperties, dwTypeSpecificFlags))
        m_dwTypeSpecificFlags = given.dwTypeSpecificFlags;
    if (VDX_COVERS(cbProperties, lActual))
        m_lActual = given.lActual;
    if (VDX_COVERS(cbProperties, tStart))
        m_start = given.tStart;
    if (VDX_COVERS(cbProperties, tStop))
        m_end = given.tStop;
    if (VDX_COVERS(cbProperties, dwStreamId))
        m_dwStreamId = given.dwStreamId;
    if (setsType)
        ReplaceMediaType(typeCopy);
    if (VDX_COVERS(cbProperties, dwSampleFlags))
        m_dwSampleFlags = given.dwSampleFlags;
    return S_OK;
}

#undef VDX_COVERS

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
