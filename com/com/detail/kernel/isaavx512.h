// The vector operations of AVX-512: eight doubles per vector (compile with -mavx512f, without FMA).
// Only for translation units compiled for that unit; internal linkage, so that no other code links to them.
#pragma once

#include <cstddef>
#include <immintrin.h>

namespace {

struct Avx512
{
    using Vector = __m512d;
    static constexpr int kWidth = 8;
    static constexpr int kGroups = 8;
    static constexpr int kRegisters = 32;
    static Vector Zero() { return _mm512_setzero_pd(); }
    static Vector Broadcast(double value) { return _mm512_set1_pd(value); }
    static Vector Load(const double* p) { return _mm512_loadu_pd(p); }
    static Vector LoadAligned(const double* p) { return _mm512_load_pd(p); }
    static Vector Mul(Vector a, Vector b) { return _mm512_mul_pd(a, b); }
    static Vector Add(Vector a, Vector b) { return _mm512_add_pd(a, b); }
    static void Store(double* p, Vector v) { _mm512_storeu_pd(p, v); }
    // out[j * laneStride + s] = lane j of v[s], for the kWidth vectors v[0..7].
    static void StoreColumns(const Vector* v, double* out, size_t laneStride)
    {
        Vector u[8];
        for (int q = 0; q < 4; q += 2) {
            const int s = 4 * (q / 2);
            const Vector lo01 = _mm512_unpacklo_pd(v[s], v[s + 1]);
            const Vector hi01 = _mm512_unpackhi_pd(v[s], v[s + 1]);
            const Vector lo23 = _mm512_unpacklo_pd(v[s + 2], v[s + 3]);
            const Vector hi23 = _mm512_unpackhi_pd(v[s + 2], v[s + 3]);
            u[2 * q] = _mm512_shuffle_f64x2(lo01, lo23, 0x88);      // lanes 0, 4
            u[2 * q + 1] = _mm512_shuffle_f64x2(lo01, lo23, 0xDD);  // lanes 2, 6
            u[2 * q + 2] = _mm512_shuffle_f64x2(hi01, hi23, 0x88);  // lanes 1, 5
            u[2 * q + 3] = _mm512_shuffle_f64x2(hi01, hi23, 0xDD);  // lanes 3, 7
        }
        // u[0..3] hold vectors 0..3, u[4..7] vectors 4..7, in the lane pairs noted.
        const int laneOf[4][2] = {{0, 4}, {2, 6}, {1, 5}, {3, 7}};
        for (int k = 0; k < 4; ++k) {
            _mm512_storeu_pd(out + laneOf[k][0] * laneStride, _mm512_shuffle_f64x2(u[k], u[k + 4], 0x88));
            _mm512_storeu_pd(out + laneOf[k][1] * laneStride, _mm512_shuffle_f64x2(u[k], u[k + 4], 0xDD));
        }
    }
    // The same for eight vectors: as many as the width.
    static void StoreColumns8(const Vector* v, double* out, size_t laneStride) { StoreColumns(v, out, laneStride); }
};

} // namespace
