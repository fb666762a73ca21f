/*
 * Works out what each input costs a kernel beyond its quickest input at the same size, and warns
 * where that cost shrinks on small planes. SweepCosts must run first, since it writes into the
 * sweep points the extra cycles that LearnedBranchWarnings reads back. The warnings group the
 * points by kernel and input, sort them by side and set the cost at the largest working set
 * against the least one among the smaller sides. Without a clock figure neither does anything.
 */
#include "lab/session/sweep_costs.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "lab/measure/machine.h"
#include "lab/session/why.h"

namespace lab {

namespace {

double CyclesPerPixel(double medianSeconds, double clockMHz, double pixels)
{
    // MHz times 1e6 is cycles a second: 0.001 s at 3000 MHz over 1,000,000 pixels gives 3 cycles a
    // pixel.
    return medianSeconds * clockMHz * 1e6 / pixels;
}

double Pixels(int side)
{
    // Widened before multiplying, so a large side cannot overflow int.
    return static_cast<double>(side) * side;
}

std::string SizeName(int width, int height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// The kernel's point of the least median at this side.
const SweepPoint* QuickestAt(const LabResults& r, const std::string& kernel, int side)
{
    // Stays null when no point here has a positive median; on a tie the earlier point is kept.
    const SweepPoint* quickest = nullptr;
    for (const SweepPoint& p : r.sweep)
        if (p.kernel == kernel && p.side == side && p.summary.median > 0 &&
            (!quickest || p.summary.median < quickest->summary.median))
            quickest = &p;
    return quickest;
}

// What an input costs a kernel at one working set, in cycles a pixel: over
// the quickest input's there, and the quickest's own.
struct Cost {
    double extra = 0, quickest = 0;
    double pixels = 0;
    std::string size;  // "4096x4096"
};

// On the run's own planes, from the kernel's medians on each input there.
std::optional<Cost> RunCost(const LabResults& r, const std::string& kernel, const std::string& input, double clockMHz)
{
    const auto row = std::find_if(r.kernels.begin(), r.kernels.end(), [&](const KernelResult& k) {
        return k.name == kernel && k.status == KernelResult::Status::correct;
    });
    if (row == r.kernels.end())
        return std::nullopt;
    const InputTiming* on = nullptr;
    const InputTiming* quickest = nullptr;
    for (const InputTiming& t : row->inputs) {
        // Inputs that failed their check or have no time can neither be the quickest nor be given
        // a cost.
        if (!t.correct || t.timing.summary.median <= 0)
            continue;
        if (t.input == input)
            on = &t;
        if (!quickest || t.timing.summary.median < quickest->timing.summary.median)
            quickest = &t;
    }
    // Once `on` is set, `quickest` is too, because the same pass considers that input for both; so
    // it is dereferenced below without a test.
    if (!on)
        return std::nullopt;
    Cost cost;
    cost.pixels = static_cast<double>(r.width) * r.height;
    cost.quickest = CyclesPerPixel(quickest->timing.summary.median, clockMHz, cost.pixels);
    cost.extra = CyclesPerPixel(on->timing.summary.median, clockMHz, cost.pixels) - cost.quickest;
    cost.size = SizeName(r.width, r.height);
    return cost;
}

std::string Cycles(double cycles)
{
    char text[32];
    // Small costs keep a second decimal: 2.13 prints as "2.1", 0.42 as "0.42".
    std::snprintf(text, sizeof text, cycles >= 0.95 ? "%.1f" : "%.2f", cycles);
    return text;
}

// The warning for one kernel on one input, or empty: its points in order of
// side, each the quickest at its side where it has no cost.
std::string Learned(const LabResults& r, const std::vector<const SweepPoint*>& points, double clockMHz)
{
    const SweepPoint& far = *points.back();
    Cost top;
    top.extra = far.extraCyclesPerPixel.value_or(0);
    top.pixels = Pixels(far.side);
    // QuickestAt cannot return null here: the caller passes only points with a positive median, so
    // `far` itself qualifies.
    top.quickest = CyclesPerPixel(QuickestAt(r, far.kernel, far.side)->summary.median, clockMHz, top.pixels);
    top.size = SizeName(far.side, far.side);
    // The run's own planes take over only when larger than the largest side swept; that side then
    // counts among the smaller ones below.
    if (const std::optional<Cost> own = RunCost(r, far.kernel, far.input, clockMHz); own && own->pixels > top.pixels)
        top = *own;
    // Both limits must be passed, the one relative to the quickest input's cycles and the absolute
    // one.
    if (top.extra <= kDataCostAbove * top.quickest || top.extra < kLearnedCostAtLeast)
        return {};
    std::vector<const SweepPoint*> smaller;
    for (const SweepPoint* p : points)
        if (Pixels(p->side) < top.pixels)
            smaller.push_back(p);
    // Keeps the smaller half, rounded up: of five sides the three smallest, of one side that one.
    // This relies on the points being sorted by side.
    smaller.resize((smaller.size() + 1) / 2);
    const auto low = std::min_element(smaller.begin(), smaller.end(), [](const SweepPoint* a, const SweepPoint* b) {
        return a->extraCyclesPerPixel.value_or(0) < b->extraCyclesPerPixel.value_or(0);
    });
    // With 13.7 cycles at the top, the least cost must be under 6.85 to be reported. With no
    // smaller side, `low` is the end and is not dereferenced.
    if (low == smaller.end() || (*low)->extraCyclesPerPixel.value_or(0) >= kLearnedBelow * top.extra)
        return {};
    return far.kernel + "'s cost on " + far.input + " falls from " + Cycles(top.extra) + " cycles a pixel at " +
           top.size + " to " + Cycles((*low)->extraCyclesPerPixel.value_or(0)) + " at " +
           SizeName((*low)->side, (*low)->side) +
           ": a branch predictor learns the branches of planes that come round again; the larger planes' figure "
           "is that of branches it cannot learn";
}

}  // namespace

void SweepCosts(LabResults& r)
{
    const double clockMHz = RunClockMHz(r.machine);
    if (clockMHz <= 0)
        return;
    for (SweepPoint& p : r.sweep) {
        const SweepPoint* quickest = QuickestAt(r, p.kernel, p.side);
        // The quickest point is left without a cost, which readers take as 0. It is recognised by
        // address, so another point with an equal median gets an explicit 0.
        if (!quickest || quickest == &p || p.summary.median <= 0)
            continue;
        const double pixels = Pixels(p.side);
        p.extraCyclesPerPixel = CyclesPerPixel(p.summary.median, clockMHz, pixels) -
                                CyclesPerPixel(quickest->summary.median, clockMHz, pixels);
        // An estimate that puts the whole extra cost down to mispredictions: 3 extra cycles with a
        // penalty of 15 give 0.2 a pixel.
        if (r.machine.mispredictPenalty > 0)
            p.mispredictedPerPixel = *p.extraCyclesPerPixel / r.machine.mispredictPenalty;
    }
}

std::vector<std::string> LearnedBranchWarnings(const LabResults& r)
{
    const double clockMHz = RunClockMHz(r.machine);
    if (clockMHz <= 0)
        return {};
    // Each kernel and input, in the order they first appear.
    std::vector<std::pair<std::string, std::string>> lines;
    for (const SweepPoint& p : r.sweep)
        if (std::find(lines.begin(), lines.end(), std::pair{p.kernel, p.input}) == lines.end())
            lines.emplace_back(p.kernel, p.input);
    std::vector<std::string> warnings;
    for (const auto& [kernel, input] : lines) {
        std::vector<const SweepPoint*> points;
        for (const SweepPoint& p : r.sweep)
            if (p.kernel == kernel && p.input == input && p.summary.median > 0)
                points.push_back(&p);
        if (points.empty())
            continue;
        // Learned takes the last point as the largest side and the front of the list as the
        // smallest ones.
        std::stable_sort(points.begin(), points.end(),
                         [](const SweepPoint* a, const SweepPoint* b) { return a->side < b->side; });
        if (std::string warning = Learned(r, points, clockMHz); !warning.empty())
            warnings.push_back(std::move(warning));
    }
    return warnings;
}

}  // namespace lab
