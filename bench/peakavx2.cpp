// The multiply-add peak of the Avx2 unit, for the benchmark's comparison.
#include "com/com/detail/kernel/isaavx2.h"

#include "bench/peakloop.h"

double PeakAvx2(double multiplyAdds)
{
    return PeakMultiplyAddsPerSecond<Avx2>(multiplyAdds);
}
