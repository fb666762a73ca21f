#include "lab/window/chart_export.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include <QApplication>
#include <QChart>

#include "framework/platform/qt_messages.h"
#include "lab/window/chart_file.h"
#include "lab/window/charts.h"

namespace lab {

ChartKind ChooseChart(const LabOptions& options, const LabResults& results)
{
    if (options.sweep)
        return ChartKind::sweep;
    if (options.saturationSweep)
        return ChartKind::saturation;
    // Asked for by name: the default inputs (patterns and random) keep the
    // times chart, which is what a plain run is about.
    if ((!options.inputs.empty() || !options.images.empty()) && results.inputs.size() > 1)
        return ChartKind::inputs;
    if (options.why)
        return ChartKind::why;
    return ChartKind::time;
}

QChart* MakeChart(ChartKind kind, const LabResults& results)
{
    switch (kind) {
    case ChartKind::sweep: return MakeSweepChart(results);
    case ChartKind::saturation: return MakeSaturationChart(results);
    case ChartKind::inputs: return MakeInputsChart(results);
    case ChartKind::why: return MakeWhyChart(results);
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

namespace lab {

int WithChartApplication(int& argc, char** argv, bool platformNamed, const std::function<int()>& run)
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platformNamed && (!platform || !*platform))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A platform named that Qt cannot start is said in one line with status
    // 1, as the windows say it, where Qt would abort.
    std::optional<framework::WindowSystemStart> starting(std::in_place);
    QApplication application(argc, argv);
    starting.reset();
    return run();
}

int WriteRunChart(const LabOptions& options, const LabResults& results)
{
    std::string why;
    if (ExportChart(options, results, why))
        return 0;
    std::fprintf(stderr, "quorvex: %s\n", why.c_str());
    return 1;
}

}  // namespace lab
