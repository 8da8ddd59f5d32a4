// The span kernel for a regular schedule, included by the lane kernel. The regular outputs are cut into
// kWidth spans of whole periods, one span per lane: the outputs at the same place of every span share
// their branch and lie one span length apart. Row r of the span-interleaved window holds window[r],
// window[r + span], ... window[r + (kWidth - 1) * span], so one aligned load gives every lane its sample;
// unaligned vector loads, which cross a cache line at most offsets, are avoided altogether.
#pragma once

#include "com/com/detail/kernel/duelist.h"

namespace {

// Where the spans lie: outputs first .. first + kWidth * perSpan - 1 of the due list.
struct SpanLayout
{
    size_t first;
    size_t perSpan;      // outputs per span, whole periods
    size_t span;         // samples per span
    int32_t firstRow;    // window index of row 0: the oldest sample of the first output
    size_t rows;
};

template <class Isa>
double* AlignedRows(double* scratch)
{
    constexpr uintptr_t kBytes = sizeof(double) * Isa::kWidth;
    const uintptr_t address = reinterpret_cast<uintptr_t>(scratch);
    return reinterpret_cast<double*>((address + kBytes - 1) & ~(kBytes - 1));
}

// The layout of the largest span block the regular part of the list and the scratch allow; perSpan is
// 0 when none fits.
template <class Isa>
SpanLayout PlanSpans(const Job& job)
{
    constexpr size_t W = Isa::kWidth;
    const size_t L = static_cast<size_t>(job.numBranches);
    const size_t first = job.regularFrom;
    SpanLayout none{0, 0, 0, 0, 0};
    if (first == SIZE_MAX || first >= job.count || job.count - first < W * L || job.stride < 1)
        return none;
    const size_t periods = (job.count - first) / (W * L);
    SpanLayout layout{first, periods * L, periods * static_cast<size_t>(job.stride),
                      DueAt(job, first).newest - (job.numTaps - 1), 0};
    layout.rows = static_cast<size_t>(DueAt(job, first + layout.perSpan - 1).newest - layout.firstRow) + 1;
    if (layout.rows * W + W > job.scratchSize)
        return none;
    return layout;
}

template <class Isa>
void InterleaveSpans(const Job& job, const SpanLayout& layout, double* rows)
{
    constexpr size_t W = Isa::kWidth;
    const double* lane[W];
    for (size_t j = 0; j < W; ++j)
        lane[j] = job.window + layout.firstRow + j * layout.span;
    for (size_t r = 0; r < layout.rows; ++r) {
        for (size_t j = 0; j < W; ++j)
            rows[j] = lane[j][r];
        rows += W;
    }
}

// Groups outputs of one branch, rows stride apart, the first one's newest sample in row newestRow.
template <class Isa, int Groups>
void SpanBlock(const double* rows, size_t newestRow, size_t stride, const double* taps, int32_t numTaps,
               double* result)
{
    using V = typename Isa::Vector;
    constexpr size_t W = Isa::kWidth;
    V acc[Groups];
    for (int g = 0; g < Groups; ++g)
        acc[g] = Isa::Zero();
    const double* p = rows + newestRow * W;
    const size_t step = stride * W;
    for (int32_t k = 0; k < numTaps; ++k) {
        const V h = Isa::Broadcast(taps[k]);
        for (int g = 0; g < Groups; ++g)
            acc[g] = Isa::Add(acc[g], Isa::Mul(Isa::LoadAligned(p + g * step), h));
        p -= W;
    }
    for (int g = 0; g < Groups; ++g)
        Isa::Store(result + g * W, acc[g]);
}

template <class Isa>
void SpanBlockOf(int groups, const double* rows, size_t newestRow, size_t stride, const double* taps,
                 int32_t numTaps, double* result)
{
    static_assert(Isa::kGroups == 8, "one case per group count");
    switch (groups) {
    case 8: SpanBlock<Isa, 8>(rows, newestRow, stride, taps, numTaps, result); break;
    case 7: SpanBlock<Isa, 7>(rows, newestRow, stride, taps, numTaps, result); break;
    case 6: SpanBlock<Isa, 6>(rows, newestRow, stride, taps, numTaps, result); break;
    case 5: SpanBlock<Isa, 5>(rows, newestRow, stride, taps, numTaps, result); break;
    case 4: SpanBlock<Isa, 4>(rows, newestRow, stride, taps, numTaps, result); break;
    case 3: SpanBlock<Isa, 3>(rows, newestRow, stride, taps, numTaps, result); break;
    case 2: SpanBlock<Isa, 2>(rows, newestRow, stride, taps, numTaps, result); break;
    default: SpanBlock<Isa, 1>(rows, newestRow, stride, taps, numTaps, result); break;
    }
}

// Computes the outputs of the span block and returns how many: kWidth * perSpan from layout.first on.
template <class Isa>
size_t ComputeSpans(const Job& job, const SpanLayout& layout)
{
    constexpr size_t W = Isa::kWidth;
    constexpr size_t G = Isa::kGroups;
    const size_t L = static_cast<size_t>(job.numBranches);
    double* const out = job.out + layout.first;
    double* const rows = AlignedRows<Isa>(job.scratch);
    InterleaveSpans<Isa>(job, layout, rows);

    const size_t members = layout.perSpan / L;
    const size_t stride = static_cast<size_t>(job.stride);
    alignas(64) double result[G * W];
    for (size_t i = 0; i < L; ++i) {
        const DueOutput head = DueAt(job, layout.first + i);
        const double* taps = job.branches[head.branch];
        const size_t newestRow = static_cast<size_t>(head.newest - layout.firstRow);
        for (size_t member = 0; member < members; member += G) {
            const size_t groups = members - member < G ? members - member : G;
            SpanBlockOf<Isa>(static_cast<int>(groups), rows, newestRow + member * stride, stride, taps,
                             job.numTaps, result);
            for (size_t g = 0; g < groups; ++g) {
                double* target = out + i + (member + g) * L;
                for (size_t j = 0; j < W; ++j)
                    target[j * layout.perSpan] = result[g * W + j];
            }
        }
    }
    return W * layout.perSpan;
}

} // namespace
