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

// The layout of the span block that covers the regular part of the list: its last span may reach past
// the list, and those outputs are computed from zeros and dropped (a vector lane costs far less than an
// output one by one). perSpan is 0 when the regular part is shorter than a period, its outputs lie
// further apart than kMaxLaneStride or the block does not fit the scratch.
template <class Isa>
SpanLayout PlanSpans(const Job& job)
{
    constexpr size_t W = Isa::kWidth;
    const size_t L = static_cast<size_t>(job.numBranches);
    SpanLayout none{0, 0, 0, 0, 0};
    size_t first = job.regularFrom;
    if (first == SIZE_MAX || first >= job.count || job.stride < 1 || job.stride > ResampleKernel::kMaxLaneStride)
        return none;
    // With one sample per period the outputs of a sample share their rows: the block starts with the
    // first output of a sample, so that every period of the block is one sample's outputs.
    if (job.stride == 1) {
        size_t shift = 0;
        while (shift < L && first + shift < job.count && DueAt(job, first + shift).newest == DueAt(job, first).newest)
            ++shift;
        first += shift == L ? 0 : shift;
    }
    if (first >= job.count || job.count - first < L)
        return none;
    const size_t periods = (job.count - first + W * L - 1) / (W * L);
    SpanLayout layout{first, periods * L, periods * static_cast<size_t>(job.stride),
                      DueAt(job, first).newest - (job.numTaps - 1), 0};
    layout.rows = static_cast<size_t>(DueAt(job, first + layout.perSpan - 1).newest - layout.firstRow) + 1;
    if (layout.rows * W + W > job.scratchSize)
        return none;
    return layout;
}

// Samples beyond the window read as 0. kWidth rows at a time by a transpose of kWidth vectors, one from
// each lane: a lane that has left the window gives zeros, the one vector that crosses its end is put
// together sample by sample; the last rows short of kWidth one by one.
template <class Isa>
void InterleaveSpans(const Job& job, const SpanLayout& layout, double* rows)
{
    using V = typename Isa::Vector;
    constexpr size_t W = Isa::kWidth;
    size_t inWindow[W];
    const double* lane[W];
    for (size_t j = 0; j < W; ++j) {
        const size_t start = static_cast<size_t>(layout.firstRow) + j * layout.span;
        const size_t available = start < job.windowSize ? job.windowSize - start : 0;
        inWindow[j] = available < layout.rows ? available : layout.rows;
        lane[j] = job.window + start;
    }
    size_t r = 0;
    for (; r + W <= layout.rows; r += W) {
        V v[W];
        for (size_t j = 0; j < W; ++j) {
            if (r + W <= inWindow[j]) {
                v[j] = Isa::Load(lane[j] + r);
            } else if (r >= inWindow[j]) {
                v[j] = Isa::Zero();
            } else {
                alignas(64) double crossing[W];
                for (size_t t = 0; t < W; ++t)
                    crossing[t] = r + t < inWindow[j] ? lane[j][r + t] : 0.0;
                v[j] = Isa::Load(crossing);
            }
        }
        Isa::StoreColumns(v, rows + r * W, W);
    }
    for (size_t j = 0; j < W; ++j) {
        for (size_t t = r; t < inWindow[j]; ++t)
            rows[t * W + j] = lane[j][t];
        for (size_t t = inWindow[j] > r ? inWindow[j] : r; t < layout.rows; ++t)
            rows[t * W + j] = 0.0;
    }
}

// Members outputs of each of Families branches. The members of a family lie rows stride apart, the
// first one's newest sample in row newestRows[f]; one broadcast tap serves the members of its family,
// and families are taken together when they have few members, so that there are enough independent
// sums to keep the adders busy. Results by family, then member, then lane.
template <class Isa, int Families, int Members>
void SpanBlock(const double* rows, const size_t* newestRows, size_t stride, const double* const* taps,
               int32_t numTaps, double* result)
{
    using V = typename Isa::Vector;
    constexpr size_t W = Isa::kWidth;
    V acc[Families][Members];
    const double* p[Families];
    for (int f = 0; f < Families; ++f) {
        p[f] = rows + newestRows[f] * W;
        for (int m = 0; m < Members; ++m)
            acc[f][m] = Isa::Zero();
    }
    const size_t step = stride * W;
    // Two taps per pass: half the loop overhead, with the same terms in the same order.
#pragma GCC unroll 2
    for (int32_t k = 0; k < numTaps; ++k) {
        for (int f = 0; f < Families; ++f) {
            const V h = Isa::Broadcast(taps[f][k]);
            for (int m = 0; m < Members; ++m)
                acc[f][m] = Isa::Add(acc[f][m], Isa::Mul(Isa::LoadAligned(p[f] + m * step), h));
            p[f] -= W;
        }
    }
    for (int f = 0; f < Families; ++f)
        for (int m = 0; m < Members; ++m)
            Isa::Store(result + (f * Members + m) * W, acc[f][m]);
}

constexpr int kSums = 8;

// Families outputs of one member each, the families' newest rows ascending: neighbouring outputs of a
// period read mostly the same rows (when they lie less than numTaps apart), so each row is loaded once for
// all of them, from the newest family's newest row down to the oldest family's oldest. Family f adds
// row r with its tap newestRows[f] - r: its terms still come in the order of their taps. Results by
// family, then lane.
template <class Isa, int Families>
void SharedRowBlock(const double* rows, const size_t* newestRows, const double* const* taps, int32_t numTaps,
                    double* result)
{
    using V = typename Isa::Vector;
    constexpr size_t W = Isa::kWidth;
    V acc[Families];
    for (int f = 0; f < Families; ++f)
        acc[f] = Isa::Zero();
    const ptrdiff_t n = numTaps;
    const ptrdiff_t low = static_cast<ptrdiff_t>(newestRows[0]);
    const ptrdiff_t top = static_cast<ptrdiff_t>(newestRows[Families - 1]);
    // The rows above the oldest family's newest, and below the newest family's oldest: some families only.
    const auto edge = [&](ptrdiff_t r) {
        const V x = Isa::LoadAligned(rows + r * static_cast<ptrdiff_t>(W));
        for (int f = 0; f < Families; ++f) {
            const ptrdiff_t k = static_cast<ptrdiff_t>(newestRows[f]) - r;
            if (k >= 0 && k < n)
                acc[f] = Isa::Add(acc[f], Isa::Mul(x, Isa::Broadcast(taps[f][k])));
        }
    };
    ptrdiff_t r = top;
    for (; r > low; --r)
        edge(r);
    const double* q[Families];
    for (int f = 0; f < Families; ++f)
        q[f] = taps[f] + (static_cast<ptrdiff_t>(newestRows[f]) - low);
    const double* x = rows + r * static_cast<ptrdiff_t>(W);
    for (ptrdiff_t i = 0; r > top - n; --r, ++i, x -= W) {
        const V row = Isa::LoadAligned(x);
        for (int f = 0; f < Families; ++f)
            acc[f] = Isa::Add(acc[f], Isa::Mul(row, Isa::Broadcast(q[f][i])));
    }
    for (; r > low - n; --r)
        edge(r);
    for (int f = 0; f < Families; ++f)
        Isa::Store(result + f * W, acc[f]);
}

// Families taken together for a block of that many members.
constexpr int FamiliesFor(int members)
{
    return kSums / members;
}

template <class Isa>
void SpanBlockOf(int members, const double* rows, const size_t* newestRows, size_t stride,
                 const double* const* taps, int32_t numTaps, double* result)
{
    switch (members) {
    case 8: SpanBlock<Isa, FamiliesFor(8), 8>(rows, newestRows, stride, taps, numTaps, result); break;
    case 7: SpanBlock<Isa, FamiliesFor(7), 7>(rows, newestRows, stride, taps, numTaps, result); break;
    case 6: SpanBlock<Isa, FamiliesFor(6), 6>(rows, newestRows, stride, taps, numTaps, result); break;
    case 5: SpanBlock<Isa, FamiliesFor(5), 5>(rows, newestRows, stride, taps, numTaps, result); break;
    case 4: SpanBlock<Isa, FamiliesFor(4), 4>(rows, newestRows, stride, taps, numTaps, result); break;
    case 3: SpanBlock<Isa, FamiliesFor(3), 3>(rows, newestRows, stride, taps, numTaps, result); break;
    case 2: SpanBlock<Isa, FamiliesFor(2), 2>(rows, newestRows, stride, taps, numTaps, result); break;
    default: SpanBlock<Isa, FamiliesFor(1), 1>(rows, newestRows, stride, taps, numTaps, result); break;
    }
}

// Families up to this many are computed together for runs of consecutive outputs.
constexpr size_t kMaxRunFamilies = 8;

// Eight sums of consecutive outputs in every lane, v[s] for output s of the run: whole vectors where
// every lane's run lies in the list (reach outputs from out on in lane 0), else lane by lane.
template <class Isa>
void StoreRun(const typename Isa::Vector* v, double* out, size_t laneStride, size_t reach)
{
    constexpr size_t W = Isa::kWidth;
    if (kSums - 1 + (W - 1) * laneStride < reach) {
        Isa::StoreColumns8(v, out, laneStride);
        return;
    }
    alignas(64) double lanes[W];
    for (size_t s = 0; s < static_cast<size_t>(kSums); ++s) {
        Isa::Store(lanes, v[s]);
        for (size_t j = 0; j < W && s + j * laneStride < reach; ++j)
            out[s + j * laneStride] = lanes[j];
    }
}

// The sums of kSums members of each of the L families, by family, member and lane: per lane they are
// 8 * L consecutive outputs, written as L runs of eight.
template <class Isa>
void StoreRuns(const double* sums, size_t L, double* out, size_t laneStride, size_t reach)
{
    using V = typename Isa::Vector;
    constexpr size_t W = Isa::kWidth;
    for (size_t run = 0; run < L; ++run) {
        // Unaligned loads: GCC keeps the stack of 64-bit Windows only 16-byte aligned, whatever alignas says.
        V v[kSums];
        for (size_t s = 0; s < static_cast<size_t>(kSums); ++s) {
            const size_t t = run * kSums + s;
            v[s] = Isa::Load(sums + ((t % L) * kSums + t / L) * W);
        }
        if (run * kSums < reach)
            StoreRun<Isa>(v, out + run * kSums, laneStride, reach - run * kSums);
    }
}

// Families taken together in one pass of a sliding run: two broadcast taps serve eight sums, where each
// further family would add a broadcast (a load) for fewer sums of the same row.
constexpr int SlidingPart(int families)
{
    return families < 2 ? families : 2;
}

// Consecutive periods of a sliding run: eight sums per pass.
constexpr int SlidingMembers(int families)
{
    return kSums / SlidingPart(families);
}

// Periods of Lag samples whose Families = L outputs share their rows (one sample per period, or L = 1):
// member m reads at tap k row newestRow + Lag * m - k. Members consecutive periods then need one new row
// per tap, the rows between the members' kept in registers as a sliding window; the families go in
// passes of SlidingPart over the same rows. Their outputs are Families / SlidingPart runs of eight,
// stored at once. The last tap is taken after the loop: its row is the oldest one read, and no row beyond
// it is loaded.
template <class Isa, int Families, int Lag>
void SlidingRun(const double* rows, size_t newestRow, const double* const* taps, int32_t numTaps, double* out,
                size_t laneStride, size_t reach)
{
    using V = typename Isa::Vector;
    constexpr size_t W = Isa::kWidth;
    constexpr int Part = SlidingPart(Families);
    constexpr int Members = SlidingMembers(Families);
    constexpr int Window = Lag * (Members - 1) + 1;
    V sums[Members * Families];  // output m * Families + f of the runs: member m of family f
    for (int first = 0; first < Families; first += Part) {
        V acc[Part][Members];
        V row[Window];  // row[j]: row newestRow + j - k at tap k
        const double* p = rows + newestRow * W;
        for (int j = 0; j < Window; ++j)
            row[j] = Isa::LoadAligned(p + j * W);
        for (int f = 0; f < Part; ++f)
            for (int m = 0; m < Members; ++m)
                acc[f][m] = Isa::Zero();
        const auto tap = [&](int32_t k) {
            for (int f = 0; f < Part; ++f) {
                const V h = Isa::Broadcast(taps[first + f][k]);
                for (int m = 0; m < Members; ++m)
                    acc[f][m] = Isa::Add(acc[f][m], Isa::Mul(row[Lag * m], h));
            }
        };
        for (int32_t k = 0; k + 1 < numTaps; ++k) {
            tap(k);
            for (int j = Window - 1; j > 0; --j)
                row[j] = row[j - 1];
            p -= W;
            row[0] = Isa::LoadAligned(p);
        }
        tap(numTaps - 1);
        for (int f = 0; f < Part; ++f)
            for (int m = 0; m < Members; ++m)
                sums[m * Families + first + f] = acc[f][m];
    }
    for (size_t run = 0; run < static_cast<size_t>(Families / Part) && run * kSums < reach; ++run)
        StoreRun<Isa>(sums + run * kSums, out + run * kSums, laneStride, reach - run * kSums);
}

// Whether the rows, the sums and a tap of a pass of SlidingRun fit the registers.
template <class Isa>
constexpr bool SlidingFits(int families, int lag)
{
    return lag * (SlidingMembers(families) - 1) + 1 + kSums + 1 <= Isa::kRegisters;
}

// Whether SlidingRun takes L families of periods of that many samples.
template <class Isa>
bool SlidesOver(size_t families, size_t samplesPerPeriod)
{
    if (families > static_cast<size_t>(kSums) || kSums % families != 0 || samplesPerPeriod > 2)
        return false;
    if (samplesPerPeriod == 2 && families != 1)
        return false;
    return SlidingFits<Isa>(static_cast<int>(families), static_cast<int>(samplesPerPeriod));
}

template <class Isa, int Families, int Lag>
void SlidingRunIfFits(const double* rows, size_t newestRow, const double* const* taps, int32_t numTaps, double* out,
                      size_t laneStride, size_t reach)
{
    if constexpr (SlidingFits<Isa>(Families, Lag))
        SlidingRun<Isa, Families, Lag>(rows, newestRow, taps, numTaps, out, laneStride, reach);
}

// For the cases that SlidesOver admits.
template <class Isa>
void SlidingRunOf(size_t families, size_t samplesPerPeriod, const double* rows, size_t newestRow,
                  const double* const* taps, int32_t numTaps, double* out, size_t laneStride, size_t reach)
{
    if (samplesPerPeriod == 2) {
        SlidingRunIfFits<Isa, 1, 2>(rows, newestRow, taps, numTaps, out, laneStride, reach);
        return;
    }
    switch (families) {
    case 1: SlidingRunIfFits<Isa, 1, 1>(rows, newestRow, taps, numTaps, out, laneStride, reach); break;
    case 2: SlidingRunIfFits<Isa, 2, 1>(rows, newestRow, taps, numTaps, out, laneStride, reach); break;
    case 4: SlidingRunIfFits<Isa, 4, 1>(rows, newestRow, taps, numTaps, out, laneStride, reach); break;
    default: SlidingRunIfFits<Isa, 8, 1>(rows, newestRow, taps, numTaps, out, laneStride, reach); break;
    }
}

// The sums of a block's families by family, member and lane; output 0 of the block is family 0's first
// member in lane 0, outputs L apart are a family's members, lanes lie laneStride apart. kWidth families'
// sums of a member are kWidth consecutive outputs in every lane: one transpose stores them where all lie
// in the list (reach outputs from out on), else they go lane by lane.
template <class Isa>
void StoreFamilies(const double* sums, size_t families, size_t block, size_t L, double* out, size_t laneStride,
                   size_t reach)
{
    using V = typename Isa::Vector;
    constexpr size_t W = Isa::kWidth;
    for (size_t m = 0; m < block; ++m) {
        size_t f = 0;
        for (; f + W <= families && f + m * L + W - 1 + (W - 1) * laneStride < reach; f += W) {
            V v[W];
            for (size_t s = 0; s < W; ++s)
                v[s] = Isa::Load(sums + ((f + s) * block + m) * W);
            Isa::StoreColumns(v, out + f + m * L, laneStride);
        }
        for (; f < families; ++f) {
            const size_t index = f + m * L;
            const double* lanes = sums + (f * block + m) * W;
            for (size_t j = 0; j < W && index + j * laneStride < reach; ++j)
                out[index + j * laneStride] = lanes[j];
        }
    }
}

// Computes the outputs of the span block that lie in the list, from layout.first on.
template <class Isa>
size_t ComputeSpans(const Job& job, const SpanLayout& layout)
{
    constexpr size_t W = Isa::kWidth;
    const size_t L = static_cast<size_t>(job.numBranches);
    double* const out = job.out + layout.first;
    double* const rows = AlignedRows<Isa>(job.scratch);
    InterleaveSpans<Isa>(job, layout, rows);

    const size_t reach = job.count - layout.first;
    const size_t members = layout.perSpan / L;
    const size_t stride = static_cast<size_t>(job.stride);
    alignas(64) double result[kMaxRunFamilies * kSums * W];
    size_t newestRows[kSums];
    const double* taps[kSums];
    size_t member = 0;
    if (SlidesOver<Isa>(L, stride) && DueAt(job, layout.first + L - 1).newest == DueAt(job, layout.first).newest) {
        for (size_t f = 0; f < L; ++f)
            taps[f] = job.branches[DueAt(job, layout.first + f).branch];
        const size_t newestRow = static_cast<size_t>(DueAt(job, layout.first).newest - layout.firstRow);
        const size_t runMembers = static_cast<size_t>(SlidingMembers(static_cast<int>(L)));
        for (; member + runMembers <= members && member * L < reach; member += runMembers)
            SlidingRunOf<Isa>(L, stride, rows, newestRow + member * stride, taps, job.numTaps, out + member * L,
                              layout.perSpan, reach - member * L);
    }
    for (; member < members && member * L < reach; member += kSums) {
        const size_t block = members - member < kSums ? members - member : kSums;
        if (block == kSums && L <= kMaxRunFamilies) {
            // Every family's block, then the lanes' runs of consecutive outputs.
            for (size_t i = 0; i < L; ++i) {
                const DueOutput head = DueAt(job, layout.first + i);
                const size_t newestRow = static_cast<size_t>(head.newest - layout.firstRow) + member * stride;
                SpanBlock<Isa, 1, kSums>(rows, &newestRow, stride, &job.branches[head.branch], job.numTaps,
                                         result + i * kSums * W);
            }
            if (member * L < reach)
                StoreRuns<Isa>(result, L, out + member * L, layout.perSpan, reach - member * L);
            continue;
        }
        const size_t families = static_cast<size_t>(FamiliesFor(static_cast<int>(block)));
        // At least kWidth families at a time, so that their sums can be stored by transposes.
        const size_t group = families > W ? families : W;
        for (size_t i = 0; i < L; i += group) {
            for (size_t g = 0; g < group && i + g < L; g += families) {
                // A block past the last family repeats it; those sums are dropped.
                for (size_t f = 0; f < families; ++f) {
                    const DueOutput head = DueAt(job, layout.first + (i + g + f < L ? i + g + f : L - 1));
                    taps[f] = job.branches[head.branch];
                    newestRows[f] = static_cast<size_t>(head.newest - layout.firstRow) + member * stride;
                }
                double* const sums = result + g * block * W;
                // One period per lane: broadcast taps would be half the loads, shared rows save most of
                // them where the families' rows overlap.
                if (block == 1 && newestRows[families - 1] - newestRows[0] < static_cast<size_t>(job.numTaps))
                    SharedRowBlock<Isa, FamiliesFor(1)>(rows, newestRows, taps, job.numTaps, sums);
                else
                    SpanBlockOf<Isa>(static_cast<int>(block), rows, newestRows, stride, taps, job.numTaps, sums);
            }
            const size_t index = i + member * L;
            if (index < reach)
                StoreFamilies<Isa>(result, L - i < group ? L - i : group, block, L, out + index, layout.perSpan,
                                   reach - index);
        }
    }
    return reach;
}

} // namespace
