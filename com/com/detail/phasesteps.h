// The phase accumulator of the resampler's main loop: per output `phase += M`, per input sample
// `phase -= L`, and the branch that the truncated phase selects.
#pragma once

#include <cmath>
#include <cstdint>

// The branch that a truncated phase selects: reduced below the number of branches, 0 when negative.
inline int32_t BranchOfPhase(int32_t phase, int32_t numBranches)
{
    while (phase >= numBranches)
        phase -= numBranches;
    return phase < 0 ? 0 : phase;
}

// std::ldexp(x, bits) for |bits| <= 32: one correctly rounded multiply or divide by an exact power of
// two gives the same value, where the library's ldexp is a call that costs as much as planning a dozen
// outputs.
inline double ScaledByPowerOfTwo(double x, int bits)
{
    const double power = static_cast<double>(uint64_t(1) << (bits < 0 ? -bits : bits));
    return bits < 0 ? x / power : x * power;
}

// The steps in double, as they are defined.
class CDoublePhaseSteps
{
public:
    CDoublePhaseSteps(double phase, int interpolationFactor, double decimationFactor)
        : m_phase(phase), m_L(interpolationFactor), m_M(decimationFactor), m_numBranches(interpolationFactor)
    {
    }

    // The double steps are not known to be exact: nothing is regular.
    bool Regular() const { return false; }
    bool OutputDue() const { return m_L > m_phase; }
    int32_t Branch() const { return BranchOfPhase(static_cast<int32_t>(m_phase), m_numBranches); }
    void AfterOutput() { m_phase += m_M; }
    void AfterInput() { m_phase -= m_L; }
    double Phase() const { return m_phase; }
    // Never regular, so never asked to skip.
    int64_t Stride() const { return 0; }
    void Skip(size_t, size_t) {}

private:
    double m_phase;
    double m_L;
    double m_M;
    int32_t m_numBranches;
};

// The same steps in integers of 2^-bits. Valid when M is integral and the phase a multiple of 2^-bits
// small enough that every sum stays below 2^52 of those units: then each step in double is exact, and
// the integers give the same values (and the double phase back at the end). The integer sums do not
// wait on the floating-point adder, which makes the planning of outputs several times faster.
class CFixedPointPhaseSteps
{
public:
    static bool Applies(double phase, int interpolationFactor, double decimationFactor, int& bits)
    {
        if (!(decimationFactor >= 1.0 && decimationFactor <= 1e7) || decimationFactor != std::floor(decimationFactor))
            return false;
        const double reach = std::fmax(std::fabs(phase), interpolationFactor + decimationFactor) + interpolationFactor;
        for (bits = 0; bits <= 32; ++bits) {
            const double scaled = ScaledByPowerOfTwo(phase, bits);
            if (ScaledByPowerOfTwo(reach, bits) >= 4503599627370496.0)  // 2^52
                return false;
            if (scaled == std::floor(scaled))
                return true;
        }
        return false;
    }

    CFixedPointPhaseSteps(double phase, int interpolationFactor, double decimationFactor, int bits)
        : m_phase(static_cast<int64_t>(ScaledByPowerOfTwo(phase, bits))),
          m_L(static_cast<int64_t>(interpolationFactor) << bits),
          m_M(static_cast<int64_t>(decimationFactor) << bits),
          m_bits(bits),
          m_numBranches(interpolationFactor)
    {
    }

    // Exact steps with integral M repeat every L outputs once the phase is no longer negative.
    bool Regular() const { return m_phase >= 0; }
    bool OutputDue() const { return m_L > m_phase; }
    // Whenever an output is due the phase is below L, so that its truncation fits; the shift truncates a
    // negative phase downwards, which selects branch 0 all the same.
    int32_t Branch() const { return BranchOfPhase(static_cast<int32_t>(m_phase >> m_bits), m_numBranches); }
    void AfterOutput() { m_phase += m_M; }
    void AfterInput() { m_phase -= m_L; }
    double Phase() const { return ScaledByPowerOfTwo(static_cast<double>(m_phase), -m_bits); }
    // Samples between outputs L apart: M.
    int64_t Stride() const { return m_M >> m_bits; }
    // The outputs that the next inputs samples bring: those with phase + m * M < inputs * L, which the steps
    // one by one make before the phase has passed the last sample.
    size_t OutputsOver(size_t inputs) const
    {
        const __int128 reach = static_cast<__int128>(inputs) * m_L - m_phase;
        return reach > 0 ? static_cast<size_t>((reach + m_M - 1) / m_M) : 0;
    }
    // The most input samples whose outputs (OutputsOver) are no more than outputs: those with
    // inputs * L - phase <= outputs * M; 0 when even no sample is too many.
    size_t InputsWithin(size_t outputs) const
    {
        const __int128 reach = static_cast<__int128>(outputs) * m_M + m_phase;
        return reach > 0 ? static_cast<size_t>(reach / m_L) : 0;
    }
    // The phase after that many outputs and input samples, as the steps one by one would leave it.
    // The products may pass 2^63 where their difference does not: the sum is taken modulo 2^64.
    void Skip(size_t outputs, size_t inputs)
    {
        const uint64_t change = static_cast<uint64_t>(outputs) * static_cast<uint64_t>(m_M) -
                                static_cast<uint64_t>(inputs) * static_cast<uint64_t>(m_L);
        m_phase = static_cast<int64_t>(static_cast<uint64_t>(m_phase) + change);
    }

private:
    int64_t m_phase;
    int64_t m_L;
    int64_t m_M;
    int m_bits;
    int32_t m_numBranches;
};
