/*
 * Validates the requested resampling ratio and returns a factor pair with the same ratio in which
 * both factors are above 1.
 */
#include "examples/resample/filterfactors.h"

#include "examples/resample/commanderror.h"

#include <numeric>
#include <string>

namespace ResampleCommand {

namespace {

void CheckFactor(const wchar_t* option, long value)
{
    if (value < 1)
        Fail(std::wstring(option) + L" needs a factor of 1 or more, not " + std::to_wstring(value));
}

std::wstring RatioText(long interpolation, long decimation)
{
    return L"--interpolation " + std::to_wstring(interpolation) + L" and --decimation " + std::to_wstring(decimation);
}

} // namespace

FilterFactors FactorsForFilter(long interpolation, long decimation)
{
    // Both checks must precede the division below: with factors of at least 1 the common divisor
    // is at least 1 too.
    CheckFactor(L"--interpolation", interpolation);
    CheckFactor(L"--decimation", decimation);
    if (interpolation == decimation)
        Fail(RatioText(interpolation, decimation) + L" give the ratio 1: the rate would not change");
    const long divisor = std::gcd(interpolation, decimation);
    const long long reducedInterpolation = interpolation / divisor;
    const long long reducedDecimation = decimation / divisor;
    // The reduced pair only decides the case; the factors go back as given, so 294 and 320 are not
    // cut to 147 and 160.
    if (reducedInterpolation > 1 && reducedDecimation > 1)
        return {interpolation, decimation};
    // One reduced factor is 1 here, so both are doubled: 3 and 6 reduce to 1 and 2 and become 2
    // and 4. The long long operands keep 2 x 1073741824 from overflowing before the comparison.
    if (2 * reducedInterpolation > 2147483647LL || 2 * reducedDecimation > 2147483647LL)
        Fail(RatioText(interpolation, decimation) +
             L": the filter takes factors above 1 only, and twice the reduced ratio exceeds 32 bits");
    return {static_cast<long>(2 * reducedInterpolation), static_cast<long>(2 * reducedDecimation)};
}

} // namespace ResampleCommand
