/*
 * Checks CPrecisionTimer's arithmetic, counter ticks divided by frequency, against a scripted
 * clock whose results are exact in binary, so plain equality works. Each FakeClock must be
 * declared before its timer, because its constructor installs it and the timer's constructor
 * already queries the frequency.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/precision_timer.h"
#include "fake_clock.h"

TEST(PrecisionTimer, StartsAtZero)
{
    FakeClock clock(10'000'000, 0, 1);
    CPrecisionTimer timer;
    EXPECT_EQ(timer.m_dElapsed, 0.0);
    EXPECT_EQ(clock.reads, 0);  // construction asks for the frequency only
}

TEST(PrecisionTimer, QuarterSecondAtTenMegahertz)
{
    FakeClock clock(10'000'000, 1000, 2'500'000);
    CPrecisionTimer timer;
    EXPECT_TRUE(timer.Start());
    EXPECT_EQ(timer.Stop(), 0.25);
    EXPECT_EQ(timer.m_dElapsed, 0.25);
}

TEST(PrecisionTimer, FailedFrequencyQueryMakesEveryStopZero)
{
    // With a working clock this step would give 0.25, so the zeros below come from the failed
    // query.
    FakeClock clock(10'000'000, 0, 2'500'000, /*available=*/false);
    CPrecisionTimer timer;
    EXPECT_FALSE(timer.Start());
    EXPECT_EQ(timer.Stop(), 0.0);
    EXPECT_EQ(timer.Stop(), 0.0);
    EXPECT_EQ(timer.m_dElapsed, 0.0);
    EXPECT_EQ(clock.reads, 0);  // an unavailable counter is never read
}

TEST(PrecisionTimer, SecondStopMeasuresLongerFromTheSameStart)
{
    FakeClock clock(1000, 0, 250);
    CPrecisionTimer timer;
    timer.Start();                    // reads 0
    EXPECT_EQ(timer.Stop(), 0.25);    // reads 250
    EXPECT_EQ(timer.Stop(), 0.5);     // reads 500
    EXPECT_EQ(timer.m_dElapsed, 0.5);
    timer.Start();                    // reads 750: a new origin
    EXPECT_EQ(timer.Stop(), 0.25);
}

TEST(PrecisionTimer, StopBeforeAnyStartMeasuresFromZero)
{
    // The single read returns 500, and 500 / 1000 is 0.5.
    FakeClock clock(1000, 500, 1);
    CPrecisionTimer timer;
    EXPECT_EQ(timer.Stop(), 0.5);
}

TEST(PrecisionTimer, DifferenceIsTakenAcrossACounterWrap)
{
    // Start reads max - 4 and Stop the wrapped min + 5, still 10 ticks apart modulo 2^64.
    FakeClock clock(10, std::numeric_limits<LONGLONG>::max() - 4, 10);
    CPrecisionTimer timer;
    timer.Start();
    EXPECT_EQ(timer.Stop(), 1.0);
}

TEST(PrecisionTimer, StartReportsAFailedCounterRead)
{
    FakeClock clock(1000, 0, 1);
    // The frequency query still succeeds, so only the counter read can make Start fail.
    clock.counterWorks = false;
    CPrecisionTimer timer;
    EXPECT_FALSE(timer.Start());
}
