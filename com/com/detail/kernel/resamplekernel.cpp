#include "com/com/detail/kernel/resamplekernel.h"

#include <atomic>

namespace ResampleKernel {

Path Best();

namespace {

Path DetectBest()
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f"))
        return Path::Avx512;
    if (__builtin_cpu_supports("avx2"))
        return Path::Avx2;
    return Path::Sse2;
}

// Chosen once, at the first use.
std::atomic<Path>& ActivePath()
{
    static std::atomic<Path> path{Best()};
    return path;
}

} // namespace

Path Best()
{
    static const Path best = DetectBest();
    return best;
}

bool IsAvailable(Path path)
{
    return path <= Best();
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

Function FunctionOf(Path path)
{
    switch (path) {
    case Path::Sse2:
        return &ComputeSse2;
    case Path::Avx2:
        return &ComputeAvx2;
    case Path::Avx512:
        return &ComputeAvx512;
    case Path::Plain:
        break;
    }
    return nullptr;
}

const char* NameOf(Path path)
{
    switch (path) {
    case Path::Plain:
        return "plain";
    case Path::Sse2:
        return "sse2";
    case Path::Avx2:
        return "avx2";
    case Path::Avx512:
        return "avx512";
    }
    return "?";
}

} // namespace ResampleKernel
