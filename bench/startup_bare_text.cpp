// A second reference: a bare main window that also shows text (a menu and a
// status message), so that it too pays for loading the fonts.

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.menuBar()->addMenu("&File");
    window.statusBar()->showMessage("Ready");
    window.show();
    return QApplication::exec();
}
