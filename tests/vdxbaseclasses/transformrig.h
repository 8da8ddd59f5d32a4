// The transform filter's test rig: a transform whose hooks record their calls and give the results a
// test asks for, between the framework test source and sink, all made directly (no graph).
#pragma once

#include "tests/components/vdxframework/comtest.h"
#include "vdxbaseclasses/vorltransformfilter.h"
#include "vdxbaseclasses/vorltransforminputpin.h"
#include "vdxbaseclasses/vorltransformoutputpin.h"
#include "vdxtestfilters.h"

#include <string>
#include <vector>

namespace TransformTest {

class CRecordingTransform final : public CVorlTransformFilter
{
public:
    CRecordingTransform() : CVorlTransformFilter(L"Recording transform", nullptr, GUID_NULL) {}
    DECLARE_IUNKNOWN

    HRESULT CheckInputType(const CMediaType* pmt) override;
    HRESULT CheckOutputType(const CMediaType*) override { return Hook("CheckOutputType", m_checkOutputType); }
    HRESULT CheckTransform(const CMediaType*, const CMediaType*) override
    {
        return Hook("CheckTransform", m_checkTransform);
    }
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType*) override
    {
        return Hook(direction == PINDIR_INPUT ? "SetMediaType(in)" : "SetMediaType(out)",
                    direction == PINDIR_INPUT ? m_setInputType : S_OK);
    }
    HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) override;
    HRESULT EndOfStream() override;
    HRESULT StartStreaming() override { return Hook("StartStreaming", m_startStreaming); }
    HRESULT StopStreaming() override { return Hook("StopStreaming", m_stopStreaming); }
    HRESULT AlterQuality(Quality) override { return Hook("AlterQuality", m_alterQuality); }

    // Options of a derived filter, set before the pins are made.
    void SetOptions(BOOL bShareMediaType, BOOL bNegotiateAllocator)
    {
        m_bShareMediaType = bShareMediaType;
        m_bNegotiateAllocator = bNegotiateAllocator;
    }
    BOOL EndOfStreamDelivered() const { return m_bEndOfStreamDelivered; }
    long Count(const std::string& hook) const;

    std::vector<std::string> m_calls;
    // The streaming hooks that ran while their thread held the streaming lock, in call order.
    std::vector<std::string> m_underStreamingLock;
    HRESULT m_checkInputType = S_OK;
    HRESULT m_checkOutputType = S_OK;
    HRESULT m_checkTransform = S_OK;
    HRESULT m_setInputType = S_OK;
    HRESULT m_transform = S_OK;
    HRESULT m_startStreaming = S_OK;
    HRESULT m_stopStreaming = S_OK;
    HRESULT m_alterQuality = S_FALSE;

private:
    HRESULT Hook(const char* pName, HRESULT hr)
    {
        m_calls.emplace_back(pName);
        return hr;
    }
    void NoteStreamingLock(const char* pName)
    {
        if (CritCheckIn(StreamingLock()))
            m_underStreamingLock.emplace_back(pName);
    }
};

// A filter made by a creation function of the test DLL's table, held by one reference.
ComRef<IBaseFilter> MakeFilter(CUnknown*(CALLBACK* create)(LPUNKNOWN, HRESULT*));

// Source -> transform -> sink, connected with the test type. Pause and Stop act on the transform and
// the sink; the source stays stopped, the tests hand samples to the transform's input themselves.
struct Rig
{
    explicit Rig(BOOL bShareMediaType = FALSE, BOOL bNegotiateAllocator = TRUE, bool connectOutput = true);
    ~Rig();

    HRESULT Pause();
    HRESULT Stop();
    // A sample of the framework allocator with the source's properties for sample number i.
    ComRef<IMediaSample> MakeSample(long i, long bytes = 16);
    long SinkSamples();
    VdxTestSinkCounts SinkCounts();

    CRecordingTransform* transform;
    ComRef<IBaseFilter> source;
    ComRef<IBaseFilter> sink;
    ComRef<IPin> sourceOut;
    ComRef<IPin> sinkIn;
    ComRef<IMemInputPin> input;   // the transform's
    ComRef<IVdxTestSink> sinkControl;
    ComRef<IMemAllocator> allocator;
};

} // namespace TransformTest
