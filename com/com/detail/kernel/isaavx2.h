// The vector operations of AVX2: four doubles per vector (compile with -mavx2, without FMA).
// Only for translation units compiled for that unit; internal linkage, so that no other code links to them.
#pragma once

#include <immintrin.h>

namespace {

struct Avx2
{
    using Vector = __m256d;
    static constexpr int kWidth = 4;
    static constexpr int kGroups = 8;
    static Vector Zero() { return _mm256_setzero_pd(); }
    static Vector Broadcast(double value) { return _mm256_set1_pd(value); }
    static Vector Load(const double* p) { return _mm256_loadu_pd(p); }
    static Vector LoadAligned(const double* p) { return _mm256_load_pd(p); }
    static Vector Mul(Vector a, Vector b) { return _mm256_mul_pd(a, b); }
    static Vector Add(Vector a, Vector b) { return _mm256_add_pd(a, b); }
    static void Store(double* p, Vector v) { _mm256_storeu_pd(p, v); }
};

} // namespace
