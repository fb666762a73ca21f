#include "lab/window/chart_file.h"

#include <QBuffer>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include "lab/report/safe_write.h"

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
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    scene.render(&painter, area, area);
    scene.removeItem(chart);
    if (home) {
        home->addItem(chart);
        chart->setGeometry(geometry);
    }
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
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (ext == ".svg") {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(chart->title());
        svg.setDescription(QStringLiteral("Quorvex lab chart"));
        QPainter painter(&svg);
        Paint(chart, size, painter);
    } else {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            Paint(chart, size, painter);
        }
        if (!image.save(&buffer, "PNG")) {
            why = "cannot write " + path + ": the picture could not be encoded";
            return false;
        }
    }
    return WriteFileSafely(path, bytes.toStdString(), why);
}

}  // namespace lab
