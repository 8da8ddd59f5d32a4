/*
 * Plans and fills the low-pass filter bank of a resampler with factors L and M. PlanFilterDesign
 * does the sizing: it normalises the factors, places the band edges around the cut-off, and takes
 * beta and the length from Kaiser's formulas, without allocating. FillFilterBank then turns that
 * plan's numFiltCoeff, factors and beta into taps. It needs an even numFiltCoeff, and a plan
 * within kMaxFilterTaps, since it computes the tap count as an int.
 */
#include "com/com/detail/filterdesign.h"

#include "tools/common/math/mathex.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kMaxInterpolationFactor = 1000000;
constexpr double kMaxDecimationFactor = 1e7;
constexpr double kMinDecimationFactor = 0.001;

// Kaiser's length estimate uses 28.72, slightly more than 4 pi * 2.285.
constexpr double kKaiserLengthConstant = 28.72;

// (A - 8) / (transitionWidth * -28.72): minus half the filter length less one.
double KaiserLengthQuotient(double attenuation, double transitionWidth)
{
    return (attenuation - 8) / (transitionWidth * -kKaiserLengthConstant);
}

// M truncated toward zero; 0 (no reduction) when M lies outside the int range or is not a number.
int TruncatedFactor(double decimationFactor)
{
    // Converting an out-of-range double to int is undefined, so the range is tested first; the
    // negated form also catches NaN.
    if (!(decimationFactor > -2147483649.0 && decimationFactor < 2147483648.0))
        return 0;
    return static_cast<int>(decimationFactor);
}

} // namespace

void NormalizeFactors(int& interpolationFactor, double& decimationFactor)
{
    const int truncated = TruncatedFactor(decimationFactor);
    // A fraction below 1e-8 counts as integral, so L = 320, M = 294 becomes 160 and 147. An M just
    // under an integer, such as 2.9999, truncates to 2 and is not reduced.
    if (1e-8 > decimationFactor - truncated && interpolationFactor != 0 && truncated != 0) {
        const int divisor = GreatestCommonDivisor(interpolationFactor, truncated);
        interpolationFactor = interpolationFactor / divisor;
        decimationFactor = decimationFactor / divisor;
    }
    // M must be scaled while L still has its old value: L = 4000000, M = 2.5 gives M = 0.625, then
    // L = 1000000.
    if (interpolationFactor > kMaxInterpolationFactor)
        decimationFactor = (1000000.0 / interpolationFactor) * decimationFactor;
    if (interpolationFactor > kMaxInterpolationFactor)
        interpolationFactor = kMaxInterpolationFactor;
    if (interpolationFactor < 1)
        interpolationFactor = 1;
    // NaN fails both comparisons and passes through unchanged.
    if (decimationFactor > kMaxDecimationFactor)
        decimationFactor = kMaxDecimationFactor;
    else if (decimationFactor < kMinDecimationFactor)
        decimationFactor = kMinDecimationFactor;
}

int CalcKaiserParameters(double attenuation, double transitionWidth, double& beta)
{
    // Below 21 dB beta stays 0, which makes the window rectangular.
    beta = 0.0;
    if (attenuation >= 50)
        beta = (attenuation - 8.71) * 0.1102;
    if (attenuation >= 21 && attenuation < 50)
        beta = std::pow(attenuation - 21, 0.4) * 0.5842 + (attenuation - 21) * 0.07886;
    // k is negative for attenuations above 8: 80 dB with width 0.1 gives -25.07, truncated to -25,
    // hence length 51.
    const int k = static_cast<int>(KaiserLengthQuotient(attenuation, transitionWidth));
    return 1 - 2 * k;
}

double BesselI0(double x)
{
    if (!std::isfinite(x))
        return 0.0;
    const double x2 = x * x;
    double sum = 1.0;
    double term = 1.0;
    double k2 = 0.0;
    // Each term follows from the last by x^2 / (2k)^2; x = 2 gives 1, 1, 0.25, 0.028 and so on,
    // until a term no longer exceeds 1e-7 of the sum.
    do {
        k2 = k2 + 2.0;
        term = term * (x2 / (k2 * k2));
        sum = sum + term;
    } while (term > sum * 1e-7);
    return sum;
}

FilterDesign PlanFilterDesign(int interpolationFactor, double decimationFactor, double attenuation,
                              double percentPass)
{
    FilterDesign design;
    NormalizeFactors(interpolationFactor, decimationFactor);
    design.interpolationFactor = interpolationFactor;
    design.decimationFactor = decimationFactor;
    // std::max keeps a NaN factor, which the length bound below then refuses.
    design.designFactor = std::max(decimationFactor, static_cast<double>(interpolationFactor));
    const double d = design.designFactor;
    // Both edges lie equally far from 1 / (2D): D = 1 and percentPass 0.9 give 0.45 and 0.55.
    design.passFreq = percentPass / (d + d);
    design.stopFreq = (2.0 - percentPass) / (d + d);
    design.transitionWidth = design.stopFreq - design.passFreq;

    // The length 1 - 2k must fit an int before it is computed as one; NaN fails the comparison.
    const double quotient = KaiserLengthQuotient(attenuation, design.transitionWidth);
    // A zero width, from percentPass = 1, yields minus infinity at usual attenuations and is
    // refused here too.
    if (!(quotient > -1073741823.0)) {
        design.numTotalTaps = kMaxFilterTaps + 1;
        return design;
    }
    const int numTotal = CalcKaiserParameters(attenuation, design.transitionWidth, design.beta);
    const int q = numTotal / interpolationFactor;
    // Rounding up to even puts the prototype's centre on a whole position for any L; 51 taps at L
    // = 1 become 52.
    int numFiltCoeff = q + q % 2;
    if (numFiltCoeff < 2)
        numFiltCoeff = 2;
    // Widened before multiplying, as the rounded-up product can exceed an int.
    design.numTotalTaps = static_cast<int64_t>(numFiltCoeff) * interpolationFactor;
    if (design.numTotalTaps <= kMaxFilterTaps)
        design.numFiltCoeff = numFiltCoeff;
    return design;
}

void FillFilterBank(FilterBank& bank, int numFiltCoeff, int interpolationFactor, double designFactor, double beta)
{
    const int L = interpolationFactor;
    bank.resize(L);
    for (std::vector<double>& branch : bank)
        branch.resize(numFiltCoeff, 0.0);
    auto at = [&bank, L](int position) -> double& { return bank[position % L][position / L]; };

    const int half = (numFiltCoeff * L) / 2;
    const double invI0Beta = 1.0 / BesselI0(beta);
    const double invHalf = 1.0 / half;
    const double piOverD = kPi / designFactor;

    // Stops short of the centre, where n = 0 would divide by zero.
    for (int k = 0; k < half; ++k) {
        const int n = half - k;
        const double r = n * invHalf;
        const double a = 1.0 - r * r;
        // Rounding can push r slightly above 1 at the outer end, making a negative.
        const double s = a > 0 ? std::sqrt(a) : 0.0;
        const double window = BesselI0(s * beta) * invI0Beta;
        at(k) = std::sin(piOverD * n) * L / (n * kPi) * window;
    }
    // The limit of the sine quotient at n = 0, where the window is 1.
    at(half) = L / designFactor;
    // Mirrors the finished half. With 4 taps and L = 2, half is 4: positions 5, 6, 7 copy 3, 2, 1,
    // and position 0 has no partner.
    for (int j = 1; j < half; ++j)
        at(half + j) = at(half - j);

    // With unit sums, a constant input keeps its level whichever branch computes the output.
    for (std::vector<double>& branch : bank) {
        double sum = 0.0;
        for (double tap : branch)
            sum = sum + tap;
        const double scale = 1.0 / sum;
        for (double& tap : branch)
            tap = scale * tap;
    }
}
