/*
 * Checks the design of a resampling filter step by step: reducing the rate factors, choosing the
 * Kaiser window's beta and length, planning the taps per branch, and filling the bank of branches.
 * Most expected values are worked by hand or recomputed here from the defining expressions. Many
 * comparisons are exact, so a change in the order of floating-point operations can fail them even
 * where the mathematics is the same. The bank tests feed the planned design into FillFilterBank,
 * so an error in planning can show up there too.
 */
#include "com/com/detail/filterdesign.h"

#include "tests/com/support/designparameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using EngineTest::DesignParameters;

struct NormalizeCase
{
    int L;
    double M;
    int expectedL;
    double expectedM;
};

class NormalizeFactorsTable : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeFactorsTable, ReducesAndBoundsThePair)
{
    const NormalizeCase& c = GetParam();
    int L = c.L;
    double M = c.M;
    NormalizeFactors(L, M);
    EXPECT_EQ(L, c.expectedL);
    EXPECT_DOUBLE_EQ(M, c.expectedM);
}

// A common divisor is taken out when M is whole or nearly so: 6 and 4.000000001 share 2 and become
// 3 and 2.0000000005, while 4 and 2.5 stay as they are. An L above 1000000 is cut to that bound
// and M shrinks in proportion, which keeps the ratio. M itself ends up between 0.001 and 1e7.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeFactorsTable,
    ::testing::Values(NormalizeCase{3, 6.0, 1, 2.0}, NormalizeCase{1, 2.0, 1, 2.0}, NormalizeCase{4, 2.5, 4, 2.5},
                      NormalizeCase{6, 4.000000001, 3, 2.0000000005}, NormalizeCase{147, 160.0, 147, 160.0},
                      NormalizeCase{2000001, 4.0, 1000000, 1.9999990000005}, NormalizeCase{0, 5.0, 1, 5.0},
                      NormalizeCase{1, 0.0, 1, 0.001}, NormalizeCase{1, 2e7, 1, 1e7},
                      // Beyond the int range M is not reduced (its truncation would be undefined).
                      NormalizeCase{4, 1e12, 4, 1e7}, NormalizeCase{4, -1e12, 4, 0.001}));

// Kept out of the table because NaN equals nothing, itself included, so the comparison of M there
// could not pass.
TEST(NormalizeFactors, LetsANotANumberFactorPass)
{
    int L = 2;
    double M = std::numeric_limits<double>::quiet_NaN();
    NormalizeFactors(L, M);
    EXPECT_EQ(L, 2);
    EXPECT_TRUE(std::isnan(M));
}

// The row at attenuation 50 settles which expression owns that boundary: (50 - 8.71) * 0.1102 =
// 4.550158, whereas the expression for lower attenuations would give about 4.534. At 21 and below
// beta is 0.
struct KaiserCase
{
    double attenuation;
    double transitionWidth;
    double expectedBeta;
    int expectedLength;
};

class KaiserParametersTable : public ::testing::TestWithParam<KaiserCase> {};

TEST_P(KaiserParametersTable, GiveBetaAndAnOddLength)
{
    const KaiserCase& c = GetParam();
    // An impossible start value, so that a beta left unwritten also fails the rows that expect 0.
    double beta = -1.0;
    EXPECT_EQ(CalcKaiserParameters(c.attenuation, c.transitionWidth, beta), c.expectedLength);
    EXPECT_NEAR(beta, c.expectedBeta, 5e-7);
}

// Lengths by hand: 1 + 2 * floor((A - 8) / (28.72 * width)).
INSTANTIATE_TEST_SUITE_P(Cases, KaiserParametersTable,
                         ::testing::Values(KaiserCase{80, 0.05, 7.856158, 101}, KaiserCase{80, 0.1 / 3, 7.856158, 151},
                                           KaiserCase{80, 0.025, 7.856158, 201}, KaiserCase{50, 0.05, 4.550158, 59},
                                           KaiserCase{21, 0.05, 0.0, 19}, KaiserCase{20, 0.25, 0.0, 3},
                                           KaiserCase{140, 0.005, 14.468158, 1839},
                                           KaiserCase{30, 0.05, 2.1166249, 31}));

// The order of the operations is part of the result: these are the defining expressions,
// evaluated in the order given, and must match to the last bit.
TEST(DesignArithmetic, FollowsTheGivenOrderOfOperations)
{
    double beta = 0.0;
    CalcKaiserParameters(80, 0.05, beta);
    EXPECT_EQ(beta, (80 - 8.71) * 0.1102);
    CalcKaiserParameters(30, 0.05, beta);
    EXPECT_EQ(beta, std::pow(30.0 - 21, 0.4) * 0.5842 + (30.0 - 21) * 0.07886);
    // The width is the difference of two rounded quotients, 1.1 / 4 - 0.9 / 4; folding it into a
    // single fraction could change the last bit.
    const FilterDesign design = PlanFilterDesign(1, 2.0, 80, 0.9);
    EXPECT_EQ(design.transitionWidth, (2.0 - 0.9) / (2.0 + 2.0) - 0.9 / (2.0 + 2.0));
    int L = 2000001;
    double M = 4.0;
    NormalizeFactors(L, M);
    EXPECT_EQ(M, (1000000.0 / 2000001) * 4.0);
}

// In these rows expectedD is the larger of L and M. expectedNc is the length divided by L, rounded
// down and then up to an even number: 151 / 2 gives 75 and so 76, while 201 / 4 gives 50 and
// stays.
struct DesignCase
{
    int L;
    double M;
    double attenuation;
    double percentPass;
    int expectedL;
    double expectedM;
    double expectedD;
    double expectedWidth;
    int expectedLength;
    int expectedNc;
};

class DesignChainTable : public ::testing::TestWithParam<DesignCase> {};

TEST_P(DesignChainTable, HoldsTheWorkedValues)
{
    const DesignCase& c = GetParam();
    const FilterDesign design = PlanFilterDesign(c.L, c.M, c.attenuation, c.percentPass);
    EXPECT_EQ(design.interpolationFactor, c.expectedL);
    EXPECT_EQ(design.decimationFactor, c.expectedM);
    EXPECT_EQ(design.designFactor, c.expectedD);
    // Only the width needs a tolerance, as its expected value is a rounded decimal. The band edges
    // are recomputed by the same expressions: for D = 2 and 0.9 they are 0.225 and 0.275, which
    // lie 0.05 apart.
    EXPECT_NEAR(design.transitionWidth, c.expectedWidth, 1e-15);
    EXPECT_EQ(design.passFreq, c.percentPass / (2 * c.expectedD));
    EXPECT_EQ(design.stopFreq, (2.0 - c.percentPass) / (2 * c.expectedD));
    double beta = 0.0;
    EXPECT_EQ(CalcKaiserParameters(c.attenuation, design.transitionWidth, beta), c.expectedLength);
    EXPECT_EQ(design.beta, beta);
    EXPECT_EQ(design.numFiltCoeff, c.expectedNc);
    EXPECT_EQ(design.numTotalTaps, int64_t(c.expectedNc) * c.expectedL);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DesignChainTable,
    ::testing::Values(DesignCase{1, 2.0, 80, 0.9, 1, 2.0, 2, 0.05, 101, 102},
                      DesignCase{3, 6.0, 80, 0.9, 1, 2.0, 2, 0.05, 101, 102},
                      DesignCase{2, 3.0, 80, 0.9, 2, 3.0, 3, 0.1 / 3, 151, 76},
                      DesignCase{4, 1.0, 80, 0.9, 4, 1.0, 4, 0.025, 201, 50},
                      DesignCase{1, 1.0, 80, 0.9, 1, 1.0, 1, 0.1, 51, 52},
                      DesignCase{1, 2.0, 20, 0.5, 1, 2.0, 2, 0.25, 3, 4},
                      DesignCase{1, 2.0, 50, 0.9, 1, 2.0, 2, 0.05, 59, 60},
                      DesignCase{1, 2.0, 140, 0.99, 1, 2.0, 2, 0.005, 1839, 1840},
                      // A quotient of 0 or 1 per branch gives 2 taps.
                      DesignCase{100, 1.0, 20, 0.5, 100, 1.0, 100, 0.005, 167, 2}));

class DesignBoundTable : public ::testing::TestWithParam<DesignParameters> {};

// A design over the bound is reported by zero taps per branch, while the total still shows a value
// above the bound. The NaN row must end the same way.
TEST_P(DesignBoundTable, MarksDesignsBeyondTheTapBound)
{
    const DesignParameters& c = GetParam();
    const FilterDesign design = PlanFilterDesign(c.L, c.M, c.attenuation, c.percentPass);
    EXPECT_GT(design.numTotalTaps, kMaxFilterTaps);
    EXPECT_EQ(design.numFiltCoeff, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DesignBoundTable,
                         ::testing::Values(DesignParameters{1, 1e7, 140, 0.99}, DesignParameters{1, 1e5, 140, 0.99},
                                           DesignParameters{1, 1e6, 80, 0.9}, DesignParameters{1, 1e7, 80, 0.9},
                                           DesignParameters{1000000, 1.0, 140, 0.99},
                                           DesignParameters{1, std::numeric_limits<double>::quiet_NaN(), 80, 0.9}));

// The accepting side of the bound. The largest total here is about 16.5 million taps, from M =
// 18000 at attenuation 140; the smallest rejected finite design in the table above needs about 50
// million.
TEST(DesignBound, AdmitsLargeFactors)
{
    EXPECT_LE(PlanFilterDesign(1, 300000, 80, 0.9).numTotalTaps, kMaxFilterTaps);
    EXPECT_LE(PlanFilterDesign(300000, 1.0, 80, 0.9).numTotalTaps, kMaxFilterTaps);
    EXPECT_LE(PlanFilterDesign(1, 18000, 140, 0.99).numTotalTaps, kMaxFilterTaps);
}

TEST(BesselI0, FollowsItsSeriesAndIsZeroWhenNotFinite)
{
    EXPECT_EQ(BesselI0(0.0), 1.0);
    // The values of the series with its stopping rule, not of the function itself.
    EXPECT_EQ(BesselI0(1.0), 1.2660658772786457);
    // This argument is the beta for attenuation 80, so the value is the divisor that normalises
    // the window in most of the bank cases.
    EXPECT_EQ(BesselI0(7.856158), 373.7796430285843);
    EXPECT_EQ(BesselI0(std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_EQ(BesselI0(std::numeric_limits<double>::quiet_NaN()), 0.0);
}

// The prototype written position by position from its definition, then split into branches.
FilterBank PlainBank(int nc, int L, double D, double beta)
{
    const double pi = 3.141592653589793;
    const int N = nc * L;
    const int half = N / 2;
    std::vector<double> h(N);
    for (int p = 0; p < N; ++p) {
        // Positions run from -half to half - 1, so the first one has no mirror image. Working with
        // the distance n gives both sides of the centre identical bits.
        const int offset = p - half;
        const int n = offset < 0 ? -offset : offset;
        // The general expression would divide zero by zero here; L / D is its limit.
        if (offset == 0) {
            h[p] = L / D;
        } else {
            const double r = n * (1.0 / half);
            const double a = 1.0 - r * r;
            // At the outer end r is 1 up to rounding, so a may fall slightly below zero and must
            // not reach the square root. Multiplying by reciprocals is deliberate, since the
            // result is compared bit for bit.
            const double w = BesselI0((a > 0 ? std::sqrt(a) : 0.0) * beta) * (1.0 / BesselI0(beta));
            h[p] = std::sin(pi / D * n) * L / (n * pi) * w;
        }
    }
    FilterBank bank(L, std::vector<double>(nc));
    // Branch b takes every L-th tap starting at b: with L = 2, branch 1 gets h[1], h[3] and so on.
    // Scaling each branch to a sum of 1 keeps a constant signal at its level whichever branch
    // computes the output.
    for (int b = 0; b < L; ++b) {
        double sum = 0.0;
        for (int t = 0; t < nc; ++t)
            sum = sum + h[t * L + b];
        for (int t = 0; t < nc; ++t)
            bank[b][t] = (1.0 / sum) * h[t * L + b];
    }
    return bank;
}

class FilterBankTable : public ::testing::TestWithParam<DesignParameters> {};

TEST_P(FilterBankTable, MatchesThePrototypeSplitIntoNormalisedBranches)
{
    const DesignParameters& c = GetParam();
    const FilterDesign design = PlanFilterDesign(c.L, c.M, c.attenuation, c.percentPass);
    FilterBank bank(3, std::vector<double>(7, 99.0));  // stale content must not survive
    FillFilterBank(bank, design.numFiltCoeff, design.interpolationFactor, design.designFactor, design.beta);
    const FilterBank expected =
        PlainBank(design.numFiltCoeff, design.interpolationFactor, design.designFactor, design.beta);
    ASSERT_EQ(bank.size(), expected.size());
    for (size_t b = 0; b < bank.size(); ++b) {
        EXPECT_EQ(bank[b], expected[b]) << "branch " << b;
        double sum = 0.0;
        for (double tap : bank[b])
            sum += tap;
        // The sum is exact only up to rounding, because every tap was rounded again when it was
        // scaled.
        EXPECT_NEAR(sum, 1.0, 1e-12);
    }
}

// The attenuations reach all three beta ranges: 60 and 80 the upper one, 35 the middle one, and 20
// gives beta 0, where the window is flat.
INSTANTIATE_TEST_SUITE_P(Cases, FilterBankTable,
                         ::testing::Values(DesignParameters{1, 2.0, 80, 0.9}, DesignParameters{2, 3.0, 80, 0.9},
                                           DesignParameters{4, 1.0, 80, 0.9}, DesignParameters{147, 160.0, 80, 0.9},
                                           DesignParameters{160, 147.0, 60, 0.8}, DesignParameters{1, 2.0, 20, 0.5},
                                           DesignParameters{3, 1.0, 35, 0.5}));

// With 102 taps the centre is tap 51, close to L / D = 0.5. Tap 0 is about -1 / (51 * pi) divided
// by BesselI0(beta), and is checked by value because the symmetry loop, which pairs taps 1 to 50
// with 101 to 52, leaves it out.
TEST(FilterBank, HoldsTheWorkedTapsForHalfRate)
{
    const FilterDesign design = PlanFilterDesign(1, 2.0, 80, 0.9);
    FilterBank bank;
    FillFilterBank(bank, design.numFiltCoeff, 1, design.designFactor, design.beta);
    ASSERT_EQ(bank.size(), 1u);
    EXPECT_NEAR(bank[0][51], 0.49999488898, 1e-11);
    EXPECT_NEAR(bank[0][0], -1.6697823528e-05, 1e-15);
    for (int j = 1; j < 51; ++j)
        EXPECT_EQ(bank[0][51 + j], bank[0][51 - j]) << j;
}

TEST(FilterBank, IsAUnitImpulseWithinRoundingWithoutRateChange)
{
    const FilterDesign design = PlanFilterDesign(1, 1.0, 80, 0.9);
    FilterBank bank;
    FillFilterBank(bank, design.numFiltCoeff, 1, design.designFactor, design.beta);
    // With D = 1 the sine is taken at whole multiples of pi, where the rounded pi leaves tiny
    // residues instead of zeros; hence the tolerance.
    for (int t = 0; t < design.numFiltCoeff; ++t)
        EXPECT_NEAR(bank[0][t], t == design.numFiltCoeff / 2 ? 1.0 : 0.0, 1e-15) << t;
}

} // namespace
