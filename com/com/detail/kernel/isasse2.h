// The vector operations of SSE2, which every x86-64 processor has: two doubles per vector.
// Only for translation units compiled for that unit; internal linkage, so that no other code links to them.
#pragma once

#include <cstddef>
#include <emmintrin.h>

namespace {

struct Sse2
{
    using Vector = __m128d;
    static constexpr int kWidth = 2;
    static constexpr int kGroups = 8;
    static constexpr int kRegisters = 16;
    static Vector Zero() { return _mm_setzero_pd(); }
    static Vector Broadcast(double value) { return _mm_set1_pd(value); }
    static Vector Load(const double* p) { return _mm_loadu_pd(p); }
    static Vector LoadAligned(const double* p) { return _mm_load_pd(p); }
    static Vector Mul(Vector a, Vector b) { return _mm_mul_pd(a, b); }
    static Vector Add(Vector a, Vector b) { return _mm_add_pd(a, b); }
    static void Store(double* p, Vector v) { _mm_storeu_pd(p, v); }
    // out[j * laneStride + s] = lane j of v[s], for the kWidth vectors v[0..1].
    static void StoreColumns(const Vector* v, double* out, size_t laneStride)
    {
        _mm_storeu_pd(out, _mm_unpacklo_pd(v[0], v[1]));
        _mm_storeu_pd(out + laneStride, _mm_unpackhi_pd(v[0], v[1]));
    }
    // The same for the eight vectors v[0..7].
    static void StoreColumns8(const Vector* v, double* out, size_t laneStride)
    {
        for (int s = 0; s < 8; s += 2)
            StoreColumns(v + s, out + s, laneStride);
    }
};

} // namespace
