// The soak program's case loop: deterministic per-case seeds, a time bound on every case (a hang
// detector, not a speed target), failures counted by kind and printed with the seed that replays them.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

namespace Soak {

// splitmix64: the same seed gives the same cases on every machine.
class Rng
{
public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t Next();
    // Uniform in [0, n); 0 for n == 0.
    std::uint32_t Below(std::uint32_t n) { return n == 0 ? 0 : static_cast<std::uint32_t>(Next() % n); }
    bool Chance(double p) { return Uniform() < p; }
    // Uniform in [0, 1).
    double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    // Any bit pattern of a double: NaN, infinities and denormals included.
    double AnyDouble();
    template <class T, std::size_t N>
    const T& Pick(const T (&values)[N]) { return values[Below(N)]; }

private:
    std::uint64_t m_state;
};

struct Options
{
    std::uint64_t cases = 0;        // 0: no count bound
    double seconds = 0.0;           // 0: no time bound
    std::uint64_t seed = 1;
    std::int64_t replay = -1;       // run only this case index
    unsigned caseTimeoutMs = 20000; // a case that runs longer is reported as a hang
};

class Runner
{
public:
    Runner(const char* target, const Options& options);
    ~Runner();
    // Starts the next case (and bounds its time), or false when the count or the time is used up.
    bool Next();
    Rng& Random() { return m_rng; }
    std::uint64_t CaseIndex() const { return m_index; }
    // Counts a failure of the running case and prints it with the case's index and seed.
    void Fail(const char* kind, const std::string& what);
    // Counts an event that is no failure but belongs in the figures (printed with the report).
    void Note(const char* kind) { ++m_notes[kind]; }
    // The time bound of the running case, for a case that must run longer (a soak step).
    void ExtendCase(unsigned milliseconds);
    // Prints the target's figures; true when no case failed.
    bool Report();
    bool Failed() const { return !m_failures.empty(); }

private:
    std::string m_target;
    Options m_options;
    Rng m_rng{0};
    std::uint64_t m_index = 0;
    std::uint64_t m_run = 0;
    bool m_started = false;
    std::map<std::string, std::uint64_t> m_failures;
    std::map<std::string, std::uint64_t> m_notes;
    std::chrono::steady_clock::time_point m_begin;
};

// "0x..." for an HRESULT.
std::string Hex(long value);

} // namespace Soak
