// Renders a bitmap or every image of an icon enlarged into one PNG, to look at
// pixel art as the program will show it.
//
//   pixelart_preview IN.bmp|IN.ico OUT.png [SCALE]
//
// Images stand side by side over a checkerboard that shows transparency; a
// bitmap as high as its glyphs are wide gets a thin red line between glyphs.

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: pixelart_preview IN OUT.png [SCALE]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int scale = argc > 3 ? std::max(1, std::atoi(argv[3])) : 8;

    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    std::vector<QImage> images;
    for (int i = 0; i < std::max(1, reader.imageCount()); ++i) {
        if (i > 0 && !reader.jumpToImage(i))
            break;
        QImage image = reader.read();
        if (image.isNull()) {
            std::fprintf(stderr, "pixelart_preview: %s: %s\n", argv[1], qPrintable(reader.errorString()));
            return 1;
        }
        images.push_back(image.convertToFormat(QImage::Format_ARGB32));
    }

    constexpr int gap = 16;
    int width = gap, height = 0;
    for (const QImage& image : images) {
        width += image.width() * scale + gap;
        height = std::max(height, image.height() * scale);
    }
    QImage out(width, height + 2 * gap, QImage::Format_ARGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    int x = gap;
    for (const QImage& image : images) {
        const QRect area(x, gap, image.width() * scale, image.height() * scale);
        for (int cy = 0; cy < area.height(); cy += scale)
            for (int cx = 0; cx < area.width(); cx += scale)
                p.fillRect(area.x() + cx, area.y() + cy, scale, scale,
                           ((cx / scale + cy / scale) % 2) ? QColor(230, 230, 230) : QColor(250, 250, 250));
        p.drawImage(area, image);
        const int cell = image.height();
        if (image.width() > cell && image.width() % cell == 0) {
            p.setPen(QColor(255, 0, 0));
            for (int k = 1; k < image.width() / cell; ++k)
                p.drawLine(area.x() + k * cell * scale, area.top(), area.x() + k * cell * scale, area.bottom());
        }
        x += area.width() + gap;
    }
    p.end();
    if (!out.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "pixelart_preview: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
