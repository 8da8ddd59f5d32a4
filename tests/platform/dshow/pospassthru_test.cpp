/*
 * Checks that the object from CreatePosPassThru sends seeking calls made on an input pin to
 * whatever that pin is connected to. The fixture joins m_pin to m_upstream, and a test then
 * decides what upstream offers: seeking on the pin, seeking on its filter, or neither. Calls go in
 * through the interface under test, and the tests compare the answers, the values that reached the
 * fake and the reference counts left behind. The last test creates the object inside an owner and
 * follows whose count and queries are used.
 */
#include "recordingpin.h"

#include <gtest/gtest.h>

namespace {

// Upstream seeking that reports a fixed duration and remembers the rate it is given.
class CFakeSeeking final : public IMediaSeeking
{
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid != IID_IUnknown && riid != IID_IMediaSeeking) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = static_cast<IMediaSeeking*>(this);
        AddRef();
        return S_OK;
    }
    // The count is only observed: reaching zero deletes nothing, because the fixture holds the
    // object as a plain member.
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_refs); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--m_refs); }

    STDMETHODIMP GetDuration(LONGLONG* pDuration) override
    {
        *pDuration = 12345;
        return S_OK;
    }
    STDMETHODIMP SetRate(double dRate) override
    {
        m_rate = dRate;
        return S_OK;
    }
    STDMETHODIMP GetCapabilities(DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP CheckCapabilities(DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP IsFormatSupported(const GUID*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryPreferredFormat(GUID*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTimeFormat(GUID*) override { return E_NOTIMPL; }
    STDMETHODIMP IsUsingTimeFormat(const GUID*) override { return E_NOTIMPL; }
    STDMETHODIMP SetTimeFormat(const GUID*) override { return E_NOTIMPL; }
    STDMETHODIMP GetStopPosition(LONGLONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetCurrentPosition(LONGLONG*) override { return E_NOTIMPL; }
    STDMETHODIMP ConvertTimeFormat(LONGLONG*, const GUID*, LONGLONG, const GUID*) override { return E_NOTIMPL; }
    STDMETHODIMP SetPositions(LONGLONG*, DWORD, LONGLONG*, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetPositions(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetAvailable(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetRate(double*) override { return E_NOTIMPL; }
    STDMETHODIMP GetPreroll(LONGLONG*) override { return E_NOTIMPL; }

    long m_refs = 1;
    // Starts at a value other than the 2.0 that the test sends, so a SetRate that gets lost shows.
    double m_rate = 0.0;
};

class CreatePosPassThruTest : public ::testing::Test
{
protected:
    // The field is set directly because CRecordingPin::Connect answers E_NOTIMPL.
    void SetUp() override { m_pin.m_pConnectedTo = static_cast<IPin*>(&m_upstream); }

    // Uses EXPECT and not ASSERT, since a fatal assertion returns without a value and so cannot
    // stand in a function that returns one.
    ComRef<IMediaSeeking> PassThruSeeking(IPin* pPin)
    {
        ComRef<IUnknown> passThru;
        EXPECT_EQ(CreatePosPassThru(nullptr, FALSE, pPin, passThru.Out()), S_OK);
        ComRef<IMediaSeeking> seeking;
        EXPECT_EQ(passThru->QueryInterface(IID_IMediaSeeking, seeking.OutVoid()), S_OK);
        return seeking;
    }

    CRecordingPin m_pin;        // the input pin that the pass-through belongs to
    CRecordingPin m_upstream;   // the pin it is connected to
    CFakeSeeking m_seeking;
};

TEST_F(CreatePosPassThruTest, PassesSeekingToTheUpstreamPin)
{
    // The upstream pin now hands a query for IMediaSeeking on to m_seeking; its m_pFilter stays
    // null, so the answer can only come by way of the pin.
    m_upstream.m_pSeeking = &m_seeking;
    ComRef<IMediaSeeking> seeking = PassThruSeeking(static_cast<IPin*>(&m_pin));
    LONGLONG duration = 0;
    EXPECT_EQ(seeking->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 12345);
    EXPECT_EQ(seeking->SetRate(2.0), S_OK);
    EXPECT_EQ(m_seeking.m_rate, 2.0);
    EXPECT_EQ(m_seeking.m_refs, 1) << "no reference on upstream is kept between calls";
}

TEST_F(CreatePosPassThruTest, FallsBackToTheUpstreamFilter)
{
    CCountingOuter upstreamFilter;   // answers IMediaSeeking through its inner object
    upstreamFilter.m_pInner = &m_seeking;
    // m_pSeeking is still null, so the pin itself refuses IMediaSeeking and its filter has to be
    // asked. The cast does not make the object a real filter: only the IUnknown methods may be
    // called through this pointer.
    m_upstream.m_pFilter = reinterpret_cast<IBaseFilter*>(&upstreamFilter);
    ComRef<IMediaSeeking> seeking = PassThruSeeking(static_cast<IPin*>(&m_pin));
    LONGLONG duration = 0;
    EXPECT_EQ(seeking->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 12345);
    // QueryPinInfo adds a reference to the filter it reports, so a count back at 1 shows that this
    // one was given back too.
    EXPECT_EQ(upstreamFilter.m_refs, 1);
}

TEST_F(CreatePosPassThruTest, FailsWithoutAnUpstreamThatSeeks)
{
    ComRef<IMediaSeeking> seeking = PassThruSeeking(static_cast<IPin*>(&m_pin));
    LONGLONG duration = 0;
    // Connected, but upstream has neither seeking nor a filter, which is a different error from
    // having no connection.
    EXPECT_EQ(seeking->GetDuration(&duration), E_NOTIMPL);
    // The same object must now answer differently, so the connection has to be looked up at each
    // call and not once at creation.
    m_pin.m_pConnectedTo = nullptr;
    EXPECT_EQ(seeking->GetDuration(&duration), VFW_E_NOT_CONNECTED);
    // A null pin does not stop creation; the error comes with the first call.
    ComRef<IMediaSeeking> withoutPin = PassThruSeeking(nullptr);
    EXPECT_EQ(withoutPin->GetDuration(&duration), VFW_E_NOT_CONNECTED);

    ComRef<IUnknown> passThru;
    ASSERT_EQ(CreatePosPassThru(nullptr, FALSE, nullptr, passThru.Out()), S_OK);
    ComRef<IMediaPosition> position;
    ASSERT_EQ(passThru->QueryInterface(IID_IMediaPosition, position.OutVoid()), S_OK);
    REFTIME length = 0;
    EXPECT_EQ(position->get_Duration(&length), VFW_E_NOT_CONNECTED);
}

TEST_F(CreatePosPassThruTest, AggregatedByItsOwner)
{
    CCountingOuter owner;
    ComRef<IUnknown> inner;
    ASSERT_EQ(CreatePosPassThru(&owner, FALSE, static_cast<IPin*>(&m_pin), inner.Out()), S_OK);
    // Must be set before a part is queried, because the owner answers such queries through its
    // inner object.
    owner.m_pInner = inner.Get();
    IMediaSeeking* pSeeking = nullptr;
    // Asks the inner object directly, so the owner's query count stays at 0, yet the reference is
    // counted on the owner: 1 becomes 2.
    ASSERT_EQ(inner->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&pSeeking)), S_OK);
    EXPECT_EQ(owner.m_refs, 2);
    IMediaPosition* pPosition = nullptr;
    ASSERT_EQ(pSeeking->QueryInterface(IID_IMediaPosition, reinterpret_cast<void**>(&pPosition)), S_OK);
    EXPECT_EQ(owner.m_queries, 1) << "queries on a part go to the owner";
    pPosition->Release();
    pSeeking->Release();
    EXPECT_EQ(owner.m_refs, 1);
    // The locals go in reverse order, inner before owner, so the owner must not keep a pointer to
    // it.
    owner.m_pInner = nullptr;
}

} // namespace
