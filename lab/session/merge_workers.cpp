/*
 * Joins the results of several worker processes into one run, as though their samples had been
 * taken together. The first worker's results serve as the base; rows are matched by name across
 * the workers, and their timings are pooled with a record of which process gave which samples. The
 * pooled rows then go through Figures, which draws rates and ratios anew, so a worker's own are
 * cleared beforehand. Workers that gave nothing are left out with a warning, and the merge fails
 * only when none is left.
 */
#include "lab/session/merge_workers.h"

#include <algorithm>
#include <string>

#include "lab/common/failure.h"
#include "lab/measure/process_stats.h"
#include "lab/session/figures.h"

namespace lab {

namespace {

const KernelResult* Named(const LabResults& results, const std::string& name)
{
    for (const KernelResult& k : results.kernels)
        if (k.name == name)
            return &k;
    return nullptr;
}

// The row as the first worker made it, with every worker's samples, and
// nothing of the figures that are drawn from them again.
MeasuredRow MergeRow(const KernelResult& first, const std::vector<const LabResults*>& parts)
{
    MeasuredRow row;
    row.result = first;
    KernelResult& k = row.result;
    std::vector<const KernelResult*> same;
    for (const LabResults* part : parts)
        if (const KernelResult* other = Named(*part, first.name)) {
            same.push_back(other);
            // One worker's failure is enough to mark the row, and the first failure found keeps
            // its status and detail.
            if (other->status != KernelResult::Status::correct && k.status == KernelResult::Status::correct) {
                k.status = other->status;
                k.detail = other->detail;
            }
        }
    std::vector<const SubjectTiming*> timings;
    for (const KernelResult* other : same)
        timings.push_back(&other->timing);
    // Stands as the row's time when the rows carry no inputs, as Figures leaves them after a run
    // with one input; otherwise TimingOfRow replaces it with the first input's.
    k.timing = MergeTimings(timings);
    // Inputs are matched by position, not by name, so every worker must list them in the same
    // order.
    for (std::size_t i = 0; i < k.inputs.size(); ++i) {
        std::vector<const SubjectTiming*> onInput;
        for (const KernelResult* other : same)
            if (i < other->inputs.size()) {
                onInput.push_back(&other->inputs[i].timing);
                if (!other->inputs[i].correct && k.inputs[i].correct) {
                    k.inputs[i].correct = false;
                    k.inputs[i].detail = other->inputs[i].detail;
                }
            }
        k.inputs[i].timing = MergeTimings(onInput);
    }
    // Figures sets these only for rows that are correct, so a row that failed in a later worker
    // would otherwise keep the first worker's figures.
    k.megapixelsPerSecond = k.gigabytesPerSecond = 0;
    k.vsFloor.reset();
    k.vsBasic.reset();
    k.fastest = false;
    k.dataDependence.reset();
    k.dataDependenceNote.clear();
    row.timed = !k.timing.samples.empty();
    return row;
}

// A worker's counts of a sample of `runs` runs, as if the sample had been of
// `asRuns`: the merged timing has one number of runs a sample, by which the
// counts a pixel are divided. Context switches and migrations stay: they
// judge the sample, whatever its length.
CounterValues AsRunsOf(CounterValues c, int runs, int asRuns)
{
    if (runs <= 0 || runs == asRuns)
        return c;
    // 8000 cycles over 4 runs, restated for samples of 2 runs, become 4000. The counts changed are
    // those of the copy passed in, not the worker's own.
    const double scale = static_cast<double>(asRuns) / runs;
    for (std::optional<double>* count : {&c.cycles, &c.instructions, &c.branchMisses, &c.l1dMisses})
        if (*count)
            **count *= scale;
    return c;
}

// Keeps the first of each equal line in its place, an order that sorting would lose.
std::vector<std::string> WithoutRepeats(const std::vector<std::string>& lines)
{
    std::vector<std::string> once;
    for (const std::string& line : lines)
        if (std::find(once.begin(), once.end(), line) == once.end())
            once.push_back(line);
    return once;
}

}  // namespace

SubjectTiming MergeTimings(const std::vector<const SubjectTiming*>& parts)
{
    SubjectTiming t;
    if (parts.empty())
        return t;
    t.name = parts.front()->name;
    // The first part's number of runs is the unit that the other parts' counts are scaled to.
    t.runsPerSample = parts.front()->runsPerSample;
    SamplesByProcess byProcess;
    for (const SubjectTiming* p : parts) {
        t.warmupRuns += p->warmupRuns;
        t.disturbed += p->disturbed;
        t.stopped = t.stopped || p->stopped;
        // Such a part still adds its warm-up runs, disturbed samples and stop above, but gets no
        // entry in the per-process lists, which must stay in step with one another.
        if (p->samples.empty())
            continue;
        // Appended in the same order as the process counts, which ByProcess relies on to split
        // them again.
        t.samples.insert(t.samples.end(), p->samples.begin(), p->samples.end());
        for (const CounterValues& c : p->counters)
            t.counters.push_back(AsRunsOf(c, p->runsPerSample, t.runsPerSample));
        byProcess.push_back(p->samples);
        t.processSamples.push_back(p->samples.size());
        t.processMedians.push_back(p->summary.median);
    }
    // Comes before the interval between processes is written below, so that the latter is the one
    // that stands.
    JudgeTiming(t);  // of every sample together
    // One process shows no spread between processes; with the lists empty, RatioOfTimings compares
    // pooled samples instead.
    if (byProcess.size() < 2) {
        t.processSamples.clear();
        t.processMedians.clear();
        return t;
    }
    const ProcessSummary spread = SummariseByProcess(byProcess);
    t.summary.ciLow = spread.low;
    t.summary.ciHigh = spread.high;
    t.betweenProcesses = spread.between;
    t.withinProcess = spread.within;
    return t;
}

LabResults MergeWorkers(const std::vector<std::optional<LabResults>>& parts, std::vector<WorkerRun> runs)
{
    std::vector<const LabResults*> given;
    for (const std::optional<LabResults>& part : parts)
        if (part)
            given.push_back(&*part);
    // Past this point there is at least one result, which the uses of front() and back() below
    // need.
    if (given.empty())
        throw LabFailure{1, runs.empty() || runs.front().failure.empty()
                                ? "no worker process gave its samples"
                                : "no worker process gave its samples: the first " + runs.front().failure};

    MeasuredRun run;
    run.results = *given.front();
    LabResults& r = run.results;
    r.kernels.clear();
    r.warnings.clear();
    // The readings before the run stay the first worker's and those after it are the last's, so
    // drift is judged across all the workers.
    r.machine.clockMHzAfter = given.back()->machine.clockMHzAfter;
    r.machine.throughputAfter = given.back()->machine.throughputAfter;
    r.rounds = 0;
    for (const LabResults* part : given)
        r.rounds += part->rounds;
    // The first worker decides which rows there are and their order; a row found only in a later
    // one is not taken.
    for (const KernelResult& k : given.front()->kernels)
        run.rows.push_back(MergeRow(k, given));
    for (const LabResults* part : given)
        run.warnings.insert(run.warnings.end(), part->warnings.begin(), part->warnings.end());
    for (std::size_t i = 0; i < runs.size(); ++i)
        if (!runs[i].ok)
            run.warnings.push_back("worker " + std::to_string(i + 1) + " of " + std::to_string(runs.size()) + " " +
                                   runs[i].failure + ": its samples are left out");
    // Moved only after the loop above has read the failures, and before `run`, which `r` refers
    // into, is itself moved.
    r.workers = std::move(runs);
    LabResults merged = Figures(std::move(run));
    // Workers often share a warning, and Figures may find it again for the merged run, such as the
    // one about not being pinned.
    merged.warnings = WithoutRepeats(merged.warnings);
    return merged;
}

}  // namespace lab
