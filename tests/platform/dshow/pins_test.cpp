// The test filters driven directly through their interfaces, without a filter graph.
#include "connectioncases.h"
#include "streamcheck.h"

#include <gtest/gtest.h>

namespace {

// A source with the pin "Output" and a sink with the pin "Input", both stopped and not yet
// connected. Each test makes the connection it needs.
class DirectPairTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Counted before the filters exist, so that TearDown can compare against it after the last
        // release.
        m_objectsBefore = CBaseObject::ObjectsActive();
        m_source = CreateFilter<IBaseFilter>(CreateDshowTestSource, IID_IBaseFilter);
        m_sink = CreateFilter<IBaseFilter>(CreateDshowTestSink, IID_IBaseFilter);
        ASSERT_TRUE(m_source && m_sink);
        ASSERT_EQ(m_source->FindPin(L"Output", m_out.Out()), S_OK);
        ASSERT_EQ(m_sink->FindPin(L"Input", m_in.Out()), S_OK);
        ASSERT_EQ(m_source->QueryInterface(IID_IDshowTestSource, m_sourceControl.OutVoid()), S_OK);
        ASSERT_EQ(m_sink->QueryInterface(IID_IDshowTestSink, m_sinkRecords.OutVoid()), S_OK);
    }

    void TearDown() override
    {
        // The order matters: a pin refuses to disconnect while its filter is active, and connected
        // pins refer to each other, so both sides must let go before the releases can destroy
        // anything. The results are ignored because many of these steps are already done when a
        // test ends.
        m_source->Stop();
        m_sink->Stop();
        m_out->Disconnect();
        m_in->Disconnect();
        m_out.Reset();
        m_in.Reset();
        m_sourceControl.Reset();
        m_sinkRecords.Reset();
        m_source.Reset();
        m_sink.Reset();
        EXPECT_EQ(CBaseObject::ObjectsActive(), m_objectsBefore) << "every object is gone after its last release";
    }

    // Downstream first, as a filter graph does.
    void PauseBoth()
    {
        // A stopped sink refuses samples, and the source begins to deliver as soon as it is
        // paused, so the sink has to be ready first.
        ASSERT_EQ(m_sink->Pause(), S_OK);
        ASSERT_EQ(m_source->Pause(), S_OK);
    }

    void StopBoth()
    {
        EXPECT_EQ(m_sink->Stop(), S_OK);
        EXPECT_EQ(m_source->Stop(), S_OK);
    }

    LONG m_objectsBefore = 0;
    ComRef<IBaseFilter> m_source, m_sink;
    ComRef<IPin> m_out, m_in;
    ComRef<IDshowTestSource> m_sourceControl;
    ComRef<IDshowTestSink> m_sinkRecords;
};

class DirectConnectionTest : public DirectPairTest, public ::testing::WithParamInterface<ConnectionCase>
{
};

TEST_P(DirectConnectionTest, AgreesOnTheTypeThePinsAccept)
{
    const ConnectionCase& c = GetParam();
    CMediaType mt = ConnectionType(c);
    // With a null type the pins find one between themselves; with a given type that one has to
    // suit both.
    EXPECT_EQ(m_out->Connect(m_in.Get(), c.withType ? &mt : nullptr), c.result);
    if (FAILED(c.result)) {
        ComRef<IPin> peer;
        EXPECT_EQ(m_out->ConnectedTo(peer.Out()), VFW_E_NOT_CONNECTED);
        // Both ends are asked, since a failed attempt must not leave one of them connected.
        EXPECT_EQ(m_in->ConnectedTo(peer.Out()), VFW_E_NOT_CONNECTED);
        return;
    }
    ComRef<IPin> peer;
    ASSERT_EQ(m_out->ConnectedTo(peer.Out()), S_OK);
    EXPECT_EQ(peer.Get(), m_in.Get());
    ASSERT_EQ(m_in->ConnectedTo(peer.Out()), S_OK);
    EXPECT_EQ(peer.Get(), m_out.Get());
    CMediaType onOutput, onInput;
    ASSERT_EQ(m_out->ConnectionMediaType(&onOutput), S_OK);
    ASSERT_EQ(m_in->ConnectionMediaType(&onInput), S_OK);
    EXPECT_EQ(FormatByteOf(onOutput), c.connectedFormat);
    EXPECT_TRUE(onOutput == onInput);
}

INSTANTIATE_TEST_SUITE_P(Cases, DirectConnectionTest, ::testing::ValuesIn(kConnectionCases), ConnectionCaseName);

TEST_F(DirectPairTest, ConnectionRulesOfThePins)
{
    ComRef<IBaseFilter> otherSink = CreateFilter<IBaseFilter>(CreateDshowTestSink, IID_IBaseFilter);
    ComRef<IPin> otherIn = FirstPin(otherSink.Get());
    // Both are input pins, so neither could deliver to the other.
    EXPECT_EQ(m_in->Connect(otherIn.Get(), nullptr), VFW_E_INVALID_DIRECTION) << "pins of one direction";
    ASSERT_EQ(m_out->Connect(m_in.Get(), nullptr), S_OK);
    EXPECT_EQ(m_out->Connect(m_in.Get(), nullptr), VFW_E_ALREADY_CONNECTED);
    PauseBoth();
    EXPECT_EQ(m_out->Disconnect(), VFW_E_NOT_STOPPED);
    StopBoth();
    EXPECT_EQ(m_out->Disconnect(), S_OK);
    // Nothing was connected any more, which is reported with S_FALSE and not as an error.
    EXPECT_EQ(m_out->Disconnect(), S_FALSE);
    CMediaType mt;
    EXPECT_EQ(m_out->ConnectionMediaType(&mt), VFW_E_NOT_CONNECTED);
    // The output's Disconnect ended its own side alone. The input still counted as connected,
    // hence S_OK and not S_FALSE.
    EXPECT_EQ(m_in->Disconnect(), S_OK);
}

TEST_F(DirectPairTest, PinAndFilterInformation)
{
    PIN_INFO info{};
    ASSERT_EQ(m_out->QueryPinInfo(&info), S_OK);
    EXPECT_EQ(info.pFilter, m_source.Get());
    EXPECT_EQ(info.dir, PINDIR_OUTPUT);
    EXPECT_STREQ(info.achName, L"Output");
    // QueryPinInfo adds a reference to the filter it names. Without this release the filter would
    // outlive TearDown and its count would fail.
    info.pFilter->Release();
    LPWSTR id = nullptr;
    ASSERT_EQ(m_in->QueryId(&id), S_OK);
    EXPECT_STREQ(id, L"Input");
    // The string was allocated for the caller, who has to free it.
    CoTaskMemFree(id);
    ComRef<IPin> none;
    EXPECT_EQ(m_sink->FindPin(L"Output", none.Out()), VFW_E_NOT_FOUND);

    FILTER_INFO filterInfo{};
    // A null graph still lets the filter take a name. As pGraph then stays null below, there is no
    // reference to release.
    ASSERT_EQ(m_source->JoinFilterGraph(nullptr, L"Named source"), S_OK);
    ASSERT_EQ(m_source->QueryFilterInfo(&filterInfo), S_OK);
    EXPECT_STREQ(filterInfo.achName, L"Named source");
    EXPECT_EQ(filterInfo.pGraph, nullptr);
    CLSID clsid{};
    ASSERT_EQ(m_sink->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_DshowTestSink);
    // Starts with a different state, so that State_Stopped must have been written by the call.
    FILTER_STATE state = State_Running;
    ASSERT_EQ(m_sink->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Stopped);
}

TEST_F(DirectPairTest, EnumeratorsFollowTheirCollections)
{
    ComRef<IEnumMediaTypes> types;
    ASSERT_EQ(m_out->EnumMediaTypes(types.Out()), S_OK);
    AM_MEDIA_TYPE* fetched[3] = {};
    ULONG count = 0;
    // Three are asked for and two exist: the two are delivered, and S_FALSE says that it was fewer
    // than asked.
    EXPECT_EQ(types->Next(3, fetched, &count), S_FALSE);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(FormatByteOf(*fetched[0]), kSourceFormatA);
    EXPECT_EQ(FormatByteOf(*fetched[1]), kSourceFormatB);
    DeleteMediaType(fetched[0]);
    DeleteMediaType(fetched[1]);
    // With more than one asked for, the caller could not learn how many came, so a null count is
    // refused. For a single one it is allowed, as below.
    EXPECT_EQ(types->Next(2, fetched, nullptr), E_INVALIDARG);
    ASSERT_EQ(types->Reset(), S_OK);
    EXPECT_EQ(types->Skip(1), S_OK);
    ComRef<IEnumMediaTypes> clone;
    // The clone starts at the position of the original, which is 1 after Skip(1), so its first
    // type is the second one. It then moves on its own: the original still has one type left, and
    // Skip(2) goes past the end.
    ASSERT_EQ(types->Clone(clone.Out()), S_OK);
    ASSERT_EQ(clone->Next(1, fetched, nullptr), S_OK);
    EXPECT_EQ(FormatByteOf(*fetched[0]), kSourceFormatB);
    DeleteMediaType(fetched[0]);
    EXPECT_EQ(types->Skip(2), S_FALSE);

    ComRef<IEnumPins> pins;
    ASSERT_EQ(m_source->EnumPins(pins.Out()), S_OK);
    // The version is not part of the COM interface, so the test has to reach the C++ object behind
    // it.
    auto* pFilter = dynamic_cast<CBaseFilter*>(static_cast<IBaseFilter*>(m_source.Get()));
    ASSERT_NE(pFilter, nullptr);
    // Stands for a change in the filter's set of pins. The enumerator made before it refuses to go
    // on until Reset takes over the new version.
    pFilter->IncrementPinVersion();
    ComRef<IPin> pin;
    EXPECT_EQ(pins->Next(1, pin.Out(), nullptr), VFW_E_ENUM_OUT_OF_SYNC);
    ASSERT_EQ(pins->Reset(), S_OK);
    ASSERT_EQ(pins->Next(1, pin.Out(), nullptr), S_OK);
    EXPECT_EQ(pin.Get(), m_out.Get());
}

class DirectStreamTest : public DirectPairTest, public ::testing::WithParamInterface<DeliveryCase>
{
};

TEST_P(DirectStreamTest, SamplesArriveIntactAndInOrderRunAfterRun)
{
    // The delivery mode is set while the filters are stopped and the pins not yet connected.
    ASSERT_EQ(m_sourceControl->SetOutputQueue(GetParam().useQueue, GetParam().bAuto, TRUE, 1, FALSE), S_OK);
    ASSERT_EQ(m_sourceControl->SetStream(25, 48), S_OK);
    ASSERT_EQ(m_out->Connect(m_in.Get(), nullptr), S_OK);
    // The second run uses the same connection and shows that a stop leaves the filters fit to
    // start again.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // Without this the second run would be checked against the records of both.
        m_sinkRecords->ClearRecords();
        PauseBoth();
        EXPECT_EQ(m_sink->Run(0), S_OK);
        EXPECT_EQ(m_source->Run(0), S_OK);
        FILTER_STATE state = State_Stopped;
        m_source->GetState(0, &state);
        EXPECT_EQ(state, State_Running);
        // Stopping earlier would cut the stream short, so the end is awaited, for 10 seconds at
        // most.
        ASSERT_EQ(m_sinkRecords->WaitForEndOfStream(10000), S_OK);
        StopBoth();
        ExpectCompleteStream(m_sinkRecords.Get(), 25, 48);
        ExpectDeliveryThread(m_sourceControl.Get(), m_sinkRecords.Get(), GetParam().onTheSourcesThread);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DirectStreamTest, ::testing::ValuesIn(kDeliveryCases), DeliveryCaseName);

TEST_F(DirectPairTest, StopEndsAStreamInTheMiddle)
{
    // Far more samples than can pass in the time of the test, so that the stop must come in the
    // middle.
    ASSERT_EQ(m_sourceControl->SetStream(10000000, 16), S_OK);
    ASSERT_EQ(m_out->Connect(m_in.Get(), nullptr), S_OK);
    PauseBoth();
    long count = 0, endOfStream = 0;
    // Samples already flow in the paused state, so no Run is needed. The loop waits up to 500
    // times 10 ms, or 5 seconds, for the first.
    for (int wait = 0; wait < 500 && count == 0; ++wait) {
        Sleep(10);
        m_sinkRecords->GetSampleCount(&count);
    }
    EXPECT_EQ(m_source->Stop(), S_OK);
    // Read again after the stop, because more samples came in since the loop ended.
    m_sinkRecords->GetSampleCount(&count);
    m_sinkRecords->GetEndOfStreamCount(&endOfStream);
    EXPECT_GT(count, 0);
    EXPECT_LT(count, 10000000);
    // A stopped stream is broken off and does not send the end of stream.
    EXPECT_EQ(endOfStream, 0);
    EXPECT_EQ(m_sink->Stop(), S_OK);
}

TEST_F(DirectPairTest, AStoppedSinkRefusesSamples)
{
    ASSERT_EQ(m_out->Connect(m_in.Get(), nullptr), S_OK);
    ASSERT_EQ(m_source->Pause(), S_OK);   // the sink stays stopped
    HRESULT result = S_OK;
    // The source delivers on its own thread, so the refusal has to be polled for; S_OK means that
    // none has come yet.
    for (int wait = 0; wait < 500 && result == S_OK; ++wait) {
        Sleep(10);
        m_sourceControl->GetLastDeliveryResult(&result);
    }
    EXPECT_EQ(result, VFW_E_WRONG_STATE);
    long count = -1;
    m_sinkRecords->GetSampleCount(&count);
    // Starts from -1 above, so the 0 was written by the call: the refused samples were not
    // recorded.
    EXPECT_EQ(count, 0);
}

} // namespace
