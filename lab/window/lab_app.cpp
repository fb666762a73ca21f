#include "lab/window/lab_app.h"

#include <QApplication>

#include "lab/window/lab_window.h"

namespace lab {

int RunLabWindow(int argc, char** argv, Engine engine, const LabOptions& options)
{
    // Qt's own dialogs, as in the program's windows, so that every one can be driven by keys and tests.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvex Lab"));
    QApplication::setDesktopFileName(QStringLiteral("quorvex"));
    LabWindow window(std::move(engine), options);
    window.show();
    return QApplication::exec();
}

}  // namespace lab
