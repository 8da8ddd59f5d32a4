// AM_MEDIA_TYPE with ownership of its format block, and the helpers that create, copy and free
// media types allocated with the COM task allocator.
#pragma once

#include "dshowsdk.h"

class CMediaType : public AM_MEDIA_TYPE
{
public:
    CMediaType();
    explicit CMediaType(const GUID* pMajorType);
    CMediaType(const AM_MEDIA_TYPE& rt, HRESULT* phr = nullptr);
    CMediaType(const CMediaType& rt, HRESULT* phr = nullptr);
    ~CMediaType();

    // A copy that cannot get the memory for its format block leaves this type empty.
    CMediaType& operator=(const AM_MEDIA_TYPE& rt);
    CMediaType& operator=(const CMediaType& rt);

    // Equal when major type, subtype, format type, format size and format bytes are.
    bool operator==(const CMediaType& rt) const;
    bool operator!=(const CMediaType& rt) const { return !(*this == rt); }

    HRESULT Set(const AM_MEDIA_TYPE& rt);
    HRESULT Set(const CMediaType& rt) { return Set(static_cast<const AM_MEDIA_TYPE&>(rt)); }

    BOOL IsValid() const { return majortype != GUID_NULL; }
    const GUID* Type() const { return &majortype; }
    const GUID* Subtype() const { return &subtype; }
    const GUID* FormatType() const { return &formattype; }
    ULONG FormatLength() const { return cbFormat; }
    BYTE* Format() const { return pbFormat; }

    void SetType(const GUID* pType) { majortype = *pType; }
    void SetSubtype(const GUID* pType) { subtype = *pType; }
    void SetFormatType(const GUID* pType) { formattype = *pType; }
    // Copies the bytes into a format block of this type's own.
    BOOL SetFormat(const BYTE* pFormat, ULONG length);
    // A zeroed block of the given size, owned by this type; null when there is no memory.
    BYTE* AllocFormatBuffer(ULONG length);
    void ResetFormatBuffer();

    // A major type or format type of GUID_NULL; a GUID_NULL subtype alone does not count.
    BOOL IsPartiallySpecified() const;
    // The parts that the partial type fixes (those not GUID_NULL, with the format block when
    // the format type is fixed) are the same in this type.
    BOOL MatchesPartial(const CMediaType* pPartial) const;

    // Back to the empty type: no format block, fixed-size samples of one byte.
    void InitMediaType();
};

// Frees the format block and releases pUnk of a type; the structure itself stays.
void WINAPI FreeMediaType(AM_MEDIA_TYPE& mt);
// Frees a type made by CreateMediaType (or handed out by a pin or a sample) together with its block.
void WINAPI DeleteMediaType(AM_MEDIA_TYPE* pmt);
// Deep copy with a format block of its own; E_OUTOFMEMORY leaves the target without a block.
HRESULT WINAPI CopyMediaType(AM_MEDIA_TYPE* pmtTarget, const AM_MEDIA_TYPE* pmtSource);
// A task-allocated deep copy; null when there is no memory.
AM_MEDIA_TYPE* WINAPI CreateMediaType(const AM_MEDIA_TYPE* pSrc);
