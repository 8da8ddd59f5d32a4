#include "tools/common/math/mathex.h"

#include "tools/common/diagnostics/vorlexception.h"

#include <climits>

namespace {

// The lines the two divisibility checks report, fixed for the error reports of the product line.
constexpr int kFirstCheckLine = 143;
constexpr int kSecondCheckLine = 144;

bool IsDefinedRemainder(int dividend, int divisor)
{
    return divisor != 0 && !(dividend == INT_MIN && divisor == -1);
}

// The remainder; where the division is undefined (a zero divisor, INT_MIN by -1) the input is
// outside the contract: 0 ends the loop and the flag makes the first check fail.
int Remainder(int dividend, int divisor, bool& defined)
{
    if (!IsDefinedRemainder(dividend, divisor)) {
        defined = false;
        return 0;
    }
    return dividend % divisor;
}

bool IsMultiple(int value, int divisor)
{
    return divisor == -1 || (divisor != 0 && value % divisor == 0);
}

} // namespace

int GreatestCommonDivisor(int value1, int value2)
{
    bool defined = true;
    int smaller = value1 <= value2 ? value1 : value2;
    const int larger = value1 >= value2 ? value1 : value2;
    int r = Remainder(larger, smaller, defined);
    while (r != 0) {
        const int previous = smaller;
        smaller = r;
        r = Remainder(previous, smaller, defined);
    }
    const int commonDivisor = smaller;
    VORL_CHECK_EXPRESSION_AT_LINE(defined && IsMultiple(value1, commonDivisor), L"value1 % commonDivisor == 0",
                                  kFirstCheckLine);
    VORL_CHECK_EXPRESSION_AT_LINE(IsMultiple(value2, commonDivisor), L"value2 % commonDivisor == 0", kSecondCheckLine);
    return commonDivisor;
}
