// The lane kernel, included once per instruction set by a translation unit compiled for that set.
// Everything here has internal linkage, and nothing from the standard library is used: an inline
// function compiled for a wider unit must never be the copy that the baseline code calls. The regular
// part of a due list goes to the span kernel; irregular lists, and what comes before the regular
// part, go by families of outputs that share a branch.
#pragma once

#include "com/com/detail/kernel/duelist.h"
#include "com/com/detail/kernel/paddedrowkernel.h"

namespace {

double PlainDot(const double* newest, const double* taps, int32_t numTaps)
{
    double acc = 0.0;
    for (int32_t k = 0; k < numTaps; ++k) {
        const double product = newest[-k] * taps[k];
        acc = acc + product;
    }
    return acc;
}

// The window as stride rows: row r holds samples r, r + stride, r + 2 * stride, ...; lane j of an output
// family stride samples apart then reads the element after lane j - 1. Stride 1 is the window itself.
struct Rows
{
    const double* data;
    size_t rowLength;
    int32_t stride;
};

Rows ReorderByStride(const Job& job, int32_t stride)
{
    if (stride == 1)
        return {job.window, 0, 1};
    const size_t rowLength = (job.windowSize + stride - 1) / stride + ResampleKernel::kLanePadding;
    for (int32_t row = 0; row < stride; ++row) {
        double* target = job.scratch + row * rowLength;
        for (size_t t = row; t < job.windowSize; t += stride)
            *target++ = job.window[t];
    }
    return {job.scratch, rowLength, stride};
}

// Where a sample lies in the rows.
struct RowPosition
{
    int32_t row;
    size_t index;
};

// Groups * width outputs of one branch whose newest samples lie rows.stride apart, the first at start.
template <class Isa, int Groups>
void LaneBlock(const Rows& rows, RowPosition start, const double* taps, int32_t numTaps, double* result)
{
    using V = typename Isa::Vector;
    constexpr int W = Isa::kWidth;
    V acc[Groups];
    for (int g = 0; g < Groups; ++g)
        acc[g] = Isa::Zero();
    int32_t row = start.row;
    const double* p = rows.data + row * rows.rowLength + start.index;
    const ptrdiff_t wrapStep = static_cast<ptrdiff_t>(rows.stride - 1) * static_cast<ptrdiff_t>(rows.rowLength) - 1;
    const ptrdiff_t rowStep = static_cast<ptrdiff_t>(rows.rowLength);
    for (int32_t k = 0; k < numTaps; ++k) {
        const V h = Isa::Broadcast(taps[k]);
        for (int g = 0; g < Groups; ++g)
            acc[g] = Isa::Add(acc[g], Isa::Mul(Isa::Load(p + g * W), h));
        // Back one sample: the previous row, or from row 0 to the last row one element earlier.
        if (row > 0) {
            --row;
            p -= rowStep;
        } else {
            row = rows.stride - 1;
            p += wrapStep;
        }
    }
    for (int g = 0; g < Groups; ++g)
        Isa::Store(result + g * W, acc[g]);
}

template <class Isa>
void LaneBlockOf(int groups, const Rows& rows, RowPosition newest, const double* taps, int32_t numTaps,
                 double* result)
{
    static_assert(Isa::kGroups == 8, "one case per group count");
    switch (groups) {
    case 8: LaneBlock<Isa, 8>(rows, newest, taps, numTaps, result); break;
    case 7: LaneBlock<Isa, 7>(rows, newest, taps, numTaps, result); break;
    case 6: LaneBlock<Isa, 6>(rows, newest, taps, numTaps, result); break;
    case 5: LaneBlock<Isa, 5>(rows, newest, taps, numTaps, result); break;
    case 4: LaneBlock<Isa, 4>(rows, newest, taps, numTaps, result); break;
    case 3: LaneBlock<Isa, 3>(rows, newest, taps, numTaps, result); break;
    case 2: LaneBlock<Isa, 2>(rows, newest, taps, numTaps, result); break;
    default: LaneBlock<Isa, 1>(rows, newest, taps, numTaps, result); break;
    }
}

// Outputs L apart in the due list share their branch and, for an integral decimation, lie M samples apart:
// such a family fills the lanes. A lone output, or a family whose stride differs from the one the window
// was reordered for, is computed one by one. Outputs begin .. end - 1 of the list.
template <class Isa>
void ComputeFamilies(const Job& job, size_t begin, size_t end)
{
    constexpr int W = Isa::kWidth;
    constexpr int kBlock = Isa::kGroups * W;
    const size_t L = static_cast<size_t>(job.numBranches);
    int32_t reorderedStride = 0;
    Rows rows{job.window, 0, 1};
    double result[kBlock];

    for (size_t first = begin; first < begin + L && first < end; ++first) {
        for (size_t s = first; s < end;) {
            const DueOutput head = DueAt(job, s);
            const double* taps = job.branches[head.branch];
            size_t lanes = 1;
            int32_t stride = 0;
            if (s >= job.regularFrom) {
                stride = job.stride;
                lanes = (end - 1 - s) / L + 1;
                if (stride > ResampleKernel::kMaxLaneStride)
                    lanes = 1;
            } else if (s + L < end) {
                // The family may reach into the regular part, beyond the listed outputs.
                stride = DueAt(job, s + L).newest - head.newest;
                if (stride >= 1 && stride <= ResampleKernel::kMaxLaneStride) {
                    for (; s + lanes * L < end; ++lanes) {
                        const DueOutput next = DueAt(job, s + lanes * L);
                        if (next.branch != head.branch ||
                            next.newest != head.newest + static_cast<int32_t>(lanes) * stride)
                            break;
                    }
                }
            }
            size_t done = 0;
            if (lanes >= 2 && (stride == 1 || reorderedStride == 0 || reorderedStride == stride)) {
                if (stride != 1 && reorderedStride == 0) {
                    rows = ReorderByStride(job, stride);
                    reorderedStride = stride;
                }
                const Rows laneRows = stride == 1 ? Rows{job.window, 0, 1} : rows;
                // Lanes of the family share the row; lane j sits j elements after lane 0.
                const RowPosition laneZero{head.newest % stride, static_cast<size_t>(head.newest / stride)};
                while (done < lanes) {
                    // The last vector may reach past the family: its surplus lanes read padding and are dropped.
                    const size_t left = lanes - done;
                    const size_t vectors = (left + W - 1) / W;
                    const int groups = vectors >= static_cast<size_t>(Isa::kGroups) ? Isa::kGroups
                                                                                     : static_cast<int>(vectors);
                    const size_t taken = left < static_cast<size_t>(groups * W) ? left : static_cast<size_t>(groups * W);
                    // Neighbouring outputs (L = 1) take whole vectors of results in place.
                    const bool inPlace = L == 1 && taken == static_cast<size_t>(groups * W);
                    double* const target = inPlace ? job.out + s + done : result;
                    const RowPosition start{laneZero.row, laneZero.index + done};
                    LaneBlockOf<Isa>(groups, laneRows, start, taps, job.numTaps, target);
                    if (!inPlace) {
                        for (size_t j = 0; j < taken; ++j)
                            job.out[s + (done + j) * L] = result[j];
                    }
                    done += taken;
                }
            }
            for (; done < lanes; ++done) {
                const DueOutput d = DueAt(job, s + done * L);
                job.out[s + done * L] = PlainDot(job.window + d.newest, job.branches[d.branch], job.numTaps);
            }
            s += lanes * L;
        }
    }
}

// The regular part as a span block where it is long enough; what lies before and after it by families.
template <class Isa>
void ComputeWith(const Job& job)
{
    const SpanLayout layout = PlanSpans<Isa>(job);
    if (layout.perSpan == 0) {
        ComputeFamilies<Isa>(job, 0, job.count);
        return;
    }
    ComputeFamilies<Isa>(job, 0, layout.first);
    const size_t done =
        ComputeOnePeriodPerLane<Isa>(job, layout) ? job.count : layout.first + ComputeSpans<Isa>(job, layout);
    ComputeFamilies<Isa>(job, done, job.count);
}

} // namespace
