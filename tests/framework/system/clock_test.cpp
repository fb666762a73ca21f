/*
 * Checks the performance counter calls on the clock in place at the start and then on a
 * substitute. The substitute is shared state that points at a local object, so the previous clock
 * goes back in before that object ends.
 */
#include <gtest/gtest.h>

#include "framework/system/clock.h"

TEST(PerformanceCounter, SystemCounterIsNanosecondsAndNeverStepsBack)
{
    LARGE_INTEGER frequency{}, first{}, second{};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency.QuadPart, 1'000'000'000);
    ASSERT_TRUE(QueryPerformanceCounter(&first));
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(QueryPerformanceCounter(&second));
        ASSERT_GE(second.QuadPart, first.QuadPart);
        first = second;
    }
}

TEST(PerformanceCounter, SubstituteClockIsUsedAndCanBeRemoved)
{
    struct Fixed : framework::PerformanceClock {
        // The comma stores the value first and then yields the result, so this call fails although
        // it has written 42.
        bool Frequency(LONGLONG& f) override { return f = 42, false; }
        bool Counter(LONGLONG& t) override { return t = -7, true; }
    } fixed;
    framework::PerformanceClock* previous = framework::SetPerformanceClock(&fixed);
    LARGE_INTEGER value{};
    EXPECT_FALSE(QueryPerformanceFrequency(&value));
    EXPECT_TRUE(QueryPerformanceCounter(&value));
    EXPECT_EQ(value.QuadPart, -7);
    // As a 64-bit number -7 has all ones in its upper half, which reads as -1.
    EXPECT_EQ(value.u.HighPart, -1);
    framework::SetPerformanceClock(previous);
    EXPECT_TRUE(QueryPerformanceFrequency(&value));
    EXPECT_EQ(value.QuadPart, 1'000'000'000);
}
