// quorvex: the program's entry point.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <unistd.h>

#include "app/lab_bench.h"
#include "app/options.h"
#include "framework/docview/app.h"
#include "lab/window/chart_export.h"
#include "framework/platform/message_box.h"
#include "framework/system/file_access.h"
#include "framework/system/standard_output.h"
#include "lab/host/hosted_kernel.h"
#include "lab/session/worker_process.h"
#include "lab/window/lab_app.h"
#include "res/quorvex_resources.h"

namespace {

int RunBench(const Options& options, int argc, char** argv)
{
    if (options.lab.chart.empty())
        return RunLabBench(options.lab);
    // Charts are drawn by Qt, which needs an application object, if not a display.
    return lab::WithChartApplication(argc, argv, options.windowSystemNamed, [&options] {
        return RunLabBench(options.lab, [&options](const lab::LabResults& results) {
            return lab::WriteRunChart(options.lab, results);
        });
    });
}

// The windows need a display: an X11 or Wayland session, or a Qt platform
// chosen on purpose (QT_QPA_PLATFORM=offscreen or -platform offscreen, for
// one).
bool HaveDisplay(const Options& options)
{
    if (options.windowSystemNamed)
        return true;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* value = std::getenv(name); value && *value)
            return true;
    return false;
}

// Without windows a file is not opened, but one that cannot be is still an
// error, reported as the windows would report it.
bool CanOpen(const std::string& file)
{
    const std::string path = framework::AbsolutePath(file);
    std::string reason;
    const int fd = framework::OpenForReading(path, reason);
    if (fd < 0) {
        framework::ReportError(framework::FileErrorText("open", path, reason));
        return false;
    }
    ::close(fd);
    return true;
}

int Run(int argc, char** argv)
{
    const Options options = ParseOptions(argc, argv);
    switch (options.mode) {
    case Options::Mode::error:
        std::fprintf(stderr, "quorvex: %s\nTry 'quorvex --help' for more information.\n",
                     options.error.c_str());
        return 2;
    case Options::Mode::help:
        framework::PutStandardOutput(UsageText());
        return 0;
    case Options::Mode::version:
        framework::PutStandardOutput(VersionText());
        return 0;
    case Options::Mode::manPage:
        framework::PutStandardOutput(ManPageOptions());
        return 0;
    case Options::Mode::bench:
        return RunBench(options, argc, argv);
    case Options::Mode::lab:
        if (!HaveDisplay(options)) {
            std::fputs("quorvex: --lab needs a display to open its window on (DISPLAY is not set); "
                       "quorvex --bench measures without one.\n",
                       stderr);
            return 1;
        }
        return lab::RunLabWindow(argc, argv, QuorvexLabEngine(), options.lab);
    case Options::Mode::windows:
        break;
    }
    if (!HaveDisplay(options)) {
        for (const std::string& file : options.files)
            if (!CanOpen(file))
                return 1;
        if (!options.files.empty()) {
            std::fprintf(stderr, "quorvex: cannot show \"%s\": there is no display (DISPLAY is not set).\n",
                         options.files.front().c_str());
            return 1;
        }
        std::fputs("quorvex: no display to open the windows on (DISPLAY is not set); "
                   "showing the benchmark instead.\n",
                   stderr);
        return RunBench(options, argc, argv);
    }
    return AfxWinMain(argc, argv, &QuorvexResources());
}

}  // namespace

int main(int argc, char** argv)
{
    // The lab starts the program again to run a learner's routine in a
    // process of its own; that process is nothing more.
    if (const std::optional<int> status = lab::KernelHostMain(argc, argv))
        return *status;
    // And to spread a run's rounds over worker processes.
    if (const std::optional<int> status = LabWorker(argc, argv))
        return *status;
    lab::SetLabWorkerProgram("/proc/self/exe");
    // What was printed must have arrived: a full disk or a closed output is
    // an error, not a success.
    return framework::CloseStandardOutput(Run(argc, argv));
}
