// The schedule of a chunk of input for the vectorised kernels: the outputs that its samples bring, in
// the order and with the branches of the sample-by-sample loop, taken with the steps of phasesteps.h.
#pragma once

#include "com/com/detail/kernel/resamplekernel.h"
#include "com/com/detail/phasesteps.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

// The outputs that a chunk brings, as the kernels take them (see ResampleKernel::Job).
struct DueList
{
    size_t count;
    size_t listed;
    size_t regularFrom;
    int32_t stride;
};

// Lists the outputs that count samples bring, each by the window index of its newest sample (the first
// sample of the chunk lies at numTaps - 1) and its branch, and leaves steps after the last sample.
// dueOutputs must hold every output due: the caller has checked their number before consuming anything.
template <typename PhaseSteps>
DueList TakeChunk(PhaseSteps& steps, int32_t numTaps, int32_t numBranches, size_t count,
                  ResampleKernel::DueOutput* dueOutputs)
{
    const size_t L = static_cast<size_t>(numBranches);
    const int32_t end = numTaps - 1 + static_cast<int32_t>(count);
    DueList due{0, 0, SIZE_MAX, 0};
    bool listedAll = true;
    for (int32_t newest = numTaps - 1; newest < end; ++newest) {
        while (steps.OutputDue()) {
            if (due.regularFrom == SIZE_MAX && steps.Regular()) {
                due.regularFrom = due.count;
                due.stride = static_cast<int32_t>(steps.Stride());
            }
            dueOutputs[due.count++] = {newest, steps.Branch()};
            steps.AfterOutput();
        }
        steps.AfterInput();
        // A regular schedule repeats every L outputs, stride samples later: the rest of the chunk follows
        // from the last L outputs, and the phase from the number of steps. Those outputs are counted,
        // not listed.
        if (due.regularFrom != SIZE_MAX && due.count >= due.regularFrom + L && newest + 1 < end) {
            const ResampleKernel::DueOutput* const lastPeriod = dueOutputs + due.count - L;
            // Whole periods while the last output of one still lies in the chunk, then the part of a period.
            const size_t periods = static_cast<size_t>((end - 1 - lastPeriod[L - 1].newest) / due.stride);
            const int32_t shift = static_cast<int32_t>(periods + 1) * due.stride;
            size_t part = 0;
            while (part < L && lastPeriod[part].newest + shift < end)
                ++part;
            listedAll = false;
            due.listed = due.count;
            due.count += periods * L + part;
            steps.Skip(periods * L + part, static_cast<size_t>(end - newest - 1));
            break;
        }
    }
    if (listedAll)
        due.listed = due.count;
    return due;
}

// The first period of the chunk after this one, from the due list of a chunk that is regular from its
// first output and lists at least a period: the list's outputs count .. count + L - 1, by the window of
// the next chunk, whose first sample lies inputs samples later. They are the outputs that TakeChunk lists
// first from the phase this chunk leaves, found without stepping through the samples.
inline void NextPeriod(const DueList& due, const ResampleKernel::DueOutput* dueOutputs, int32_t numBranches,
                       size_t inputs, ResampleKernel::DueOutput* period)
{
    const size_t L = static_cast<size_t>(numBranches);
    const ResampleKernel::DueOutput* const lastPeriod = dueOutputs + due.listed - L;
    const size_t since = due.count - (due.listed - L);
    // The outputs from model on in the last listed period, then those before it one period later.
    const size_t model = since % L;
    const int32_t shift = static_cast<int32_t>(since / L) * due.stride - static_cast<int32_t>(inputs);
    const auto shifted = [](const ResampleKernel::DueOutput* from, size_t count, int32_t by,
                            ResampleKernel::DueOutput* to) {
        for (size_t i = 0; i < count; ++i)
            to[i] = {from[i].newest + by, from[i].branch};
    };
    shifted(lastPeriod + model, L - model, shift, period);
    shifted(lastPeriod, model, shift + due.stride, period + (L - model));
}

// TakeChunk for regular steps whose first period is known (NextPeriod of the chunk before): the period,
// or the part of it the chunk brings, is the list, and the number of outputs follows from the steps.
inline DueList TakeChunkAfterPeriod(CFixedPointPhaseSteps& steps, const ResampleKernel::DueOutput* period,
                                    int32_t numBranches, size_t count, ResampleKernel::DueOutput* dueOutputs)
{
    const size_t outputs = steps.OutputsOver(count);
    const size_t listed = std::min(outputs, static_cast<size_t>(numBranches));
    std::copy(period, period + listed, dueOutputs);
    const DueList due{outputs, listed, outputs > 0 ? 0 : SIZE_MAX, static_cast<int32_t>(steps.Stride())};
    steps.Skip(outputs, count);
    return due;
}
