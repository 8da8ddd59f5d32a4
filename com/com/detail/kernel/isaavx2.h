// The vector operations of AVX2: four doubles per vector (compile with -mavx2, without FMA).
// Only for translation units compiled for that unit; internal linkage, so that no other code links to them.
#pragma once

#include <cstddef>
#include <immintrin.h>

namespace {

struct Avx2
{
    using Vector = __m256d;
    static constexpr int kWidth = 4;
    static constexpr int kGroups = 8;
    static constexpr int kRegisters = 16;
    static Vector Zero() { return _mm256_setzero_pd(); }
    static Vector Broadcast(double value) { return _mm256_set1_pd(value); }
    static Vector Load(const double* p) { return _mm256_loadu_pd(p); }
    static Vector LoadAligned(const double* p) { return _mm256_load_pd(p); }
    static Vector Mul(Vector a, Vector b) { return _mm256_mul_pd(a, b); }
    static Vector Add(Vector a, Vector b) { return _mm256_add_pd(a, b); }
    static void Store(double* p, Vector v) { _mm256_storeu_pd(p, v); }
    // out[j * laneStride + s] = lane j of v[s], for the kWidth vectors v[0..3].
    static void StoreColumns(const Vector* v, double* out, size_t laneStride)
    {
        const Vector lo01 = _mm256_unpacklo_pd(v[0], v[1]);
        const Vector hi01 = _mm256_unpackhi_pd(v[0], v[1]);
        const Vector lo23 = _mm256_unpacklo_pd(v[2], v[3]);
        const Vector hi23 = _mm256_unpackhi_pd(v[2], v[3]);
        _mm256_storeu_pd(out, _mm256_permute2f128_pd(lo01, lo23, 0x20));
        _mm256_storeu_pd(out + laneStride, _mm256_permute2f128_pd(hi01, hi23, 0x20));
        _mm256_storeu_pd(out + 2 * laneStride, _mm256_permute2f128_pd(lo01, lo23, 0x31));
        _mm256_storeu_pd(out + 3 * laneStride, _mm256_permute2f128_pd(hi01, hi23, 0x31));
    }
    // The same for the eight vectors v[0..7].
    static void StoreColumns8(const Vector* v, double* out, size_t laneStride)
    {
        StoreColumns(v, out, laneStride);
        StoreColumns(v + 4, out + 4, laneStride);
    }
};

} // namespace
