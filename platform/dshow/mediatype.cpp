/*
 * Manages what an AM_MEDIA_TYPE owns: a format block from the COM task allocator and a counted
 * reference in pUnk. The class rests on the free functions at the end: Set frees the old content
 * and then calls CopyMediaType, and the destructor calls FreeMediaType. CopyMediaType overwrites
 * its target without freeing it, so a type in use must be freed first.
 */
#include "mediatype.h"

#include <cstring>

CMediaType::CMediaType()
{
    // InitMediaType frees what the fields point to, so they must be zero before its first call;
    // otherwise it would free garbage pointers.
    std::memset(static_cast<AM_MEDIA_TYPE*>(this), 0, sizeof(AM_MEDIA_TYPE));
    InitMediaType();
}

CMediaType::CMediaType(const GUID* pMajorType) : CMediaType()
{
    majortype = *pMajorType;
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& rt, HRESULT* phr) : CMediaType()
{
    HRESULT hr = Set(rt);
    if (FAILED(hr) && phr != nullptr)
        *phr = hr;
}

CMediaType::CMediaType(const CMediaType& rt, HRESULT* phr)
    : CMediaType(static_cast<const AM_MEDIA_TYPE&>(rt), phr)
{
}

CMediaType::~CMediaType()
{
    FreeMediaType(*this);
}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& rt)
{
    Set(rt);
    return *this;
}

CMediaType& CMediaType::operator=(const CMediaType& rt)
{
    return *this = static_cast<const AM_MEDIA_TYPE&>(rt);
}

bool CMediaType::operator==(const CMediaType& rt) const
{
    return majortype == rt.majortype && subtype == rt.subtype && formattype == rt.formattype &&
           cbFormat == rt.cbFormat &&
           (cbFormat == 0 || (pbFormat != nullptr && rt.pbFormat != nullptr &&
                              std::memcmp(pbFormat, rt.pbFormat, cbFormat) == 0));
}

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& rt)
{
    // Setting a type from itself would free the format block before it is copied.
    if (&rt == this)
        return S_OK;
    FreeMediaType(*this);
    HRESULT hr = CopyMediaType(this, &rt);
    if (FAILED(hr))
        InitMediaType();
    return hr;
}

BOOL CMediaType::SetFormat(const BYTE* pFormat, ULONG length)
{
    // The old block is freed first, so pFormat must not point into it, and a failed call leaves
    // the type with no format. Length 0 just clears the format and returns TRUE.
    BYTE* pBuffer = AllocFormatBuffer(length);
    if (pBuffer == nullptr && length != 0)
        return FALSE;
    if (length != 0)
        std::memcpy(pBuffer, pFormat, length);
    return TRUE;
}

BYTE* CMediaType::AllocFormatBuffer(ULONG length)
{
    ResetFormatBuffer();
    if (length == 0)
        return nullptr;
    auto* pBuffer = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (pBuffer == nullptr)
        return nullptr;
    std::memset(pBuffer, 0, length);
    pbFormat = pBuffer;
    cbFormat = length;
    return pBuffer;
}

void CMediaType::ResetFormatBuffer()
{
    if (pbFormat != nullptr)
        CoTaskMemFree(pbFormat);
    pbFormat = nullptr;
    cbFormat = 0;
}

BOOL CMediaType::IsPartiallySpecified() const
{
    // The subtype is not looked at: with a format type given, the type counts as complete.
    return majortype == GUID_NULL || formattype == GUID_NULL;
}

BOOL CMediaType::MatchesPartial(const CMediaType* pPartial) const
{
    // GUID_NULL in the partial type is a wildcard: a partial type that names only a major type
    // matches every type with that major type.
    if (pPartial->majortype != GUID_NULL && pPartial->majortype != majortype)
        return FALSE;
    if (pPartial->subtype != GUID_NULL && pPartial->subtype != subtype)
        return FALSE;
    if (pPartial->formattype != GUID_NULL) {
        if (pPartial->formattype != formattype || pPartial->cbFormat != cbFormat)
            return FALSE;
        if (cbFormat != 0 && std::memcmp(pPartial->pbFormat, pbFormat, cbFormat) != 0)
            return FALSE;
    }
    return TRUE;
}

void CMediaType::InitMediaType()
{
    FreeMediaType(*this);
    std::memset(static_cast<AM_MEDIA_TYPE*>(this), 0, sizeof(AM_MEDIA_TYPE));
    lSampleSize = 1;
    bFixedSizeSamples = TRUE;
}

void WINAPI FreeMediaType(AM_MEDIA_TYPE& mt)
{
    if (mt.pbFormat != nullptr) {
        CoTaskMemFree(mt.pbFormat);
        mt.pbFormat = nullptr;
    }
    mt.cbFormat = 0;
    if (mt.pUnk != nullptr) {
        mt.pUnk->Release();
        mt.pUnk = nullptr;
    }
}

void WINAPI DeleteMediaType(AM_MEDIA_TYPE* pmt)
{
    if (pmt == nullptr)
        return;
    // The contents go before the structure that points to them. The structure itself must come
    // from the task allocator, so a CMediaType object must not be passed.
    FreeMediaType(*pmt);
    CoTaskMemFree(pmt);
}

HRESULT WINAPI CopyMediaType(AM_MEDIA_TYPE* pmtTarget, const AM_MEDIA_TYPE* pmtSource)
{
    *pmtTarget = *pmtSource;
    if (pmtSource->cbFormat != 0 && pmtSource->pbFormat != nullptr) {
        pmtTarget->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(pmtSource->cbFormat));
        if (pmtTarget->pbFormat == nullptr) {
            pmtTarget->cbFormat = 0;
            // The structure assignment copied the source's pUnk without adding a reference;
            // clearing it keeps a later FreeMediaType on the target from releasing one it does not
            // hold.
            pmtTarget->pUnk = nullptr;
            return E_OUTOFMEMORY;
        }
        std::memcpy(pmtTarget->pbFormat, pmtSource->pbFormat, pmtSource->cbFormat);
    } else {
        pmtTarget->pbFormat = nullptr;
        pmtTarget->cbFormat = 0;
    }
    if (pmtTarget->pUnk != nullptr)
        pmtTarget->pUnk->AddRef();
    return S_OK;
}

AM_MEDIA_TYPE* WINAPI CreateMediaType(const AM_MEDIA_TYPE* pSrc)
{
    auto* pmt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (pmt == nullptr)
        return nullptr;
    if (FAILED(CopyMediaType(pmt, pSrc))) {
        // A failed CopyMediaType leaves the target owning nothing, so freeing the structure is
        // enough.
        CoTaskMemFree(pmt);
        return nullptr;
    }
    return pmt;
}
