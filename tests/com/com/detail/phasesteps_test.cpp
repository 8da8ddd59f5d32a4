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

} // namespace
