#include "lab/measure/rounds.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

namespace lab {

namespace {

constexpr std::size_t kSettleWindow = 5;   // warm-up compares a run with the median of this many before it
constexpr double kWideSpread = 0.10;       // MAD / median above this: unreliable
constexpr double kTooDisturbed = 0.10;     // share of disturbed samples above this: unreliable

double MedianOfLast(const std::vector<double>& times, std::size_t count)
{
    std::vector<double> last(times.end() - static_cast<std::ptrdiff_t>(std::min(count, times.size())), times.end());
    std::sort(last.begin(), last.end());
    const std::size_t n = last.size();
    return n % 2 ? last[n / 2] : (last[n / 2 - 1] + last[n / 2]) / 2;
}

bool Cancelled(const RoundsOptions& options)
{
    return options.cancel && options.cancel->load(std::memory_order_relaxed);
}

// Runs until a run is within `settle` of the median of the runs before it
// (after at least warmupMin runs), or warmupMax runs have been made.
std::vector<double> WarmUp(Subject& subject, const RoundsOptions& options, bool* stopped)
{
    std::vector<double> times;
    const int most = std::max(options.warmupMax, options.warmupMin);
    while (static_cast<int>(times.size()) < most && !Cancelled(options)) {
        double t = 0;
        if (subject.takeSample) {
            const std::optional<TakenSample> taken = subject.takeSample(1, false);
            if (!taken) {
                *stopped = true;
                break;
            }
            t = taken->seconds;
        } else {
            t = subject.runOnce();
        }
        if (static_cast<int>(times.size()) + 1 >= options.warmupMin && !times.empty()) {
            const double median = MedianOfLast(times, kSettleWindow);
            if (median > 0 && std::fabs(t - median) <= options.settle * median) {
                times.push_back(t);
                break;
            }
        }
        times.push_back(t);
    }
    return times;
}

// Runs in a row that make one sample of at least `least` seconds, judged by
// the warm-up's last runs; one when there was no warm-up to judge by.
int RunsPerSample(const std::vector<double>& warmup, double least)
{
    constexpr int kMostRuns = 1000;
    if (least <= 0 || warmup.empty())
        return 1;
    const double run = MedianOfLast(warmup, kSettleWindow);
    if (run <= 0)
        return kMostRuns;
    return static_cast<int>(std::clamp(std::ceil(least / run), 1.0, static_cast<double>(kMostRuns)));
}

std::string Percent(double share)
{
    return std::to_string(static_cast<int>(std::lround(share * 100))) + "%";
}

}  // namespace

void JudgeTiming(SubjectTiming& timing)
{
    timing.summary = Summarise(timing.samples);
    timing.why.clear();
    std::vector<std::string> reasons;
    if (timing.summary.median > 0 && timing.summary.mad / timing.summary.median > kWideSpread)
        reasons.push_back("spread " + Percent(timing.summary.mad / timing.summary.median) + " of the median (MAD)");
    if (!timing.samples.empty() &&
        static_cast<double>(timing.disturbed) > kTooDisturbed * static_cast<double>(timing.samples.size()))
        reasons.push_back(std::to_string(timing.disturbed) + " of " + std::to_string(timing.samples.size()) +
                          " samples disturbed");
    timing.unreliable = !reasons.empty();
    for (const std::string& reason : reasons)
        timing.why += (timing.why.empty() ? "" : "; ") + reason;
}

std::vector<SubjectTiming> MeasureRounds(std::vector<Subject>& subjects, const RoundsOptions& options)
{
    std::vector<SubjectTiming> timings(subjects.size());
    for (std::size_t i = 0; i < subjects.size(); ++i) {
        timings[i].name = subjects[i].name;
        const std::vector<double> warmup = WarmUp(subjects[i], options, &timings[i].stopped);
        timings[i].warmupRuns = static_cast<int>(warmup.size());
        timings[i].runsPerSample = RunsPerSample(warmup, options.minSampleSeconds);
    }

    std::mt19937_64 rng(options.seed);
    std::vector<std::size_t> order(subjects.size());
    std::iota(order.begin(), order.end(), 0);
    for (int round = 0; round < options.rounds && !Cancelled(options); ++round) {
        // A fresh order each round, so that no subject always follows the same
        // one (whose caches, clock or heat it would inherit).
        std::shuffle(order.begin(), order.end(), rng);
        for (std::size_t index : order) {
            if (Cancelled(options))
                break;
            if (options.progress)
                options.progress(round + 1, options.rounds, subjects[index].name);
            SubjectTiming& timing = timings[index];
            if (timing.stopped)
                continue;
            if (subjects[index].takeSample) {
                const std::optional<TakenSample> taken =
                    subjects[index].takeSample(timing.runsPerSample, options.counters != nullptr);
                if (!taken) {
                    timing.stopped = true;
                    continue;
                }
                if (options.counters) {
                    const CounterValues& v = taken->counters;
                    if (v.contextSwitches.value_or(0) > 0 || v.migrations.value_or(0) > 0)
                        ++timing.disturbed;
                    timing.counters.push_back(v);
                }
                timing.samples.push_back(taken->seconds);
                continue;
            }
            // A quick routine's sample starts where its own last run left the
            // caches, not where the subject before it in this round did.
            if (timing.runsPerSample > 1)
                subjects[index].runOnce();
            if (options.counters)
                options.counters->Start();
            double t = 0;
            for (int run = 0; run < timing.runsPerSample; ++run)
                t += subjects[index].runOnce();
            t /= timing.runsPerSample;
            if (options.counters) {
                const CounterValues v = options.counters->Stop();
                if (v.contextSwitches.value_or(0) > 0 || v.migrations.value_or(0) > 0)
                    ++timing.disturbed;
                timing.counters.push_back(v);
            }
            timing.samples.push_back(t);
        }
    }

    for (SubjectTiming& timing : timings)
        JudgeTiming(timing);
    return timings;
}

}  // namespace lab
