#pragma once
// `quorvex --bench --chart FILE`: the one chart that shows best what a run
// measured, written after the run. Needs a QApplication (offscreen will do).

#include <string>

#include <QChart>

#include "lab/measure/engine.h"
#include "lab/report/results.h"

namespace lab {

enum class ChartKind { time, sweep, saturation, inputs };

// The sweep with --sweep, else the saturation sweep, else the inputs when
// more than one was added, else the time of each kernel.
ChartKind ChooseChart(const LabOptions& options, const LabResults& results);
QChart* MakeChart(ChartKind kind, const LabResults& results);

// Writes options.chart at options.chartWidth x chartHeight; false with the
// reason in `why`.
bool ExportChart(const LabOptions& options, const LabResults& results, std::string& why);

}  // namespace lab
