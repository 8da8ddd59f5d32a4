// The AVX-512 lane kernel: eight doubles per vector; compiled with -mavx512f and without FMA.
#include "com/com/detail/kernel/lanekernel.h"

#include "com/com/detail/kernel/isaavx512.h"

// Listed with the other paths in resamplekernel.cpp.
namespace ResampleKernel {
void ComputeAvx512(const Job& job)
{
    ComputeWith<Avx512>(job);
}
} // namespace ResampleKernel
