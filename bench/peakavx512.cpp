// The multiply-add peak of the Avx512 unit, for the benchmark's comparison.
#include "com/com/detail/kernel/isaavx512.h"

#include "bench/peakloop.h"

double PeakAvx512(double multiplyAdds)
{
    return PeakMultiplyAddsPerSecond<Avx512>(multiplyAdds);
}
