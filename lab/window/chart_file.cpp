#include "lab/window/chart_file.h"

#include <QBuffer>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QSvgGenerator>
#include <QThreadPool>

#include <cmath>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "lab/common/safe_write.h"

namespace lab {

namespace {

std::string Extension(const std::string& path)
{
    const std::size_t slash = path.rfind('/'), dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// The chart laid out at `size` in a scene of its own for the painting, then
// given back to the scene and the size it had (a window's view, say).
void Paint(QChart* chart, QSize size, QPainter& painter)
{
    QGraphicsScene* const home = chart->scene();
    const QRectF geometry = chart->geometry();
    QGraphicsScene scene;
    if (home)
        home->removeItem(chart);
    scene.addItem(chart);
    const QRectF area(QPointF(0, 0), QSizeF(size));
    chart->setGeometry(area);
    scene.setSceneRect(area);
    chart->layout()->activate();  // the axes and series take their places now, not at the next event
    // A file has no hover: a bar lit under the window's mouse is drawn plain.
    std::vector<QGraphicsItem*> lit;
    for (QGraphicsItem* item : chart->childItems())
        if (item->isVisible() && item->data(0).toString() == QLatin1String("highlight"))
            lit.push_back(item), item->hide();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    scene.render(&painter, area, area);
    for (QGraphicsItem* item : lit)
        item->show();
    scene.removeItem(chart);
    if (home) {
        home->addItem(chart);
        chart->setGeometry(geometry);
    }
}

// Qt 6.4's raster engine shares the filling of a large image out over the
// global thread pool and waits for ever on a share whose thread could not
// start: as under a limit on the address space, once the image has taken
// what was left. While a PNG is drawn the pool runs one thread, started
// before the image is made and kept, so that the painting needs no new one.
class OnePoolThread {
public:
    OnePoolThread()
        : m_pool(QThreadPool::globalInstance()), m_max(m_pool->maxThreadCount()), m_expiry(m_pool->expiryTimeout())
    {
        m_pool->setExpiryTimeout(-1);
        m_pool->setMaxThreadCount(1);
        // A pool thread that cannot start loses its task: a thread of our
        // own is tried first, and one that fails tells why.
        try {
            std::thread([] {}).join();
        } catch (const std::system_error& e) {
            m_why = e.code().message();
            return;
        }
        const auto ran = std::make_shared<QSemaphore>();
        m_pool->start([ran] { ran->release(); });
        if (!ran->tryAcquire(1, 10000))
            m_why = "the thread pool did not start";
    }
    ~OnePoolThread()
    {
        m_pool->setMaxThreadCount(m_max);
        m_pool->setExpiryTimeout(m_expiry);
    }
    OnePoolThread(const OnePoolThread&) = delete;
    OnePoolThread& operator=(const OnePoolThread&) = delete;

    // Empty when the pool has its thread.
    const std::string& Why() const { return m_why; }

private:
    QThreadPool* m_pool;
    int m_max, m_expiry;
    std::string m_why;
};

enum class Drawn { yes, noThread, noImage, notEncoded };

// The chart as SVG or PNG into `out`, or why not: a PNG's image may be
// refused its memory (a null image), or its encoding fail.
Drawn Draw(QChart* chart, const std::string& ext, QSize size, QIODevice& out, std::string& threadWhy)
{
    if (ext == ".svg") {
        QSvgGenerator svg;
        svg.setOutputDevice(&out);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(chart->title());
        svg.setDescription(QStringLiteral("Quorvex lab chart"));
        QPainter painter(&svg);
        Paint(chart, size, painter);
        return Drawn::yes;
    }
    const OnePoolThread pool;
    if (!pool.Why().empty()) {
        threadWhy = pool.Why();
        return Drawn::noThread;
    }
    QImage image(size, QImage::Format_ARGB32);
    if (image.isNull())
        return Drawn::noImage;
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        Paint(chart, size, painter);
    }
    return image.save(&out, "PNG") ? Drawn::yes : Drawn::notEncoded;
}

}  // namespace

bool WriteChartFile(QChart* chart, const std::string& path, QSize size, std::string& why)
{
    const std::string ext = Extension(path);
    if (ext != ".svg" && ext != ".png") {
        why = "unknown chart format '" + (ext.empty() ? path : ext) + "': use .svg or .png";
        return false;
    }
    if (size.width() < 1 || size.height() < 1) {
        why = "cannot write " + path + ": the chart has no size";
        return false;
    }
    // A chart larger than the memory left is refused in a line of ours:
    // QPainter on the null image it gets would warn at each of its calls.
    const auto shortOfMemory = [&] {
        const double megabytes = 4.0 * size.width() * size.height() / (1024.0 * 1024.0);
        why = "cannot write " + path + ": not enough memory for a " + std::to_string(size.width()) + " x " +
              std::to_string(size.height()) + " chart (" + std::to_string(std::lround(megabytes)) + " MB as pixels)";
        return false;
    };
    try {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        std::string threadWhy;
        switch (Draw(chart, ext, size, buffer, threadWhy)) {
        case Drawn::yes: break;
        case Drawn::noThread:
            why = "cannot write " + path + ": cannot start a thread to draw the chart: " + threadWhy;
            return false;
        case Drawn::noImage: return shortOfMemory();
        case Drawn::notEncoded:
            why = "cannot write " + path + ": the picture could not be encoded";
            return false;
        }
        return WriteFileSafely(path, bytes.toStdString(), why);
    } catch (const std::bad_alloc&) {
        return shortOfMemory();
    }
}

}  // namespace lab
