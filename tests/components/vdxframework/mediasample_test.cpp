/*
 * Checks the samples a framework allocator hands out, both their framework properties and their
 * behaviour as platform media samples. Each test starts with its own allocator of two 64-byte
 * buffers and takes samples from it. The framework properties stand in one table of write and read
 * functions with expected values; the tests for defaults, round trips, property blocks and reuse
 * all walk that table, so a new entry is covered by each of them. The remaining tests go through
 * time stamps, data length, media type and the partial property records of IMediaSample2.
 */
#include "tests/components/vdxframework/comtest.h"

#include "include/vdxinterfaces.h"

#include <gtest/gtest.h>
#include <uuids.h>
#include <vfwmsgs.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>


namespace {

class MediaSampleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_allocator = ComTest::CreateAllocator(2, 64);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // allocator without checking it.
        ASSERT_NE(m_allocator.Get(), nullptr);
    }

    // With flags of 0 the platform's GetBuffer waits for a free sample, so a test that holds every
    // sample and asks for another would hang. Dropping the last reference to a sample gives it
    // back to the allocator.
    ComRef<IMediaSample> Get()
    {
        ComRef<IMediaSample> sample;
        EXPECT_EQ(m_allocator->GetBuffer(sample.Out(), nullptr, nullptr, 0), S_OK);
        return sample;
    }

    // The returned pointer holds its own reference: the sample goes back to its allocator only
    // after this one is released too.
    static ComRef<IVDxMediaSampleProp> Framework(IMediaSample* sample)
    {
        return ComTest::Query<IVDxMediaSampleProp>(sample, IID_IVDxMediaSampleProp);
    }

    ComRef<IMemAllocator> m_allocator;
};

// --- Framework properties ---------------------------------------------------------------------------

// One framework property: its unset value is what `read` gives first; `write` stores a different value.
struct Property
{
    const char* name;
    std::function<HRESULT(IVDxMediaSampleProp*)> write;
    std::function<std::vector<double>(IVDxMediaSampleProp*)> read;
    // Both sets of values are doubles whatever the property's type, which lets one comparison
    // serve the whole table. The table's integers survive this exactly: the largest, 2 to the
    // 40th, is well below the 2 to the 53rd up to which a double holds every integer.
    std::vector<double> unset;
    std::vector<double> written;
};

// Builds the table entry for a property with one getter and one setter of the same type. The
// lambdas capture by copy, since they are called long after these parameters are gone.
template <typename T>
Property Simple(const char* name, HRESULT (STDMETHODCALLTYPE IVDxMediaSample::*get)(T*),
                HRESULT (STDMETHODCALLTYPE IVDxMediaSample::*set)(T), T unset, T written)
{
    return Property{ name, [=](IVDxMediaSampleProp* s) { return (s->*set)(written); },
                     [=](IVDxMediaSampleProp* s) {
                         T value{};
                         EXPECT_EQ((s->*get)(&value), S_OK);
                         return std::vector<double>{ static_cast<double>(value) };
                     },
                     { static_cast<double>(unset) }, { static_cast<double>(written) } };
}

std::vector<Property> AllProperties()
{
    using S = IVDxMediaSample;
    // Each written value differs from its unset value, so a setter that stores nothing is noticed.
    // Some also test the width: 4000000000 does not fit a signed 32-bit integer, and 1LL << 40 cut
    // to 32 bits would read as 0.
    return {
        Simple<BOOL>("Overrange", &S::GetOverrange, &S::SetOverrange, FALSE, TRUE),
        Simple<BOOL>("StatusMark", &S::GetStatusMark, &S::SetStatusMark, FALSE, TRUE),
        Simple<BOOL>("TriggerMark", &S::GetTriggerMark, &S::SetTriggerMark, FALSE, TRUE),
        Simple<BOOL>("Gap", &S::GetGap, &S::SetGap, FALSE, TRUE),
        Simple<DWORD>("SequenceNumber", &S::GetSequenceNumber, &S::SetSequenceNumber, 0, 4000000000u),
        Simple<DWORD>("ChannelIndex", &S::GetChannelIndex, &S::SetChannelIndex, 0, 7),
        Simple<DWORD>("RecordIndex", &S::GetRecordIndex, &S::SetRecordIndex, 0, 12),
        Simple<LONG>("UnitCode", &S::GetUnitCode, &S::SetUnitCode, 0, -5),
        Simple<LONG>("MarkerCode", &S::GetMarkerCode, &S::SetMarkerCode, 0, 99),
        Simple<BOOL>("RecordStart", &S::GetRecordStart, &S::SetRecordStart, FALSE, TRUE),
        Simple<BOOL>("RecordEnd", &S::GetRecordEnd, &S::SetRecordEnd, FALSE, TRUE),
        Simple<BOOL>("NewTimeBase", &S::GetNewTimeBase, &S::SetNewTimeBase, FALSE, TRUE),
        Simple<BOOL>("StreamEnd", &S::GetStreamEnd, &S::SetStreamEnd, FALSE, TRUE),
        Simple<double>("RangeScale", &S::GetRangeScale, &S::SetRangeScale, 1.0, 0.25),
        Simple<double>("Scale", &S::GetScale, &S::SetScale, 1.0, 3.5),
        Simple<double>("Offset", &S::GetOffset, &S::SetOffset, 0.0, -2.0),
        Simple<LONGLONG>("UserData", &S::GetUserData, &S::SetUserData, 0, 1LL << 40),
        Property{ "RecordTime", [](IVDxMediaSampleProp* s) { return s->SetRecordTime(1.5, 2.75, TRUE); },
                  [](IVDxMediaSampleProp* s) {
                      // The outputs start at -1, which is neither an unset nor a written value
                      // here, so a getter that succeeds without filling an argument fails the
                      // comparison.
                      double start = -1, end = -1;
                      BOOL valid = -1;
                      EXPECT_EQ(s->GetRecordTime(&start, &end, &valid), S_OK);
                      return std::vector<double>{ start, end, static_cast<double>(valid) };
                  },
                  { 0.0, 0.0, 0.0 }, { 1.5, 2.75, 1.0 } },
        Property{ "SampleTime", [](IVDxMediaSampleProp* s) { return s->SetSampleTime(-0.5, 10.125); },
                  [](IVDxMediaSampleProp* s) {
                      double start = -1, end = -1;
                      EXPECT_EQ(s->GetSampleTime(&start, &end), S_OK);
                      return std::vector<double>{ start, end };
                  },
                  { 0.0, 0.0 }, { -0.5, 10.125 } },
    };
}

// A failed ASSERT leaves only this function; the calling test goes on and its later expectations
// run as well.
void WriteAll(IVDxMediaSampleProp* sample)
{
    for (const Property& p : AllProperties())
        ASSERT_EQ(p.write(sample), S_OK) << p.name;
}

// Reads the whole table even after a mismatch, naming each property that differs.
void ExpectAll(IVDxMediaSampleProp* sample, bool written)
{
    for (const Property& p : AllProperties())
        EXPECT_EQ(p.read(sample), written ? p.written : p.unset) << p.name;
}

// Query itself expects S_OK, so the returned pointers are not needed and are released at once.
TEST_F(MediaSampleTest, AnswersThePlatformAndFrameworkInterfaces)
{
    ComRef<IMediaSample> sample = Get();
    ComTest::Query<IMediaSample2>(sample.Get(), IID_IMediaSample2);
    ComTest::Query<IVDxMediaSample>(sample.Get(), IID_IVDxMediaSample);
    ComTest::Query<IVDxMediaSampleProp>(sample.Get(), IID_IVDxMediaSampleProp);
}

TEST_F(MediaSampleTest, UnsetPropertiesHaveTheirDefaults)
{
    ComRef<IMediaSample> sample = Get();
    ExpectAll(Framework(sample.Get()).Get(), false);
}

TEST_F(MediaSampleTest, GettersReturnWhatTheSettersStored)
{
    ComRef<IMediaSample> sample = Get();
    ComRef<IVDxMediaSampleProp> framework = Framework(sample.Get());
    WriteAll(framework.Get());
    ExpectAll(framework.Get(), true);
    // The reset follows a full write, so each property has to change back; on a fresh sample the
    // same check would pass without any reset.
    ASSERT_EQ(framework->ResetProperties(), S_OK);
    ExpectAll(framework.Get(), false);
}

// Both samples of the allocator are held at once here, which is why the fixture asks for two.
TEST_F(MediaSampleTest, PropertyBlockCarriesEveryPropertyToAnotherSample)
{
    ComRef<IMediaSample> source = Get();
    ComRef<IMediaSample> target = Get();
    ComRef<IVDxMediaSampleProp> from = Framework(source.Get());
    ComRef<IVDxMediaSampleProp> to = Framework(target.Get());
    WriteAll(from.Get());

    DWORD size = 0;
    BYTE* block = nullptr;
    ASSERT_EQ(from->GetPropertyBlock(&size, &block), S_OK);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(to->SetPropertyBlock(size, block), S_OK);
    // The caller owns the block and frees it. Doing so before the target is read means the target
    // has to have taken the values out of it.
    CoTaskMemFree(block);

    ExpectAll(to.Get(), true);
    // Reading the block out and handing it on must leave the source as it was.
    ExpectAll(from.Get(), true);
}

TEST_F(MediaSampleTest, ForeignPropertyBlocksAreRefusedWithoutChange)
{
    ComRef<IMediaSample> sample = Get();
    ComRef<IVDxMediaSampleProp> framework = Framework(sample.Get());
    DWORD size = 0;
    BYTE* block = nullptr;
    ASSERT_EQ(framework->GetPropertyBlock(&size, &block), S_OK);
    // This block is taken while the properties are still unset, and they are written only
    // afterwards. If a refused block were applied even in part, unset values would show up in the
    // last check.
    std::vector<BYTE> good(block, block + size);
    CoTaskMemFree(block);
    WriteAll(framework.Get());

    std::vector<BYTE> badSignature = good;
    // Each bad copy changes a single byte of the good block, at offset 0 or 4, so the refusal can
    // be put down to that byte.
    badSignature[0] ^= 0xFF;
    std::vector<BYTE> badVersion = good;
    badVersion[4] = 2;
    // The content is good and only the stated size is one byte short.
    EXPECT_EQ(framework->SetPropertyBlock(size - 1, good.data()), E_INVALIDARG);
    EXPECT_EQ(framework->SetPropertyBlock(size, badSignature.data()), E_INVALIDARG);
    EXPECT_EQ(framework->SetPropertyBlock(size, badVersion.data()), E_INVALIDARG);
    EXPECT_EQ(framework->SetPropertyBlock(size, nullptr), E_POINTER);
    EXPECT_EQ(framework->GetPropertyBlock(nullptr, &block), E_POINTER);
    ExpectAll(framework.Get(), true);
}

TEST_F(MediaSampleTest, ASampleComesBackFromItsAllocatorUnset)
{
    // With a single buffer, the next Get has to return the same sample, which is what makes the
    // check for leftovers meaningful.
    m_allocator = ComTest::CreateAllocator(1, 64);
    ComRef<IMediaSample> sample = Get();
    // The framework pointer is a temporary released at the end of this statement, which leaves
    // `sample` as the only reference.
    WriteAll(Framework(sample.Get()).Get());
    REFERENCE_TIME start = 10, end = 20;
    sample->SetTime(&start, &end);
    sample->SetDiscontinuity(TRUE);
    sample->SetPreroll(TRUE);
    sample->SetSyncPoint(TRUE);
    // Has to come before the next Get: the allocator's one sample is free only when this last
    // reference is gone.
    sample.Reset();

    sample = Get(); // the only sample, again
    ExpectAll(Framework(sample.Get()).Get(), false);
    EXPECT_EQ(sample->GetTime(&start, &end), VFW_E_SAMPLE_TIME_NOT_SET);
    EXPECT_EQ(sample->IsDiscontinuity(), S_FALSE);
    EXPECT_EQ(sample->IsPreroll(), S_FALSE);
    EXPECT_EQ(sample->IsSyncPoint(), S_FALSE);
}

// --- Platform properties ----------------------------------------------------------------------------

TEST_F(MediaSampleTest, TimeStampsFollowThePlatformRules)
{
    ComRef<IMediaSample> sample = Get();
    REFERENCE_TIME start = 0, end = 0;
    EXPECT_EQ(sample->GetTime(&start, &end), VFW_E_SAMPLE_TIME_NOT_SET);
    REFERENCE_TIME setStart = 100, setEnd = 250;
    // A start without a stop is valid. The getter then reports a stop one unit after the start,
    // 101 for 100, and says so with its own success code.
    ASSERT_EQ(sample->SetTime(&setStart, nullptr), S_OK);
    EXPECT_EQ(sample->GetTime(&start, &end), VFW_S_NO_STOP_TIME);
    EXPECT_EQ(start, 100);
    EXPECT_EQ(end, 101);
    ASSERT_EQ(sample->SetTime(&setStart, &setEnd), S_OK);
    EXPECT_EQ(sample->GetTime(&start, &end), S_OK);
    EXPECT_EQ(end, 250);
    // A null start takes the time stamp away altogether.
    ASSERT_EQ(sample->SetTime(nullptr, nullptr), S_OK);
    EXPECT_EQ(sample->GetTime(&start, &end), VFW_E_SAMPLE_TIME_NOT_SET);

    LONGLONG mediaStart = 0, mediaEnd = 0;
    EXPECT_EQ(sample->GetMediaTime(&mediaStart, &mediaEnd), VFW_E_MEDIA_TIME_NOT_SET);
    LONGLONG setMediaStart = 5, setMediaEnd = 9;
    ASSERT_EQ(sample->SetMediaTime(&setMediaStart, &setMediaEnd), S_OK);
    EXPECT_EQ(sample->GetMediaTime(&mediaStart, &mediaEnd), S_OK);
    EXPECT_EQ(mediaEnd, 9);
    // Unlike SetTime, which accepts a start alone, a missing stop here drops both media times,
    // though the call still succeeds.
    EXPECT_EQ(sample->SetMediaTime(&setMediaStart, nullptr), S_OK) << "a null stop invalidates the media times";
    EXPECT_EQ(sample->GetMediaTime(&mediaStart, &mediaEnd), VFW_E_MEDIA_TIME_NOT_SET);
}

// The full 64 bytes are allowed, while one more or a negative length is refused; the last line
// shows that a refused length leaves the earlier one in place.
TEST_F(MediaSampleTest, ActualLengthStaysWithinTheBuffer)
{
    ComRef<IMediaSample> sample = Get();
    EXPECT_EQ(sample->SetActualDataLength(64), S_OK);
    EXPECT_EQ(sample->GetActualDataLength(), 64);
    EXPECT_EQ(sample->SetActualDataLength(65), VFW_E_BUFFER_OVERFLOW);
    EXPECT_EQ(sample->SetActualDataLength(-1), VFW_E_BUFFER_OVERFLOW);
    EXPECT_EQ(sample->GetActualDataLength(), 64);
}

TEST_F(MediaSampleTest, MediaTypeIsCopiedInAndOut)
{
    ComRef<IMediaSample> sample = Get();
    AM_MEDIA_TYPE* type = nullptr;
    EXPECT_EQ(sample->GetMediaType(&type), S_FALSE);
    EXPECT_EQ(type, nullptr);

    BYTE format[4] = { 1, 2, 3, 4 };
    AM_MEDIA_TYPE given = {};
    given.majortype = MEDIATYPE_Audio;
    given.formattype = FORMAT_WaveFormatEx;
    given.cbFormat = sizeof(format);
    given.pbFormat = format;
    ASSERT_EQ(sample->SetMediaType(&given), S_OK);
    // Changes the caller's bytes after the type was handed over. The sample still gives 1 below,
    // so it made its own copy when the type was set.
    format[0] = 9;
    ASSERT_EQ(sample->GetMediaType(&type), S_OK);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->majortype, MEDIATYPE_Audio);
    ASSERT_EQ(type->cbFormat, 4u);
    EXPECT_NE(type->pbFormat, format);
    EXPECT_EQ(type->pbFormat[0], 1);
    // The getter allocates both the structure and its format bytes, and the caller frees both. The
    // format goes first, because its address is stored in the structure.
    CoTaskMemFree(type->pbFormat);
    CoTaskMemFree(type);

    ASSERT_EQ(sample->SetMediaType(nullptr), S_OK);
    EXPECT_EQ(sample->GetMediaType(&type), S_FALSE);
}

// A filter copies a received sample's stamps with a 16-byte read and a 32-byte write.
TEST_F(MediaSampleTest, PartialSampleTwoPropertiesSetOnlyTheirFields)
{
    ComRef<IMediaSample> sample = Get();
    ComRef<IMediaSample2> sample2 = ComTest::Query<IMediaSample2>(sample.Get(), IID_IMediaSample2);
    ASSERT_EQ(sample->SetActualDataLength(10), S_OK);

    AM_SAMPLE2_PROPERTIES properties = {};
    // Sixteen bytes hold the first four 32-bit fields: the size, the type-specific flags, the
    // sample flags and the actual length.
    ASSERT_EQ(sample2->GetProperties(16, reinterpret_cast<BYTE*>(&properties)), S_OK);
    EXPECT_EQ(properties.cbData, 16u);
    EXPECT_EQ(properties.lActual, 10);
    EXPECT_EQ(properties.tStart, 0); // beyond the 16 bytes: not written

    // Thirty-two bytes add the two 64-bit time stamps. The actual length lies inside this range
    // and still holds the 10 just read, so writing it back changes nothing.
    properties.cbData = 32;
    properties.dwTypeSpecificFlags = 0x55;
    properties.dwSampleFlags = AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID | AM_SAMPLE_PREROLL;
    properties.tStart = 1000;
    properties.tStop = 2000;
    properties.dwStreamId = 77; // beyond the 32 bytes: not taken
    ASSERT_EQ(sample2->SetProperties(32, reinterpret_cast<const BYTE*>(&properties)), S_OK);

    REFERENCE_TIME start = 0, end = 0;
    EXPECT_EQ(sample->GetTime(&start, &end), S_OK);
    EXPECT_EQ(start, 1000);
    EXPECT_EQ(end, 2000);
    EXPECT_EQ(sample->IsPreroll(), S_OK);
    EXPECT_EQ(sample->GetActualDataLength(), 10);

    AM_SAMPLE2_PROPERTIES all = {};
    ASSERT_EQ(sample2->GetProperties(sizeof(all), reinterpret_cast<BYTE*>(&all)), S_OK);
    EXPECT_EQ(all.dwTypeSpecificFlags, 0x55u);
    // The stream id set to 77 above did not arrive, because it lies past the 32 bytes that were
    // written.
    EXPECT_EQ(all.dwStreamId, static_cast<DWORD>(AM_STREAM_MEDIA));
    EXPECT_EQ(all.cbBuffer, 64);
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    EXPECT_EQ(all.pbBuffer, data);

    // One byte more than the 64-byte buffer, so the record is refused for its length.
    all.lActual = 65;
    EXPECT_EQ(sample2->SetProperties(sizeof(all), reinterpret_cast<const BYTE*>(&all)), E_INVALIDARG);
    // The length now fits, yet the record still names a buffer. It is refused even though the
    // pointer and size are the sample's own, as read just before.
    all.lActual = 1;
    EXPECT_EQ(sample2->SetProperties(sizeof(all), reinterpret_cast<const BYTE*>(&all)), E_INVALIDARG)
        << "the buffer cannot be replaced";
    EXPECT_EQ(sample2->SetProperties(sizeof(all) + 1, reinterpret_cast<const BYTE*>(&all)), E_INVALIDARG);
    // Still 10 after records asking for 65 and for 1: a refused record does not set the length.
    EXPECT_EQ(sample->GetActualDataLength(), 10);
}


// The framework's samples take any prefix of the record, ignore its cbData and take its sample flags as
// they come: the type-change flag says whether the type held is given out.
TEST_F(MediaSampleTest, SampleTwoPropertiesTakeAnyPrefixAndTheFlagsAsGiven)
{
    m_allocator = ComTest::CreateAllocator(1, 64);
    ComRef<IMediaSample> sample = Get();
    ComRef<IMediaSample2> sample2 = ComTest::Query<IMediaSample2>(sample.Get(), IID_IMediaSample2);
    AM_SAMPLE2_PROPERTIES properties = {};
    auto record = reinterpret_cast<BYTE*>(&properties);

    // A size of 0 succeeds without needing a record, so a null pointer is accepted with it.
    EXPECT_EQ(sample2->GetProperties(0, nullptr), S_OK);
    EXPECT_EQ(sample2->SetProperties(0, nullptr), S_OK);
    // Three bytes do not even cover the first field, and the call succeeds all the same.
    EXPECT_EQ(sample2->SetProperties(sizeof(properties.cbData) - 1, record), S_OK);

    // The record claims 16 bytes while the call passes 32. The start time lies beyond the first 16
    // and still arrives, so the size argument decides.
    properties.cbData = 16; // not looked at
    properties.dwSampleFlags = AM_SAMPLE_TIMEVALID;
    properties.lActual = 4;
    properties.tStart = 50;
    ASSERT_EQ(sample2->SetProperties(32, record), S_OK);
    REFERENCE_TIME start = 0, end = 0;
    // The valid flag was given for the start but not for the stop, hence the answer without a stop
    // time.
    EXPECT_EQ(sample->GetTime(&start, &end), VFW_S_NO_STOP_TIME);
    EXPECT_EQ(start, 50);

    AM_MEDIA_TYPE given = {};
    given.majortype = MEDIATYPE_Audio;
    ASSERT_EQ(sample->SetMediaType(&given), S_OK);
    properties.dwSampleFlags = 0;
    // Twelve bytes end right after the sample flags, so this clears the flags without touching the
    // length or the times.
    ASSERT_EQ(sample2->SetProperties(12, record), S_OK);
    AM_MEDIA_TYPE* type = nullptr;
    EXPECT_EQ(sample->GetMediaType(&type), S_FALSE) << "the flag cleared hides the type";
    AM_SAMPLE2_PROPERTIES all = {};
    ASSERT_EQ(sample2->GetProperties(sizeof(all), reinterpret_cast<BYTE*>(&all)), S_OK);
    EXPECT_EQ(all.pMediaType, nullptr);
    properties.dwSampleFlags = AM_SAMPLE_TYPECHANGED;
    properties.pMediaType = nullptr;
    properties.dwStreamId = AM_STREAM_MEDIA;
    // The full record is accepted here because its buffer pointer and size are zero, unlike the
    // one read back from a sample in the test before.
    ASSERT_EQ(sample2->SetProperties(sizeof(properties), record), S_OK);
    ASSERT_EQ(sample->GetMediaType(&type), S_OK) << "a flagged null type keeps the type held";
    EXPECT_EQ(type->majortype, MEDIATYPE_Audio);
    // Only the structure is freed: the type was given without format bytes.
    CoTaskMemFree(type);

    // Back from the allocator, the length and the time stamp values stay; their flags do not.
    sample2.Reset();
    // Both interface pointers must be released before the allocator's only sample is free again;
    // with one still held, the next Get would wait.
    sample.Reset();
    sample = Get();
    sample2 = ComTest::Query<IMediaSample2>(sample.Get(), IID_IMediaSample2);
    ASSERT_EQ(sample2->GetProperties(sizeof(all), reinterpret_cast<BYTE*>(&all)), S_OK);
    // The 4 and the 50 come from the records written before the release. A user of a recycled
    // sample must therefore go by the flags, not by the values themselves.
    EXPECT_EQ(all.lActual, 4);
    EXPECT_EQ(all.tStart, 50);
    EXPECT_EQ(all.dwSampleFlags, 0u);
    EXPECT_EQ(sample->GetMediaType(&type), S_FALSE);
}

} // namespace
