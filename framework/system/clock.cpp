#include "framework/system/clock.h"

#include <time.h>

namespace {
framework::PerformanceClock* g_clock = nullptr;
constexpr LONGLONG kNanosecondsPerSecond = 1'000'000'000;
}  // namespace

namespace framework {
PerformanceClock* SetPerformanceClock(PerformanceClock* clock)
{
    PerformanceClock* previous = g_clock;
    g_clock = clock;
    return previous;
}
}  // namespace framework

// The system counter is CLOCK_MONOTONIC in nanoseconds: it never steps back
// and is read through the vDSO, without a system call.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency)
{
    if (g_clock)
        return g_clock->Frequency(lpFrequency->QuadPart) ? TRUE : FALSE;
    timespec res;
    if (clock_getres(CLOCK_MONOTONIC, &res) != 0)
        return FALSE;
    lpFrequency->QuadPart = kNanosecondsPerSecond;
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount)
{
    if (g_clock) [[unlikely]]
        return g_clock->Counter(lpPerformanceCount->QuadPart) ? TRUE : FALSE;
    timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return FALSE;
    lpPerformanceCount->QuadPart = static_cast<LONGLONG>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
    return TRUE;
}
