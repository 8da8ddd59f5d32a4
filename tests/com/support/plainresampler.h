// A plain evaluation of the resampler's defining formula, written without the engine's streaming code:
// output m is the filtered input at tau(m) = nc / 2 + startOffset + m * M / L input periods, taken down to
// a multiple of 1 / L. Its newest sample is input nc / 2 + floor(tau(m)) and its branch trunc(L * frac(tau(m)));
// a start before the first input uses branch 0 with input nc / 2. Exact integer arithmetic, for integral
// M and start offsets in quarters.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace PlainResampler {

struct Timing
{
    int interpolation;     // L
    int decimation;        // M
    int numFiltCoeff;      // nc
    int startQuarters;     // startOffset * 4
};

struct OutputPosition
{
    int64_t newestInput;
    int branch;
};

inline OutputPosition PositionOf(const Timing& t, int64_t m)
{
    // Everything in quarters of an up-sampled period: 4 * (nc / 2 + startOffset) * L + 4 * m * M.
    const int64_t phase4 = (2 * int64_t(t.numFiltCoeff) + t.startQuarters) * t.interpolation + 4 * m * t.decimation;
    const int64_t warm = t.numFiltCoeff / 2;
    if (phase4 < 0)
        return {warm, 0};
    const int64_t whole = phase4 / (4 * int64_t(t.interpolation));
    const int64_t rest4 = phase4 - whole * 4 * t.interpolation;
    return {warm + whole, static_cast<int>(rest4 / 4)};
}

// acc = (...((0 + x[i] * h[0]) + x[i - 1] * h[1]) ...); newest points at x[i], and the nc - 1 samples
// before it must be readable.
template <typename TIn>
double DotProduct(const std::vector<double>& taps, const TIn* newest)
{
    double acc = 0.0;
    for (size_t k = 0; k < taps.size(); ++k) {
        const double product = static_cast<double>(*(newest - k)) * taps[k];
        acc = acc + product;
    }
    return acc;
}

// The input behind nc - 1 zeros: the history before the first sample.
template <typename TIn>
std::vector<TIn> PadWithSilence(const std::vector<TIn>& input, int numFiltCoeff)
{
    std::vector<TIn> padded(static_cast<size_t>(numFiltCoeff) - 1 + input.size(), TIn(0));
    std::copy(input.begin(), input.end(), padded.begin() + (numFiltCoeff - 1));
    return padded;
}

// Every output whose newest sample lies within the input.
template <typename TOut, typename TIn>
std::vector<TOut> Resample(const std::vector<std::vector<double>>& bank, const Timing& t, const std::vector<TIn>& input)
{
    const std::vector<TIn> padded = PadWithSilence(input, t.numFiltCoeff);
    const TIn* first = padded.data() + (t.numFiltCoeff - 1);
    std::vector<TOut> output;
    for (int64_t m = 0;; ++m) {
        const OutputPosition p = PositionOf(t, m);
        if (p.newestInput >= static_cast<int64_t>(input.size()))
            break;
        output.push_back(static_cast<TOut>(DotProduct(bank[p.branch], first + p.newestInput)));
    }
    return output;
}

} // namespace PlainResampler
