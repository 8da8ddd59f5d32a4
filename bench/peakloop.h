// The machine's practical peak of multiply-adds for one instruction set: independent products added
// into eight accumulators, operands from a cache-resident array, separate multiply and add as in the
// engine. Included once per instruction set by a translation unit compiled for it.
#pragma once

#include <chrono>

namespace {

// One timed pass of rounds over the array.
template <class Isa>
double PeakPass(long rounds)
{
    using V = typename Isa::Vector;
    constexpr int W = Isa::kWidth;
    constexpr int G = 8;
    constexpr int kSize = 512;  // 4 KiB: stays in the first-level cache
    alignas(64) static double data[kSize];
    for (int i = 0; i < kSize; ++i)
        data[i] = 1.0 + i * 1e-9;
    const V h = Isa::Broadcast(0.999999);
    V acc[G];
    for (int g = 0; g < G; ++g)
        acc[g] = Isa::Zero();
    const long kRounds = rounds;
    const auto start = std::chrono::steady_clock::now();
    for (long round = 0; round < kRounds; ++round) {
        for (int i = 0; i + G * W <= kSize; i += G * W) {
            for (int g = 0; g < G; ++g)
                acc[g] = Isa::Add(acc[g], Isa::Mul(Isa::Load(data + i + g * W), h));
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    alignas(64) double sink[W];
    double total = 0.0;
    for (int g = 0; g < G; ++g) {
        Isa::Store(sink, acc[g]);
        total += sink[0];
    }
    // The sum keeps the loop from being dropped; it is never near zero.
    return total != 0.0 ? double(kRounds) * (kSize / (G * W)) * G * W / seconds : 0.0;
}

// One pass of about that many multiply-adds (a round is 512).
template <class Isa>
double PeakMultiplyAddsPerSecond(double multiplyAdds)
{
    const long rounds = static_cast<long>(multiplyAdds / 512);
    return PeakPass<Isa>(rounds > 0 ? rounds : 1);
}

} // namespace
