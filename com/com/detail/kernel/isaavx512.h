// The vector operations of AVX-512: eight doubles per vector (compile with -mavx512f, without FMA).
// Only for translation units compiled for that unit; internal linkage, so that no other code links to them.
#pragma once

#include <immintrin.h>

namespace {

struct Avx512
{
    using Vector = __m512d;
    static constexpr int kWidth = 8;
    static constexpr int kGroups = 8;
    static Vector Zero() { return _mm512_setzero_pd(); }
    static Vector Broadcast(double value) { return _mm512_set1_pd(value); }
    static Vector Load(const double* p) { return _mm512_loadu_pd(p); }
    static Vector LoadAligned(const double* p) { return _mm512_load_pd(p); }
    static Vector Mul(Vector a, Vector b) { return _mm512_mul_pd(a, b); }
    static Vector Add(Vector a, Vector b) { return _mm512_add_pd(a, b); }
    static void Store(double* p, Vector v) { _mm512_storeu_pd(p, v); }
};

} // namespace
