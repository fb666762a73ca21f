#include "lab/window/lab_app.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>

#include "framework/platform/qt_messages.h"
#include "lab/session/subject_names.h"
#include "lab/report/results_file.h"
#include "lab/window/lab_window.h"

namespace lab {

int RunLabWindow(int argc, char** argv, Engine engine, const LabOptions& options)
{
    // A baseline that cannot be used is refused as --bench refuses it, before
    // any window opens, rather than found when the first run ends.
    std::shared_ptr<const LabResults> baseline;
    if (!options.compare.empty()) {
        LoadedResults loaded = ReadBaseline(options.compare);
        if (!loaded.ok()) {
            std::fprintf(stderr, "quorvex: %s\n", loaded.error.c_str());
            return 1;
        }
        baseline = std::make_shared<const LabResults>(std::move(loaded.results));
    }
    // A name in --kernels that no subject has is refused as --bench refuses
    // it, before any window opens, rather than left unticked without a word.
    if (!options.kernels.empty() && engine.subjects) {
        std::optional<std::vector<SubjectInfo>> listed;
        try {
            listed = engine.subjects(options);
        } catch (const LabFailure&) {
            // A --kernel that does not load: the window starts without it and says so.
        }
        if (listed) {
            if (const std::string unknown = UnknownKernel(*listed, options.kernels); !unknown.empty()) {
                std::fprintf(stderr, "quorvex: %s\n", unknown.c_str());
                return 2;
            }
            // The window asks the same first: a learner's routines are not loaded twice.
            engine.subjects = [inner = std::move(engine.subjects), listed, first = options.userKernels](
                                  const LabOptions& o) mutable {
                if (listed && o.userKernels == first) {
                    std::vector<SubjectInfo> answer = std::move(*listed);
                    listed.reset();
                    return answer;
                }
                return inner(o);
            };
        }
    }
    // Qt's own dialogs, as in the program's windows, so that every one can be driven by keys and tests.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // A window system Qt cannot start is said in one line with status 1, as
    // the program's main window says it, where Qt would abort.
    std::optional<framework::WindowSystemStart> starting(std::in_place);
    QApplication app(argc, argv);
    starting.reset();
    QApplication::setApplicationName(QStringLiteral("Quorvex Lab"));
    QApplication::setDesktopFileName(QStringLiteral("quorvex"));
    LabWindow window(std::move(engine), options);
    if (baseline)
        window.StartWithBaseline(std::move(baseline), QString::fromStdString(options.compare));
    window.show();
    return QApplication::exec();
}

}  // namespace lab
