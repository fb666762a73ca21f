#include "lab/window/chart_export.h"

#include <memory>

#include "lab/window/chart_file.h"
#include "lab/window/charts.h"

namespace lab {

ChartKind ChooseChart(const LabOptions& options, const LabResults& results)
{
    if (options.sweep)
        return ChartKind::sweep;
    if (options.saturationSweep)
        return ChartKind::saturation;
    if (results.inputs.size() > 1)
        return ChartKind::inputs;
    return ChartKind::time;
}

QChart* MakeChart(ChartKind kind, const LabResults& results)
{
    switch (kind) {
    case ChartKind::sweep: return MakeSweepChart(results);
    case ChartKind::saturation: return MakeSaturationChart(results);
    case ChartKind::inputs: return MakeInputsChart(results);
    case ChartKind::time: break;
    }
    return MakeTimeChart(results);
}

bool ExportChart(const LabOptions& options, const LabResults& results, std::string& why)
{
    const std::unique_ptr<QChart> chart(MakeChart(ChooseChart(options, results), results));
    return WriteChartFile(chart.get(), options.chart, QSize(options.chartWidth, options.chartHeight), why);
}

}  // namespace lab
