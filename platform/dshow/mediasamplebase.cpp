/*
 * Keeps the state of a media sample: setters write members and bits in one flag word, and getters
 * consult those bits to decide whether a value counts. The media type is the one resource owned
 * here; it changes through ReplaceMediaType, which frees the old type and sets
 * AM_SAMPLE_TYPECHANGED to match, though SetProperties can overwrite that bit when the rules take
 * flags as given. GetProperties and SetProperties move the same state as one record, of which a
 * caller may pass only the first bytes. Nothing here takes a lock.
 */
#include "mediasamplebase.h"

#include "mediatype.h"
#include "platform/com/interfacetable.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

CMediaSampleBase::CMediaSampleBase(BYTE* pBuffer, LONG cbBuffer, const SamplePropertiesRules& rules)
    : m_rules(rules), m_pBuffer(pBuffer), m_cbBuffer(cbBuffer), m_lActual(cbBuffer)
{
}

CMediaSampleBase::~CMediaSampleBase()
{
    DeleteMediaType(m_pMediaType);
}

void CMediaSampleBase::ClearSampleState()
{
    // Without these bits the time stamps no longer count, but their values stay until
    // ClearLengthAndTimes; a reused sample needs both calls to look new.
    m_dwFlags = 0;
    m_dwTypeSpecificFlags = 0;
    m_dwStreamId = AM_STREAM_MEDIA;
    m_bMediaTimeValid = FALSE;
    ReplaceMediaType(nullptr);
}

void CMediaSampleBase::ClearLengthAndTimes()
{
    m_lActual = m_cbBuffer;
    m_tStart = m_tStop = 0;
    m_mtStart = m_mtStop = 0;
}

// ---- IUnknown ----

STDMETHODIMP CMediaSampleBase::QueryInterface(REFIID riid, void** ppv)
{
    using Entry = Platform::InterfaceEntry<CMediaSampleBase>;
    static constexpr Entry kInterfaces[] = {
        {IID_IUnknown, Entry::As<IMediaSample2>},
        {IID_IMediaSample, Entry::As<IMediaSample2>},
        {IID_IMediaSample2, Entry::As<IMediaSample2>},
    };
    return Platform::QueryInterfaceFromTable(this, kInterfaces, riid, ppv);
}

// ---- IMediaSample ----

STDMETHODIMP CMediaSampleBase::GetPointer(BYTE** ppBuffer)
{
    if (ppBuffer == nullptr)
        return E_POINTER;
    *ppBuffer = m_pBuffer;
    return S_OK;
}

STDMETHODIMP_(LONG) CMediaSampleBase::GetSize()
{
    return m_cbBuffer;
}

STDMETHODIMP CMediaSampleBase::GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd)
{
    if (pTimeStart == nullptr || pTimeEnd == nullptr)
        return E_POINTER;
    if ((m_dwFlags & AM_SAMPLE_TIMEVALID) == 0)
        return VFW_E_SAMPLE_TIME_NOT_SET;
    *pTimeStart = m_tStart;
    // A start without a stop still succeeds: a start of 100 gives an end of 101, and
    // VFW_S_NO_STOP_TIME tells the caller that the end is made up.
    if ((m_dwFlags & AM_SAMPLE_STOPVALID) == 0) {
        *pTimeEnd = m_tStart + 1;
        return VFW_S_NO_STOP_TIME;
    }
    *pTimeEnd = m_tStop;
    return S_OK;
}

STDMETHODIMP CMediaSampleBase::SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd)
{
    SetFlag(AM_SAMPLE_TIMEVALID, pTimeStart != nullptr);
    // A stop counts only together with a start. A null start clears both bits and ignores
    // pTimeEnd; the old values stay in the members and still show up in GetProperties.
    SetFlag(AM_SAMPLE_STOPVALID, pTimeStart != nullptr && pTimeEnd != nullptr);
    if (pTimeStart != nullptr)
        m_tStart = *pTimeStart;
    if (pTimeStart != nullptr && pTimeEnd != nullptr)
        m_tStop = *pTimeEnd;
    return S_OK;
}

STDMETHODIMP CMediaSampleBase::IsSyncPoint()
{
    return FlagState(AM_SAMPLE_SPLICEPOINT);
}

STDMETHODIMP CMediaSampleBase::SetSyncPoint(BOOL bIsSyncPoint)
{
    return SetFlag(AM_SAMPLE_SPLICEPOINT, bIsSyncPoint);
}

STDMETHODIMP CMediaSampleBase::IsPreroll()
{
    return FlagState(AM_SAMPLE_PREROLL);
}

STDMETHODIMP CMediaSampleBase::SetPreroll(BOOL bIsPreroll)
{
    return SetFlag(AM_SAMPLE_PREROLL, bIsPreroll);
}

STDMETHODIMP_(LONG) CMediaSampleBase::GetActualDataLength()
{
    return m_lActual;
}

STDMETHODIMP CMediaSampleBase::SetActualDataLength(LONG length)
{
    if (length < 0 || length > m_cbBuffer)
        return VFW_E_BUFFER_OVERFLOW;
    m_lActual = length;
    return S_OK;
}

STDMETHODIMP CMediaSampleBase::GetMediaType(AM_MEDIA_TYPE** ppMediaType)
{
    if (ppMediaType == nullptr)
        return E_POINTER;
    *ppMediaType = nullptr;
    // S_FALSE with a null pointer means no type change is flagged. Otherwise the caller gets its
    // own copy and must free it with DeleteMediaType.
    AM_MEDIA_TYPE* pType = ChangedMediaType();
    if (pType == nullptr)
        return S_FALSE;
    *ppMediaType = CreateMediaType(pType);
    return *ppMediaType != nullptr ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CMediaSampleBase::SetMediaType(AM_MEDIA_TYPE* pMediaType)
{
    AM_MEDIA_TYPE* pCopy = nullptr;
    if (pMediaType != nullptr) {
        // The copy is made before the held type is freed, so running out of memory leaves the
        // sample unchanged, and even a pointer to the held type may be passed in.
        pCopy = CreateMediaType(pMediaType);
        if (pCopy == nullptr)
            return E_OUTOFMEMORY;
    }
    ReplaceMediaType(pCopy);
    return S_OK;
}

STDMETHODIMP CMediaSampleBase::IsDiscontinuity()
{
    return FlagState(AM_SAMPLE_DATADISCONTINUITY);
}

STDMETHODIMP CMediaSampleBase::SetDiscontinuity(BOOL bDiscontinuity)
{
    return SetFlag(AM_SAMPLE_DATADISCONTINUITY, bDiscontinuity);
}

STDMETHODIMP CMediaSampleBase::GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd)
{
    if (pTimeStart == nullptr || pTimeEnd == nullptr)
        return E_POINTER;
    if (!m_bMediaTimeValid)
        return VFW_E_MEDIA_TIME_NOT_SET;
    *pTimeStart = m_mtStart;
    *pTimeEnd = m_mtStop;
    return S_OK;
}

STDMETHODIMP CMediaSampleBase::SetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd)
{
    if (pTimeStart == nullptr || pTimeEnd == nullptr) {
        // The old media times stay in the members; only the validity mark, which GetMediaTime
        // checks, is dropped.
        m_bMediaTimeValid = FALSE;
        return S_OK;
    }
    m_mtStart = *pTimeStart;
    m_mtStop = *pTimeEnd;
    m_bMediaTimeValid = TRUE;
    return S_OK;
}

// ---- IMediaSample2 ----

STDMETHODIMP CMediaSampleBase::GetProperties(DWORD cbProperties, BYTE* pbProperties)
{
    if (cbProperties == 0 && m_rules.zeroSizeIsNoOp)
        return S_OK;
    if (pbProperties == nullptr)
        return E_POINTER;
    AM_SAMPLE2_PROPERTIES props{};
    // cbData reports how many bytes are written: a size of 8 gives cbData 8 and fills only cbData
    // and dwTypeSpecificFlags. A size beyond the record is cut to the record's.
    props.cbData = std::min<DWORD>(cbProperties, sizeof(props));
    props.dwTypeSpecificFlags = m_dwTypeSpecificFlags;
    props.dwSampleFlags = m_dwFlags;
    props.lActual = m_lActual;
    props.tStart = m_tStart;
    props.tStop = m_tStop;
    props.dwStreamId = m_dwStreamId;
    // This is the sample's own pointer, not a copy: the caller must not free it, and it goes stale
    // when the type is replaced.
    props.pMediaType = ChangedMediaType();
    props.pbBuffer = m_pBuffer;
    props.cbBuffer = m_cbBuffer;
    std::memcpy(pbProperties, &props, props.cbData);
    return S_OK;
}

// Only the fields that lie wholly within the prefix given are set.
STDMETHODIMP CMediaSampleBase::SetProperties(DWORD cbProperties, const BYTE* pbProperties)
{
    if (cbProperties == 0 && m_rules.zeroSizeIsNoOp)
        return S_OK;
    if (pbProperties == nullptr)
        return E_POINTER;
    AM_SAMPLE2_PROPERTIES props{};
    if (cbProperties > sizeof(props) || (m_rules.limitToRecordSize && cbProperties < sizeof(props.cbData)))
        return E_INVALIDARG;
    std::memcpy(&props, pbProperties, cbProperties);
    // With 32 bytes given and cbData 16, limitToRecordSize makes cb 16: lActual ends at byte 16
    // and is set, tStart ends at 24 and is left alone.
    const DWORD cb = m_rules.limitToRecordSize ? std::min<DWORD>(cbProperties, props.cbData) : cbProperties;
    auto covers = [cb](size_t offset, size_t size) { return offset + size <= cb; };
#define VDX_COVERS(field) covers(offsetof(AM_SAMPLE2_PROPERTIES, field), sizeof(AM_SAMPLE2_PROPERTIES::field))

    // The buffer is the allocator's: it cannot be replaced, only written through GetPointer.
    if ((VDX_COVERS(pbBuffer) && props.pbBuffer != nullptr) || (VDX_COVERS(cbBuffer) && props.cbBuffer != 0))
        return E_INVALIDARG;
    // The checks and the type copy come before the first member is written, so a refused record
    // leaves the sample untouched.
    if (VDX_COVERS(lActual) && (props.lActual < 0 || props.lActual > m_cbBuffer))
        return m_rules.actualLengthError;

    // The pMediaType field lies behind dwSampleFlags, so a record that holds it holds the flags too.
    const bool changesType = VDX_COVERS(pMediaType) && (props.dwSampleFlags & AM_SAMPLE_TYPECHANGED) != 0 &&
                             (props.pMediaType != nullptr || !m_rules.sampleFlagsAsGiven);
    // A flagged change with a null type leaves this null, and ReplaceMediaType then drops the held
    // type; that happens only when sampleFlagsAsGiven is false.
    AM_MEDIA_TYPE* pTypeCopy = nullptr;
    if (changesType && props.pMediaType != nullptr) {
        pTypeCopy = CreateMediaType(props.pMediaType);
        if (pTypeCopy == nullptr)
            return E_OUTOFMEMORY;
    }

    if (VDX_COVERS(dwTypeSpecificFlags))
        m_dwTypeSpecificFlags = props.dwTypeSpecificFlags;
    if (VDX_COVERS(lActual))
        m_lActual = props.lActual;
    if (VDX_COVERS(tStart))
        m_tStart = props.tStart;
    if (VDX_COVERS(tStop))
        m_tStop = props.tStop;
    if (VDX_COVERS(dwStreamId))
        m_dwStreamId = props.dwStreamId;
    // This must run before the flags are stored: it updates AM_SAMPLE_TYPECHANGED in m_dwFlags,
    // and the flags step keeps that bit instead of the record's unless flags are taken as given.
    if (changesType)
        ReplaceMediaType(pTypeCopy);
    if (VDX_COVERS(dwSampleFlags)) {
        const DWORD typeChanged = AM_SAMPLE_TYPECHANGED;
        // With flags taken as given, a record without AM_SAMPLE_TYPECHANGED hides the held type
        // but does not free it.
        m_dwFlags = m_rules.sampleFlagsAsGiven ? props.dwSampleFlags
                                               : (props.dwSampleFlags & ~typeChanged) | (m_dwFlags & typeChanged);
    }
#undef VDX_COVERS
    return S_OK;
}

// ---- helpers ----

HRESULT CMediaSampleBase::SetFlag(DWORD flag, BOOL on)
{
    if (on)
        m_dwFlags |= flag;
    else
        m_dwFlags &= ~flag;
    return S_OK;
}

HRESULT CMediaSampleBase::FlagState(DWORD flag) const
{
    return (m_dwFlags & flag) != 0 ? S_OK : S_FALSE;
}

void CMediaSampleBase::ReplaceMediaType(AM_MEDIA_TYPE* pCopy)
{
    // pCopy must not be the type already held, since that one is freed here.
    DeleteMediaType(m_pMediaType);
    m_pMediaType = pCopy;
    SetFlag(AM_SAMPLE_TYPECHANGED, pCopy != nullptr);
}

AM_MEDIA_TYPE* CMediaSampleBase::ChangedMediaType() const
{
    return (m_dwFlags & AM_SAMPLE_TYPECHANGED) != 0 ? m_pMediaType : nullptr;
}
