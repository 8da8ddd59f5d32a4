// The multiply-add peak of the Sse2 unit, for the benchmark's comparison.
#include "com/com/detail/kernel/isasse2.h"

#include "bench/peakloop.h"

double PeakSse2(double multiplyAdds)
{
    return PeakMultiplyAddsPerSecond<Sse2>(multiplyAdds);
}
