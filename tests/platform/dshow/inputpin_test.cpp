// What the input pin records and refuses, and the filter's clock and quality paths, with the test
// filters made directly.
#include "recordingpin.h"
#include "testfilters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// Hands every IMediaSample call on to another sample; TInterface is what the wrapper shows.
template <class TInterface>
class CForwardingSample : public TInterface
{
public:
    // Keeps the bare pointer without taking a reference, so the inner sample has to outlive the
    // wrapper.
    explicit CForwardingSample(IMediaSample* pInner) : m_pInner(pInner) {}

    // The wrappers live on the stack of a test, so the counts are constants and Release deletes
    // nothing.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetPointer(BYTE** pp) override { return m_pInner->GetPointer(pp); }
    STDMETHODIMP_(LONG) GetSize() override { return m_pInner->GetSize(); }
    STDMETHODIMP GetTime(REFERENCE_TIME* s, REFERENCE_TIME* e) override { return m_pInner->GetTime(s, e); }
    STDMETHODIMP SetTime(REFERENCE_TIME* s, REFERENCE_TIME* e) override { return m_pInner->SetTime(s, e); }
    STDMETHODIMP IsSyncPoint() override { return m_pInner->IsSyncPoint(); }
    STDMETHODIMP SetSyncPoint(BOOL b) override { return m_pInner->SetSyncPoint(b); }
    STDMETHODIMP IsPreroll() override { return m_pInner->IsPreroll(); }
    STDMETHODIMP SetPreroll(BOOL b) override { return m_pInner->SetPreroll(b); }
    STDMETHODIMP_(LONG) GetActualDataLength() override { return m_pInner->GetActualDataLength(); }
    STDMETHODIMP SetActualDataLength(LONG l) override { return m_pInner->SetActualDataLength(l); }
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** pp) override { return m_pInner->GetMediaType(pp); }
    STDMETHODIMP SetMediaType(AM_MEDIA_TYPE* p) override { return m_pInner->SetMediaType(p); }
    STDMETHODIMP IsDiscontinuity() override { return m_pInner->IsDiscontinuity(); }
    STDMETHODIMP SetDiscontinuity(BOOL b) override { return m_pInner->SetDiscontinuity(b); }
    STDMETHODIMP GetMediaTime(LONGLONG* s, LONGLONG* e) override { return m_pInner->GetMediaTime(s, e); }
    STDMETHODIMP SetMediaTime(LONGLONG* s, LONGLONG* e) override { return m_pInner->SetMediaTime(s, e); }

protected:
    // Shows only IUnknown, IMediaSample and the one interface named by the derived class. Other
    // requests are refused instead of being passed to the inner sample, which would reveal what
    // the wrapper hides. No reference is added, as the count is constant.
    HRESULT Expose(REFIID riid, REFIID iidOwn, void** ppv)
    {
        if (riid != IID_IUnknown && riid != IID_IMediaSample && riid != iidOwn) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = static_cast<TInterface*>(this);
        return S_OK;
    }

    IMediaSample* m_pInner;
};

// A sample that hides IMediaSample2, so that the input pin reads it through the single getters.
class CPlainSample final : public CForwardingSample<IMediaSample>
{
public:
    using CForwardingSample::CForwardingSample;
    // Names IMediaSample as its own interface, so a request for IMediaSample2 ends in
    // E_NOINTERFACE.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return Expose(riid, IID_IMediaSample, ppv); }
};

// A sample whose properties record ends before the media type: it fills only the fields up to
// the stream id (a sample may report only part of the record).
class CShortPropertiesSample final : public CForwardingSample<IMediaSample2>
{
public:
    using CForwardingSample::CForwardingSample;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return Expose(riid, IID_IMediaSample2, ppv); }
    // Reads the whole record from the inner sample, whatever size the caller asked for, and then
    // hands out only its beginning. If the inner sample fails, the caller gets its error code.
    STDMETHODIMP GetProperties(DWORD cbProperties, BYTE* pbProperties) override
    {
        AM_SAMPLE2_PROPERTIES props{};
        ComRef<IMediaSample2> inner;
        HRESULT hr = m_pInner->QueryInterface(IID_IMediaSample2, inner.OutVoid());
        if (SUCCEEDED(hr))
            hr = inner->GetProperties(sizeof(props), reinterpret_cast<BYTE*>(&props));
        // Tells the reader how many bytes are valid. The fields up to the stream id take 36 bytes,
        // and on 64-bit builds padding before the pointer makes it 40.
        props.cbData = static_cast<DWORD>(offsetof(AM_SAMPLE2_PROPERTIES, pMediaType));
        // Copies no more than the caller's buffer holds and nothing past the cut. The caller's
        // bytes from pMediaType on stay as they were, which is what the test for left-out fields
        // relies on.
        std::memcpy(pbProperties, &props, std::min<DWORD>(cbProperties, props.cbData));
        return hr;
    }
    STDMETHODIMP SetProperties(DWORD, const BYTE*) override { return E_NOTIMPL; }
};

// Receives quality messages in place of the upstream pin.
class CQualitySink final : public IQualityControl
{
public:
    // Offers no interface at all. The tests hand the object over as an IQualityControl pointer, so
    // nothing has to be queried.
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // Keeps only the sender and the proportion of the last message, for the test to compare.
    STDMETHODIMP Notify(IBaseFilter* pSelf, Quality q) override
    {
        m_pSender = pSelf;
        m_proportion = q.Proportion;
        return S_OK;
    }
    STDMETHODIMP SetSink(IQualityControl*) override { return E_NOTIMPL; }

    IBaseFilter* m_pSender = nullptr;
    long m_proportion = 0;
};

// Drives an input pin without a graph. The sink is made directly, samples come from an allocator
// owned by the fixture, and most tests call Receive on a pin that is not connected.
class InputPinTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sink = CreateFilter<IBaseFilter>(CreateDshowTestSink, IID_IBaseFilter);
        ASSERT_TRUE(m_sink);
        m_in = FirstPin(m_sink.Get());
        ASSERT_EQ(m_in->QueryInterface(IID_IMemInputPin, m_memInput.OutVoid()), S_OK);
        ASSERT_EQ(m_sink->QueryInterface(IID_IDshowTestSink, m_records.OutVoid()), S_OK);
        // A second, uncounted pointer to the same pin, for members that no COM interface offers.
        // It is valid as long as m_in holds the pin.
        m_pInputPin = dynamic_cast<CBaseInputPin*>(m_in.Get());
        ASSERT_NE(m_pInputPin, nullptr);
        ASSERT_EQ(CreateMemoryAllocator(m_allocator.Out()), S_OK);
        // Two buffers of 8 bytes with alignment 1 and no prefix. GetBuffer waits for a free
        // buffer, so a test that held two samples and asked for a third would hang.
        ALLOCATOR_PROPERTIES request{2, 8, 1, 0}, actual{};
        ASSERT_EQ(m_allocator->SetProperties(&request, &actual), S_OK);
        // Before Commit the allocator hands out no buffers and GetBuffer fails.
        ASSERT_EQ(m_allocator->Commit(), S_OK);
    }

    void TearDown() override
    {
        m_sink->Stop();
        m_allocator->Decommit();
    }

    // Sample 3 of the test stream, without a stop time, as a preroll sample.
    ComRef<IMediaSample> StreamSample()
    {
        ComRef<IMediaSample> sample;
        EXPECT_EQ(m_allocator->GetBuffer(sample.Out(), nullptr, nullptr, 0), S_OK);
        BYTE* pData = nullptr;
        sample->GetPointer(&pData);
        // Fills the buffer with the bytes of sample 3, matching the start time of three sample
        // durations set below. The actual length is not set, so it stays at the full 8 bytes that
        // the tests expect.
        for (long j = 0; j < 8; ++j)
            pData[j] = TestSampleByte(3, j);
        REFERENCE_TIME start = 3 * kSampleDuration;
        // The null end time makes the sample one with a start only, so its flags contain
        // AM_SAMPLE_TIMEVALID but not AM_SAMPLE_STOPVALID.
        sample->SetTime(&start, nullptr);
        sample->SetPreroll(TRUE);
        return sample;
    }

    DshowTestSampleRecord LastRecord()
    {
        long count = 0;
        m_records->GetSampleCount(&count);
        DshowTestSampleRecord record{};
        // The index of the newest record is the count minus one, so at least one sample has to
        // have been received before.
        EXPECT_EQ(m_records->GetSample(count - 1, &record), S_OK);
        return record;
    }

    ComRef<IBaseFilter> m_sink;
    ComRef<IPin> m_in;
    ComRef<IMemInputPin> m_memInput;
    ComRef<IDshowTestSink> m_records;
    ComRef<IMemAllocator> m_allocator;
    CBaseInputPin* m_pInputPin = nullptr;
};

TEST_F(InputPinTest, RecordsTheSamePropertiesWithOrWithoutIMediaSample2)
{
    // A stopped filter refuses samples with VFW_E_WRONG_STATE, so the tests that deliver samples
    // pause the sink first.
    ASSERT_EQ(m_sink->Pause(), S_OK);
    ComRef<IMediaSample> sample = StreamSample();
    CPlainSample plain(sample.Get());
    // Delivers the same sample twice, first as itself and then through the wrapper. The pin reads
    // one record the first time and has to put the same values together from single calls the
    // second time.
    for (IMediaSample* pSample : {sample.Get(), static_cast<IMediaSample*>(&plain)}) {
        ASSERT_EQ(m_memInput->Receive(pSample), S_OK);
        DshowTestSampleRecord record = LastRecord();
        EXPECT_EQ(record.tStart, 3 * kSampleDuration);
        EXPECT_EQ(record.dwSampleFlags, static_cast<DWORD>(AM_SAMPLE_TIMEVALID | AM_SAMPLE_PREROLL));
        EXPECT_EQ(record.lActual, 8);
        EXPECT_TRUE(record.bDataIntact);
        // IMediaSample has no call for the stream id, so on the second pass the pin has to supply
        // AM_STREAM_MEDIA itself.
        EXPECT_EQ(m_pInputPin->SampleProps()->dwStreamId, static_cast<DWORD>(AM_STREAM_MEDIA));
        EXPECT_EQ(m_pInputPin->SampleProps()->cbBuffer, 8);
    }
}

TEST_F(InputPinTest, FieldsThatASampleLeavesOutAreNotKeptFromTheSampleBefore)
{
    ASSERT_EQ(m_sink->Pause(), S_OK);
    ComRef<IMediaSample> typed = StreamSample();
    CMediaType accepted;
    MakeDshowTestType(&accepted, MEDIASUBTYPE_DshowTestB, kSinkFormatB);
    ASSERT_EQ(typed->SetMediaType(&accepted), S_OK);
    ASSERT_EQ(m_memInput->Receive(typed.Get()), S_OK);
    // Makes sure that the pin holds a type pointer now. Otherwise the null check further down
    // would pass without showing anything.
    ASSERT_NE(m_pInputPin->SampleProps()->pMediaType, nullptr);
    typed.Reset();   // its type and buffer are gone with it

    ComRef<IMediaSample> plain = StreamSample();
    CShortPropertiesSample shortRecord(plain.Get());
    ASSERT_EQ(m_memInput->Receive(&shortRecord), S_OK);
    // The start time lies before the cut, so it arrives. The three fields checked next lie behind
    // it and have to read as empty, because values kept from the first sample would point to
    // memory that is gone.
    EXPECT_EQ(m_pInputPin->SampleProps()->tStart, 3 * kSampleDuration);
    EXPECT_EQ(m_pInputPin->SampleProps()->pMediaType, nullptr);
    EXPECT_EQ(m_pInputPin->SampleProps()->pbBuffer, nullptr);
    EXPECT_EQ(m_pInputPin->SampleProps()->cbBuffer, 0);
}

TEST_F(InputPinTest, ATypeChangeIsCheckedWithOrWithoutIMediaSample2)
{
    ASSERT_EQ(m_sink->Pause(), S_OK);
    ComRef<IMediaSample> sample = StreamSample();
    CPlainSample plain(sample.Get());
    CMediaType accepted;
    MakeDshowTestType(&accepted, MEDIASUBTYPE_DshowTestB, kSinkFormatB);
    ASSERT_EQ(sample->SetMediaType(&accepted), S_OK);
    // The sample keeps its attached type between the two deliveries, so both passes have to report
    // a type change.
    for (IMediaSample* pSample : {sample.Get(), static_cast<IMediaSample*>(&plain)}) {
        ASSERT_EQ(m_memInput->Receive(pSample), S_OK);
        EXPECT_NE(LastRecord().dwSampleFlags & AM_SAMPLE_TYPECHANGED, 0u);
        ASSERT_NE(m_pInputPin->SampleProps()->pMediaType, nullptr);
        // Compares by value, since the pin may hold a different copy of the type than the one
        // given to the sample.
        EXPECT_TRUE(CMediaType(*m_pInputPin->SampleProps()->pMediaType) == accepted);
    }

    CMediaType refused;
    MakeDshowTestType(&refused, MEDIASUBTYPE_DshowTestA, kSourceFormatA);
    ASSERT_EQ(sample->SetMediaType(&refused), S_OK);
    // Refused through the wrapper, which shows that the type is checked on the path with single
    // getters as well.
    EXPECT_EQ(m_memInput->Receive(&plain), VFW_E_INVALIDMEDIATYPE);
    long endOfStream = 0;
    m_records->GetEndOfStreamCount(&endOfStream);
    EXPECT_EQ(endOfStream, 1) << "a type the pin cannot take ends the stream";
    // The sample still carries the refused type, yet the answer is now the run-time error. The
    // earlier failure is looked at before the sample's type.
    EXPECT_EQ(m_memInput->Receive(sample.Get()), VFW_E_RUNTIME_ERROR);
}

TEST_F(InputPinTest, AFlushClearsTheRunTimeError)
{
    ASSERT_EQ(m_sink->Pause(), S_OK);
    ComRef<IMediaSample> refusedType = StreamSample();
    CMediaType refused;
    MakeDshowTestType(&refused, MEDIASUBTYPE_DshowTestA, kSourceFormatA);
    ASSERT_EQ(refusedType->SetMediaType(&refused), S_OK);
    ASSERT_EQ(m_memInput->Receive(refusedType.Get()), VFW_E_INVALIDMEDIATYPE);
    ComRef<IMediaSample> sample = StreamSample();
    // This sample has no type attached and would be accepted otherwise, so the error stems from
    // the delivery before it. The two samples held here use up both buffers of the fixture's
    // allocator.
    ASSERT_EQ(m_memInput->Receive(sample.Get()), VFW_E_RUNTIME_ERROR);

    ASSERT_EQ(m_in->BeginFlush(), S_OK);
    ASSERT_EQ(m_in->EndFlush(), S_OK);
    EXPECT_EQ(m_memInput->Receive(sample.Get()), S_OK);
    long count = 0;
    m_records->GetSampleCount(&count);
    // Only the delivery after the flush is recorded. The two refused ones leave no trace in the
    // count.
    EXPECT_EQ(count, 1);
}

TEST_F(InputPinTest, StateAndFlushDecideWhetherASampleIsTaken)
{
    ComRef<IMediaSample> sample = StreamSample();
    // The sink has not been paused yet, so the sample is turned away with an error.
    EXPECT_EQ(m_memInput->Receive(sample.Get()), VFW_E_WRONG_STATE);
    ASSERT_EQ(m_sink->Pause(), S_OK);
    ASSERT_EQ(m_in->BeginFlush(), S_OK);
    // During a flush the answer is S_FALSE, which is a success code: the sender should stop
    // delivering, but nothing has failed.
    EXPECT_EQ(m_memInput->Receive(sample.Get()), S_FALSE);
    ASSERT_EQ(m_in->EndFlush(), S_OK);
    EXPECT_EQ(m_memInput->Receive(sample.Get()), S_OK);
    // One sample may appear three times, because each delivery is finished before the next one
    // starts.
    IMediaSample* samples[] = {sample.Get(), sample.Get(), sample.Get()};
    long processed = 0;
    EXPECT_EQ(m_memInput->ReceiveMultiple(samples, 3, &processed), S_OK);
    EXPECT_EQ(processed, 3);
    long count = 0;
    m_records->GetSampleCount(&count);
    // One sample from Receive and three from ReceiveMultiple make 4. The two turned away earlier
    // are not counted.
    EXPECT_EQ(count, 4);
    EXPECT_EQ(m_memInput->Receive(nullptr), E_POINTER);
}

TEST_F(InputPinTest, TheAllocatorIsTheLayersUntilAnotherIsNotified)
{
    ComRef<IMemAllocator> offered, again;
    ASSERT_EQ(m_memInput->GetAllocator(offered.Out()), S_OK);
    ASSERT_EQ(m_memInput->GetAllocator(again.Out()), S_OK);
    // The pin keeps the allocator it offered first, so a second request gets the same object and
    // not a new one.
    EXPECT_EQ(offered.Get(), again.Get());
    ASSERT_EQ(m_memInput->NotifyAllocator(m_allocator.Get(), TRUE), S_OK);
    ASSERT_EQ(m_memInput->GetAllocator(again.Out()), S_OK);
    EXPECT_EQ(again.Get(), m_allocator.Get());
    ALLOCATOR_PROPERTIES props{};
    // E_NOTIMPL is the usual way for an input pin to say that it has no wishes about the buffers.
    EXPECT_EQ(m_memInput->GetAllocatorRequirements(&props), E_NOTIMPL);
}

TEST_F(InputPinTest, QualityMessagesGoToTheSinkOrUpstream)
{
    // The proportion is given in thousandths, so 500 asks for half the present rate.
    Quality q{Famine, 500, 0, 0};
    EXPECT_EQ(m_pInputPin->PassNotify(q), VFW_E_NOT_FOUND) << "neither a sink nor an upstream pin";

    ComRef<IBaseFilter> source = CreateFilter<IBaseFilter>(CreateDshowTestSource, IID_IBaseFilter);
    ComRef<IPin> out = FirstPin(source.Get());
    // Connects the pins directly, without a graph, to give the input pin an upstream partner.
    ASSERT_EQ(out->Connect(m_in.Get(), nullptr), S_OK);
    EXPECT_EQ(m_pInputPin->PassNotify(q), E_NOTIMPL) << "the base output pin takes no quality messages";

    CQualitySink qualitySink;
    ASSERT_EQ(m_in->QueryInterface(IID_IQualityControl, nullptr), E_POINTER);
    ComRef<IQualityControl> control;
    ASSERT_EQ(m_in->QueryInterface(IID_IQualityControl, control.OutVoid()), S_OK);
    ASSERT_EQ(control->SetSink(&qualitySink), S_OK);
    // The pins are still connected, and upstream would have answered E_NOTIMPL. S_OK shows that a
    // sink that has been set goes before the upstream pin.
    EXPECT_EQ(m_pInputPin->PassNotify(q), S_OK);
    EXPECT_EQ(qualitySink.m_pSender, m_sink.Get());
    EXPECT_EQ(qualitySink.m_proportion, 500);
    // The sink object is a local variable, so the pin has to forget it before the test ends.
    control->SetSink(nullptr);
    // Disconnect clears only the side it is called on, so both pins need the call.
    out->Disconnect();
    m_in->Disconnect();
}

TEST_F(InputPinTest, APinsNonDelegatingIdentityIsItsAddress)
{
    // Pins hand out their object address as their own identity.
    EXPECT_EQ(static_cast<void*>(static_cast<INonDelegatingUnknown*>(m_pInputPin)), static_cast<void*>(m_pInputPin));
    ComRef<IBaseFilter> source = CreateFilter<IBaseFilter>(CreateDshowTestSource, IID_IBaseFilter);
    ComRef<IPin> out = FirstPin(source.Get());
    auto* pOutputPin = dynamic_cast<CBaseOutputPin*>(out.Get());
    ASSERT_NE(pOutputPin, nullptr);
    EXPECT_EQ(static_cast<void*>(static_cast<INonDelegatingUnknown*>(pOutputPin)), static_cast<void*>(pOutputPin));
}

TEST_F(InputPinTest, TheOutputPinMakesItsOwnAllocatorWhenTheReceiverHasNone)
{
    ComRef<IBaseFilter> source = CreateFilter<IBaseFilter>(CreateDshowTestSource, IID_IBaseFilter);
    ComRef<IPin> out = FirstPin(source.Get());
    auto* pOutputPin = dynamic_cast<CBaseOutputPin*>(out.Get());
    ASSERT_NE(pOutputPin, nullptr);
    CRecordingPin receiver;   // offers no allocator and states no requirements
    ComRef<IMemAllocator> chosen;
    // Calls the negotiation step directly on an unconnected output pin. With nothing offered by
    // the receiver, the pin has to create an allocator itself.
    ASSERT_EQ(pOutputPin->DecideAllocator(&receiver, chosen.Out()), S_OK);
    ASSERT_TRUE(chosen);
    ALLOCATOR_PROPERTIES props{};
    ASSERT_EQ(chosen->GetProperties(&props), S_OK);
    EXPECT_EQ(props.cbAlign, 1) << "an alignment of 0 is asked for as 1";
    // Lower bounds, because an allocator may grant more buffers or larger ones than were asked
    // for.
    EXPECT_GE(props.cBuffers, 4);
    EXPECT_GE(props.cbBuffer, 64);
}

TEST_F(InputPinTest, StreamTimeCountsFromTheStartGivenToRun)
{
    auto* pFilter = dynamic_cast<CBaseFilter*>(m_sink.Get());
    ASSERT_NE(pFilter, nullptr);
    REFERENCE_TIME streamTime = 0;
    // No clock has been set yet, so there is nothing to measure the stream time with.
    EXPECT_EQ(pFilter->StreamTime(streamTime), VFW_E_NO_CLOCK);
    ComRef<IReferenceClock> clock;
    ASSERT_EQ(CoCreateInstance(CLSID_SystemClock, nullptr, CLSCTX_INPROC_SERVER, IID_IReferenceClock,
                               clock.OutVoid()),
              S_OK);
    ASSERT_EQ(m_sink->SetSyncSource(clock.Get()), S_OK);
    ComRef<IReferenceClock> used;
    ASSERT_EQ(m_sink->GetSyncSource(used.Out()), S_OK);
    EXPECT_EQ(used.Get(), clock.Get());
    REFERENCE_TIME now = 0;
    ASSERT_EQ(clock->GetTime(&now), S_OK);
    // Reference time counts in units of 100 ns, so 10000000 is one second and the run starts one
    // second in the past. Stream time is the clock's time minus that start, hence at least
    // 10000000 a moment later.
    ASSERT_EQ(m_sink->Run(now - 10000000), S_OK);
    ASSERT_EQ(pFilter->StreamTime(streamTime), S_OK);
    EXPECT_GE(streamTime, 10000000);
    // 600000000 units are 60 seconds, enough room for a slow machine while a time not counted from
    // the start would still fail.
    EXPECT_LT(streamTime, 10000000 + 600000000) << "within a minute of the start";
    ASSERT_EQ(m_sink->Stop(), S_OK);
    ASSERT_EQ(m_sink->SetSyncSource(nullptr), S_OK);
}

} // namespace
