#pragma once
// A performance counter that tests script: a fixed frequency and a counter
// that advances by a fixed step on every read. onRead, when set, runs at each
// read, so a test can look at the program's state at the moments it reads the
// counter (a stopwatch's Start and Stop).

#include <functional>

#include "framework/system/clock.h"

class FakeClock : public framework::PerformanceClock {
public:
    FakeClock(LONGLONG frequency, LONGLONG start, LONGLONG step, bool available = true)
        : frequency_(frequency), now_(start), step_(step), available_(available)
    {
        previous_ = framework::SetPerformanceClock(this);
    }
    ~FakeClock() override { framework::SetPerformanceClock(previous_); }

    bool Frequency(LONGLONG& f) override
    {
        if (available_)
            f = frequency_;
        return available_;
    }
    bool Counter(LONGLONG& t) override
    {
        ++reads;
        if (onRead)
            onRead();
        t = now_;
        now_ = static_cast<LONGLONG>(static_cast<unsigned long long>(now_) + static_cast<unsigned long long>(step_));
        return counterWorks;
    }

    int reads = 0;
    bool counterWorks = true;
    std::function<void()> onRead;

private:
    LONGLONG frequency_, now_, step_;
    bool available_;
    framework::PerformanceClock* previous_;
};
