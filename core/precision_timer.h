#pragma once
// A stopwatch on the high-resolution performance counter.

#include "framework/objects/types.h"

class CPrecisionTimer {
public:
    CPrecisionTimer();
    virtual ~CPrecisionTimer();

    // Takes the origin. FALSE when the counter is unavailable or cannot be read.
    BOOL Start();
    // Seconds since the last Start, also kept in m_dElapsed; 0.0 and nothing
    // kept when the counter is unavailable.
    double Stop();

    double m_dElapsed;  // seconds measured by the last successful Stop

private:
    BOOL m_bAvailable;            // the frequency query succeeded
    LARGE_INTEGER m_liFrequency;  // ticks per second
    LARGE_INTEGER m_liStart;      // counter value at the last Start
};
