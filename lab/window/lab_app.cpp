#include "lab/window/lab_app.h"

#include <cstdio>
#include <memory>

#include <QApplication>

#include "lab/report/results_file.h"
#include "lab/window/lab_window.h"

namespace lab {

int RunLabWindow(int argc, char** argv, Engine engine, const LabOptions& options)
{
    // A baseline that cannot be used is refused as --bench refuses it, before
    // any window opens, rather than found when the first run ends.
    std::shared_ptr<const LabResults> baseline;
    if (!options.compare.empty()) {
        LoadedResults loaded = ReadResultsFile(options.compare);
        if (!loaded.ok()) {
            std::fprintf(stderr, "quorvex: cannot compare with %s: %s\n", options.compare.c_str(), loaded.error.c_str());
            return 1;
        }
        baseline = std::make_shared<const LabResults>(std::move(loaded.results));
    }
    // Qt's own dialogs, as in the program's windows, so that every one can be driven by keys and tests.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvex Lab"));
    QApplication::setDesktopFileName(QStringLiteral("quorvex"));
    LabWindow window(std::move(engine), options);
    if (baseline)
        window.StartWithBaseline(std::move(baseline), QString::fromStdString(options.compare));
    window.show();
    return QApplication::exec();
}

}  // namespace lab
