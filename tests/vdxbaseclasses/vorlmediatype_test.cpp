/*
 * Checks the functions that recognise, read and change the format block of an AM_MEDIA_TYPE, for
 * four kinds of block and for a type that is none of them. The helpers build a block at literal
 * byte offsets, so the expected layouts are stated here independently of any structure in the
 * tested code. Tables of cases then drive the parameterised tests, while FailureOf turns a raised
 * CVorlException into plain values to compare. The expected source texts contain function names
 * and line numbers, so those in the tables must agree with what the exceptions report. Refusal
 * tests also compare the block before and after the call, since a refused call must leave it
 * unchanged.
 */
#include "vdxbaseclasses/vorlmediatype.h"

#include "include/vdxmediatypes.h"
#include "tests/support/printers.h"
#include "tools/common/diagnostics/vorlexception.h"

#include <gtest/gtest.h>
#include <uuids.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace Vorlane;

namespace {

// None stands for a media type that belongs to no kind; GuidsOf builds it as a video type.
enum class Kind { None, WaveAudio, DoubleRate, VDxWave, Signal };

// A media type that owns a format block allocated with CoTaskMemAlloc, as the platform's types do.
class TestMediaType
{
public:
    // Without a block, pbFormat stays null while cbFormat still announces blockSize. That makes
    // the case where the size looks right and only the pointer tells that there is nothing to
    // read.
    TestMediaType(const GUID& major, const GUID& sub, const GUID& format, ULONG blockSize, bool withBlock = true)
    {
        m_type.majortype = major;
        m_type.subtype = sub;
        m_type.formattype = format;
        m_type.cbFormat = blockSize;
        if (withBlock) {
            // One byte more than announced, so that a read or write past cbFormat would show.
            m_type.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(blockSize + 1));
            std::memset(m_type.pbFormat, kFill, blockSize + 1);
        }
    }
    // CoTaskMemFree accepts null, so a type without a block needs no special case. Copying is
    // deleted because two objects would free the same block.
    ~TestMediaType() { CoTaskMemFree(m_type.pbFormat); }
    TestMediaType(const TestMediaType&) = delete;
    TestMediaType& operator=(const TestMediaType&) = delete;

    // A field that a test has not written reads as this pattern and not as zero, so it cannot pass
    // for a real 0.
    static constexpr BYTE kFill = 0xA5;

    AM_MEDIA_TYPE& Type() { return m_type; }

    // Copies bytes because the fields need not be aligned, such as the double at offset 4. Name T
    // explicitly: Put<WORD>(2, 3) writes two bytes, whereas a deduced int would write four and
    // overrun the next field. Neither the offset nor a null block is checked.
    template <typename T>
    void Put(size_t offset, T value) { std::memcpy(m_type.pbFormat + offset, &value, sizeof(T)); }
    template <typename T>
    T Get(size_t offset) const
    {
        T value;
        std::memcpy(&value, m_type.pbFormat + offset, sizeof(T));
        return value;
    }
    // Includes the extra byte behind cbFormat, so comparing two snapshots also catches a write one
    // byte past the end. A type without a block gives an empty vector.
    std::vector<BYTE> Bytes() const
    {
        return m_type.pbFormat ? std::vector<BYTE>(m_type.pbFormat, m_type.pbFormat + m_type.cbFormat + 1)
                               : std::vector<BYTE>();
    }

private:
    AM_MEDIA_TYPE m_type{};
};

struct KindGuids { GUID major; GUID sub; GUID format; ULONG size; };

KindGuids GuidsOf(Kind kind)
{
    switch (kind) {
    case Kind::WaveAudio: return { MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx, sizeof(WAVEFORMATEX) };
    case Kind::DoubleRate:
        // The 24 bytes are packed: tag at 0, channels at 2, rate as a double at 4, byte rate as a
        // double at 12, block alignment at 20 and bits at 22.
        return { MEDIATYPE_VDxDoubleRateWave, MEDIASUBTYPE_VDxSamples, FORMAT_VDxDoubleRateWave, 24 };
    case Kind::VDxWave: return { MEDIATYPE_VDxWave, MEDIASUBTYPE_VDxSamples, FORMAT_VDxWave, sizeof(WAVEFORMATEX) };
    // The bits field sits at offset 38, the last two of the 40 bytes.
    case Kind::Signal: return { MEDIATYPE_VDxSignal, MEDIASUBTYPE_VDxSamples, FORMAT_VDxSignal, 40 };
    case Kind::None: break;
    }
    // At 88 bytes the block is longer than any kind needs, so a refusal of this type can only come
    // from its GUIDs.
    return { MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, 88 };
}

// A type of the kind with its format block filled: one channel, 16 bits, the given rate.
struct KindType : TestMediaType
{
    // The rate has no effect for Signal and None, and the bits are not set for None.
    explicit KindType(Kind kind, double rate = 1000.0, WORD channels = 1)
        : TestMediaType(GuidsOf(kind).major, GuidsOf(kind).sub, GuidsOf(kind).format, GuidsOf(kind).size)
    {
        Put<WORD>(0, WAVE_FORMAT_PCM);
        Put<WORD>(2, channels);
        if (kind == Kind::DoubleRate) {
            Put<double>(4, rate);
            Put<WORD>(22, 16);
        } else if (kind == Kind::Signal) {
            Put<WORD>(38, 16);
        } else if (kind != Kind::None) {
            // The wave layouts hold a whole 32-bit rate, so a fraction is cut off: 2500.5 would be
            // stored as 2500.
            Put<DWORD>(4, static_cast<DWORD>(rate));
            Put<WORD>(14, 16);
        }
    }
};

// Holds copies of the exception's values, which stay usable after the handler has ended.
struct Failure { HRESULT hr; std::wstring description; std::wstring source; };

// Runs the call and returns the CVorlException it raised; a call that raises nothing fails the test.
Failure FailureOf(const std::function<void()>& call)
{
    // Only CVorlException is caught; an exception of another type leaves this helper and fails the
    // test in the framework.
    try {
        call();
    } catch (CVorlException& exception) {
        return { exception.GetHResult(), exception.GetDescription().GetString(), exception.GetSource() };
    }
    // Records the failure without stopping the test; the empty result then fails the caller's
    // comparisons too.
    ADD_FAILURE() << "no exception raised";
    return {};
}

// Rebuilds the whole source text, blanks and line breaks included, since it is compared as one
// string. The name is widened character by character, which suits plain ASCII names only.
std::wstring SourceText(const char* function, int line)
{
    return L"Function: '" + std::wstring(function, function + std::strlen(function)) +
           L"()'   \nFile: 'vdxbaseclasses/vorlmediatype.cpp'   \nLine: " + std::to_wstring(line);
}

std::wstring ConditionText(const wchar_t* condition)
{
    return std::wstring(L"This condition is false:\n\n   '") + condition + L"'";
}

// ---------------------------------------------------------------------------------------------------
// Which kind a type is of.

struct KindCase
{
    const char* name;
    GUID major;
    GUID sub;
    GUID format;
    ULONG blockSize;
    bool withBlock;
    Kind expected;
};

class MediaKindTest : public testing::TestWithParam<KindCase> {};

TEST_P(MediaKindTest, RecognisesExactlyOneKindOrNone)
{
    const KindCase& c = GetParam();
    TestMediaType type(c.major, c.sub, c.format, c.blockSize, c.withBlock);
    const AM_MEDIA_TYPE& mt = type.Type();

    // All four checks run on every row, so a type accepted by two of them fails, and a None row
    // must be refused by all.
    EXPECT_EQ(MediaType::IsWaveFormatExAudio(mt), c.expected == Kind::WaveAudio);
    EXPECT_EQ(MediaType::IsDoubleRateWaveFormat(mt), c.expected == Kind::DoubleRate);
    EXPECT_EQ(MediaType::IsFrameworkWaveFormat(mt), c.expected == Kind::VDxWave);
    EXPECT_EQ(MediaType::IsFrameworkSignalFormat(mt), c.expected == Kind::Signal);
    // The result points into the media type's own block; it is not a copy and lives no longer than
    // that block.
    EXPECT_EQ(MediaType::GetVDxWaveFormat(mt),
              c.expected == Kind::VDxWave ? reinterpret_cast<WAVEFORMATEX*>(mt.pbFormat) : nullptr);
}

// The sizes mark the limits: 16 bytes are enough for the wave kinds although WAVEFORMATEX has 18,
// as its last field is not needed, and 15 are too few. The double-rate kind needs 24 and the
// signal kind 40, each also tried with one byte less. Plain audio is accepted with any of the
// subtypes tried, but the double-rate kind is refused with a null subtype.
INSTANTIATE_TEST_SUITE_P(Kinds, MediaKindTest, testing::Values(
    KindCase{ "AudioNullSubtype", MEDIATYPE_Audio, GUID_NULL, FORMAT_WaveFormatEx, 18, true, Kind::WaveAudio },
    KindCase{ "AudioAnySubtype", MEDIATYPE_Audio, MEDIASUBTYPE_VDxSamples, FORMAT_WaveFormatEx, 18, true, Kind::WaveAudio },
    KindCase{ "AudioSixteenBytes", MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx, 16, true, Kind::WaveAudio },
    KindCase{ "AudioNullBlock", MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx, 18, false, Kind::None },
    KindCase{ "AudioShortBlock", MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx, 15, true, Kind::None },
    KindCase{ "AudioOtherFormat", MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_VDxWave, 18, true, Kind::None },
    KindCase{ "DoubleRate", MEDIATYPE_VDxDoubleRateWave, MEDIASUBTYPE_VDxSamples, FORMAT_VDxDoubleRateWave, 24, true, Kind::DoubleRate },
    KindCase{ "DoubleRateShort", MEDIATYPE_VDxDoubleRateWave, MEDIASUBTYPE_VDxSamples, FORMAT_VDxDoubleRateWave, 23, true, Kind::None },
    KindCase{ "DoubleRateOtherSubtype", MEDIATYPE_VDxDoubleRateWave, GUID_NULL, FORMAT_VDxDoubleRateWave, 24, true, Kind::None },
    KindCase{ "VDxWave", MEDIATYPE_VDxWave, MEDIASUBTYPE_VDxSamples, FORMAT_VDxWave, 16, true, Kind::VDxWave },
    KindCase{ "VDxWaveNullBlock", MEDIATYPE_VDxWave, MEDIASUBTYPE_VDxSamples, FORMAT_VDxWave, 16, false, Kind::None },
    KindCase{ "VDxWaveWithWaveFormatEx", MEDIATYPE_VDxWave, MEDIASUBTYPE_VDxSamples, FORMAT_WaveFormatEx, 18, true, Kind::None },
    KindCase{ "Signal", MEDIATYPE_VDxSignal, MEDIASUBTYPE_VDxSamples, FORMAT_VDxSignal, 40, true, Kind::Signal },
    KindCase{ "SignalShort", MEDIATYPE_VDxSignal, MEDIASUBTYPE_VDxSamples, FORMAT_VDxSignal, 39, true, Kind::None },
    KindCase{ "Video", MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, 88, true, Kind::None }),
    [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------
// Reading the fields of each kind.

TEST(MediaTypeGetters, ReadTheFieldsOfEachKind)
{
    KindType wave(Kind::WaveAudio);
    wave.Put<WORD>(0, WAVE_FORMAT_IEEE_FLOAT);
    wave.Put<WORD>(2, 3);
    // The largest 32-bit value must come back as a positive double; read as a signed number it
    // would be -1.
    wave.Put<DWORD>(4, 4294967295u);
    wave.Put<WORD>(14, 64);
    EXPECT_EQ(MediaType::GetFormatTag(wave.Type()), WAVE_FORMAT_IEEE_FLOAT);
    EXPECT_EQ(MediaType::GetChannels(wave.Type()), 3);
    EXPECT_EQ(MediaType::GetBitsPerSample(wave.Type()), 64);
    EXPECT_EQ(MediaType::GetSamplesPerSec(wave.Type()), 4294967295.0);

    KindType doubleRate(Kind::DoubleRate, 2500.5, 2);
    doubleRate.Put<WORD>(0, WAVE_FORMAT_VDX_INTEGER);
    doubleRate.Put<WORD>(14, 99); // where the wave layout keeps the bits: not read for this kind
    doubleRate.Put<WORD>(22, 32);
    EXPECT_EQ(MediaType::GetFormatTag(doubleRate.Type()), WAVE_FORMAT_VDX_INTEGER);
    EXPECT_EQ(MediaType::GetChannels(doubleRate.Type()), 2);
    EXPECT_EQ(MediaType::GetBitsPerSample(doubleRate.Type()), 32);
    EXPECT_EQ(MediaType::GetSamplesPerSec(doubleRate.Type()), 2500.5);

    KindType vdxWave(Kind::VDxWave, 96000.0);
    vdxWave.Put<WORD>(0, WAVE_FORMAT_VDX_WAVE_FLOAT);
    EXPECT_EQ(MediaType::GetFormatTag(vdxWave.Type()), WAVE_FORMAT_VDX_WAVE_FLOAT);
    EXPECT_EQ(MediaType::GetBitsPerSample(vdxWave.Type()), 16);
    EXPECT_EQ(MediaType::GetSamplesPerSec(vdxWave.Type()), 96000.0);

    KindType signal(Kind::Signal);
    // The 99 and 98 lie where the wave and double-rate layouts keep their bits, so reading with
    // the wrong layout returns one of them instead of the 8.
    signal.Put<WORD>(14, 99);
    signal.Put<WORD>(22, 98);
    signal.Put<WORD>(38, 8);
    EXPECT_EQ(MediaType::GetBitsPerSample(signal.Type()), 8);
    EXPECT_EQ(MediaType::GetChannels(signal.Type()), 1);
}

// ---------------------------------------------------------------------------------------------------
// Refusals: which function and line each one names.

struct RefusalCase
{
    const char* name;
    Kind kind;
    std::function<void(AM_MEDIA_TYPE&)> call;
    const char* function;
    int line;
};

class MediaTypeRefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(MediaTypeRefusalTest, RaisesUnknownFormatAtTheFunction)
{
    const RefusalCase& c = GetParam();
    KindType type(c.kind);
    // Taken before the call, for the comparison at the end that shows the refusal changed nothing.
    const std::vector<BYTE> before = type.Bytes();

    const Failure failure = FailureOf([&] { c.call(type.Type()); });

    EXPECT_EQ(failure.hr, E_VORL_FAIL);
    EXPECT_EQ(failure.description, L"Unknown Media Type Format.");
    EXPECT_EQ(failure.source, SourceText(c.function, c.line));
    EXPECT_EQ(type.Bytes(), before);
}

const auto kGetFormatTag = [](AM_MEDIA_TYPE& mt) { MediaType::GetFormatTag(mt); };
const auto kGetChannels = [](AM_MEDIA_TYPE& mt) { MediaType::GetChannels(mt); };
const auto kGetBits = [](AM_MEDIA_TYPE& mt) { MediaType::GetBitsPerSample(mt); };
const auto kGetRate = [](AM_MEDIA_TYPE& mt) { MediaType::GetSamplesPerSec(mt); };
// The rate 100 is valid for the rate check, so the refusal comes from the kind alone. The same
// holds for the ordinary format passed below.
const auto kSetRate = [](AM_MEDIA_TYPE& mt) { MediaType::SetSamplesPerSec(100.0, mt); };
const auto kSetFormat = [](AM_MEDIA_TYPE& mt) { MediaType::SetFormat(WAVE_FORMAT_IEEE_FLOAT, 32, mt); };

// A signal type is refused by the rate functions and by SetFormat, although its channels and bits
// can be read. In each function both causes, no kind and the signal kind, end at the same line.
INSTANTIATE_TEST_SUITE_P(Refusals, MediaTypeRefusalTest, testing::Values(
    RefusalCase{ "GetFormatTag", Kind::None, kGetFormatTag, "Vorlane::MediaType::GetFormatTag", 412 },
    RefusalCase{ "GetChannels", Kind::None, kGetChannels, "Vorlane::MediaType::GetChannels", 546 },
    RefusalCase{ "GetBitsPerSample", Kind::None, kGetBits, "Vorlane::MediaType::GetBitsPerSample", 452 },
    RefusalCase{ "GetSamplesPerSec", Kind::None, kGetRate, "Vorlane::MediaType::GetSamplesPerSec", 490 },
    RefusalCase{ "GetSamplesPerSecOfSignal", Kind::Signal, kGetRate, "Vorlane::MediaType::GetSamplesPerSec", 490 },
    RefusalCase{ "SetSamplesPerSec", Kind::None, kSetRate, "Vorlane::MediaType::SetSamplesPerSec", 525 },
    RefusalCase{ "SetSamplesPerSecOfSignal", Kind::Signal, kSetRate, "Vorlane::MediaType::SetSamplesPerSec", 525 },
    RefusalCase{ "SetFormat", Kind::None, kSetFormat, "Vorlane::MediaType::SetFormat", 644 },
    RefusalCase{ "SetFormatOfSignal", Kind::Signal, kSetFormat, "Vorlane::MediaType::SetFormat", 644 }),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST(MediaTypeRefusal, NullFormatBlockIsAnUnknownFormat)
{
    // The size of 18 would do, so only the null pointer gives the type away. It is reported as an
    // unknown format and not as a short block.
    TestMediaType type(MEDIATYPE_Audio, GUID_NULL, FORMAT_WaveFormatEx, 18, false);
    const Failure failure = FailureOf([&] { MediaType::GetChannels(type.Type()); });
    EXPECT_EQ(failure.hr, E_VORL_FAIL);
    EXPECT_EQ(failure.description, L"Unknown Media Type Format.");
}

// A block too short for its kind's fields is refused before any byte of it is touched.
struct ShortBlockCase { const char* name; Kind kind; ULONG size; ULONG needed; };

class ShortFormatBlockTest : public testing::TestWithParam<ShortBlockCase> {};

TEST_P(ShortFormatBlockTest, IsRefusedUntouched)
{
    const ShortBlockCase& c = GetParam();
    const KindGuids guids = GuidsOf(c.kind);
    TestMediaType type(guids.major, guids.sub, guids.format, c.size);
    const std::vector<BYTE> before = type.Bytes();
    const std::wstring message = L"The media type's format block is too short: " + std::to_wstring(c.size) +
                                 L" bytes given, " + std::to_wstring(c.needed) + L" needed.";

    // This getter serves all four kinds, so one call covers every row. The line it reports is the
    // one it uses for an unknown format.
    const Failure getter = FailureOf([&] { MediaType::GetBitsPerSample(type.Type()); });
    EXPECT_EQ(getter.hr, E_VORL_FAIL);
    EXPECT_EQ(getter.description, message);
    EXPECT_EQ(getter.source, SourceText("Vorlane::MediaType::GetBitsPerSample", 452));

    // The setters refuse a signal type even when its block is complete, so the message about the
    // length cannot be expected there.
    if (c.kind != Kind::Signal) {
        const Failure setter = FailureOf([&] { MediaType::SetFormat(WAVE_FORMAT_IEEE_FLOAT, 32, type.Type()); });
        EXPECT_EQ(setter.description, message);
        // FailureOf itself fails the test if nothing is raised, so the result is not needed. The
        // whole length of the kind counts, not just the rate field: a double-rate block of 16
        // bytes does contain the rate at 4 to 11 and is still refused.
        FailureOf([&] { MediaType::SetSamplesPerSec(100.0, type.Type()); });
    }
    EXPECT_EQ(type.Bytes(), before);
}

// The row of size 0 still has a non-null pointer, because the helper allocates one extra byte. It
// therefore gets the message about the length and not the one for an unknown format.
INSTANTIATE_TEST_SUITE_P(ShortBlocks, ShortFormatBlockTest, testing::Values(
    ShortBlockCase{ "Wave", Kind::WaveAudio, 15, 16 },
    ShortBlockCase{ "WaveEmpty", Kind::WaveAudio, 0, 16 },
    ShortBlockCase{ "DoubleRate", Kind::DoubleRate, 16, 24 },
    ShortBlockCase{ "VDxWave", Kind::VDxWave, 8, 16 },
    ShortBlockCase{ "Signal", Kind::Signal, 39, 40 }),
    [](const testing::TestParamInfo<ShortBlockCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------
// SetSamplesPerSec: stored rates and the checks in their order.

struct RateCase
{
    const char* name;
    Kind kind;
    double rate;
    const wchar_t* condition; // null: the rate is stored
    const char* function;
    int line;
};

class SetSamplesPerSecTest : public testing::TestWithParam<RateCase> {};

TEST_P(SetSamplesPerSecTest, StoresOrRaisesItsCheck)
{
    const RateCase& c = GetParam();
    // Starts from 1000, a rate that no row stores, so reading back the row's rate proves the
    // write.
    KindType type(c.kind, 1000.0);
    const std::vector<BYTE> before = type.Bytes();

    if (c.condition == nullptr) {
        MediaType::SetSamplesPerSec(c.rate, type.Type());
        EXPECT_EQ(MediaType::GetSamplesPerSec(type.Type()), c.rate);
        return;
    }
    const Failure failure = FailureOf([&] { MediaType::SetSamplesPerSec(c.rate, type.Type()); });
    // A failed condition has a result code of its own, distinct from the E_VORL_FAIL of an unknown
    // format.
    EXPECT_EQ(failure.hr, E_VORL_ASSERTION);
    EXPECT_EQ(failure.description, ConditionText(c.condition));
    EXPECT_EQ(failure.source, SourceText(c.function, c.line));
    EXPECT_EQ(type.Bytes(), before);
}

constexpr const char* kSetRateFunction = "Vorlane::MediaType::SetSamplesPerSec";
constexpr const char* kIntegerCheckFunction = "Vorlane::MediaType::CheckIntegerSamplesPerSec";
constexpr const wchar_t* kAboveZero = L"dSamplesPerSec > 0.0";
constexpr const wchar_t* kLongMax = L"samplesPerSec <= LONG_MAX";
// The condition text is compared literally, so the blank before the comma belongs to it.
constexpr const wchar_t* kWhole = L"fequal<double>(Round(samplesPerSec) , samplesPerSec)";
// A NaN compares false with everything, so it already fails the check for a rate above zero.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(Rates, SetSamplesPerSecTest, testing::Values(
    RateCase{ "Wave48000", Kind::WaveAudio, 48000.0, nullptr, nullptr, 0 },
    RateCase{ "WaveLongMax", Kind::WaveAudio, 2147483647.0, nullptr, nullptr, 0 },
    RateCase{ "WaveOne", Kind::WaveAudio, 1.0, nullptr, nullptr, 0 },
    RateCase{ "DoubleRateFraction", Kind::DoubleRate, 2500.5, nullptr, nullptr, 0 },
    RateCase{ "DoubleRateHuge", Kind::DoubleRate, 1e12, nullptr, nullptr, 0 },
    RateCase{ "DoubleRateTiny", Kind::DoubleRate, 0.25, nullptr, nullptr, 0 },
    RateCase{ "WaveFraction", Kind::WaveAudio, 2500.5, kWhole, kIntegerCheckFunction, 506 },
    RateCase{ "VDxWaveQuarter", Kind::VDxWave, 0.25, kWhole, kIntegerCheckFunction, 506 },
    RateCase{ "WaveBelowHalf", Kind::WaveAudio, 0.4, kWhole, kIntegerCheckFunction, 506 },
    RateCase{ "WaveAboveLongMax", Kind::WaveAudio, 2147483648.0, kLongMax, kIntegerCheckFunction, 505 },
    RateCase{ "VDxWaveInfinite", Kind::VDxWave, HUGE_VAL, kLongMax, kIntegerCheckFunction, 505 },
    RateCase{ "WaveZero", Kind::WaveAudio, 0.0, kAboveZero, kSetRateFunction, 501 },
    RateCase{ "DoubleRateNegative", Kind::DoubleRate, -1.0, kAboveZero, kSetRateFunction, 501 },
    RateCase{ "DoubleRateNaN", Kind::DoubleRate, kNaN, kAboveZero, kSetRateFunction, 501 },
    RateCase{ "SignalZeroBeforeKind", Kind::Signal, 0.0, kAboveZero, kSetRateFunction, 501 },
    RateCase{ "NoKindZeroBeforeKind", Kind::None, 0.0, kAboveZero, kSetRateFunction, 501 }),
    [](const testing::TestParamInfo<RateCase>& info) { return std::string(info.param.name); });

// Only the rate field changes, and the byte rate at offset 8 keeps its old value. A caller that
// needs the two to agree must call SetFormat after setting the rate, as that computes the byte
// rate.
TEST(SetSamplesPerSec, LeavesTheByteRateAlone)
{
    KindType type(Kind::WaveAudio);
    type.Put<DWORD>(8, 1234);
    MediaType::SetSamplesPerSec(48000.0, type.Type());
    EXPECT_EQ(type.Get<DWORD>(4), 48000u);
    EXPECT_EQ(type.Get<DWORD>(8), 1234u);
}

// ---------------------------------------------------------------------------------------------------
// SetFormat.

TEST(SetFormat, DoubleRateKindComputesTheByteRateInDouble)
{
    // One channel of 64 bits gives a block alignment of 8, and 2500.5 * 8 = 20004. Had the rate
    // been cut to a whole number first, the result would be 20000.
    KindType type(Kind::DoubleRate, 2500.5, 1);
    MediaType::SetFormat(WAVE_FORMAT_IEEE_FLOAT, 64, type.Type());
    EXPECT_EQ(type.Get<WORD>(0), WAVE_FORMAT_IEEE_FLOAT);
    EXPECT_EQ(type.Get<WORD>(2), 1);
    EXPECT_EQ(type.Get<double>(4), 2500.5);
    EXPECT_EQ(type.Get<double>(12), 20004.0);
    EXPECT_EQ(type.Get<WORD>(20), 8);
    EXPECT_EQ(type.Get<WORD>(22), 64);
}

struct WaveFormatCase { const char* name; Kind kind; WORD channels; DWORD rate; WORD bits; WORD blockAlign; DWORD byteRate; };

class SetWaveFormatTest : public testing::TestWithParam<WaveFormatCase> {};

TEST_P(SetWaveFormatTest, SetsTagBitsBlockAlignAndByteRateOnly)
{
    const WaveFormatCase& c = GetParam();
    KindType type(c.kind, 0.0, c.channels);
    // Written directly as a DWORD in place of the constructor's 0, so the stored bits are exactly
    // the row's.
    type.Put<DWORD>(4, c.rate);
    type.Put<WORD>(16, 0x1234); // cbSize: beyond the fields, must stay
    // These two members lie outside the format block. SetFormat leaves them alone, so a caller
    // that relies on the sample size must adjust it separately.
    type.Type().lSampleSize = 7;
    type.Type().bFixedSizeSamples = TRUE;

    MediaType::SetFormat(WAVE_FORMAT_VDX_WAVE_FLOAT, c.bits, type.Type());

    EXPECT_EQ(type.Get<WORD>(0), WAVE_FORMAT_VDX_WAVE_FLOAT);
    EXPECT_EQ(type.Get<WORD>(2), c.channels);
    EXPECT_EQ(type.Get<DWORD>(4), c.rate);
    EXPECT_EQ(type.Get<DWORD>(8), c.byteRate);
    EXPECT_EQ(type.Get<WORD>(12), c.blockAlign);
    EXPECT_EQ(type.Get<WORD>(14), c.bits);
    EXPECT_EQ(type.Get<WORD>(16), 0x1234);
    // Offset 18 is the extra byte just behind the 18-byte block; the fill shows that nothing was
    // written past the end.
    EXPECT_EQ(type.Get<BYTE>(18), TestMediaType::kFill);
    EXPECT_EQ(type.Type().lSampleSize, 7u);
    EXPECT_EQ(type.Type().bFixedSizeSamples, TRUE);
}

// Block alignment is channels times bits / 8, and the byte rate is the rate times that: 2 * 16 / 8
// = 4 and 48000 * 4 = 192000. With 12 bits the division gives 1. Results wrap without an error:
// 4294967295 * 4 modulo 2^32 is 4294967292, and 65535 * 8 = 524280 modulo 2^16 is 65528. The last
// row's byte rate is also 65528, so it is computed from the alignment already cut to 16 bits.
INSTANTIATE_TEST_SUITE_P(WaveFormats, SetWaveFormatTest, testing::Values(
    WaveFormatCase{ "StereoSixteen", Kind::WaveAudio, 2, 48000, 16, 4, 192000 },
    WaveFormatCase{ "TwelveBitsRoundDown", Kind::WaveAudio, 1, 1000, 12, 1, 1000 },
    WaveFormatCase{ "VDxWaveDouble", Kind::VDxWave, 1, 2500, 64, 8, 20000 },
    WaveFormatCase{ "ByteRateModulo", Kind::WaveAudio, 2, 4294967295u, 16, 4, 4294967292u },
    WaveFormatCase{ "BlockAlignIn16Bits", Kind::VDxWave, 65535, 1, 64, 65528, 65528 }),
    [](const testing::TestParamInfo<WaveFormatCase>& info) { return std::string(info.param.name); });

} // namespace
