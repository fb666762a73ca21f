#include "lab/report/compare.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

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
        KernelComparison k;
        k.name = now.name;
        // Sorted once for both: the ratio's medians and bootstrap, and the test's ranks.
        std::vector<double> nowSorted = now.timing.samples, thenSorted = then->timing.samples;
        std::sort(nowSorted.begin(), nowSorted.end());
        std::sort(thenSorted.begin(), thenSorted.end());
        k.ratio = RatioOfSortedMedians(nowSorted, thenSorted);
        k.test = MannWhitneySorted(nowSorted, thenSorted);
        k.rounds = nowSorted.size();
        k.baselineRounds = thenSorted.size();
        if (k.test.p < kSignificance)
            k.verdict = k.ratio.value > 1 ? KernelComparison::Verdict::slower : KernelComparison::Verdict::faster;
        c.kernels.push_back(k);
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
        std::snprintf(line, sizeof line, "  %-22s %16s  p %.3f  %s\n", k.name.c_str(), FormatRatio(k.ratio).c_str(),
                      k.test.p, VerdictName(k.verdict));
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
        std::snprintf(line, sizeof line,
                      "%s is %.0f%% slower, but %zu rounds against the baseline's %zu cannot tell it from chance "
                      "(p %.3f): not failed; give more --repetitions",
                      k.name.c_str(), (k.ratio.value - 1) * 100, k.rounds, k.baselineRounds, k.test.p);
        outcome.untold.push_back(line);
    }
    return outcome;
}

}  // namespace lab
