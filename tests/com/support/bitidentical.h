// Expects two output streams to agree bit for bit: the same products added in the same order.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace EngineTest {

template <typename TOut>
void ExpectBitIdentical(const std::vector<TOut>& actual, const std::vector<TOut>& expected,
                        const ::testing::Message& what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    size_t mismatches = 0;
    for (size_t m = 0; m < expected.size(); ++m) {
        if (std::memcmp(&actual[m], &expected[m], sizeof(TOut)) != 0 && mismatches++ < 3)
            ADD_FAILURE() << "output " << m << ": " << actual[m] << " != " << expected[m] << ", " << what;
    }
    EXPECT_EQ(mismatches, 0u) << what;
}

} // namespace EngineTest
