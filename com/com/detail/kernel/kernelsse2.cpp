// The baseline lane kernel: SSE2, which every x86-64 processor has, two doubles per vector.
#include "com/com/detail/kernel/lanekernel.h"

#include "com/com/detail/kernel/isasse2.h"

// Listed with the other paths in resamplekernel.cpp.
namespace ResampleKernel {
void ComputeSse2(const Job& job)
{
    ComputeWith<Sse2>(job);
}
} // namespace ResampleKernel
