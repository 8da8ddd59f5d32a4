// CopySampleProperties: the delivered sample takes the recorded times and flags, the media time and the
// framework property block of the received one.
#include "tests/vdxbaseclasses/frameworkfixture.h"

#include "tests/components/vdxframework/comtest.h"

namespace FrameworkTest {
namespace {

// Holds the two sides of a copy: the input pin with its record, and a received and a delivered
// sample. The samples are declared after the allocator, so they are released before it.
struct Stamp
{
    Owned<CTestFilter> filter;
    // Two buffers, because both samples are held at the same time.
    ComRef<IMemAllocator> allocator = ComTest::CreateAllocator(2, 16);
    ComRef<IMediaSample> in;
    ComRef<IMediaSample> out;
    Stamp()
    {
        filter->AddInputPin();
        EXPECT_EQ(allocator->GetBuffer(in.Out(), nullptr, nullptr, 0), S_OK);
        EXPECT_EQ(allocator->GetBuffer(out.Out(), nullptr, nullptr, 0), S_OK);
    }
    // A reference into the pin's own record. Tests write the times and flags there directly
    // instead of sending a sample through Receive, and Copy then picks them up.
    AM_SAMPLE2_PROPERTIES& Recorded() { return *filter->Input(0)->SampleProps(); }
    HRESULT Copy() { return filter->CopySampleProperties(filter->Input(0), nullptr, in.Get(), out.Get()); }
};

// One row of the flags table: what the pin recorded, whether the output sample already carries a
// type of its own, and the flags the output must report after the copy.
struct FlagsCase
{
    const char* name;
    DWORD recordedFlags;
    bool outputTypeChanged;
    DWORD expectedFlags;
};

// The type-change flag is the exception to plain copying. Recorded times plus
// AM_SAMPLE_TYPECHANGED come out as times alone, while times recorded for an output with its own
// new type come out as times plus AM_SAMPLE_TYPECHANGED.
TEST(CopySampleProperties, TheRecordedFlagsAndTimesGoToASampleWithIMediaSample2)
{
    const DWORD times = AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID;
    const FlagsCase cases[] = {
        {"times and splice point", times | AM_SAMPLE_SPLICEPOINT, false, times | AM_SAMPLE_SPLICEPOINT},
        {"preroll and discontinuity", AM_SAMPLE_PREROLL | AM_SAMPLE_DATADISCONTINUITY, false,
         AM_SAMPLE_PREROLL | AM_SAMPLE_DATADISCONTINUITY},
        {"the input's type change is not copied", times | AM_SAMPLE_TYPECHANGED, false, times},
        {"the output's own type change stays", times, true, times | AM_SAMPLE_TYPECHANGED},
    };
    for (const FlagsCase& c : cases) {
        // New samples for each case, so a media type set in one case cannot show up as a type
        // change in another.
        Stamp s;
        // Set before the copy and expected unchanged after it. The record's lActual is 0, so a
        // copied length would turn the 12 into 0.
        s.out->SetActualDataLength(12);
        if (c.outputTypeChanged) {
            CMediaType mt;
            MakeTestType(&mt);
            ASSERT_EQ(s.out->SetMediaType(&mt), S_OK) << c.name;
        }
        // Clears what the pin may have recorded, so the fields set below are the only ones that
        // are not zero.
        s.Recorded() = AM_SAMPLE2_PROPERTIES{};
        s.Recorded().dwTypeSpecificFlags = 0x55;
        s.Recorded().dwSampleFlags = c.recordedFlags;
        s.Recorded().tStart = 1000;
        s.Recorded().tStop = 2000;
        EXPECT_EQ(s.Copy(), S_OK) << c.name;
        ComRef<IMediaSample2> out2 = ComTest::Query<IMediaSample2>(s.out.Get(), IID_IMediaSample2);
        AM_SAMPLE2_PROPERTIES props = {};
        ASSERT_EQ(out2->GetProperties(sizeof(props), reinterpret_cast<BYTE*>(&props)), S_OK);
        EXPECT_EQ(props.dwTypeSpecificFlags, 0x55u) << c.name;
        EXPECT_EQ(props.dwSampleFlags, c.expectedFlags) << c.name;
        EXPECT_EQ(props.lActual, 12) << c.name;
        EXPECT_EQ(props.tStart, 1000) << c.name;
        EXPECT_EQ(props.tStop, 2000) << c.name;
        if (props.pMediaType != nullptr)
            DeleteMediaType(props.pMediaType);
    }
}

TEST(CopySampleProperties, MediaTimeAndPropertyBlockComeFromTheReceivedSample)
{
    Stamp s;
    LONGLONG start = 5;
    LONGLONG end = 9;
    // These values go on the received sample itself, not into the pin's record: media time and
    // property block are read from the sample, times and flags from the record.
    ASSERT_EQ(s.in->SetMediaTime(&start, &end), S_OK);
    ComRef<IVDxMediaSample> in = ComTest::Query<IVDxMediaSample>(s.in.Get(), IID_IVDxMediaSample);
    ASSERT_EQ(in->SetSequenceNumber(31), S_OK);
    ASSERT_EQ(in->SetGap(TRUE), S_OK);
    EXPECT_EQ(s.Copy(), S_OK);
    LONGLONG gotStart = 0;
    LONGLONG gotEnd = 0;
    EXPECT_EQ(s.out->GetMediaTime(&gotStart, &gotEnd), S_OK);
    EXPECT_EQ(gotStart, 5);
    EXPECT_EQ(gotEnd, 9);
    ComRef<IVDxMediaSample> out = ComTest::Query<IVDxMediaSample>(s.out.Get(), IID_IVDxMediaSample);
    // Number and gap start with values that differ from the expected 31 and TRUE, so a getter that
    // writes nothing is noticed.
    DWORD number = 0;
    BOOL gap = FALSE;
    out->GetSequenceNumber(&number);
    out->GetGap(&gap);
    EXPECT_EQ(number, 31u);
    EXPECT_TRUE(gap);

    // Without a media time on the received sample, the delivered one has none either.
    ASSERT_EQ(s.in->SetMediaTime(nullptr, nullptr), S_OK);
    // The output sample still holds 5 to 9 from the first copy. The error expected next shows that
    // the copy clears an old media time instead of leaving it in place.
    EXPECT_EQ(s.Copy(), S_OK);
    EXPECT_EQ(s.out->GetMediaTime(&gotStart, &gotEnd), VFW_E_MEDIA_TIME_NOT_SET);
}

// A sample with IMediaSample's single setters only: records what is set on it.
class CPlainSample final : public IMediaSample
{
public:
    // Every interface but IUnknown and IMediaSample is refused. A query for IMediaSample2
    // therefore fails, which forces the copy to use the single setters.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IMediaSample) {
            *ppv = static_cast<IMediaSample*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The object lives on the test's stack, so the counts are constants and Release destroys
    // nothing.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetPointer(BYTE**) override { return E_NOTIMPL; }
    STDMETHODIMP_(long) GetSize() override { return 0; }
    STDMETHODIMP GetTime(REFERENCE_TIME*, REFERENCE_TIME*) override { return E_NOTIMPL; }
    STDMETHODIMP SetTime(REFERENCE_TIME* pStart, REFERENCE_TIME* pEnd) override
    {
        // A null start pointer means that the sample has no time. The -1 marks a pointer that was
        // not given and cannot be confused with the 10 and 20 used in the test.
        timeSet = pStart != nullptr;
        start = pStart != nullptr ? *pStart : -1;
        end = pEnd != nullptr ? *pEnd : -1;
        return S_OK;
    }
    STDMETHODIMP IsSyncPoint() override { return E_NOTIMPL; }
    STDMETHODIMP SetSyncPoint(BOOL b) override { sync = b; return S_OK; }
    STDMETHODIMP IsPreroll() override { return E_NOTIMPL; }
    STDMETHODIMP SetPreroll(BOOL b) override { preroll = b; return S_OK; }
    STDMETHODIMP_(long) GetActualDataLength() override { return 0; }
    STDMETHODIMP SetActualDataLength(long) override { return E_NOTIMPL; }
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE**) override { return E_NOTIMPL; }
    STDMETHODIMP SetMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP IsDiscontinuity() override { return E_NOTIMPL; }
    STDMETHODIMP SetDiscontinuity(BOOL b) override { discontinuity = b; return S_OK; }
    STDMETHODIMP GetMediaTime(LONGLONG*, LONGLONG*) override { return VFW_E_MEDIA_TIME_NOT_SET; }
    // Fails on purpose: the copy is still expected to return S_OK, so a failure to set the media
    // time must not become its result.
    STDMETHODIMP SetMediaTime(LONGLONG* pStart, LONGLONG*) override { mediaTimeSet = pStart != nullptr; return E_FAIL; }

    bool timeSet = false;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME end = 0;
    BOOL sync = FALSE;
    BOOL preroll = FALSE;
    BOOL discontinuity = FALSE;
    // Starts as true, so finding it false later proves that SetMediaTime was called with a null
    // start.
    bool mediaTimeSet = true;
};

// Covers the path for a sample that cannot take a whole property record. Times, sync point,
// preroll, discontinuity and media time then arrive through separate calls, which CPlainSample
// writes down.
TEST(CopySampleProperties, ASampleWithoutIMediaSample2GetsTheSingleSetters)
{
    struct Case
    {
        const char* name;
        DWORD flags;
        bool timeSet;
    } const cases[] = {
        {"start time only: the stop time goes along", AM_SAMPLE_TIMEVALID | AM_SAMPLE_SPLICEPOINT, true},
        {"no time", AM_SAMPLE_PREROLL | AM_SAMPLE_DATADISCONTINUITY, false},
    };
    for (const Case& c : cases) {
        Stamp s;
        CPlainSample plain;
        s.Recorded() = AM_SAMPLE2_PROPERTIES{};
        // In the first case AM_SAMPLE_STOPVALID is missing although tStop is 20. SetTime must
        // still receive both pointers, so plain.end becomes 20 and not -1.
        s.Recorded().dwSampleFlags = c.flags;
        s.Recorded().tStart = 10;
        s.Recorded().tStop = 20;
        EXPECT_EQ(s.filter->CopySampleProperties(s.filter->Input(0), nullptr, s.in.Get(), &plain), S_OK) << c.name;
        EXPECT_EQ(plain.timeSet, c.timeSet) << c.name;
        if (c.timeSet) {
            EXPECT_EQ(plain.end, 20) << c.name;
        }
        EXPECT_EQ(plain.sync, (c.flags & AM_SAMPLE_SPLICEPOINT) != 0) << c.name;
        EXPECT_EQ(plain.preroll, (c.flags & AM_SAMPLE_PREROLL) != 0) << c.name;
        EXPECT_EQ(plain.discontinuity, (c.flags & AM_SAMPLE_DATADISCONTINUITY) != 0) << c.name;
        // The received sample is fresh from its allocator and has no media time, so the copy has
        // to pass null.
        EXPECT_FALSE(plain.mediaTimeSet) << c.name;
    }
}

} // namespace
} // namespace FrameworkTest
