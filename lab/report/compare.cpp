#include "lab/report/compare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <unordered_map>

#include "lab/measure/process_stats.h"
#include "lab/report/table.h"

namespace lab {

namespace {

constexpr double kSignificance = 0.05;

// The kernels of a run by name, the first of a name where a file repeats one:
// looked up once a kernel, so that two runs of many kernels (files may hold
// any number) compare in time that grows with their number, not its square.
class ByName {
public:
    explicit ByName(const LabResults& r)
    {
        for (const KernelResult& k : r.kernels)
            m_kernels.emplace(k.name, &k);
    }
    const KernelResult* Find(const std::string& name) const
    {
        const auto it = m_kernels.find(name);
        return it == m_kernels.end() ? nullptr : it->second;
    }

private:
    std::unordered_map<std::string, const KernelResult*> m_kernels;
};

void WarnIfDiffers(std::vector<std::string>& warnings, const char* what, const std::string& now,
                   const std::string& then)
{
    if (now != then)
        warnings.push_back(std::string("the baseline was measured with another ") + what + " ('" + then +
                           "', now '" + now + "'): the comparison may show the difference of the two");
}

double MedianOfSorted(const std::vector<double>& sorted)
{
    const std::size_t n = sorted.size();
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

// One run's kernel as the test by process sees it: the mean log of its
// processes' medians, or the log of the median of one process's samples.
struct ProcessSide {
    std::size_t processes = 1;
    double meanLog = 0;
    double variance = 0;  // of meanLog: s^2 / P, or the square of one process's samples' standard error
    double between = 0;   // s^2, one process's log median's variance about the mean; 0 for one
    double degrees = 1;   // of that variance: P - 1, or the samples less one
};

// Empty where a time is not above 0 and has no log.
std::optional<ProcessSide> SideOf(const SubjectTiming& timing, const std::vector<double>& sorted)
{
    ProcessSide side;
    if (timing.processMedians.size() >= 2) {
        std::vector<double> logs;
        for (double median : timing.processMedians) {
            if (!(median > 0))
                return std::nullopt;
            logs.push_back(std::log(median));
        }
        const double p = static_cast<double>(logs.size());
        for (double x : logs)
            side.meanLog += x / p;
        for (double x : logs)
            side.between += (x - side.meanLog) * (x - side.meanLog) / (p - 1);
        side.processes = logs.size();
        side.variance = side.between / p;
        side.degrees = p - 1;
        return side;
    }
    // One process: its samples' 95% interval of the median, read as
    // median x exp(-/+ 1.96 e), gives the standard error e of its log.
    const Summary one = Summarise(sorted);
    if (!(one.median > 0) || !(one.ciLow > 0))
        return std::nullopt;
    const double error = (std::log(one.ciHigh) - std::log(one.ciLow)) / (2 * 1.96);
    side.meanLog = std::log(one.median);
    side.variance = error * error;
    side.degrees = std::max(1.0, static_cast<double>(one.count) - 1);
    return side;
}

// Welch's t-test of the difference of the two sides' mean logs (compare.h).
ProcessTest WelchOnLogs(const ProcessSide& now, const ProcessSide& then)
{
    // A side of one process is off the machine's time by a draw of the
    // spread between processes, which only the other side measures: that
    // side's part grows from s^2 / P to s^2 (1 + 1 / P), on its P - 1 degrees.
    const auto part = [](const ProcessSide& side, const ProcessSide& other) {
        return side.variance + (side.processes > 1 && other.processes == 1 ? side.between : 0);
    };
    const double a = part(now, then), b = part(then, now), total = a + b;
    const double shares = a * a / now.degrees + b * b / then.degrees;
    const double degrees = shares > 0 ? total * total / shares : now.degrees + then.degrees;
    ProcessTest test;
    test.degrees = std::max(1.0, std::floor(degrees));
    test.error = std::sqrt(total);
    const double difference = now.meanLog - then.meanLog;
    if (test.error > 0)
        test.t = difference / test.error;
    else if (difference != 0)
        test.t = std::copysign(std::numeric_limits<double>::infinity(), difference);
    test.p = StudentTwoSidedP(test.t, static_cast<std::size_t>(test.degrees));
    return test;
}

// The process the unit, when either side has two or more: false, and k
// untouched, when neither has or a time is not above 0.
bool CompareByProcess(KernelComparison& k, const SubjectTiming& now, const SubjectTiming& then,
                      const std::vector<double>& nowSorted, const std::vector<double>& thenSorted)
{
    if (now.processMedians.size() < 2 && then.processMedians.size() < 2)
        return false;
    const std::optional<ProcessSide> a = SideOf(now, nowSorted), b = SideOf(then, thenSorted);
    if (!a || !b)
        return false;
    k.byProcess = true;
    k.processes = a->processes;
    k.baselineProcesses = b->processes;
    k.processTest = WelchOnLogs(*a, *b);
    // The interval is the test's, around the ratio of the medians shown.
    const double value = MedianOfSorted(nowSorted) / MedianOfSorted(thenSorted);
    const double h = StudentT975(static_cast<std::size_t>(k.processTest.degrees)) * k.processTest.error;
    k.ratio = {value, value * std::exp(-h), value * std::exp(h)};
    if (k.processTest.p < kSignificance)
        k.verdict = k.processTest.t > 0 ? KernelComparison::Verdict::slower : KernelComparison::Verdict::faster;
    return true;
}

KernelComparison CompareTimings(const std::string& name, const SubjectTiming& now, const SubjectTiming& then)
{
    KernelComparison k;
    k.name = name;
    // Sorted once for both: the ratio's medians and bootstrap, and the test's ranks.
    std::vector<double> nowSorted = now.samples, thenSorted = then.samples;
    std::sort(nowSorted.begin(), nowSorted.end());
    std::sort(thenSorted.begin(), thenSorted.end());
    k.rounds = nowSorted.size();
    k.baselineRounds = thenSorted.size();
    if (CompareByProcess(k, now, then, nowSorted, thenSorted))
        return k;
    k.ratio = RatioOfSortedMedians(nowSorted, thenSorted);
    k.test = MannWhitneySorted(nowSorted, thenSorted);
    if (k.test.p < kSignificance)
        k.verdict = k.ratio.value > 1 ? KernelComparison::Verdict::slower : KernelComparison::Verdict::faster;
    return k;
}

std::string Processes(std::size_t n)
{
    return std::to_string(n) + (n == 1 ? " process" : " processes");
}

}  // namespace

const char* VerdictName(KernelComparison::Verdict verdict)
{
    switch (verdict) {
    case KernelComparison::Verdict::faster: return "faster";
    case KernelComparison::Verdict::slower: return "slower";
    case KernelComparison::Verdict::same: return "same";
    }
    return "?";
}

Comparison Compare(const LabResults& current, const LabResults& baseline)
{
    Comparison c;
    WarnIfDiffers(c.warnings, "processor", current.machine.processor, baseline.machine.processor);
    WarnIfDiffers(c.warnings, "version of Quorvex", current.machine.version, baseline.machine.version);
    WarnIfDiffers(c.warnings, "build", current.machine.buildType + " " + current.machine.flags,
                  baseline.machine.buildType + " " + baseline.machine.flags);
    if (current.width != baseline.width || current.height != baseline.height)
        c.warnings.push_back("the baseline was measured on planes of " + std::to_string(baseline.width) + " x " +
                             std::to_string(baseline.height) + " pixels");

    const ByName inBaseline(baseline), inCurrent(current);
    for (const KernelResult& now : current.kernels) {
        if (now.status != KernelResult::Status::correct)
            continue;
        const KernelResult* then = inBaseline.Find(now.name);
        if (!then || then->status != KernelResult::Status::correct) {
            c.warnings.push_back(now.name + " is not in the baseline" +
                                 std::string(then ? " as a correct kernel" : ""));
            continue;
        }
        if (now.timing.samples.empty() || then->timing.samples.empty()) {
            c.warnings.push_back(now.name + ": no raw samples in " +
                                 (then->timing.samples.empty() ? "the baseline" : "this run") +
                                 " to compare (save the baseline with --save)");
            continue;
        }
        c.kernels.push_back(CompareTimings(now.name, now.timing, then->timing));
    }
    for (const KernelResult& then : baseline.kernels)
        if (then.status == KernelResult::Status::correct && !inCurrent.Find(then.name))
            c.warnings.push_back(then.name + " is in the baseline but not in this run");
    return c;
}

std::string FormatComparison(const Comparison& c)
{
    std::string out = "Compared with the baseline (time ratio: this run's median over the baseline's)\n";
    char line[256];
    for (const KernelComparison& k : c.kernels) {
        if (k.byProcess)
            std::snprintf(line, sizeof line, "  %-22s %16s  p %.3f over %zu and %zu processes  %s\n", k.name.c_str(),
                          FormatRatio(k.ratio).c_str(), k.p(), k.processes, k.baselineProcesses,
                          VerdictName(k.verdict));
        else
            std::snprintf(line, sizeof line, "  %-22s %16s  p %.3f  %s\n", k.name.c_str(),
                          FormatRatio(k.ratio).c_str(), k.test.p, VerdictName(k.verdict));
        out += line;
    }
    for (const std::string& w : c.warnings)
        out += "warning: " + w + "\n";
    return out;
}

FailAboveOutcome FailAbove(const Comparison& c, double percent)
{
    FailAboveOutcome outcome;
    for (const KernelComparison& k : c.kernels) {
        if (k.ratio.value <= 1 + percent / 100)
            continue;
        if (k.verdict == KernelComparison::Verdict::slower) {
            outcome.status = kSlowerThanAllowedStatus;
            continue;
        }
        char line[512];
        if (k.byProcess)
            std::snprintf(line, sizeof line,
                          "%s is %.0f%% slower, but %s against the baseline's %zu cannot tell it from chance "
                          "(p %.3f): not failed; give more --processes",
                          k.name.c_str(), (k.ratio.value - 1) * 100, Processes(k.processes).c_str(),
                          k.baselineProcesses, k.p());
        else
            std::snprintf(line, sizeof line,
                          "%s is %.0f%% slower, but %zu rounds against the baseline's %zu cannot tell it from chance "
                          "(p %.3f): not failed; give more --repetitions",
                          k.name.c_str(), (k.ratio.value - 1) * 100, k.rounds, k.baselineRounds, k.test.p);
        outcome.untold.push_back(line);
    }
    return outcome;
}

double StudentTwoSidedP(double t, std::size_t degrees)
{
    // P(|T| <= t) = A, with theta = atan(|t| / sqrt(n)) (Abramowitz and Stegun 26.7.3-4):
    // n odd:  A = 2/pi (theta + sin cos (1 + 2/3 cos^2 + 2 4/(3 5) cos^4 + ... to cos^(n-3)))
    // n even: A = sin (1 + 1/2 cos^2 + 1 3/(2 4) cos^4 + ... to cos^(n-2))
    degrees = std::max<std::size_t>(degrees, 1);
    if (std::isnan(t))
        return 1;
    const double theta = std::atan(std::fabs(t) / std::sqrt(static_cast<double>(degrees)));
    const double sine = std::sin(theta), cosine = std::cos(theta), c2 = cosine * cosine;
    const bool odd = degrees % 2;
    double term = 1, sum = degrees == 1 ? 0 : 1;
    for (std::size_t k = odd ? 3 : 2; k + 2 <= degrees && term > 1e-17 * sum; k += 2) {
        term *= c2 * static_cast<double>(k - 1) / static_cast<double>(k);
        sum += term;
    }
    const double within = odd ? 2 / M_PI * (theta + sine * cosine * sum) : sine * sum;
    return std::clamp(1 - within, 0.0, 1.0);
}

}  // namespace lab
