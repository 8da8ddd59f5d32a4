/*
 * Pins the results of GreatestCommonDivisor in two value-parameterised tables: one for input it
 * accepts, signs and int limits included, and one for input it must refuse. Refusal means a
 * CVorlException from an assertion, and the second table compares its code, text and reported
 * source location.
 */
#include "tools/common/math/mathex.h"

#include "tools/common/diagnostics/vorlexception.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct DivisorCase
{
    int value1;
    int value2;
    int expected;
};

class GreatestCommonDivisorTable : public ::testing::TestWithParam<DivisorCase> {};

TEST_P(GreatestCommonDivisorTable, ReturnsTheSignedEuclidResult)
{
    const DivisorCase& c = GetParam();
    EXPECT_EQ(GreatestCommonDivisor(c.value1, c.value2), c.expected);
}

// The sign follows from Euclid's steps with the C++ remainder, which takes the sign of the
// dividend. For 4 and -6 the remainders are 4, -2 and 0, so the result is -2; for -4 and 6 they
// are -4, 2 and 0, so it is 2. INT_MIN with itself stays INT_MIN, as int has no positive
// counterpart.
INSTANTIATE_TEST_SUITE_P(Cases, GreatestCommonDivisorTable,
                         ::testing::Values(DivisorCase{12, 18, 6}, DivisorCase{18, 12, 6}, DivisorCase{7, 7, 7},
                                           DivisorCase{1, 5, 1}, DivisorCase{1000000, 3, 1},
                                           DivisorCase{100, 75, 25}, DivisorCase{-4, 6, 2}, DivisorCase{4, -6, -2},
                                           DivisorCase{6, -4, 2}, DivisorCase{-6, -4, -2}, DivisorCase{3, -3, -3},
                                           DivisorCase{-5, -5, -5}, DivisorCase{INT_MAX, INT_MAX, INT_MAX},
                                           DivisorCase{INT_MIN, 2, 2},
                                           DivisorCase{INT_MIN, INT_MIN, INT_MIN}));

struct RejectedCase
{
    int value1;
    int value2;
};

class GreatestCommonDivisorRejects : public ::testing::TestWithParam<RejectedCase> {};

// Input outside the contract ends in the first check's failure, never in a division fault.
TEST_P(GreatestCommonDivisorRejects, WithTheFirstCheckFailure)
{
    const RejectedCase& c = GetParam();
    try {
        GreatestCommonDivisor(c.value1, c.value2);
        FAIL() << "no exception";
    } catch (Vorlane::CVorlException& e) {
        EXPECT_EQ(e.GetHResult(), E_VORL_ASSERTION);
        EXPECT_EQ(e.GetDescription(), CStringW(L"This condition is false:\n\n   'value1 % commonDivisor == 0'"));
        // The text holds the line of the check in mathex.cpp, so moving that check means changing
        // the number here.
        EXPECT_EQ(e.GetSource(), std::wstring(L"Function: 'GreatestCommonDivisor()'   \n"
                                              L"File: 'tools/common/math/mathex.cpp'   \nLine: 143"));
    }
}

// INT_MIN with -1 is included because that division overflows int and faults on x86.
INSTANTIATE_TEST_SUITE_P(Cases, GreatestCommonDivisorRejects,
                         ::testing::Values(RejectedCase{0, 5}, RejectedCase{5, 0}, RejectedCase{0, 0},
                                           RejectedCase{INT_MIN, -1}, RejectedCase{-1, INT_MIN}));

} // namespace
