// The vectorised evaluation of the resampler's output samples, chosen once by the features of the CPU.
// Every path computes acc = (...((0 + x[n] * h[0]) + x[n - 1] * h[1]) ...) for each output with separate
// multiplies and adds in this order, so that all paths give the same bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ResampleKernel {

// An output due in a window: the index of its newest sample and its branch.
struct DueOutput
{
    int32_t newest;
    int32_t branch;
};

// Outputs further apart than this are computed one by one (a window reordered by stride would not pay).
constexpr int32_t kMaxLaneStride = 4096;
// Readable doubles after the window and after each row of a reordered window: the surplus lanes of
// the last vector of a family read there.
constexpr size_t kLanePadding = 8;
// Zeros around each branch of a padded bank (Job::tapPadding): neighbouring outputs of one period per
// lane whose newest samples lie at most that far apart take their shared rows in one loop.
constexpr int32_t kTapPadding = 16;
// The widest vector, in doubles.
constexpr size_t kMaxWidth = 8;
// The scratch of a window: a reordered window of stride d needs d * (rows + kLanePadding) doubles; a
// span-interleaved window kMaxWidth doubles per row (one span, which may reach a stride past the
// window, and the nc - 1 samples before it) and one more row for its alignment.
constexpr size_t ScratchSize(size_t windowSize, size_t numTaps, size_t stride)
{
    const size_t reordered = windowSize + (kLanePadding + 1) * kMaxLaneStride;
    const size_t spanStride = stride < kMaxLaneStride ? stride : kMaxLaneStride;
    const size_t interleaved = windowSize + kMaxWidth * (numTaps + 1 + spanStride);
    return reordered > interleaved ? reordered : interleaved;
}

struct Job
{
    const double* window;            // input samples as double, oldest first, then kLanePadding more
    size_t windowSize;
    const double* const* branches;   // numBranches branches of numTaps taps
    int32_t numBranches;
    int32_t numTaps;
    // The outputs due: count in all, of which the first listed are in the list. From regularFrom on,
    // output s + numBranches has the branch of output s and lies stride samples after it (exact phase
    // steps, integral decimation): the families need not be checked, and the outputs after the list
    // follow from its last numBranches entries, which are all regular. Otherwise regularFrom is SIZE_MAX
    // and listed is count.
    const DueOutput* due;            // newest >= numTaps - 1 for every output
    size_t listed;
    size_t count;
    size_t regularFrom;
    int32_t stride;
    double* out;                     // count results, in the order of due
    double* scratch;                 // for a window reordered by stride or interleaved by spans
    size_t scratchSize;              // ScratchSize(windowSize, numTaps, stride) doubles
    // Zeros readable before and after the taps of every branch: kTapPadding, or 0 for none.
    int32_t tapPadding = 0;
};

using Function = void (*)(const Job&);

// A way of computing the outputs: the name that tests and the benchmark show, the function (nullptr for
// the plain path, the engine's own sample-by-sample loop over its history ring; the others work on a
// window of the history converted to double and compute many outputs at once, one per SIMD lane) and
// whether this CPU has the instructions it needs.
struct Implementation
{
    const char* name;
    Function function;
    bool (*supported)();
    // Doubles per vector. The regular outputs of a job fill every lane when their number is a multiple
    // of lanes * L (each lane takes whole periods), so the engine cuts its jobs there where it can.
    size_t lanes;
};

// A path is its entry in the list of all paths; paths compare by their place in it.
using Path = const Implementation*;

// Every path, the plain one first, then the vectorised ones from the narrowest to the widest.
const std::vector<Path>& AllPaths();
// The path of that name, nullptr for none.
Path Named(const char* name);
Path Plain();

bool IsAvailable(Path path);
// The widest path this CPU supports.
Path Best();
// The path in use: Best() unless a test or the benchmark has forced one.
Path Active();
// Forces an available path (true) or refuses an unavailable one (false, nothing changes).
bool Force(Path path);

} // namespace ResampleKernel
