// Design of the resampler's anti-aliasing filter: factor normalisation, Kaiser window parameters and the
// multi-phase filter bank. Independent of the sample types.
#pragma once

#include <cstdint>
#include <vector>

using FilterBank = std::vector<std::vector<double>>;

// Reduces L/M by their common divisor when M is integral and bounds both (L to 1 ... 1000000,
// M to 0.001 ... 1e7, keeping L/M when L is clamped).
void NormalizeFactors(int& interpolationFactor, double& decimationFactor);

// Kaiser's beta for the attenuation (written through beta) and the total filter length (returned, odd).
// The caller makes sure the length fits an int (see FilterDesign::numTotalTaps).
int CalcKaiserParameters(double attenuation, double transitionWidth, double& beta);

// The modified Bessel function of the first kind, order zero, by its power series; 0 for a non-finite x.
double BesselI0(double x);

// Everything the design chain derives from the four parameters, before anything is stored or allocated.
struct FilterDesign
{
    int interpolationFactor = 1;     // L after normalisation
    double decimationFactor = 1.0;   // M after normalisation
    double designFactor = 1.0;       // D, the larger of M and L
    double passFreq = 0.0;
    double stopFreq = 0.0;
    double transitionWidth = 0.0;
    // Taps of the whole prototype filter, nc * L; larger than kMaxFilterTaps when the length would not
    // fit an int. Only when it is within kMaxFilterTaps are beta and numFiltCoeff set.
    int64_t numTotalTaps = 0;
    double beta = 0.0;
    int numFiltCoeff = 0;            // nc, taps per branch
};

// The largest prototype filter the engine designs: 2^24 taps, a bank of 128 MiB (and up to 256 MiB of
// history at L = 1), already about 50 ms of arithmetic per output sample. The filter needs about
// 50 * D taps at 80 dB with passband 0.9 and 920 * D at 140 dB with 0.99, so the bound admits a rate
// change of D = 300000 at the first design and 18000 at the most demanding one.
constexpr int64_t kMaxFilterTaps = int64_t(1) << 24;

// Steps 1 to 5 of the design chain on copies of the parameters.
FilterDesign PlanFilterDesign(int interpolationFactor, double decimationFactor, double attenuation,
                              double percentPass);

// Fills the bank with L branches of nc taps: the Kaiser-windowed ideal low-pass of cut-off 1 / (2D) and
// gain L, position p stored as tap p / L of branch p % L, every branch normalised to sum 1.
void FillFilterBank(FilterBank& bank, int numFiltCoeff, int interpolationFactor, double designFactor, double beta);
