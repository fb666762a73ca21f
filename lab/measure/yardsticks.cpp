// From the yardsticks' raw timings to their figures and phrases: no timing
// here, so that tests can plant the timings.

#include "lab/measure/yardsticks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

namespace lab {

namespace {

// Sorts its own copy, so the caller's pass order is kept. The list must not be empty, since a
// count of 0 would index before the start; callers run WhatIsWrongWith first. Five passes give
// v[2], four the mean of v[1] and v[2].
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The format must consume exactly one double. Text beyond 63 characters is cut off by snprintf
// rather than overrunning the buffer.
std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The isfinite test turns away infinity; NaN and zero are refused as well.
bool Positive(double x)
{
    return std::isfinite(x) && x > 0;
}

// Empty when every pass took a positive, finite time.
std::string WhatIsWrongWith(const std::vector<double>& seconds, const char* what)
{
    if (seconds.empty())
        return std::string("no pass of ") + what + " was timed";
    for (double s : seconds)
        if (!Positive(s))
            return std::string("a pass of ") + what + " was timed at " + Format("%g", s) + " s";
    return {};
}

std::string WhatIsWrongWithClock(double clockMHz)
{
    if (!Positive(clockMHz))
        return "no clock to count cycles by";
    return {};
}

// Works on a copy of the result so far: figures already filled in, such as the times per branch,
// stay readable beside the reason, and only the penalty is zeroed.
MispredictPenalty NotMeasured(MispredictPenalty p, std::string why)
{
    p.measured = false;
    p.cyclesPerMiss = 0;
    p.whyNot = std::move(why);
    p.phrase = "not measured: " + p.whyNot;
    return p;
}

Throughput NotMeasured(Throughput t, std::string why)
{
    t.measured = false;
    t.addsPerCycle = t.addsPerNs = 0;
    t.whyNot = std::move(why);
    t.phrase = "not measured: " + t.whyNot;
    return t;
}

}  // namespace

// Uses a binary unit only when it divides exactly: 1048576 gives "1 Mi", 524288 "512 Ki", 1500
// stays "1500". Zero is excluded because it divides by everything and would read "0 Mi".
std::string CountPhrase(std::int64_t count)
{
    constexpr std::int64_t kKi = 1024, kMi = kKi * kKi;
    if (count != 0 && count % kMi == 0)
        return std::to_string(count / kMi) + " Mi";
    if (count != 0 && count % kKi == 0)
        return std::to_string(count / kKi) + " Ki";
    return std::to_string(count);
}

MispredictPenalty MispredictPenaltyFrom(const MispredictTimings& t)
{
    MispredictPenalty p;
    p.branches = t.branches;
    p.passes = static_cast<int>(std::min(t.randomSeconds.size(), t.predictableSeconds.size()));
    p.clockMHz = t.clockMHz;
    p.missRate = t.missRate;
    // The first complaint in this order wins. The clock comes first because
    // MeasureMispredictPenalty times no passes without one, and the empty lists would otherwise be
    // blamed.
    for (const std::string& why : {WhatIsWrongWithClock(t.clockMHz),
                                   WhatIsWrongWith(t.randomSeconds, "the loop on random bits"),
                                   WhatIsWrongWith(t.predictableSeconds, "the loop on predictable bits")})
        if (!why.empty())
            return NotMeasured(p, why);
    if (t.branches <= 0)
        return NotMeasured(p, "no branches were counted");
    // Written as a negation so that NaN is refused too; the rate is a divisor below.
    if (!(t.missRate > 0 && t.missRate <= 1))
        return NotMeasured(p, "a miss rate outside 0 to 1");

    const double branches = static_cast<double>(t.branches);
    const double cyclesPerNs = t.clockMHz / 1000;
    p.randomNsPerBranch = Median(t.randomSeconds) * 1e9 / branches;
    p.predictableNsPerBranch = Median(t.predictableSeconds) * 1e9 / branches;
    p.randomCyclesPerBranch = p.randomNsPerBranch * cyclesPerNs;
    p.predictableCyclesPerBranch = p.predictableNsPerBranch * cyclesPerNs;
    // Equal times are refused as well, since a penalty of zero or less would mean nothing.
    if (!(p.randomNsPerBranch > p.predictableNsPerBranch))
        return NotMeasured(p, "the loop on random bits was not slower than on predictable bits (" +
                                  Format("%.3g", p.randomNsPerBranch) + " against " +
                                  Format("%.3g", p.predictableNsPerBranch) + " ns a branch)");
    // The difference is averaged over all branches, but only missRate of them miss, so dividing by
    // it gives the cost of one miss. At 3000 MHz, 3 ns against 0.5 ns a branch is 9 against 1.5
    // cycles; with a rate of 0.5 that makes 15 cycles.
    p.cyclesPerMiss = (p.randomCyclesPerBranch - p.predictableCyclesPerBranch) / t.missRate;
    if (!Positive(p.cyclesPerMiss))
        return NotMeasured(p, "the difference makes no finite number of cycles");
    p.measured = true;
    p.phrase = Format("%.1f", p.cyclesPerMiss) +
               " cycles a miss: a branch on random bits against the same loop on predictable bits, " +
               CountPhrase(t.branches) + " branches each, at " + Format("%.0f", t.clockMHz) + " MHz";
    return p;
}

Throughput ThroughputFrom(const ThroughputTimings& t)
{
    Throughput r;
    r.adds = t.adds;
    r.chains = t.chains;
    r.passes = static_cast<int>(t.seconds.size());
    r.clockMHz = t.clockMHz;
    // Clock first here too: MeasureThroughput returns without timing when it has none.
    for (const std::string& why :
         {WhatIsWrongWithClock(t.clockMHz), WhatIsWrongWith(t.seconds, "the additions")})
        if (!why.empty())
            return NotMeasured(r, why);
    if (t.adds <= 0)
        return NotMeasured(r, "no additions were counted");
    if (t.chains <= 0)
        return NotMeasured(r, "no chains of additions");

    // For 24 Mi adds in a median pass of 2.097152 ms, this gives 12 adds a ns, and at 3000 MHz 4 a
    // cycle.
    r.nsPerPass = Median(t.seconds) * 1e9;
    r.addsPerNs = static_cast<double>(t.adds) / r.nsPerPass;
    r.addsPerCycle = r.addsPerNs / (t.clockMHz / 1000);
    if (!Positive(r.addsPerCycle))
        return NotMeasured(r, "the additions make no finite number a cycle");
    r.measured = true;
    r.phrase = Format("%.2f", r.addsPerCycle) + " additions a cycle (" + Format("%.3g", r.addsPerNs) +
               " a ns): " + std::to_string(t.chains) + " independent chains of adds, " + CountPhrase(t.adds) +
               " adds, at " + Format("%.0f", t.clockMHz) + " MHz";
    return r;
}

ThroughputChange CompareThroughput(const Throughput& before, const Throughput& after)
{
    ThroughputChange c;
    const auto refuse = [&c](std::string why) {
        c.whyNot = std::move(why);
        c.phrase = "not compared: " + c.whyNot;
        return c;
    };
    // Checking the figure as well as the flag keeps the division below from meeting zero or NaN.
    if (!before.measured || !Positive(before.addsPerCycle))
        return refuse("no yardstick before");
    if (!after.measured || !Positive(after.addsPerCycle))
        return refuse("no yardstick after");
    c.comparable = true;
    // Signed share of the earlier figure: 4.00 to 3.00 gives -0.25, phrased as "fell 25%" once
    // past the limit.
    c.change = after.addsPerCycle / before.addsPerCycle - 1;
    // Rises count as much as falls, and a change exactly at the limit still counts as held.
    c.moved = std::fabs(c.change) > kThroughputMoveLimit;
    const std::string percent = Format("%.0f%%", std::fabs(c.change) * 100);
    const std::string figures =
        Format("%.2f", before.addsPerCycle) + " to " + Format("%.2f", after.addsPerCycle) + " additions a cycle";
    if (!c.moved)
        c.phrase = "held (moved " + Format("%.1f%%", std::fabs(c.change) * 100) + "): " + figures;
    else
        c.phrase = (c.change < 0 ? "fell " : "rose ") + percent + ": " + figures;
    return c;
}

}  // namespace lab
