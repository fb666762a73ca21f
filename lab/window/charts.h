#pragma once
// The lab's charts, each made from the results object alone: the window shows
// them and --chart writes them, so a figure is never computed twice.

#include <QChart>

#include "lab/report/compare.h"
#include "lab/report/results.h"

namespace lab {

// Each kernel's median time as a bar with its 95% interval as whiskers, on a
// log axis; each bar labelled with its ratio to the memory floor, and the
// floors (one thread, and over threads) as lines where those ratios put them:
// the copy's time scaled to a sum's bytes. Hovering a bar shows its figures.
QChart* MakeTimeChart(const LabResults& results);

// GB/s against working-set bytes on a log axis, one line per kernel, with
// the L1, L2 and L3 sizes as labelled vertical lines. A note when there is
// no sweep.
QChart* MakeSweepChart(const LabResults& results);

// Each kernel's ratio to the baseline with its interval and the verdict.
QChart* MakeComparisonChart(const Comparison& comparison);

// Run Asm's and Run MMX's loops: time against the byte offset in a line.
QChart* MakePlacementChart(const LabResults& results);

// Time per input for each kernel as grouped bars (log axis, whiskers); a
// note when no kernel was timed on more than one input.
QChart* MakeInputsChart(const LabResults& results);

// The saturation sweep: time against the share of saturating sums, one line
// per kernel.
QChart* MakeSaturationChart(const LabResults& results);

// Why each explained kernel takes its time: its cycles a pixel on its
// quickest input as a bar (log axis), the model's prediction as a hollow
// diamond and the memory bound as a dark tick on it, each other input's
// extra cycles as a segment after it, and the verdict beside it. Hovering a
// bar, a mark or a segment shows its figures. A note when none was explained.
QChart* MakeWhyChart(const LabResults& results);

}  // namespace lab
