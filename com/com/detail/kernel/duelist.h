// The due list as the kernels read it, included by the kernels of every instruction set (internal
// linkage: a copy compiled for a wider unit must never be the one that other code calls).
#pragma once

#include "com/com/detail/kernel/resamplekernel.h"

namespace {

using ResampleKernel::DueOutput;
using ResampleKernel::Job;

// Output s of the list: listed, or following from the last listed period of a regular schedule.
DueOutput DueAt(const Job& job, size_t s)
{
    if (s < job.listed)
        return job.due[s];
    const size_t L = static_cast<size_t>(job.numBranches);
    const size_t sinceLastPeriod = s - (job.listed - L);
    const DueOutput& model = job.due[job.listed - L + sinceLastPeriod % L];
    return {model.newest + static_cast<int32_t>(sinceLastPeriod / L) * job.stride, model.branch};
}

} // namespace
