/*
 * Feeds small sample buffers to the overrange check and compares the flag it writes with what the
 * limit demands. The limit, in the unit of the samples, is levelPercent / 100 / scale, and a
 * sample is out of range when it is at or above the limit or strictly below its negative. A table
 * of boundary cases covers the output types, one test puts a buffer against an unreadable page to
 * show where the scan ends, and the last one repeats a check with different input types.
 */
#include "transform filter/vdxresample/overrangechecker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

// The flag starts at 2, which is neither TRUE nor FALSE, so a Check that returned S_OK without
// writing its result would fail the case whichever value it expects.
template <class TYPE_OUT>
BOOL Marked(const std::vector<TYPE_OUT>& samples, double levelPercent, double scale)
{
    COverrangeChecker* checker = nullptr;
    CDefaultOverrangeCheckerAllocator::AllocateOverrangeChecker<short, TYPE_OUT>(&checker);
    // The allocator hands over a raw pointer that the caller must delete; the owner does so on
    // return.
    const std::unique_ptr<COverrangeChecker> owner(checker);
    BOOL overrange = 2;
    EXPECT_EQ(checker->Check(&overrange, samples.data(), static_cast<UINT>(samples.size()), levelPercent, scale), S_OK);
    return overrange;
}

struct BoundaryCase
{
    const char* name;
    // A plain function pointer, so the lambdas in the table must stay without captures; each wraps
    // a different instance of Marked behind one signature.
    BOOL (*run)();
    BOOL expected;
};

class OverrangeBoundaries : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(OverrangeBoundaries, PositiveSideIncludesTheLimitNegativeSideExcludesIt)
{
    EXPECT_EQ(GetParam().run(), GetParam().expected);
}

// At namespace scope, because the lambdas that use it cannot capture.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Worked limits: 50 percent at scale 1/32768 is 0.5 * 32768 = 16384, so 16384 marks, -16384 does
// not and -16385 does. For int, 100.9 percent at 0.01 is 100.9, cut to 100, so 100 already marks.
// 0.9f is slightly less than the double 0.9 and still marks, so the limit has to be rounded to
// float before comparing. A zero scale makes the limit infinite, which 1e30f does not reach. With
// 1e-12 the limit is 1e12, beyond int.
INSTANTIATE_TEST_SUITE_P(
    Table, OverrangeBoundaries,
    ::testing::Values(
        BoundaryCase{"DoubleAtLimit", [] { return Marked<double>({1.0}, 100, 1.0); }, TRUE},
        BoundaryCase{"DoubleAtMinusLimit", [] { return Marked<double>({-1.0}, 100, 1.0); }, FALSE},
        BoundaryCase{"DoubleBelowMinusLimit", [] { return Marked<double>({-1.0000001}, 100, 1.0); }, TRUE},
        BoundaryCase{"DoubleJustBelowLimit", [] { return Marked<double>({std::nextafter(1.0, 0.0)}, 100, 1.0); }, FALSE},
        BoundaryCase{"FloatNearestToLimit", [] { return Marked<float>({0.9f}, 90, 1.0); }, TRUE},
        BoundaryCase{"FloatBelowLimit", [] { return Marked<float>({std::nextafter(0.9f, 0.0f)}, 90, 1.0); }, FALSE},
        BoundaryCase{"ShortAtLimit", [] { return Marked<short>({16384}, 50, 1.0 / 32768); }, TRUE},
        BoundaryCase{"ShortAtMinusLimit", [] { return Marked<short>({-16384}, 50, 1.0 / 32768); }, FALSE},
        BoundaryCase{"ShortBelowMinusLimit", [] { return Marked<short>({-16385}, 50, 1.0 / 32768); }, TRUE},
        BoundaryCase{"CharAtLimit", [] { return Marked<char>({64}, 50, 1.0 / 128); }, TRUE},
        BoundaryCase{"CharAtMinusLimit", [] { return Marked<char>({-64}, 50, 1.0 / 128); }, FALSE},
        BoundaryCase{"CharBelowMinusLimit", [] { return Marked<char>({-65}, 50, 1.0 / 128); }, TRUE},
        BoundaryCase{"IntTruncatesTheLimit", [] { return Marked<int>({100}, 100.9, 0.01); }, TRUE},
        BoundaryCase{"IntBelowTruncatedLimit", [] { return Marked<int>({99, -100}, 100.9, 0.01); }, FALSE},
        BoundaryCase{"Int64AtLimit", [] { return Marked<__int64>({1000000}, 100, 0.000001); }, TRUE},
        BoundaryCase{"Int64AtMinusLimit", [] { return Marked<__int64>({-1000000}, 100, 0.000001); }, FALSE},
        BoundaryCase{"EmptyBuffer", [] { return Marked<double>({}, 100, 1.0); }, FALSE},
        BoundaryCase{"NaNNeverMarkedDouble", [] { return Marked<double>({kNaN, kNaN}, 100, 1.0); }, FALSE},
        BoundaryCase{"NaNNeverMarkedFloat",
                     [] { return Marked<float>({std::numeric_limits<float>::quiet_NaN()}, 100, 1.0); }, FALSE},
        BoundaryCase{"LaterSampleMarks", [] { return Marked<double>({0.0, 0.5, 2.0}, 100, 1.0); }, TRUE},
        BoundaryCase{"NonPositiveLimitMarksEverything", [] { return Marked<double>({0.0}, 0, 1.0); }, TRUE},
        BoundaryCase{"ZeroScaleOnlyInfinityFloat",
                     [] { return Marked<float>({1e30f, -1e30f}, 100, 0.0); }, FALSE},
        BoundaryCase{"ZeroScaleInfinityMarked",
                     [] { return Marked<double>({std::numeric_limits<double>::infinity()}, 100, 0.0); }, TRUE},
        // A limit the integer type cannot hold marks every sample instead of being undefined.
        BoundaryCase{"IntUnrepresentableLimit", [] { return Marked<int>({0}, 100, 1e-12); }, TRUE}),
    [](const ::testing::TestParamInfo<BoundaryCase>& info) { return std::string(info.param.name); });

// A buffer whose first sample is out of range: the scan must not read beyond it.
TEST(OverrangeScan, StopsAtTheFirstSampleOutOfRange)
{
    // VirtualProtect works on whole pages, so the guard has to be laid out with the system's page
    // size.
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    const SIZE_T page = info.dwPageSize;
    BYTE* const region = static_cast<BYTE*>(::VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(region, nullptr);
    DWORD old = 0;
    ASSERT_TRUE(::VirtualProtect(region + page, page, PAGE_NOACCESS, &old));
    // The last eight bytes of the readable page: a read of the next sample would touch the
    // PAGE_NOACCESS page and fault.
    double* const last = reinterpret_cast<double*>(region + page) - 1;
    *last = 5.0;
    COverrangeChecker* checker = nullptr;
    CDefaultOverrangeCheckerAllocator::AllocateOverrangeChecker<int, double>(&checker);
    // Starts as FALSE, so the TRUE expected below must come from Check: the limit is 1.0 and the
    // first sample is 5.0.
    BOOL overrange = FALSE;
    // The count claims far more samples than the readable page holds.
    EXPECT_EQ(checker->Check(&overrange, last, 1000, 100, 1.0), S_OK);
    EXPECT_TRUE(overrange);
    delete checker;
    ::VirtualFree(region, 0, MEM_RELEASE);
}

// Level 80 and scale 1.0 are fixed here, a limit of 0.8; only the input type varies between
// instances.
template <class TYPE_IN>
BOOL MarkedWithInput(const std::vector<float>& samples)
{
    COverrangeChecker* checker = nullptr;
    CDefaultOverrangeCheckerAllocator::AllocateOverrangeChecker<TYPE_IN, float>(&checker);
    const std::unique_ptr<COverrangeChecker> owner(checker);
    BOOL overrange = FALSE;
    checker->Check(&overrange, samples.data(), static_cast<UINT>(samples.size()), 80, 1.0);
    return overrange;
}

TEST(OverrangeScan, TheInputTypePlaysNoPart)
{
    // -0.8f sits on the negative limit and must pass. As a double it is slightly below -0.8, so
    // this too holds only with the limit rounded to float.
    const std::vector<float> samples{0.1f, 0.79f, -0.8f};
    const std::vector<float> marked{0.1f, 0.8f};
    // The instances differ in their template argument but share one signature, which lets the
    // braced list deduce a single function pointer type.
    for (const auto& run : {MarkedWithInput<char>, MarkedWithInput<short>, MarkedWithInput<int>,
                            MarkedWithInput<__int64>, MarkedWithInput<float>, MarkedWithInput<double>}) {
        EXPECT_FALSE(run(samples));
        EXPECT_TRUE(run(marked));
    }
}

} // namespace
