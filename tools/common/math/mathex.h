// Integer helpers of the tools library.
#pragma once

// Greatest common divisor of two non-zero values, by Euclid's algorithm on signed remainders.
// A zero argument, or a pair whose remainders would divide INT_MIN by -1, fails the check
// "value1 % commonDivisor == 0".
int GreatestCommonDivisor(int value1, int value2);
