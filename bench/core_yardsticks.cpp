// The lab's two yardsticks of the core, taken several times in a row, for a
// person to check pinned: `taskset -c 3 build/bench/core_yardsticks [takings]`.
// Each taking is the branch misprediction penalty and the additions a cycle,
// each with its own clock, and how long each took. The last lines give the
// median and range over the takings, the time the clock alone takes (which a
// run that passes its own clock does not pay again), and the first taking of
// the yardstick against the last.

#include "lab/measure/machine.h"
#include "lab/measure/yardsticks.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void PrintSpread(const char* what, const std::vector<double>& v, const char* format)
{
    if (v.empty()) {
        std::printf("%s: none measured\n", what);
        return;
    }
    const auto [low, high] = std::minmax_element(v.begin(), v.end());
    const double median = Median(v);
    std::printf("%s: median ", what);
    std::printf(format, median);
    std::printf(", from ");
    std::printf(format, *low);
    std::printf(" to ");
    std::printf(format, *high);
    std::printf(" (%.1f%% of the median)\n", median > 0 ? (*high - *low) / median * 100 : 0.0);
}

template <typename F>
auto Timed(F&& measure, std::vector<double>& ms)
{
    const auto start = Clock::now();
    auto result = measure();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    const int takings = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    std::vector<double> penalties, addsPerCycle, penaltyMs, throughputMs, clockMs;
    std::vector<lab::Throughput> yardsticks;
    for (int i = 0; i < takings; ++i) {
        const lab::MispredictPenalty p = Timed([] { return lab::MeasureMispredictPenalty(); }, penaltyMs);
        const lab::Throughput t = Timed([] { return lab::MeasureThroughput(); }, throughputMs);
        std::printf("%2d  %s  (%.3f and %.3f ns a branch; %.1f ms)\n", i + 1, p.phrase.c_str(),
                    p.randomNsPerBranch, p.predictableNsPerBranch, penaltyMs.back());
        std::printf("    %s  (%.1f ms)\n", t.phrase.c_str(), throughputMs.back());
        if (p.measured)
            penalties.push_back(p.cyclesPerMiss);
        if (t.measured)
            addsPerCycle.push_back(t.addsPerCycle);
        yardsticks.push_back(t);
    }
    PrintSpread("cycles a miss", penalties, "%.2f");
    PrintSpread("additions a cycle", addsPerCycle, "%.3f");
    PrintSpread("ms to measure the penalty", penaltyMs, "%.1f");
    PrintSpread("ms to measure the additions", throughputMs, "%.1f");
    // What each would cost a run that hands it the clock it measured already.
    for (int i = 0; i < takings; ++i)
        Timed([] { return lab::MeasureClockMHz(); }, clockMs);
    PrintSpread("ms of that to measure the clock", clockMs, "%.1f");
    std::printf("the additions, first taking to last: %s\n",
                lab::CompareThroughput(yardsticks.front(), yardsticks.back()).phrase.c_str());
    return 0;
}
