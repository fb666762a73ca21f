#pragma once
// `quorvex --bench --chart FILE`: the one chart that shows best what a run
// measured, written after the run. Needs a QApplication (offscreen will do).

#include <functional>
#include <string>

#include "lab/session/engine.h"
#include "lab/report/results.h"

class QChart;

namespace lab {

enum class ChartKind { time, sweep, saturation, inputs, why };

// The sweep with --sweep, else the saturation sweep, else the inputs when
// more than one was asked for by --inputs or --images, else with --why the
// explanation of each kernel's time, else the time of each kernel.
ChartKind ChooseChart(const LabOptions& options, const LabResults& results);
QChart* MakeChart(ChartKind kind, const LabResults& results);

// Writes options.chart at options.chartWidth x chartHeight; false with the
// reason in `why`.
bool ExportChart(const LabOptions& options, const LabResults& results, std::string& why);

}  // namespace lab

namespace lab {

// Runs `run` with the QApplication that charts need, on Qt's offscreen
// platform unless one was named (QT_QPA_PLATFORM, or -platform and -display
// on the command line: `platformNamed`), so that no display is needed.
int WithChartApplication(int& argc, char** argv, bool platformNamed, const std::function<int()>& run);

// What --chart does once the results are printed: 0, or 1 with a message on
// standard error when the chart cannot be written.
int WriteRunChart(const LabOptions& options, const LabResults& results);

}  // namespace lab
