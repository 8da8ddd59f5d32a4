// Programs that end badly on purpose, one way per case: the test runner must judge each of them failed.
// A case runs only when named by --gtest_filter; each is registered with the expectation that it fails.
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

volatile int g_zero = 0;
volatile int* volatile g_null = nullptr;

void DivideByZero()
{
    volatile int quotient = 7 / g_zero;
    (void)quotient;
}

} // namespace

TEST(CrashProbe, Passes)
{
    EXPECT_EQ(0, g_zero);
}

TEST(CrashProbe, FailsAnExpectation)
{
    EXPECT_EQ(1, g_zero);
}

// Under Wine this one ends with exit status 0.
TEST(CrashProbe, DividesByZero)
{
    DivideByZero();
}

TEST(CrashProbe, ReadsThroughNull)
{
    volatile int value = *g_null;
    (void)value;
}

TEST(CrashProbe, Aborts)
{
    std::abort();
}

// Ends with success before GoogleTest can say anything.
TEST(CrashProbe, ExitsEarlyWithSuccess)
{
    std::exit(0);
}

// GoogleTest's summary says all passed; the crash comes after it.
TEST(CrashProbe, DividesByZeroAtExit)
{
    std::atexit(DivideByZero);
}
