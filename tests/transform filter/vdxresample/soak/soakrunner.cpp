/*
 * Hands out numbered cases whose random numbers depend only on the base seed and the case index,
 * so one case can be replayed alone. A target loops on Next(), which checks the bounds, reseeds
 * the generator and arms the watchdog; Fail and Note count by kind, and Report prints the totals.
 */
#include "tests/transform filter/vdxresample/soak/soakrunner.h"

#include "tests/transform filter/vdxresample/soak/soakwatchdog.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace Soak {

std::uint64_t Rng::Next()
{
    // Unsigned wrap-around is intended. Changing a constant changes every case, and seeds noted
    // earlier no longer replay.
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Rng::AnyDouble()
{
    const std::uint64_t bits = Next();
    double value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

namespace {

// The seed of case i: independent of how many random numbers the cases before it drew.
std::uint64_t CaseSeed(std::uint64_t base, std::uint64_t index)
{
    Rng mix(base ^ (index * 0xD1B54A32D192ED03ull));
    return mix.Next();
}

} // namespace

Runner::Runner(const char* target, const Options& options)
    : m_target(target), m_options(options), m_begin(std::chrono::steady_clock::now())
{
    // With replay 7 the first Next() runs case 7, as m_started is still false, and the second
    // returns false.
    if (m_options.replay >= 0)
        m_index = static_cast<std::uint64_t>(m_options.replay);
}

Runner::~Runner()
{
    // The watchdog keeps only the pointer to m_target's text, so it is disarmed before that string
    // goes.
    Watchdog::Disarm();
}

bool Runner::Next()
{
    if (m_options.replay >= 0 && m_run == 1)
        return false;
    if (m_options.cases != 0 && m_run >= m_options.cases)
        return false;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_begin).count();
    if (m_options.seconds > 0.0 && elapsed >= m_options.seconds)
        return false;
    // With neither bound given, 1000 cases are run.
    if (m_options.cases == 0 && m_options.seconds <= 0.0 && m_run >= 1000)
        return false;
    // The index moves on only here, so Fail and ExtendCase always name the running case.
    if (m_started)
        ++m_index;
    m_started = true;
    const std::uint64_t seed = CaseSeed(m_options.seed, m_index);
    m_rng = Rng(seed);
    Watchdog::Arm(m_target.c_str(), m_index, seed, m_options.caseTimeoutMs);
    ++m_run;
    return true;
}

void Runner::ExtendCase(unsigned milliseconds)
{
    // The bound counts anew from now; it is not added to the time left.
    Watchdog::Arm(m_target.c_str(), m_index, CaseSeed(m_options.seed, m_index), milliseconds);
}

void Runner::Fail(const char* kind, const std::string& what)
{
    ++m_failures[kind];
    // The first few of a kind in full; the count says the rest.
    if (m_failures[kind] <= 5)
        std::printf("FAIL %s case %" PRIu64 " seed 0x%016" PRIx64 " (replay: %s --seed %" PRIu64 " --case %" PRIu64
                    ") %s: %s\n",
                    m_target.c_str(), m_index, CaseSeed(m_options.seed, m_index), m_target.c_str(), m_options.seed,
                    m_index, kind, what.c_str());
    // The watchdog ends a hung process with TerminateProcess, which would lose buffered output.
    std::fflush(stdout);
}

bool Runner::Report()
{
    Watchdog::Disarm();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_begin).count();
    std::string failures;
    for (const auto& [kind, count] : m_failures)
        failures += " " + kind + "=" + std::to_string(count);
    if (failures.empty())
        failures = " none";
    std::string notes;
    for (const auto& [kind, count] : m_notes)
        notes += " " + kind + "=" + std::to_string(count);
    std::printf("target %s: cases %" PRIu64 ", failures:%s, time %.1f s%s%s\n", m_target.c_str(), m_run,
                failures.c_str(), elapsed, notes.empty() ? "" : "; notes:", notes.c_str());
    std::fflush(stdout);
    return m_failures.empty();
}

std::string Hex(long value)
{
    char text[16];
    // The cast keeps negative codes at eight digits: E_FAIL gives 0x80004005.
    std::snprintf(text, sizeof(text), "0x%08lx", static_cast<unsigned long>(value));
    return text;
}

} // namespace Soak
