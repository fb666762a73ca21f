/*
 * The results passed in are ignored: one helper makes a chart that carries nothing but a fixed
 * heading.
 */
#include "lab/window/charts.h"

// Placeholders until the charts are drawn: a titled, empty chart each.

namespace lab {

namespace {

QChart* Titled(const char* title)
{
    // Made without a parent, so whoever receives the chart owns it until a chart view or scene
    // takes it over.
    auto* chart = new QChart;
    chart->setTitle(QString::fromUtf8(title));
    return chart;
}

}  // namespace

QChart* MakeTimeChart(const LabResults&) { return Titled("Median time per kernel"); }
QChart* MakeSweepChart(const LabResults&) { return Titled("Throughput against working set"); }
QChart* MakeComparisonChart(const Comparison&) { return Titled("Against the baseline"); }
QChart* MakePlacementChart(const LabResults&) { return Titled("Loop placement in a 64-byte line"); }
QChart* MakeInputsChart(const LabResults&) { return Titled("Time per input"); }
QChart* MakeSaturationChart(const LabResults&) { return Titled("Time against saturating sums"); }

}  // namespace lab
