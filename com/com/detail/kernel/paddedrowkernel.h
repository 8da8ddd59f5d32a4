// One period per lane from a bank with zeros around every branch (Job::tapPadding): the families of a
// shared-row block take every row of the block, also the rows above a family's newest and below its
// oldest, there with a zero tap. Such a term is +0 or -0 for a finite sample and leaves the sum as it is
// (a sum that starts at +0 never becomes -0, and s + 0 = s otherwise), so the sums keep the bits of
// the defining order, with one loop and no test per row and family. A sample that is not finite would
// turn a zero tap's term into NaN: a window that holds one is left to the exact edges.
#pragma once

#include "com/com/detail/kernel/spankernel.h"

namespace {

// Whether the window holds finite samples only: their products with 0 are NaN exactly where a sample is
// infinite or NaN. Four sums, so that the adds do not wait on each other.
template <class Isa>
bool WindowFinite(const double* window, size_t windowSize)
{
    using V = typename Isa::Vector;
    constexpr size_t W = Isa::kWidth;
    const V zero = Isa::Zero();
    V check[4] = {zero, zero, zero, zero};
    size_t t = 0;
    for (; t + 4 * W <= windowSize; t += 4 * W)
        for (size_t u = 0; u < 4; ++u)
            check[u] = Isa::Add(check[u], Isa::Mul(Isa::Load(window + t + u * W), zero));
    double rest = 0.0;
    for (; t < windowSize; ++t)
        rest = rest + window[t] * 0.0;
    alignas(64) double lanes[W];
    Isa::Store(lanes, Isa::Add(Isa::Add(check[0], check[1]), Isa::Add(check[2], check[3])));
    for (size_t j = 0; j < W; ++j)
        rest = rest + lanes[j];
    return rest == rest;
}

// SharedRowBlock's sums from finite rows where the families' newest rows lie at most the padding apart,
// for the listed outputs heads[0 .. Families - 1], whose newest samples lie firstRow rows after the
// window's start; stored as StoreRun stores kSums neighbouring outputs in every lane.
template <class Isa, int Families>
__attribute__((noinline)) void PaddedSharedRowBlock(const double* rows, const DueOutput* heads, int32_t firstRow,
                                                    const double* const* branches, int32_t numTaps, double* out,
                                                    size_t laneStride, size_t reach)
{
    static_assert(Families == kSums, "one run of outputs per lane");
    using V = typename Isa::Vector;
    constexpr size_t W = Isa::kWidth;
    const ptrdiff_t n = numTaps;
    const ptrdiff_t low = heads[0].newest - firstRow;
    const ptrdiff_t top = heads[Families - 1].newest - firstRow;
    // Family f takes row top - i with its tap newest - top + i; the first row starts the sums (at least
    // one row is taken: numTaps >= 1).
    const double* q[Families];
    for (int f = 0; f < Families; ++f)
        q[f] = branches[heads[f].branch] + (heads[f].newest - firstRow - top);
    const double* x = rows + top * static_cast<ptrdiff_t>(W);
    const V first = Isa::LoadAligned(x);
    V acc[Families];
    for (int f = 0; f < Families; ++f)
        acc[f] = Isa::Add(Isa::Zero(), Isa::Mul(first, Isa::Broadcast(q[f][0])));
    const ptrdiff_t count = top - low + n;
    // Two rows per pass: half the loop overhead, with the same terms in the same order.
#pragma GCC unroll 2
    for (ptrdiff_t i = 1; i < count; ++i) {
        const V row = Isa::LoadAligned(x - i * static_cast<ptrdiff_t>(W));
        for (int f = 0; f < Families; ++f)
            acc[f] = Isa::Add(acc[f], Isa::Mul(row, Isa::Broadcast(q[f][i])));
    }
    StoreRun<Isa>(acc, out, laneStride, reach);
}

// The span block of one period per lane (perSpan = L, at least kSums) from a padded bank: blocks of
// kSums neighbouring families, the last one overlapping the one before (an output comes out the same in
// either block), each block's sums stored at once as a run of eight outputs per lane. False, with
// nothing done, where the job is not of that kind, a block's newest rows lie further apart than the
// padding or the window holds a sample that is not finite.
template <class Isa>
bool ComputeOnePeriodPerLane(const Job& job, const SpanLayout& layout)
{
    constexpr size_t F = kSums;
    const size_t L = static_cast<size_t>(job.numBranches);
    if (job.tapPadding == 0 || layout.perSpan != L || L < F)
        return false;
    // The families' heads are listed: the first period of the span block lies in the list.
    if (layout.first + L > job.listed)
        return false;
    const DueOutput* const heads = job.due + layout.first;
    for (size_t block = 0; block < L; block += F) {
        const size_t i = block + F <= L ? block : L - F;
        if (heads[i + F - 1].newest - heads[i].newest > job.tapPadding)
            return false;
    }
    if (!WindowFinite<Isa>(job.window, job.windowSize))
        return false;

    double* const rows = AlignedRows<Isa>(job.scratch);
    InterleaveSpans<Isa>(job, layout, rows);
    double* const out = job.out + layout.first;
    const size_t reach = job.count - layout.first;
    for (size_t block = 0; block < L && block < reach; block += F) {
        const size_t i = block + F <= L ? block : L - F;
        PaddedSharedRowBlock<Isa, kSums>(rows, heads + i, layout.firstRow, job.branches, job.numTaps, out + i,
                                         layout.perSpan, reach - i);
    }
    return true;
}

} // namespace
