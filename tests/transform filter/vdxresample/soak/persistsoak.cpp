// Each case loads one hostile stream into the same filter. A load is all or nothing: after a
// success the filter holds exactly the stream's values (the pair reduced) and they are values the
// setters accept; after a failure it holds what it held before. The filter stays usable.
#include "tests/support/endlessstream.h"
#include "tests/transform filter/vdxresample/soak/faultystream.h"
#include "tests/transform filter/vdxresample/soak/soakchain.h"
#include "tests/transform filter/vdxresample/soak/soaktargets.h"

#include <boost/rational.hpp>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace Soak {
namespace {

// Two 4-byte ints and three 8-byte doubles, packed without padding.
constexpr size_t kFieldsSize = 32;

// Takes a snapshot of the filter's settings as bytes, which lets callers compare the state before
// and after a load. The 24 bytes in front of the fields are the version text, 12 units of 2 bytes.
std::vector<BYTE> Saved(Runner& runner, IPersistStream* persist)
{
    CFaultyStream stream({}, CFaultyStream::None, 0, S_OK);
    const HRESULT hr = Guarded(runner, "Save", [&] { return persist->Save(&stream, FALSE); });
    if (hr != S_OK || stream.Written().size() != 24 + kFieldsSize)
        runner.Fail("hresult", "Save gave " + Hex(hr) + " with " + std::to_string(stream.Written().size()) + " bytes");
    return stream.Written();
}

int AnyInt(Rng& rng)
{
    // INT_MIN is here because its negation does not fit an int, which matters when a sign moves
    // from denominator to numerator.
    static const int edges[] = { 0, 1, -1, 2, 3, 4, 6, 7, INT_MAX, INT_MIN, INT_MIN + 1, INT_MAX - 1, 1 << 30, -(1 << 30) };
    return rng.Chance(0.6) ? rng.Pick(edges) : static_cast<int>(rng.Next());
}

double AnyField(Rng& rng)
{
    // The limits 20, 140, 0.01 and 0.99 stand beside values just outside the attenuation range,
    // and beside NaN, which fails every ordered comparison.
    static const double edges[] = { 0.0, -0.0, 20.0, 140.0, 19.999, 140.001, 0.01, 0.99, 0.5, 80.0, 110.0, 1e-300,
                                    -1.0, 1e300, std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::denorm_min() };
    if (rng.Chance(0.4))
        return rng.Pick(edges);
    return rng.Chance(0.5) ? rng.AnyDouble() : 200.0 * rng.Uniform();
}

// Appends the units without a terminator. The length comes from size(), so a zero unit inside the
// text is written like any other.
void PutVersion(std::vector<BYTE>& bytes, const std::wstring& text)
{
    bytes.insert(bytes.end(), reinterpret_cast<const BYTE*>(text.data()),
                 reinterpret_cast<const BYTE*>(text.data() + text.size()));
}

// Callers name T explicitly, so the width written does not depend on the type of the argument
// expression.
template <class T>
void Put(std::vector<BYTE>& bytes, T value)
{
    const BYTE* p = reinterpret_cast<const BYTE*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof(value));
}

// Builds 56 bytes: 24 of version text, then the 32 of the fields. The cases in RunPersistTarget
// cut and replace at offset 24, so the text's length must stay at 12 units.
std::vector<BYTE> ValidStream(Rng& rng)
{
    std::vector<BYTE> bytes;
    PutVersion(bytes, L"00000000000 ");
    Put<int>(bytes, 2 + static_cast<int>(rng.Below(50)));
    Put<int>(bytes, 2 + static_cast<int>(rng.Below(50)));
    Put<double>(bytes, 20.0 + 120.0 * rng.Uniform());
    Put<double>(bytes, 0.01 + 0.98 * rng.Uniform());
    Put<double>(bytes, 0.001 + 200.0 * rng.Uniform());
    return bytes;
}

std::wstring AnyVersionText(Rng& rng)
{
    // The zero before the x is a real entry; the - 1 below drops only the literal's own
    // terminator, leaving 20 units to draw from.
    static const wchar_t units[] = L"0123456789-  \t\r\n\0x+.";
    std::wstring text;
    const unsigned length = rng.Below(20);
    for (unsigned i = 0; i < length; ++i)
        text += units[rng.Below(sizeof(units) / sizeof(units[0]) - 1)];
    return text;
}

// Where the framing's reader puts the first field, or npos when it refuses the version text.
size_t FieldsStart(const std::vector<BYTE>& bytes)
{
    size_t unit = 0;
    // Gives one little-endian 16-bit unit, or -1 when its two bytes are not both there. As -1 is
    // neither digit nor delimiter, a text cut off before its delimiter ends in npos.
    auto at = [&](size_t i) -> int {
        if (2 * i + 1 >= bytes.size())
            return -1;
        return bytes[2 * i] | (bytes[2 * i + 1] << 8);
    };
    int c = at(unit);
    if (c == L'-')
        c = at(++unit);
    while (c >= L'0' && c <= L'9')
        c = at(++unit);
    // Digits are optional, so a delimiter straight away is accepted and the fields then start at
    // byte 2.
    if (c != L' ' && c != L'\t' && c != L'\r' && c != L'\n' && c != 0)
        return std::string::npos;
    // Skips exactly one delimiter: eleven digits and a space give 2 * (11 + 1) = 24. A second
    // space would already belong to the fields.
    return 2 * (unit + 1);
}

struct Fields
{
    int decimation, interpolation;
    double attenuation, passband, level;
};

// Copies field by field because p need not be aligned for a double: the fields can start at any
// even offset.
Fields Decode(const BYTE* p)
{
    Fields f;
    std::memcpy(&f.decimation, p, 4);
    std::memcpy(&f.interpolation, p + 4, 4);
    std::memcpy(&f.attenuation, p + 8, 8);
    std::memcpy(&f.passband, p + 16, 8);
    std::memcpy(&f.level, p + 24, 8);
    return f;
}

// Judges a load that reported success. readable is the number of bytes the stream could deliver at
// most, and after is a snapshot from Saved.
void CheckLoaded(Runner& runner, const std::vector<BYTE>& stream, size_t readable, const std::vector<BYTE>& after)
{
    const size_t start = FieldsStart(stream);
    // All 32 field bytes must lie within readable; bytes behind them are ignored. A valid stream
    // cut to 55 bytes needs 24 + 32 = 56, so a success there is an error.
    if (start == std::string::npos || start + kFieldsSize > readable) {
        runner.Fail("wrong", "a load succeeded with a stream it cannot have read whole");
        return;
    }
    const Fields in = Decode(stream.data() + start);
    const Fields out = Decode(after.data() + 24);
    // A NaN makes its comparison false and so counts as out of range. The level has no upper limit
    // here, so positive infinity passes.
    const bool inRange = out.decimation >= 0 && out.interpolation > 0 && out.attenuation >= 20 &&
                         out.attenuation <= 140 && out.passband >= 0.01 && out.passband <= 0.99 && out.level > 0;
    if (!inRange)
        runner.Fail("wrong", "a load stored values the setters refuse");
    // Must come before the rational is built, since boost::rational throws on a zero denominator.
    if (in.interpolation == 0) {
        runner.Fail("wrong", "a load took a zero interpolation factor");
        return;
    }
    // The stored pair is the stream's reduced, a negative denominator's sign moved to the numerator.
    const boost::rational<long long> expected(in.decimation, in.interpolation);
    // 6 and 4 must be stored as 3 and 2, and so must -6 and -4. long long keeps the expected value
    // exact even for INT_MIN. The doubles are compared by their bits, so 0.0 differs from -0.0 and
    // a NaN equals its own copy.
    if (expected.numerator() != out.decimation || expected.denominator() != out.interpolation ||
        std::memcmp(&in.attenuation, &out.attenuation, 8) != 0 || std::memcmp(&in.passband, &out.passband, 8) != 0 ||
        std::memcmp(&in.level, &out.level, 8) != 0)
        runner.Fail("torn", "the settings after a load are not the stream's");
}

// One load of bytes through a stream with the given fault, or of no stream at all now and then.
void LoadStream(Runner& runner, IPersistStream* persist, const std::vector<BYTE>& bytes, CFaultyStream::Fault fault,
                size_t faultAt, HRESULT faultCode, Rng& rng)
{
    // The random draw happens only for an unfaulted stream of 56 bytes; otherwise the stream is
    // always passed.
    const bool noStream = fault == CFaultyStream::None && bytes.size() == 56 && rng.Chance(0.05);
    // The filter keeps the settings of earlier cases, so the reference state has to be read anew
    // before each load.
    const std::vector<BYTE> before = Saved(runner, persist);
    CFaultyStream stream(bytes, fault, faultAt, faultCode);
    const HRESULT hr =
        Guarded(runner, "Load", [&] { return persist->Load(noStream ? nullptr : static_cast<IStream*>(&stream)); });
    const std::vector<BYTE> after = Saved(runner, persist);
    // The stream lives on this stack frame, so a reference kept by the filter would outlive it.
    if (stream.References() != 1)
        runner.Fail("leak", "Load kept a reference on the stream");
    if (noStream) {
        if (SUCCEEDED(hr))
            runner.Fail("hresult", "Load of no stream gave " + Hex(hr));
    } else if (SUCCEEDED(hr)) {
        // With a fault at 40 only 40 bytes count as readable, so a success is reported as wrong.
        // With a fault at 56 the fault never fires and the load may succeed.
        CheckLoaded(runner, bytes, fault == CFaultyStream::None ? bytes.size() : std::min(bytes.size(), faultAt), after);
    }
    if ((FAILED(hr) || noStream) && before != after)
        runner.Fail("torn", "a failed load (" + Hex(hr) + ") changed the settings");
}

// A sign or some digits, then one digit without end: the load gives up within the reader's bound as
// a malformed version text and changes nothing.
void LoadEndlessVersionText(Runner& runner, IPersistStream* persist, Rng& rng)
{
    static const wchar_t* const leads[] = { L"", L"-", L"00000000000", L"12" };
    TestSupport::CEndlessStream stream(rng.Pick(leads), static_cast<wchar_t>(L'0' + rng.Below(10)));
    const std::vector<BYTE> before = Saved(runner, persist);
    const HRESULT hr = Guarded(runner, "Load", [&] { return persist->Load(&stream); });
    if (hr != VFW_E_INVALID_FILE_FORMAT)
        runner.Fail("hresult", "Load of an endless version text gave " + Hex(hr));
    // The limit counts units, hence the factor for bytes. Reading exactly up to it is allowed.
    if (stream.BytesRead() > CPersistStream::kMaxVersionTextLength * sizeof(WCHAR))
        runner.Fail("unbounded", "Load read " + std::to_string(stream.BytesRead()) + " bytes of a version text");
    if (stream.References() != 1)
        runner.Fail("leak", "Load kept a reference on the stream");
    if (Saved(runner, persist) != before)
        runner.Fail("torn", "a failed load (" + Hex(hr) + ") changed the settings");
}

} // namespace

// One chain and one filter serve all cases, so each load starts from whatever the last successful
// one left. Every case begins with a valid stream and spoils it in one way.
void RunPersistTarget(Runner& runner)
{
    ResampleTest::ResampleChain chain;
    ComRef<IPersistStream> persist;
    if (FAILED(chain.filter->QueryInterface(IID_IPersistStream, persist.OutVoid()))) {
        runner.Fail("hresult", "no IPersistStream");
        return;
    }
    while (runner.Next()) {
        Rng& rng = runner.Random();
        std::vector<BYTE> bytes = ValidStream(rng);
        CFaultyStream::Fault fault = CFaultyStream::None;
        size_t faultAt = 0;
        HRESULT faultCode = S_OK;
        bool endless = false;
        // Values 0 to 7 have their own cases and 8 takes the default, which leaves the valid
        // stream as it is.
        switch (rng.Below(9)) {
        case 0:   // random bytes
            bytes.resize(rng.Below(120));
            for (BYTE& b : bytes)
                b = static_cast<BYTE>(rng.Next());
            break;
        case 1:   // truncated
            bytes.resize(rng.Below(static_cast<std::uint32_t>(bytes.size())));
            break;
        case 2:   // oversized
            for (unsigned n = 1 + rng.Below(4096); n > 0; --n)
                bytes.push_back(static_cast<BYTE>(rng.Next()));
            break;
        case 3:   // a few bytes changed
            // The XOR value is 1 to 255, never 0, so each step really changes its byte, though two
            // steps on the same byte can cancel out.
            for (unsigned n = 1 + rng.Below(6); n > 0; --n)
                bytes[rng.Below(static_cast<std::uint32_t>(bytes.size()))] ^= static_cast<BYTE>(1 + rng.Below(255));
            break;
        case 4: { // any field values behind a valid version text
            bytes.resize(24);
            Put<int>(bytes, AnyInt(rng));
            Put<int>(bytes, AnyInt(rng));
            Put<double>(bytes, AnyField(rng));
            Put<double>(bytes, AnyField(rng));
            Put<double>(bytes, AnyField(rng));
            break;
        }
        case 5: { // any version text before valid fields
            // The fields are copied out before the clear. The drawn text may hold a delimiter
            // early: with "1 23" the fields start at byte 4, so the last two units are decoded as
            // field data and the load can still succeed.
            std::vector<BYTE> fields(bytes.begin() + 24, bytes.end());
            bytes.clear();
            PutVersion(bytes, AnyVersionText(rng));
            bytes.insert(bytes.end(), fields.begin(), fields.end());
            break;
        }
        case 6:   // a stream that fails, or claims success with fewer bytes, part way
            fault = rng.Chance(0.5) ? CFaultyStream::FailsAt : CFaultyStream::ShortAt;
            // The range includes the stream's full size, where the fault never fires and the load
            // sees a normal stream.
            faultAt = rng.Below(static_cast<std::uint32_t>(bytes.size()) + 1);
            faultCode = fault == CFaultyStream::FailsAt
                            ? rng.Pick({ E_FAIL, STG_E_READFAULT, E_OUTOFMEMORY, E_UNEXPECTED, STG_E_ACCESSDENIED })
                            : rng.Pick({ S_OK, S_FALSE });
            break;
        case 7:   // a version text that never ends
            endless = true;
            break;
        default:  // no stream at all
            break;
        }
        if (endless)
            LoadEndlessVersionText(runner, persist.Get(), rng);
        else
            LoadStream(runner, persist.Get(), bytes, fault, faultAt, faultCode, rng);
        // A filter that took any loaded values still streams normally once given the normal settings.
        if (runner.CaseIndex() % 64 == 0)
            ExpectUsable(runner, chain);
    }
    // Covers the cases that ran since the last periodic check.
    ExpectUsable(runner, chain);
}

} // namespace Soak
