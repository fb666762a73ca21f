#pragma once
// The high-resolution performance counter.

#include "framework/objects/types.h"

// Ticks per second of the counter. Returns nonzero on success.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);
// The counter's current value in ticks. Returns nonzero on success.
BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);

namespace framework {

// A counter that tests put in place of the system's monotonic clock.
class PerformanceClock {
public:
    virtual ~PerformanceClock() = default;
    virtual bool Frequency(LONGLONG& ticksPerSecond) = 0;
    virtual bool Counter(LONGLONG& ticks) = 0;
};

// Puts a counter in place (null restores the system clock); returns the previous one.
PerformanceClock* SetPerformanceClock(PerformanceClock* clock);

}  // namespace framework
