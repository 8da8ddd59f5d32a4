// The resample filter's saved state through IPersistStream: the 56 bytes, byte for byte, and what a
// load of good, short, long, damaged or refused bytes does to the filter.
#include "tests/support/endlessstream.h"
#include "tests/support/lockwait.h"
#include "tests/transform filter/vdxresample/resamplefilter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using ResampleTest::ConditionFalse;
using ResampleTest::ExpectReported;

// NaN makes every ordered comparison false, so it fails a check written as 'attenuation >= 20 &&
// attenuation <= 140'. A check that looked for values below 20 or above 140 would let it through.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The bytes of a new filter.
const Bytes kNewFilterBytes = {
    0x30, 0x00, 0x30, 0x00, 0x30, 0x00, 0x30, 0x00, 0x30, 0x00, 0x30, 0x00, 0x30, 0x00, 0x30, 0x00,
    0x30, 0x00, 0x30, 0x00, 0x30, 0x00, 0x20, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x54, 0x40,
    0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xEC, 0x3F,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x5B, 0x40,
};

// Copies the value's bytes as they lie in memory, lowest byte first on Windows, so an int 3
// becomes 03 00 00 00. The width comes from T alone: passing a long long or a float where the
// stream holds an int or a double would shift every field after it.
template <class T>
void Append(Bytes& bytes, T value)
{
    const auto* p = reinterpret_cast<const unsigned char*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof(T));
}

// Two bytes go out for each character and the terminating zero is left out. The text in the stream
// ends with its own trailing space instead, which is why the version texts passed in carry one:
// L"12 " gives 6 bytes.
Bytes Text(const wchar_t* text)
{
    Bytes bytes;
    for (; *text != L'\0'; ++text)
        Append(bytes, static_cast<unsigned short>(*text));
    return bytes;
}

// The values in the order in which they follow the version text. SavedBytes writes them with the
// widths declared here, so changing a type changes the expected layout.
struct Saved { int decimation; int interpolation; double attenuation; double passband; double level; };

// Builds the expected stream without asking the filter, so that an error shared by its save and
// load can't hide. The default text takes 12 * 2 = 24 bytes; the pair then lies at 24 and 28, the
// attenuation at 32, the passband at 40 and the level at 48, which ends at 56. A shorter version
// text moves all of these forward.
Bytes SavedBytes(const Saved& saved, const wchar_t* version = L"00000000000 ")
{
    Bytes bytes = Text(version);
    Append(bytes, saved.decimation);
    Append(bytes, saved.interpolation);
    Append(bytes, saved.attenuation);
    Append(bytes, saved.passband);
    Append(bytes, saved.level);
    return bytes;
}

// A memory stream holding the bytes, ready to be read from its start. With empty bytes it serves
// as the target of a save.
ComRef<IStream> StreamOf(const Bytes& bytes)
{
    ComRef<IStream> stream;
    // With a null handle the stream allocates its own memory, and TRUE makes it free that memory
    // on its last release, so the caller has only the reference to look after.
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()), S_OK);
    ULONG written = 0;
    EXPECT_EQ(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written), S_OK);
    // Writing leaves the position behind the last byte, where a load would find nothing to read.
    LARGE_INTEGER start{};
    EXPECT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    return stream;
}

// Returns the whole stream wherever its position stands, and leaves the position at the end. The
// size comes from Stat, so bytes that a save wrote beyond the expected ones show up in the
// comparison too.
Bytes ContentOf(IStream* stream)
{
    STATSTG stat{};
    // STATFLAG_NONAME keeps Stat from allocating a name that would have to be freed here.
    EXPECT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    Bytes bytes(static_cast<size_t>(stat.cbSize.QuadPart));
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    // An empty vector may give a null data pointer, which must not reach Read.
    if (!bytes.empty()) {
        EXPECT_EQ(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read), S_OK);
    }
    return bytes;
}

class ResamplePersistence : public testing::Test
{
protected:
    // Each call queries the interface anew and returns a reference of its own, so a temporary
    // result lives just long enough for the call made on it.
    ComRef<IPersistStream> Persist(IVDxResample* filter)
    {
        ComRef<IPersistStream> persist;
        EXPECT_EQ(filter->QueryInterface(IID_IPersistStream, persist.OutVoid()), S_OK);
        return persist;
    }

    // Saves into a new stream and returns what was written. By default this also clears the dirty
    // flag, so a test that looks at the flag must pass clearDirty itself or read the flag first.
    Bytes Save(IVDxResample* filter, BOOL clearDirty = TRUE)
    {
        ComRef<IStream> stream = StreamOf(Bytes());
        EXPECT_EQ(Persist(filter)->Save(stream.Get(), clearDirty), S_OK);
        return ContentOf(stream.Get());
    }

    // Declared before the filter so that it is constructed first and destroyed last: the filter is
    // created and released inside the thread's COM scope.
    TestSupport::CComThreadScope m_com;
    ComRef<IVDxResample> m_filter = ResampleTest::CreateFilter();
};

// The size is 24 bytes of text, 2 * 4 for the pair and 3 * 8 for the doubles. GetSizeMax has to
// give exactly this number, not just an upper bound.
TEST_F(ResamplePersistence, ANewFilterSavesItsFiftySixBytes)
{
    EXPECT_EQ(Save(m_filter.Get()), kNewFilterBytes);
    ULARGE_INTEGER size{};
    EXPECT_EQ(Persist(m_filter.Get())->GetSizeMax(&size), S_OK);
    EXPECT_EQ(size.QuadPart, kNewFilterBytes.size());
}

// The factors are set as 6 and 4 but saved divided by their common divisor 2, as 3 and 2.
TEST_F(ResamplePersistence, SavesTheReducedPairAndTheSettings)
{
    ASSERT_EQ(m_filter->SetDecimationFactor(6), S_OK);
    ASSERT_EQ(m_filter->SetInterpolationFactor(4), S_OK);
    ASSERT_EQ(m_filter->SetAttenuation(100.0), S_OK);
    ASSERT_EQ(m_filter->SetPassband(0.5), S_OK);
    ASSERT_EQ(m_filter->SetOverrangeLevel(95.5), S_OK);
    EXPECT_EQ(Save(m_filter.Get()), SavedBytes(Saved{ 3, 2, 100.0, 0.5, 95.5 }));
}

// The comparison is bit for bit, so a value such as 0.77, which has no exact binary form, must
// pass through both filters without rounding or conversion to text.
TEST_F(ResamplePersistence, WhatOneFilterSavesAnotherLoadsAndSavesAlike)
{
    ASSERT_EQ(m_filter->SetDecimationFactor(10), S_OK);
    ASSERT_EQ(m_filter->SetInterpolationFactor(3), S_OK);
    ASSERT_EQ(m_filter->SetAttenuation(123.25), S_OK);
    ASSERT_EQ(m_filter->SetPassband(0.77), S_OK);
    ASSERT_EQ(m_filter->SetOverrangeLevel(42.0), S_OK);
    const Bytes saved = Save(m_filter.Get());

    ComRef<IVDxResample> other = ResampleTest::CreateFilter();
    ASSERT_EQ(Persist(other.Get())->Load(StreamOf(saved).Get()), S_OK);
    EXPECT_EQ(Save(other.Get()), saved);
}

// IsDirty answers S_OK for dirty and S_FALSE for unchanged. A setter leaves the flag alone; the
// flag follows the clearDirty argument of the last save, so saving with FALSE turns a clean filter
// dirty and saving with TRUE cleans it again.
TEST_F(ResamplePersistence, OnlySavingChangesTheDirtyFlag)
{
    ComRef<IPersistStream> persist = Persist(m_filter.Get());
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    ASSERT_EQ(m_filter->SetAttenuation(30.0), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    Save(m_filter.Get(), FALSE);
    EXPECT_EQ(persist->IsDirty(), S_OK);
    Save(m_filter.Get(), TRUE);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
}

// The cast is not checked at run time. It holds because the filters here come from CreateFilter
// and are CVDxResample objects in this process. The lock belongs to the filter, so the pointer
// must not outlive it.
CCritSec* FilterLock(IVDxResample* filter)
{
    return static_cast<CVDxResample*>(filter)->FilterLock();
}

// The interface and the stream are made before the lock is taken, so the measured call consists of
// Load alone. The final save shows that the load, once it got the lock, still stored every value.
TEST_F(ResamplePersistence, ALoadWaitsForTheFilterLockThatTheSettersTake)
{
    ComRef<IPersistStream> persist = Persist(m_filter.Get());
    ComRef<IStream> stream = StreamOf(SavedBytes(Saved{ 3, 2, 100.0, 0.5, 95.5 }));
    const TestSupport::LockWait load =
        TestSupport::WaitForTheLock(FilterLock(m_filter.Get()), "Load", [&] { return persist->Load(stream.Get()); });
    EXPECT_TRUE(load.waited) << "the load stored its values while the filter lock was held";
    EXPECT_EQ(load.result, S_OK);
    EXPECT_EQ(Save(m_filter.Get()), SavedBytes(Saved{ 3, 2, 100.0, 0.5, 95.5 }));
}

// The save starts on one thread while the lock is held by another, which changes all five values
// before letting go. The saved bytes must then be the new values throughout; a mixture would mean
// that some setting was read outside the lock.
TEST_F(ResamplePersistence, ASaveReadsAllItsSettingsUnderTheFilterLockThatALoadTakes)
{
    ComRef<IPersistStream> persist = Persist(m_filter.Get());
    ComRef<IStream> saved = StreamOf(Bytes());
    // Every field differs from a new filter's: one read before the lock would show in the bytes.
    const Bytes loaded = SavedBytes(Saved{ 3, 2, 100.0, 0.5, 95.5 });
    // Starts as a failure, so that the test can't pass if the load under the lock is never run.
    HRESULT loadHeld = E_FAIL;
    // The lock is this thread's, so its load stores the values before the save can read any.
    const TestSupport::LockWait save = TestSupport::WaitForTheLock(
        FilterLock(m_filter.Get()), "Save", [&] { return persist->Save(saved.Get(), TRUE); },
        [&] { loadHeld = persist->Load(StreamOf(loaded).Get()); });
    EXPECT_TRUE(save.waited) << "the save read the settings while the filter lock was held";
    EXPECT_EQ(loadHeld, S_OK);
    EXPECT_EQ(save.result, S_OK);
    EXPECT_EQ(ContentOf(saved.Get()), loaded);
}

// The text never reaches its closing space and the stream never ends, so only the filter's own
// length limit can stop the load. Settings are loaded first so that a failed load which fell back
// to a new filter's values would be noticed. The stream lives on the stack, so a reference kept
// after the load would point to a dead object; the count must be back at 1.
TEST_F(ResamplePersistence, AnEndlessVersionTextFailsWithinItsBoundAndChangesNothing)
{
    ComRef<IPersistStream> persist = Persist(m_filter.Get());
    const Bytes good = SavedBytes(Saved{ 5, 2, 90.0, 0.8, 100.0 });
    ASSERT_EQ(persist->Load(StreamOf(good).Get()), S_OK);
    TestSupport::CEndlessStream stream(L"", L'1');
    EXPECT_EQ(persist->Load(&stream), VFW_E_INVALID_FILE_FORMAT);
    EXPECT_LE(stream.BytesRead(), CPersistStream::kMaxVersionTextLength * sizeof(WCHAR));
    EXPECT_EQ(stream.References(), 1u);
    EXPECT_EQ(Save(m_filter.Get()), good);
}

// Both calls must refuse before touching any state: neither the dirty flag nor the saved bytes may
// differ from a new filter's afterwards.
TEST_F(ResamplePersistence, RefusesANullStreamAndChangesNothing)
{
    ComRef<IPersistStream> persist = Persist(m_filter.Get());
    EXPECT_EQ(persist->Save(nullptr, TRUE), E_POINTER);
    EXPECT_EQ(persist->Load(nullptr), E_POINTER);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    EXPECT_EQ(Save(m_filter.Get()), kNewFilterBytes);
}

// These three settings have no place in the saved bytes, so a load must neither reset nor
// overwrite them. The variables read into start at 0, which none of the expected values is, so a
// getter that stores nothing fails as well.
TEST_F(ResamplePersistence, LoadingKeepsTheSettingsThatAreNotSaved)
{
    ASSERT_EQ(m_filter->SetOutputSampleCount(600), S_OK);
    ASSERT_EQ(m_filter->SetMediaSampleReductFactor(7), S_OK);
    ASSERT_EQ(m_filter->SetMediaSampleCount(4), S_OK);
    ASSERT_EQ(Persist(m_filter.Get())->Load(StreamOf(SavedBytes(Saved{ 5, 2, 90.0, 0.8, 100.0 })).Get()), S_OK);
    LONG outputSampleCount = 0;
    ULONG reductFactor = 0, mediaSampleCount = 0;
    EXPECT_EQ(m_filter->GetOutputSampleCount(&outputSampleCount), S_OK);
    EXPECT_EQ(m_filter->GetMediaSampleReductFactor(&reductFactor), S_OK);
    EXPECT_EQ(m_filter->GetMediaSampleCount(&mediaSampleCount), S_OK);
    EXPECT_EQ(outputSampleCount, 600);
    EXPECT_EQ(reductFactor, 7u);
    EXPECT_EQ(mediaSampleCount, 4u);
}

// Whoever owns the stream may keep other data behind the filter's, so a load that read ahead would
// spoil the next reader's position. Four extra bytes follow here, and a seek by zero from the
// current position reports where the load stopped: at 56, not 60.
TEST_F(ResamplePersistence, LoadingReadsItsOwnBytesAndLeavesTheRestOfTheStream)
{
    Bytes bytes = SavedBytes(Saved{ 5, 2, 90.0, 0.8, 100.0 });
    const size_t ownSize = bytes.size();
    bytes.insert(bytes.end(), { 0xDE, 0xAD, 0xBE, 0xEF });
    ComRef<IStream> stream = StreamOf(bytes);
    ASSERT_EQ(Persist(m_filter.Get())->Load(stream.Get()), S_OK);
    ULARGE_INTEGER position{};
    LARGE_INTEGER none{};
    ASSERT_EQ(stream->Seek(none, STREAM_SEEK_CUR, &position), S_OK);
    EXPECT_EQ(position.QuadPart, ownSize);
}

// A load and the bytes the filter saves afterwards: the loaded settings, or a new filter's when the
// load failed, since a failed load changes nothing.
struct LoadCase
{
    const char* name;
    Bytes bytes;
    HRESULT expected;
    Bytes savedAfter;
    const wchar_t* descriptionStart;   // for a failure with error information, else null
    const wchar_t* function;           // the start of the reported function
    int line;                          // the reported line in the filter's source, 0: not compared
};

// GoogleTest finds this overload by the argument's type; without it, a failing case would be
// printed as the raw bytes of the struct.
void PrintTo(const LoadCase& row, std::ostream* out)
{
    *out << row.name;
}

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class ResampleLoad : public ResamplePersistence, public testing::WithParamInterface<LoadCase> {};

// Each case gets a new filter from the fixture, so a new filter's bytes after a failed load mean
// that nothing was stored, not even the values that were read and valid before the bad one.
TEST_P(ResampleLoad, StoresAllOrNothing)
{
    const LoadCase& row = GetParam();
    const HRESULT hr = Persist(m_filter.Get())->Load(StreamOf(row.bytes).Get());
    if (row.descriptionStart != nullptr)
        ExpectReported(hr, row.expected, row.descriptionStart, row.function, row.line);
    else
        EXPECT_EQ(hr, row.expected) << std::hex << hr;
    EXPECT_EQ(Save(m_filter.Get()), row.savedAfter);
}

// Works on its own copy of the bytes. The size must not exceed theirs, since resize would then
// append zeros instead of cutting.
Bytes Truncated(Bytes bytes, size_t size)
{
    bytes.resize(size);
    return bytes;
}

// Valid in every field and already reduced, so it is saved exactly as loaded. The failing cases
// change one part of it or cut it short, which ties each failure to that part.
const Saved kGood{ 5, 2, 90.0, 0.8, 100.0 };
const wchar_t kRead[] = L"CVDxResample::ReadFromStream";
// The cases keep only pointers to these texts, so the strings must be named objects that last as
// long as the program; c_str() of a temporary would dangle.
const std::wstring kLengthCheck = ConditionFalse(L"sizeRead == sizeToRead");
const std::wstring kSmallestIntCheck =
    ConditionFalse(L"decimationFactor != kSmallestInt && interpolationFactor != kSmallestInt");

// The cuts are counted from the 24 bytes of text: 32 ends after the pair, 55 lacks the last byte,
// and 10 stops after five characters, before the closing space. An unfinished or malformed text
// gives VFW_E_INVALID_FILE_FORMAT, while missing value bytes fail the length check with
// E_VORL_ASSERTION. A version text of another length is accepted, but the next save writes the
// full one. Zero over 7 reduces to zero over 1, so that case ends as a new filter. The names
// become part of the test names and must stay unique, without spaces.
INSTANTIATE_TEST_SUITE_P(Streams, ResampleLoad, testing::Values(
    LoadCase{ "Good", SavedBytes(kGood), S_OK, SavedBytes(kGood), nullptr, nullptr, 0 },
    LoadCase{ "PairReduced", SavedBytes(Saved{ 6, 4, 80.0, 0.9, 110.0 }), S_OK,
              SavedBytes(Saved{ 3, 2, 80.0, 0.9, 110.0 }), nullptr, nullptr, 0 },
    LoadCase{ "ZeroDecimationIsTheUnsetPair", SavedBytes(Saved{ 0, 7, 80.0, 0.9, 110.0 }), S_OK, kNewFilterBytes,
              nullptr, nullptr, 0 },
    LoadCase{ "ShortVersionText", SavedBytes(kGood, L"12 "), S_OK, SavedBytes(kGood), nullptr, nullptr, 0 },
    LoadCase{ "ZeroInterpolation", SavedBytes(Saved{ 5, 0, 90.0, 0.8, 100.0 }), E_VORL_FAIL, kNewFilterBytes,
              L"bad rational: zero denominator", kRead, 100 },
    LoadCase{ "NegativeFactor", SavedBytes(Saved{ 5, -2, 90.0, 0.8, 100.0 }), E_VORL_ASSERTION, kNewFilterBytes,
              L"This condition is false:\n\n   'factor.numerator() >= 0'", kRead, 0 },
    // The smallest int has no negation: reducing a pair with it would divide by a negative one.
    LoadCase{ "SmallestIntOverMinusOne", SavedBytes(Saved{ INT_MIN, -1, 90.0, 0.8, 100.0 }), E_VORL_ASSERTION,
              kNewFilterBytes, kSmallestIntCheck.c_str(), kRead, 0 },
    LoadCase{ "SmallestIntOverTwo", SavedBytes(Saved{ INT_MIN, 2, 90.0, 0.8, 100.0 }), E_VORL_ASSERTION,
              kNewFilterBytes, kSmallestIntCheck.c_str(), kRead, 0 },
    LoadCase{ "SmallestIntAsInterpolation", SavedBytes(Saved{ 6, INT_MIN, 90.0, 0.8, 100.0 }), E_VORL_ASSERTION,
              kNewFilterBytes, kSmallestIntCheck.c_str(), kRead, 0 },
    LoadCase{ "SmallestIntOverItself", SavedBytes(Saved{ INT_MIN, INT_MIN, 90.0, 0.8, 100.0 }), E_VORL_ASSERTION,
              kNewFilterBytes, kSmallestIntCheck.c_str(), kRead, 0 },
    LoadCase{ "AttenuationOutOfRange", SavedBytes(Saved{ 5, 2, 10.0, 0.8, 100.0 }), E_VORL_ASSERTION,
              kNewFilterBytes, L"This condition is false:\n\n   'attenuation >= 20 && attenuation <= 140'", kRead, 0 },
    LoadCase{ "AttenuationNaN", SavedBytes(Saved{ 5, 2, kNaN, 0.8, 100.0 }), E_VORL_ASSERTION, kNewFilterBytes,
              L"This condition is false:\n\n   'attenuation >= 20 && attenuation <= 140'", kRead, 0 },
    LoadCase{ "PassbandOutOfRange", SavedBytes(Saved{ 5, 2, 90.0, 1.5, 100.0 }), E_VORL_ASSERTION, kNewFilterBytes,
              L"This condition is false:\n\n   'passband >= 0.01 && passband <= 0.99'", kRead, 0 },
    LoadCase{ "OverrangeLevelZero", SavedBytes(Saved{ 5, 2, 90.0, 0.8, 0.0 }), E_VORL_ASSERTION, kNewFilterBytes,
              L"This condition is false:\n\n   'overrangeLevel > 0'", kRead, 0 },
    LoadCase{ "OverrangeLevelNegative", SavedBytes(Saved{ 5, 2, 90.0, 0.8, -5.0 }), E_VORL_ASSERTION,
              kNewFilterBytes, L"This condition is false:\n\n   'overrangeLevel > 0'", kRead, 0 },
    LoadCase{ "EndsAfterThePair", Truncated(SavedBytes(kGood), 32), E_VORL_ASSERTION, kNewFilterBytes,
              kLengthCheck.c_str(), L"", 0 },
    LoadCase{ "EndsInTheLastValue", Truncated(SavedBytes(kGood), 55), E_VORL_ASSERTION, kNewFilterBytes,
              kLengthCheck.c_str(), L"", 0 },
    LoadCase{ "EndsAfterTheVersionText", Truncated(SavedBytes(kGood), 24), E_VORL_ASSERTION, kNewFilterBytes,
              kLengthCheck.c_str(), L"", 0 },
    LoadCase{ "EndsInTheVersionText", Truncated(SavedBytes(kGood), 10), VFW_E_INVALID_FILE_FORMAT,
              kNewFilterBytes, nullptr, nullptr, 0 },
    LoadCase{ "Empty", Bytes(), VFW_E_INVALID_FILE_FORMAT, kNewFilterBytes, nullptr, nullptr, 0 },
    LoadCase{ "LetterInTheVersionText", SavedBytes(kGood, L"000000x0000 "), VFW_E_INVALID_FILE_FORMAT,
              kNewFilterBytes, nullptr, nullptr, 0 }),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

} // namespace
