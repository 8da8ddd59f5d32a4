// Drives an engine through a stream the way its owner does: input in blocks, whole output blocks while
// streaming, then finishing calls without input until done.
#pragma once

#include "com/com/detail/resample.h"

#include <algorithm>
#include <cstddef>
#include <random>
#include <vector>

namespace EngineTest {

// Collects everything the engine gives out for the input. Block sizes are used in turn and start
// over when the list ends, with the last block cut to what is left; the list must not be empty, as
// its size is a divisor.
template <typename TOut, typename TIn>
std::vector<TOut> Stream(CResample<TOut, TIn>& engine, const std::vector<TIn>& input,
                         const std::vector<size_t>& blockSizes, size_t outBlock)
{
    std::vector<TOut> output;
    std::vector<TOut> buffer(outBlock);
    auto call = [&](const TIn* data, size_t size, bool finish) {
        size_t index = 0;
        bool done = false;
        const size_t n = engine.ResampleBlockwise(buffer.data(), outBlock, data, size, index, finish, done);
        output.insert(output.end(), buffer.begin(), buffer.begin() + n);
        // Tells whether to call again. While streaming, a full output block means more may be
        // waiting; when finishing, only done ends the loop. Without the test for a size above 0,
        // an output block of size 0 would count as full forever.
        return finish ? !done : n == outBlock && outBlock > 0;
    };
    size_t position = 0;
    for (size_t block = 0; position < input.size(); ++block) {
        const size_t size = std::min(blockSizes[block % blockSizes.size()], input.size() - position);
        bool more = call(input.data() + position, size, false);
        position += size;
        while (more)
            more = call(nullptr, 0, false);
    }
    while (call(nullptr, 0, true)) {
    }
    return output;
}

// Block sizes: every block one sample, random sizes from 1 to maxSize, or the whole input at once.
enum class Split { SingleSamples, RandomSizes, OneBlock };

inline std::vector<size_t> BlockSizes(Split split, size_t inputSize, size_t maxSize, unsigned seed)
{
    switch (split) {
    case Split::SingleSamples:
        return {1};
    case Split::OneBlock:
        return {inputSize};
    case Split::RandomSizes:
        break;
    }
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> size(1, maxSize);
    // Stream repeats these 257 sizes for longer inputs; the seed makes a run repeatable.
    std::vector<size_t> sizes(257);
    for (size_t& s : sizes)
        s = size(random);
    return sizes;
}

template <typename T>
std::vector<T> RandomSamples(size_t count, unsigned seed)
{
    std::mt19937_64 random(seed);
    std::vector<T> samples(count);
    if constexpr (std::is_integral_v<T>) {
        // Drawn as long long because the standard distribution does not accept 8-bit types; the
        // limits of T keep the cast lossless.
        std::uniform_int_distribution<long long> value(std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
        for (T& s : samples)
            s = static_cast<T>(value(random));
    } else {
        std::uniform_real_distribution<double> value(-1000.0, 1000.0);
        for (T& s : samples)
            s = static_cast<T>(value(random));
    }
    return samples;
}

} // namespace EngineTest
