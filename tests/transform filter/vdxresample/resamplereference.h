// What a stream through the resample filter is compared with: a test signal for each input type and the
// typed transform driven directly, as the filter drives it.
#pragma once

#include "transform filter/vdxresample/resampletransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

namespace ResampleTest {

constexpr int kInputSamples = 1500;
// The output sample count the streams are run with: more than any of them delivers.
constexpr LONG kOutputSampleCount = 1000000;

// A tone near the top of the type's range (a tenth of full scale for floating point).
template <class T>
std::vector<T> Signal()
{
    const double fullScale = std::is_floating_point<T>::value ? 0.1 : 0.9 * std::pow(2.0, 8.0 * sizeof(T) - 1);
    std::vector<T> samples(kInputSamples);
    for (int i = 0; i < kInputSamples; ++i)
        samples[i] = static_cast<T>(fullScale * std::sin(0.05 * i) * std::cos(0.0013 * i));
    return samples;
}

// The typed transform driven directly: the same Init and Reset as the filter's start and first
// discontinuity, the input in blocks of perBlock samples (finishing with the last), output blocks of one
// buffer's samples.
template <class TIn, class TOut>
std::vector<double> Reference(const std::vector<TIn>& input, size_t perBlock, boost::rational<int> factor,
                              UINT outputPerBuffer, double startOffset, size_t outputLimit = kOutputSampleCount)
{
    CResampleTransForm<TIn, TOut> transform;
    EXPECT_EQ(transform.Init(factor, outputPerBuffer, outputLimit, 80.0, 0.9), S_OK);
    EXPECT_EQ(transform.Reset(startOffset), S_OK);
    std::vector<TOut> buffer(outputPerBuffer);
    std::vector<double> result;
    UINT produced = 0;
    for (size_t first = 0; first < input.size(); first += perBlock) {
        const UINT size = static_cast<UINT>(std::min<size_t>(perBlock, input.size() - first));
        const bool last = first + size == input.size();
        UINT index = 0;
        bool done = false;
        for (int pass = 0; !done && pass < 100000; ++pass) {
            EXPECT_EQ(transform.Transform(last, &done, input.data() + first, size, &index, buffer.data() + produced,
                                          outputPerBuffer - produced, &produced),
                      S_OK);
            if (produced == outputPerBuffer || (done && last)) {
                result.insert(result.end(), buffer.begin(), buffer.begin() + produced);
                produced = 0;
            }
        }
    }
    return result;
}

} // namespace ResampleTest
