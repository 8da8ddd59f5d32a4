// A media sample of the framework allocator: a buffer with the platform's sample properties
// (IMediaSample, IMediaSample2) and the framework's (IVDxMediaSample, IVDxMediaSampleProp).
//
// The allocator owns its samples. A sample handed out by GetBuffer starts with one reference; when the
// last goes, it returns to its allocator, which gives every property its unset value again (the platform
// flags, time stamps, media time, media type and stream id as well; the actual data length stays).
// A sample is used by one thread at a time, as the platform's samples are.
#pragma once

#include "components/vdxframework/sampleproperties.h"
#include "include/vdxinterfaces.h"
#include "platform/com/interfacetable.h"
#include "platform/dshow/mediasamplebase.h"

#include <strmif.h>

#include <atomic>
#include <memory>

namespace VDxFramework {

class CVDxMemAllocator;

class CVDxMediaSample final : public CMediaSampleBase, public IVDxMediaSampleProp
{
public:
    // A buffer of cbBuffer bytes whose start is a multiple of cbAlign, preceded by cbPrefix bytes.
    // Throws std::bad_alloc.
    CVDxMediaSample(CVDxMemAllocator& allocator, LONG cbBuffer, LONG cbAlign, LONG cbPrefix);
    CVDxMediaSample(const CVDxMediaSample&) = delete;
    CVDxMediaSample& operator=(const CVDxMediaSample&) = delete;

    // For the allocator: the sample is handed out with one reference, or taken back unset.
    void HandOut();
    void Recycle();
    // Someone still holds a reference (the allocator's lock keeps the answer meaningful).
    bool IsReferenced() const { return m_refs > 0; }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IVDxMediaSample
#define VDX_SAMPLE_PROPERTY(Name, Type, field)                                                 \
    STDMETHODIMP Get##Name(Type* pValue) override { return Read(m_properties.field, pValue); } \
    STDMETHODIMP Set##Name(Type value) override { m_properties.field = value; return S_OK; }
    VDX_SAMPLE_PROPERTY(Overrange, BOOL, overrange)
    VDX_SAMPLE_PROPERTY(StatusMark, BOOL, statusMark)
    VDX_SAMPLE_PROPERTY(TriggerMark, BOOL, triggerMark)
    VDX_SAMPLE_PROPERTY(Gap, BOOL, gap)
    VDX_SAMPLE_PROPERTY(SequenceNumber, DWORD, sequenceNumber)
    VDX_SAMPLE_PROPERTY(ChannelIndex, DWORD, channelIndex)
    VDX_SAMPLE_PROPERTY(RecordIndex, DWORD, recordIndex)
    VDX_SAMPLE_PROPERTY(UnitCode, LONG, unitCode)
    VDX_SAMPLE_PROPERTY(MarkerCode, LONG, markerCode)
    VDX_SAMPLE_PROPERTY(RecordStart, BOOL, recordStart)
    VDX_SAMPLE_PROPERTY(RecordEnd, BOOL, recordEnd)
    VDX_SAMPLE_PROPERTY(NewTimeBase, BOOL, newTimeBase)
    VDX_SAMPLE_PROPERTY(StreamEnd, BOOL, streamEnd)
    VDX_SAMPLE_PROPERTY(RangeScale, double, rangeScale)
    VDX_SAMPLE_PROPERTY(Scale, double, scale)
    VDX_SAMPLE_PROPERTY(Offset, double, offset)
    VDX_SAMPLE_PROPERTY(UserData, LONGLONG, userData)
#undef VDX_SAMPLE_PROPERTY
    STDMETHODIMP GetRecordTime(double* pdStart, double* pdEnd, BOOL* pbValid) override;
    STDMETHODIMP SetRecordTime(double dStart, double dEnd, BOOL bValid) override;
    STDMETHODIMP ResetProperties() override;
    STDMETHODIMP GetPropertyBlock(DWORD* pdwSize, BYTE** ppBlock) override;
    STDMETHODIMP SetPropertyBlock(DWORD dwSize, const BYTE* pBlock) override;

    // IVDxMediaSampleProp
    STDMETHODIMP GetSampleTime(double* pdStart, double* pdEnd) override;
    STDMETHODIMP SetSampleTime(double dStart, double dEnd) override;

private:
    template <typename T>
    static HRESULT Read(const T& value, T* pValue)
    {
        if (pValue == nullptr)
            return E_POINTER;
        *pValue = value;
        return S_OK;
    }

    CVDxMemAllocator& m_allocator;
    std::atomic<ULONG> m_refs{0};
    std::unique_ptr<BYTE[]> m_memory;

    SampleProperties m_properties;
};

} // namespace VDxFramework
