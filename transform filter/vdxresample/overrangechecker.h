// The test of output samples against the overrange level, one behaviour per output type.
#pragma once

#include <windows.h>

#include <cstdint>
#include <type_traits>

class COverrangeChecker
{
public:
    // Checkers are deleted through this base.
    virtual ~COverrangeChecker() = default;

    // *pOverrange = TRUE when a sample v of the count at data satisfies v >= L or v < -L, L being
    // (1 / scale) * 0.01 * levelPercent in the sample type; NaN samples are never out of range.
    // The scan stops at the first such sample. Always S_OK.
    virtual HRESULT Check(BOOL* pOverrange, const void* data, UINT count, double levelPercent, double scale) = 0;
};

namespace OverrangeDetail {

// Truncation toward zero; a value that does not fit (or NaN) gives the most negative value,
// as the processor's own conversion does, rather than undefined behaviour.
inline std::int32_t TruncateToInt32(double value)
{
    return (value > -2147483649.0 && value < 2147483648.0) ? static_cast<std::int32_t>(value) : INT32_MIN;
}

inline std::int64_t TruncateToInt64(double value)
{
    return (value >= -9223372036854775808.0 && value < 9223372036854775808.0) ? static_cast<std::int64_t>(value)
                                                                              : INT64_MIN;
}

template <class TYPE_OUT>
TYPE_OUT LimitInType(double limit)
{
    if constexpr (std::is_floating_point<TYPE_OUT>::value)
        return static_cast<TYPE_OUT>(limit);
    else if constexpr (sizeof(TYPE_OUT) == 8)
        return TruncateToInt64(limit);
    else
        return static_cast<TYPE_OUT>(TruncateToInt32(limit));
}

// -value in the sample type; integers wrap, so the most negative value stays as it is.
template <class TYPE_OUT>
TYPE_OUT NegateInType(TYPE_OUT value)
{
    if constexpr (std::is_floating_point<TYPE_OUT>::value)
        return -value;
    else
        return static_cast<TYPE_OUT>(0u - static_cast<std::make_unsigned_t<TYPE_OUT>>(value));
}

} // namespace OverrangeDetail

template <class TYPE_IN, class TYPE_OUT>
class CDefaultOverrangeChecker : public COverrangeChecker
{
public:
    HRESULT Check(BOOL* pOverrange, const void* data, UINT count, double levelPercent, double scale) override
    {
        *pOverrange = FALSE;
        const double limit = ((1.0 / scale) * 0.01) * levelPercent;
        const TYPE_OUT upper = OverrangeDetail::LimitInType<TYPE_OUT>(limit);
        const TYPE_OUT lower = OverrangeDetail::NegateInType(upper);
        const TYPE_OUT* const samples = static_cast<const TYPE_OUT*>(data);
        for (UINT i = 0; i < count; ++i) {
            const TYPE_OUT value = samples[i];
            if (value >= upper || value < lower) {
                *pOverrange = TRUE;
                break;
            }
        }
        return S_OK;
    }
};

class CDefaultOverrangeCheckerAllocator
{
public:
    // Stores a new checker; whatever *ppcChecker held is overwritten, not released.
    template <class TYPE_IN, class TYPE_OUT>
    static void AllocateOverrangeChecker(COverrangeChecker** ppcChecker)
    {
        *ppcChecker = new CDefaultOverrangeChecker<TYPE_IN, TYPE_OUT>();
    }
};
