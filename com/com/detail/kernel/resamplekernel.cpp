#include "com/com/detail/kernel/resamplekernel.h"

#include <atomic>
#include <cstring>

namespace ResampleKernel {

// The functions of the instruction sets, each in its own translation unit compiled for its set.
void ComputeSse2(const Job& job);
void ComputeAvx2(const Job& job);
void ComputeAvx512(const Job& job);

namespace {

// The paths in the order of preference: a wider one after a narrower one. A new instruction set is
// one row here and one file for its function.
const Implementation kImplementations[] = {
    {"plain", nullptr, [] { return true; }, 1},
    {"sse2", &ComputeSse2, [] { return true; }, 2},  // every x86-64 processor has it
    {"avx2", &ComputeAvx2, [] { return __builtin_cpu_supports("avx2") != 0; }, 4},
    {"avx512", &ComputeAvx512, [] { return __builtin_cpu_supports("avx512f") != 0; }, 8},
};

// Whether each path runs here, found once: the CPU's features are read before the first check.
const std::vector<bool>& Supported()
{
    static const std::vector<bool> supported = [] {
        __builtin_cpu_init();
        std::vector<bool> flags;
        for (const Implementation& implementation : kImplementations)
            flags.push_back(implementation.supported());
        return flags;
    }();
    return supported;
}

Path DetectBest()
{
    Path best = &kImplementations[0];
    for (Path path : AllPaths())
        if (IsAvailable(path))
            best = path;
    return best;
}

// Chosen once, at the first use.
std::atomic<Path>& ActivePath()
{
    static std::atomic<Path> path{Best()};
    return path;
}

} // namespace

const std::vector<Path>& AllPaths()
{
    static const std::vector<Path> paths = [] {
        std::vector<Path> list;
        for (const Implementation& implementation : kImplementations)
            list.push_back(&implementation);
        return list;
    }();
    return paths;
}

Path Named(const char* name)
{
    for (Path path : AllPaths())
        if (std::strcmp(path->name, name) == 0)
            return path;
    return nullptr;
}

Path Plain()
{
    return &kImplementations[0];
}

bool IsAvailable(Path path)
{
    return Supported()[static_cast<size_t>(path - kImplementations)];
}

Path Best()
{
    static const Path best = DetectBest();
    return best;
}

Path Active()
{
    return ActivePath().load(std::memory_order_relaxed);
}

bool Force(Path path)
{
    if (!IsAvailable(path))
        return false;
    ActivePath().store(path, std::memory_order_relaxed);
    return true;
}

} // namespace ResampleKernel
