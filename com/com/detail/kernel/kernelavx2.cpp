// The AVX2 lane kernel: four doubles per vector; compiled with -mavx2 and without FMA.
#include "com/com/detail/kernel/lanekernel.h"

#include "com/com/detail/kernel/isaavx2.h"

// Listed with the other paths in resamplekernel.cpp.
namespace ResampleKernel {
void ComputeAvx2(const Job& job)
{
    ComputeWith<Avx2>(job);
}
} // namespace ResampleKernel
