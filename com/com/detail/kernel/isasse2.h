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
    static Vector Zero() { return _mm_setzero_pd(); }
    static Vector Broadcast(double value) { return _mm_set1_pd(value); }
    static Vector Load(const double* p) { return _mm_loadu_pd(p); }
    static Vector LoadAligned(const double* p) { return _mm_load_pd(p); }
    static Vector Mul(Vector a, Vector b) { return _mm_mul_pd(a, b); }
    static Vector Add(Vector a, Vector b) { return _mm_add_pd(a, b); }
    static void Store(double* p, Vector v) { _mm_storeu_pd(p, v); }
    // out[j * laneStride + s] = lane j of v[s], for the eight vectors v[0..7].
    static void StoreColumns8(const Vector* v, double* out, size_t laneStride)
    {
        for (int s = 0; s < 8; s += 2) {
            _mm_storeu_pd(out + s, _mm_unpacklo_pd(v[s], v[s + 1]));
            _mm_storeu_pd(out + laneStride + s, _mm_unpackhi_pd(v[s], v[s + 1]));
        }
    }
};

} // namespace
