// The yardstick for Quorvex's start-up: a plain Qt program with the same
// widgets, written the ordinary way. A main window with the document type's
// menus, a toolbar of the same fourteen buttons with the same glyphs and
// tooltips, a status bar with a message pane and three indicators, and an MDI
// area with a document's three windows, each a scroll area over a widget that
// paints a 1024 x 1024 gray image (the result, with its time, and the two
// test patterns), placed as Quorvex places them.

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QToolBar>

#include "embedded/app_icon_ico.h"
#include "embedded/document_icon_ico.h"
#include "embedded/main_toolbar_bmp.h"

namespace {

constexpr int kSide = 1024;

QByteArray Bytes(const unsigned char* data, std::size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Every size the icon file holds, as QIcon does with a file.
QIcon IconOf(const QByteArray& ico)
{
    QBuffer buffer;
    buffer.setData(ico);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ICO");
    QIcon icon;
    for (int i = 0; i < reader.imageCount() && reader.jumpToImage(i); ++i)
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    return icon;
}

class ImageWidget : public QWidget {
public:
    ImageWidget(QImage image, QString text) : image_(std::move(image)), text_(std::move(text))
    {
        setFixedSize(image_.size());
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.drawImage(event->rect().topLeft(), image_, event->rect());
        // Black text on a white box, at the top left.
        const QFontMetrics metrics = painter.fontMetrics();
        painter.fillRect(10, 10, metrics.horizontalAdvance(text_), metrics.height(), Qt::white);
        painter.drawText(10, 10 + painter.fontMetrics().ascent(), text_);
    }

private:
    QImage image_;
    QString text_;
};

QImage Plane(int kind)
{
    QImage image(kSide, kSide, QImage::Format_Grayscale8);
    for (int y = 0; y < kSide; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < kSide; ++x)
            line[x] = kind == 0 ? 0 : kind == 1 ? (x % 10 == 0 ? 255 : 0) : static_cast<uchar>(y % 256);
    }
    return image;
}

QMdiSubWindow* AddImageWindow(QMdiArea& area, const QIcon& icon, const QString& title, QImage image,
                              const QString& text)
{
    auto* scroll = new QScrollArea;
    scroll->setWidget(new ImageWidget(std::move(image), text));
    QMdiSubWindow* sub = area.addSubWindow(scroll);
    sub->setWindowTitle(title);
    sub->setWindowIcon(icon);
    return sub;
}

void AddMenus(QMainWindow& window)
{
    QMenuBar* bar = window.menuBar();
    QMenu* file = bar->addMenu("&File");
    file->addAction("&New\tCtrl+N");
    file->addAction("&Open...\tCtrl+O");
    file->addAction("&Close");
    file->addAction("&Save\tCtrl+S");
    file->addAction("Save &As...");
    file->addSeparator();
    file->addAction("Recent File")->setEnabled(false);
    file->addSeparator();
    file->addAction("E&xit");
    QMenu* edit = bar->addMenu("&Edit");
    edit->addAction("&Undo\tCtrl+Z");
    edit->addSeparator();
    edit->addAction("Cu&t\tCtrl+X");
    edit->addAction("&Copy\tCtrl+C");
    edit->addAction("&Paste\tCtrl+V");
    QMenu* view = bar->addMenu("&View");
    view->addAction("&Toolbar")->setCheckable(true);
    view->addAction("&Status Bar")->setCheckable(true);
    QMenu* windows = bar->addMenu("&Window");
    windows->addAction("&New Window");
    windows->addAction("&Cascade");
    windows->addAction("&Tile");
    windows->addAction("&Arrange Icons");
    bar->addMenu("&Help")->addAction("&About Quorvex...");
}

void AddToolBar(QMainWindow& window)
{
    // The glyphs side by side on a light gray face, which is made transparent.
    QImage glyphs = QImage::fromData(Bytes(kMainToolbarBmp, sizeof kMainToolbarBmp), "BMP");
    glyphs = glyphs.convertToFormat(QImage::Format_ARGB32);
    const QImage face = glyphs.createMaskFromColor(qRgb(192, 192, 192), Qt::MaskOutColor);
    glyphs.setAlphaChannel(face);
    // Tooltips in button order; an empty one stands for a separator.
    const char* const buttons[] = {"New", "Open",    "Save",  "",    "Cut",          "Copy",   "Paste",
                                   "",    "Print",   "",      "About", "",           "Basic",  "Optimise",
                                   "Asm", "MMX",     "",      "Clear Screen", "Check SSE"};
    QToolBar* bar = window.addToolBar("Toolbar");
    bar->setIconSize(QSize(24, 24));
    int next = 0;
    for (const char* tip : buttons) {
        if (!*tip) {
            bar->addSeparator();
            continue;
        }
        QAction* action = bar->addAction(QIcon(QPixmap::fromImage(glyphs.copy(next++ * 24, 0, 24, 24))), QString());
        action->setToolTip(tip);
    }
}

void AddStatusBar(QMainWindow& window)
{
    QStatusBar* bar = window.statusBar();
    bar->showMessage("Ready");
    // Sunken panes as wide as their words, blank while the key is off.
    for (const char* indicator : {"CAP", "NUM", "SCRL"}) {
        auto* pane = new QLabel;
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(indicator) + 8);
        bar->addPermanentWidget(pane);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Quorvex - Quorve1");
    window.setWindowIcon(IconOf(Bytes(kAppIconIco, sizeof kAppIconIco)));
    AddMenus(window);
    AddToolBar(window);
    AddStatusBar(window);

    auto* area = new QMdiArea;
    window.setCentralWidget(area);
    const QRect room = window.screen()->availableGeometry();
    window.resize(room.size() - QSize(16, 40));
    window.move(room.topLeft());

    const QIcon documentIcon = IconOf(Bytes(kDocumentIconIco, sizeof kDocumentIconIco));
    const QSize screen = window.screen()->size();
    QMdiSubWindow* result = AddImageWindow(*area, documentIcon, "Quorve1:1", Plane(0), "Time = 0.000ms");
    result->resize(std::max(640, area->width() * 2 / 3), std::max(480, area->height() * 2 / 3));
    QMdiSubWindow* lines = AddImageWindow(*area, documentIcon, "Quorve1:2", Plane(1), "Src Image 1");
    lines->setGeometry(2 * screen.width() / 3, 0, screen.width() / 3, screen.height() / 3);
    QMdiSubWindow* bands = AddImageWindow(*area, documentIcon, "Quorve1:3", Plane(2), "Src Image 2");
    bands->setGeometry(2 * screen.width() / 3, screen.height() / 3, screen.width() / 3, screen.height() / 3);
    window.show();
    area->setActiveSubWindow(result);
    return QApplication::exec();
}
