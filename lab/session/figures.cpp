/*
 * Draws the figures of a run from its stored samples, in an order that matters. Each timed row
 * first gets its main timing, then the baseline rows are found, and only then are rates and ratios
 * computed, since a ratio needs both timings in place. The rows are then moved into the results,
 * the sweep and placement points get their figures, and the warnings come last because some are
 * read from the finished sweep. Counts become medians a pixel through PerPixel, for single inputs
 * and whole rows alike.
 */
#include "lab/session/figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "lab/measure/process_stats.h"
#include "lab/measure/yardsticks.h"
#include "lab/session/subject_names.h"
#include "lab/session/sweep_floor.h"
#include "lab/session/sweep_costs.h"

namespace lab {

namespace {

// The slowest input's median over the fastest's, and words when it matters.
void DataDependence(KernelResult& k)
{
    const InputTiming* slow = nullptr;
    const InputTiming* fast = nullptr;
    for (const InputTiming& t : k.inputs) {
        const double median = t.timing.summary.median;
        // An input the routine got wrong, or one without a time, must not set either end of the
        // ratio.
        if (!t.correct || median <= 0)
            continue;
        if (!slow || median > slow->timing.summary.median)
            slow = &t;
        if (!fast || median < fast->timing.summary.median)
            fast = &t;
    }
    // Both pointers meet when one input is usable or when all medians are equal, since the strict
    // comparisons keep the first. The dependence then stays unset rather than 1.
    if (!slow || slow == fast)
        return;
    const double ratio = slow->timing.summary.median / fast->timing.summary.median;
    k.dataDependence = ratio;
    // The limit itself is not above: 3.0 ms over 2.0 ms is 1.5 and gets no note, while 3.2 ms over
    // 2.0 ms is noted as 1.6x.
    if (ratio > kDataDependentAbove) {
        const auto words = [](const std::string& input) {
            return input == "patterns" ? std::string("the patterns") : input == "images" ? std::string("the pictures") : input;
        };
        char times[32];
        std::snprintf(times, sizeof times, "%.1fx", ratio);
        k.dataDependenceNote = "data-dependent: " + words(slow->input) + " is " + times + " " + words(fast->input);
    }
}

// Its time is its first input's; each input's branch misses per pixel.
void TimingOfRow(KernelResult& k, double pixels)
{
    for (InputTiming& t : k.inputs)
        t.branchMissesPerPixel = PerPixel(t.timing, &CounterValues::branchMisses, pixels);
    // A row without inputs keeps the timing it came with, which is how a merged run of one input
    // arrives here.
    if (!k.inputs.empty())
        k.timing = k.inputs.front().timing;
    // The timing copied from an input brings its own name, so the row's is set after the copy.
    k.timing.name = k.name;
    // A routine that crashed or hung while timed stopped somewhere on its
    // last input: its times there say nothing of the data.
    if (k.status == KernelResult::Status::correct)
        DataDependence(k);
}

// A timing's samples split by the process that took them.
SamplesByProcess ByProcess(const SubjectTiming& t)
{
    SamplesByProcess byProcess;
    std::size_t at = 0;
    // The samples lie end to end in process order: counts of 3 and 2 split five samples into the
    // first three and the last two. The bound by the number of samples keeps the iterators in
    // range if the counts add up to more.
    for (std::size_t count : t.processSamples) {
        const std::size_t end = std::min(at + count, t.samples.size());
        byProcess.emplace_back(t.samples.begin() + static_cast<std::ptrdiff_t>(at),
                               t.samples.begin() + static_cast<std::ptrdiff_t>(end));
        at = end;
    }
    return byProcess;
}

// One median over another: by process where both were timed in the same
// worker processes, so that what a process shifts both by cancels.
Ratio RatioOfTimings(const SubjectTiming& top, const SubjectTiming& bottom)
{
    // Needs two processes or more, and as many on both sides; otherwise the pooled samples are
    // compared. MergeTimings clears the per-process lists when fewer than two workers gave
    // samples, which leads to the second way.
    if (top.processSamples.size() > 1 && top.processSamples.size() == bottom.processSamples.size())
        return RatioByProcess(ByProcess(top), ByProcess(bottom));
    return RatioOfMedians(top.samples, bottom.samples);
}

// Points into the rows RowFigures is given, so it holds only while that vector neither grows nor
// has its rows moved out. Null means no such row was timed and correct, and the ratio to it is
// left unset.
struct Baselines {
    const KernelResult* basic = nullptr;
    const KernelResult* floor1 = nullptr;  // the copy on one thread
    const KernelResult* floorN = nullptr;  // over the threads
};

// Rates, ratios and counts of a row timed and correct.
void RatesOfRow(KernelResult& k, const Baselines& b, double pixels)
{
    const SubjectTiming& t = k.timing;
    const double median = t.summary.median;
    if (median > 0) {
        // 2,000,000 pixels in 1 ms are 2000 megapixels a second.
        k.megapixelsPerSecond = pixels / median / 1e6;
        k.gigabytesPerSecond = k.bytesMoved / median / 1e9;
    }
    // The baseline is on top here, so above 1 means quicker than it; against the floor below, the
    // row is on top and above 1 means slower than the copy.
    if (b.basic)
        k.vsBasic = RatioOfTimings(b.basic->timing, t);
    const KernelResult* floor = k.threads > 1 ? b.floorN : b.floor1;
    if (floor && k.kind != KernelResult::Kind::floor) {
        // At equal traffic: the copy moves two planes, a sum three.
        Ratio ratio = RatioOfTimings(t, floor->timing);
        // For a sum that moves three planes against the copy's two, the scale is 2/3: taking 1.8
        // times as long as the copy becomes 1.2. The interval's ends are scaled alike, so that
        // they still enclose the value.
        const double scale = floor->bytesMoved / k.bytesMoved;
        ratio.value *= scale;
        ratio.low *= scale;
        ratio.high *= scale;
        k.vsFloor = ratio;
    }
    k.cyclesPerPixel = PerPixel(t, &CounterValues::cycles, pixels);
    k.instructionsPerPixel = PerPixel(t, &CounterValues::instructions, pixels);
    // Both counts must be there and the cycles above zero, as they divide.
    if (k.cyclesPerPixel && k.instructionsPerPixel && *k.cyclesPerPixel > 0)
        k.ipc = *k.instructionsPerPixel / *k.cyclesPerPixel;
    k.branchMissesPerPixel = PerPixel(t, &CounterValues::branchMisses, pixels);
    k.l1dMissesPerPixel = PerPixel(t, &CounterValues::l1dMisses, pixels);
}

void RowFigures(std::vector<MeasuredRow>& rows, double pixels)
{
    for (MeasuredRow& row : rows)
        if (row.timed)
            TimingOfRow(row.result, pixels);
    const auto ranked = [](const MeasuredRow& row) {
        return row.timed && row.result.status == KernelResult::Status::correct;
    };
    // Found in a pass of their own, before any ratio is taken, so the order of the rows in the
    // table does not matter.
    Baselines b;
    for (const MeasuredRow& row : rows) {
        if (!ranked(row))
            continue;
        const std::string& name = row.result.name;
        if (name == kBasicName)
            b.basic = &row.result;
        if (name == kFloorName)
            b.floor1 = &row.result;
        if (name == kThreadedFloorName)
            b.floorN = &row.result;
    }
    KernelResult* fastest = nullptr;
    for (MeasuredRow& row : rows) {
        if (!ranked(row))
            continue;
        KernelResult& k = row.result;
        RatesOfRow(k, b, pixels);
        // Threaded rows and the copies do not compete; on a tie the earlier row stays the fastest.
        if (k.threads == 1 && k.kind != KernelResult::Kind::floor &&
            (!fastest || k.timing.summary.median < fastest->timing.summary.median))
            fastest = &k;
    }
    if (fastest)
        fastest->fastest = true;
}

void SweepFigures(LabResults& r)
{
    for (SweepPoint& point : r.sweep) {
        point.level = CacheLevelFor(static_cast<std::size_t>(point.bytes), r.machine);
        point.gigabytesPerSecond = point.summary.median > 0 ? point.bytes / point.summary.median / 1e9 : 0;
    }
    for (PlacementPoint& point : r.placement) {
        double aligned = 0;  // its loop's first point: offset 0
        // The divisor is the first point listed for the loop, so the points must keep their order.
        // If that point took 3.0 ms, one at 3.6 ms gets 1.2; without a usable time the result is
        // 1.
        for (const PlacementPoint& first : r.placement)
            if (first.loop == point.loop) {
                aligned = first.summary.median;
                break;
            }
        point.vsAligned = aligned > 0 ? point.summary.median / aligned : 1;
    }
}

std::string Fixed2(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

std::vector<std::string> Warnings(MachineState& machine, const std::vector<std::string>& sweep,
                                  const std::vector<std::string>& steps)
{
    std::vector<std::string> warnings;
    const double before = machine.clockMHzBefore;
    // Sets the flag on the machine itself as well as wording the warning below. From 4000 MHz the
    // clock must move by more than 200 MHz either way; with no reading before the run there is no
    // drift.
    machine.clockDrifted = before > 0 && std::abs(machine.clockMHzAfter - before) > 0.05 * before;
    if (machine.pinnedCpu < 0)
        warnings.push_back("not pinned to a core: use --cpu N for steadier times");
    if (machine.clockDrifted)
        warnings.push_back("the clock drifted from " + std::to_string(std::lround(before)) + " to " +
                           std::to_string(std::lround(machine.clockMHzAfter)) + " MHz during the run");
    // A neighbour on the same physical core takes a share of its throughput
    // and leaves the clock alone: the times of the run are slower by as much.
    const double wide = machine.throughputBefore, after = machine.throughputAfter;
    // A fall from 4.00 to 3.00 is worded as 25%, provided it passes the limit. Both readings must
    // be above zero, since a missing one would look like a huge move.
    if (wide > 0 && after > 0 && std::abs(after / wide - 1) > kThroughputMoveLimit)
        warnings.push_back(std::string("the core's throughput ") + (after < wide ? "fell " : "rose ") +
                           std::to_string(std::lround(std::abs(after / wide - 1) * 100)) + "% during the run (" +
                           Fixed2(wide) + " to " + Fixed2(after) +
                           " additions a cycle, the clock aside): a neighbour on the same core slows every routine");
    if (machine.sanitizer)
        warnings.push_back("built with a sanitizer: the times say little about the routines");
    warnings.insert(warnings.end(), sweep.begin(), sweep.end());
    warnings.insert(warnings.end(), steps.begin(), steps.end());
    return warnings;
}

}  // namespace

std::optional<double> PerPixel(const SubjectTiming& t, std::optional<double> CounterValues::*field, double pixels)
{
    std::vector<double> values;
    for (const CounterValues& c : t.counters)
        if (c.*field)
            values.push_back(*(c.*field) / (pixels * t.runsPerSample));
    // No sample with this counter gives no value, which keeps "not counted" apart from a count of
    // zero.
    if (values.empty())
        return std::nullopt;
    return Summarise(std::move(values)).median;
}

LabResults Figures(MeasuredRun run)
{
    LabResults r = std::move(run.results);
    const double pixels = static_cast<double>(r.width) * r.height;
    RowFigures(run.rows, pixels);
    for (MeasuredRow& row : run.rows) {
        // Cleared only now, because RowFigures takes the row's timing from its first input.
        if (r.inputs.size() == 1)
            row.result.inputs.clear();
        // The baseline pointers into these rows are gone by now, so the rows can be moved out.
        r.kernels.push_back(std::move(row.result));
    }
    SweepFigures(r);
    SweepCosts(r);
    const std::vector<std::string> belowFloor = BelowTheMemoryBound(r.sweep);
    run.warnings.insert(run.warnings.end(), belowFloor.begin(), belowFloor.end());
    // Takes the machine by reference and records the drift in it.
    std::vector<std::string> warnings = Warnings(r.machine, LearnedBranchWarnings(r), run.warnings);
    r.warnings.insert(r.warnings.begin(), warnings.begin(), warnings.end());
    return r;
}

}  // namespace lab
