#include "startup_probe.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPixmap>
#include <QTimer>

namespace {

class FirstPaintQuits : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !done_)
            if (auto* widget = qobject_cast<QWidget*>(watched); widget && qobject_cast<QMainWindow*>(widget->window())) {
                done_ = true;
                // After this paint has finished and been flushed. To compare
                // what two probes show, STARTUP_PROBE_GRAB names a PNG file
                // for the main window as it was painted.
                QWidget* window = widget->window();
                QTimer::singleShot(0, qApp, [window] {
                    if (const QByteArray grab = qgetenv("STARTUP_PROBE_GRAB"); !grab.isEmpty())
                        window->grab().save(QString::fromLocal8Bit(grab));
                    QApplication::quit();
                });
            }
        return QObject::eventFilter(watched, event);
    }

private:
    bool done_ = false;
};

void InstallProbe()
{
    qApp->installEventFilter(new FirstPaintQuits(qApp));
}

}  // namespace

// Runs as soon as the process's QApplication exists, whoever makes it.
Q_COREAPP_STARTUP_FUNCTION(InstallProbe)
