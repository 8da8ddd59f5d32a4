#include "com/com/detail/phasesteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The power-of-two scaling stands in for std::ldexp: the same bits for every exponent it is used with,
// also where the result overflows, becomes subnormal or is rounded on its way there.
TEST(ScaledByPowerOfTwo, GivesTheBitsOfLdexp)
{
    const double values[] = {0.0, -0.0, 1.0, -3.75, 3969.0, 1.0 / 3.0, 4503599627370495.0, 1e300, -1e308,
                             std::numeric_limits<double>::denorm_min(), 3 * std::numeric_limits<double>::denorm_min(),
                             2.5e-308, std::numeric_limits<double>::min(), std::numeric_limits<double>::infinity()};
    for (double x : values) {
        for (int bits = -32; bits <= 32; ++bits) {
            const double expected = std::ldexp(x, bits);
            const double scaled = ScaledByPowerOfTwo(x, bits);
            EXPECT_EQ(std::memcmp(&scaled, &expected, sizeof expected), 0) << x << " * 2^" << bits << ": " << scaled
                                                                            << " != " << expected;
        }
    }
}

// The inputs within a number of outputs are the most whose outputs are no more than that, as counting
// sample by sample finds them: integral and fractional phases, a phase before the first sample, up- and
// downsampling.
TEST(FixedPointPhaseSteps, InputsWithinAreTheMostWhoseOutputsFit)
{
    const struct { int L; int M; double phase; int bits; } cases[] = {
        {147, 160, 3969.0, 0}, {160, 147, 7.0, 0}, {3, 7, 10.5, 1}, {5, 2, 7.75, 2}, {7, 1, -400.0, 0}, {1, 2, 51.0, 0}};
    for (const auto& c : cases) {
        const CFixedPointPhaseSteps steps(c.phase, c.L, c.M, c.bits);
        for (size_t outputs = 0; outputs < 700; outputs += 7) {
            size_t most = 0;
            while (steps.OutputsOver(most + 1) <= outputs)
                ++most;
            if (steps.OutputsOver(0) > outputs)
                most = 0;
            EXPECT_EQ(steps.InputsWithin(outputs), most) << c.L << "/" << c.M << " within " << outputs << " outputs";
        }
    }
}

} // namespace
