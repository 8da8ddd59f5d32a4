// The state and the IMediaSample/IMediaSample2 methods that every media sample of this code shares:
// a buffer the sample does not own, its actual data length, the AM_SAMPLE_* flags, the type-specific
// flags, stream id, time stamps, media times and a task-allocated media type. QueryInterface answers
// IUnknown, IMediaSample and IMediaSample2; AddRef and Release are left to the derived class, which
// decides where the sample goes on its last Release.
//
// The samples of the layer's allocator and of the framework's allocator answer IMediaSample2's
// property record differently; SamplePropertiesRules says how (see the two allocators).
#pragma once

#include "dshowsdk.h"

// How a sample answers GetProperties and SetProperties.
struct SamplePropertiesRules
{
    // A size of 0 is answered S_OK before the record pointer is looked at.
    bool zeroSizeIsNoOp;
    // SetProperties also stops at the record's own cbData, so the record must hold at least that field.
    bool limitToRecordSize;
    // What SetProperties answers for an lActual outside the buffer.
    HRESULT actualLengthError;
    // SetProperties takes dwSampleFlags as given, and a flagged type change with a null type keeps the
    // type held. Otherwise AM_SAMPLE_TYPECHANGED always follows the type the sample holds, and a
    // flagged null type drops it.
    bool sampleFlagsAsGiven;
};

class CMediaSampleBase : public IMediaSample2
{
public:
    CMediaSampleBase(const CMediaSampleBase&) = delete;
    CMediaSampleBase& operator=(const CMediaSampleBase&) = delete;

    // IUnknown: a derived sample that adds interfaces answers their ids first, then falls through to this.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;

    // IMediaSample
    STDMETHODIMP GetPointer(BYTE** ppBuffer) override;
    STDMETHODIMP_(LONG) GetSize() override;
    STDMETHODIMP GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) override;
    STDMETHODIMP SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) override;
    STDMETHODIMP IsSyncPoint() override;
    STDMETHODIMP SetSyncPoint(BOOL bIsSyncPoint) override;
    STDMETHODIMP IsPreroll() override;
    STDMETHODIMP SetPreroll(BOOL bIsPreroll) override;
    STDMETHODIMP_(LONG) GetActualDataLength() override;
    STDMETHODIMP SetActualDataLength(LONG length) override;
    // The type is given out (a copy) only while AM_SAMPLE_TYPECHANGED is set.
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** ppMediaType) override;
    STDMETHODIMP SetMediaType(AM_MEDIA_TYPE* pMediaType) override;
    STDMETHODIMP IsDiscontinuity() override;
    STDMETHODIMP SetDiscontinuity(BOOL bDiscontinuity) override;
    STDMETHODIMP GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) override;
    // A null start or stop invalidates the media times (S_OK).
    STDMETHODIMP SetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) override;

    // IMediaSample2: a prefix of AM_SAMPLE2_PROPERTIES; pbBuffer and cbBuffer cannot be set.
    STDMETHODIMP GetProperties(DWORD cbProperties, BYTE* pbProperties) override;
    STDMETHODIMP SetProperties(DWORD cbProperties, const BYTE* pbProperties) override;

protected:
    // An unset sample over cbBuffer bytes at pBuffer (the whole buffer counts as data).
    CMediaSampleBase(BYTE* pBuffer, LONG cbBuffer, const SamplePropertiesRules& rules);
    virtual ~CMediaSampleBase();

    // For a derived class that makes its buffer after this base.
    void SetBufferPointer(BYTE* pBuffer) { m_pBuffer = pBuffer; }

    // The flags, type-specific flags, stream id, media time validity and media type back to unset.
    void ClearSampleState();
    // The actual length back to the whole buffer, the time stamps and media times back to 0.
    void ClearLengthAndTimes();

private:
    HRESULT SetFlag(DWORD flag, BOOL on);
    // S_OK when the flag is set, else S_FALSE: the answer of the Is... methods.
    HRESULT FlagState(DWORD flag) const;
    // Takes ownership of a task-allocated copy (or null) and sets AM_SAMPLE_TYPECHANGED to match.
    void ReplaceMediaType(AM_MEDIA_TYPE* pCopy);
    // The type held while AM_SAMPLE_TYPECHANGED is set, else null.
    AM_MEDIA_TYPE* ChangedMediaType() const;

    const SamplePropertiesRules m_rules;
    BYTE* m_pBuffer;
    LONG m_cbBuffer;
    LONG m_lActual;
    DWORD m_dwFlags = 0;              // AM_SAMPLE_* flags
    DWORD m_dwTypeSpecificFlags = 0;
    DWORD m_dwStreamId = AM_STREAM_MEDIA;
    REFERENCE_TIME m_tStart = 0;
    REFERENCE_TIME m_tStop = 0;
    LONGLONG m_mtStart = 0;
    LONGLONG m_mtStop = 0;
    BOOL m_bMediaTimeValid = FALSE;
    AM_MEDIA_TYPE* m_pMediaType = nullptr;  // task-allocated; counts only while AM_SAMPLE_TYPECHANGED is set
};
