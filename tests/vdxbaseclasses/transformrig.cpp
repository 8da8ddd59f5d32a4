/*
 * Puts a recording transform between a test source and a test sink, so that a test can hand
 * samples to the input pin itself and see what reaches the sink. The Rig constructor connects the
 * pins and then clears the call log, which leaves in m_calls only what the test causes. The
 * destructor stops the filters before it disconnects them.
 */
#include "tests/vdxbaseclasses/transformrig.h"

#include "tests/support/graphpins.h"

#include <algorithm>
#include <cstring>

namespace TransformTest {

HRESULT CRecordingTransform::CheckInputType(const CMediaType* pmt)
{
    m_calls.emplace_back("CheckInputType");
    // A scripted result other than S_OK wins; otherwise a foreign major type gets S_FALSE, a
    // success code, so callers have to compare with S_OK.
    if (FAILED(m_checkInputType) || m_checkInputType != S_OK)
        return m_checkInputType;
    return *pmt->Type() == MEDIATYPE_DshowTest ? S_OK : S_FALSE;
}

HRESULT CRecordingTransform::GetMediaType(int iPosition, CMediaType* pmt)
{
    if (iPosition != 0)
        return VFW_S_NO_MORE_ITEMS;
    return pmt->Set(InputPin()->CurrentMediaType());
}

HRESULT CRecordingTransform::Transform(IMediaSample* pIn, IMediaSample* pOut)
{
    m_calls.emplace_back("Transform");
    NoteStreamingLock("Transform");
    BYTE* pSource = nullptr;
    BYTE* pTarget = nullptr;
    pIn->GetPointer(&pSource);
    pOut->GetPointer(&pTarget);
    // A 64-byte sample going into a 32-byte buffer copies 32 bytes and reports 32. The copy is
    // made even when the scripted result is a failure.
    const long length = std::min(pIn->GetActualDataLength(), pOut->GetSize());
    std::memcpy(pTarget, pSource, static_cast<size_t>(length));
    pOut->SetActualDataLength(length);
    return m_transform;
}

HRESULT CRecordingTransform::EndOfStream()
{
    m_calls.emplace_back("EndOfStream");
    NoteStreamingLock("EndOfStream");
    return CVorlTransformFilter::EndOfStream();
}

long CRecordingTransform::Count(const std::string& hook) const
{
    return static_cast<long>(std::count(m_calls.begin(), m_calls.end(), hook));
}

ComRef<IBaseFilter> MakeFilter(CUnknown*(CALLBACK* create)(LPUNKNOWN, HRESULT*))
{
    HRESULT hr = S_OK;
    CUnknown* pObject = create(nullptr, &hr);
    EXPECT_EQ(hr, S_OK);
    ComRef<IBaseFilter> filter;
    if (pObject == nullptr)
        return filter;
    // A new CUnknown has a count of 0. This passing reference keeps it alive through the query,
    // and its release deletes the object if the query failed.
    pObject->NonDelegatingAddRef();
    pObject->NonDelegatingQueryInterface(IID_IBaseFilter, filter.OutVoid());
    pObject->NonDelegatingRelease();
    return filter;
}

Rig::Rig(BOOL bShareMediaType, BOOL bNegotiateAllocator, bool connectOutput)
    : transform(new CRecordingTransform), source(MakeFilter(CreateVdxTestSource)), sink(MakeFilter(CreateVdxTestSink))
{
    static_cast<IBaseFilter*>(transform)->AddRef();
    transform->SetOptions(bShareMediaType, bNegotiateAllocator);
    sourceOut = PinOf(source.Get(), 0);
    sinkIn = PinOf(sink.Get(), 0);
    CMediaType mt;
    MakeDshowTestType(&mt, MEDIASUBTYPE_DshowTestB, kSourceFormatB);
    EXPECT_EQ(sourceOut->Connect(transform->GetPin(0), &mt), S_OK);
    if (connectOutput) {
        EXPECT_EQ(transform->GetPin(1)->Connect(sinkIn.Get(), &mt), S_OK);
    }
    input = ComTest::Query<IMemInputPin>(static_cast<IPin*>(transform->GetPin(0)), IID_IMemInputPin);
    sinkControl = ComTest::Query<IVdxTestSink>(sink.Get(), IID_IVdxTestSink);
    allocator = ComTest::CreateAllocator(2, 64);
    transform->m_calls.clear();
}

Rig::~Rig()
{
    Stop();
    allocator->Decommit();
    for (IPin* pPin : {static_cast<IPin*>(transform->GetPin(1)), sinkIn.Get(), sourceOut.Get(),
                       static_cast<IPin*>(transform->GetPin(0))})
        pPin->Disconnect();
    static_cast<IBaseFilter*>(transform)->Release();
}

HRESULT Rig::Pause()
{
    // Downstream first, so that the sink is ready before the transform can deliver; Stop takes the
    // transform first.
    sink->Pause();
    return transform->Pause();
}

HRESULT Rig::Stop()
{
    HRESULT hr = transform->Stop();
    sink->Stop();
    return hr;
}

ComRef<IMediaSample> Rig::MakeSample(long i, long bytes)
{
    ComRef<IMediaSample> sample;
    // The allocator was made with two buffers of 64 bytes: bytes must not exceed 64, and a third
    // sample waits until one is released.
    EXPECT_EQ(allocator->GetBuffer(sample.Out(), nullptr, nullptr, 0), S_OK);
    BYTE* pData = nullptr;
    sample->GetPointer(&pData);
    for (long j = 0; j < bytes; ++j)
        pData[j] = TestSampleByte(i, j);
    sample->SetActualDataLength(bytes);
    // For i = 2 the times run from 2 to 3 sample durations, the sequence number is 1002, overrange
    // is FALSE and the scale is 2.5.
    REFERENCE_TIME tStart = i * kSampleDuration;
    REFERENCE_TIME tStop = tStart + kSampleDuration;
    sample->SetTime(&tStart, &tStop);
    sample->SetSyncPoint(TRUE);
    auto props = ComTest::Query<IVDxMediaSample>(sample.Get(), IID_IVDxMediaSample);
    props->SetSequenceNumber(VdxTestSequenceNumber(i));
    props->SetOverrange(VdxTestOverrange(i));
    props->SetScale(VdxTestScale(i));
    return sample;
}

long Rig::SinkSamples()
{
    // Stays -1 if the sink sets no count, which tells that case from a sink without samples.
    long count = -1;
    sinkControl->GetSampleCount(&count);
    return count;
}

VdxTestSinkCounts Rig::SinkCounts()
{
    VdxTestSinkCounts counts{};
    sinkControl->GetCounts(&counts);
    return counts;
}

} // namespace TransformTest
