// Writes the application icon as the files of a hicolor icon theme, for
// installing: every image of the icon files given (each size drawn for
// itself), the 32 pixel image enlarged pixel for pixel to 64, 128 and 256, and
// a scalable SVG of the 32 pixel art, one square of it a rectangle, so that no
// size is a blurred copy of another.
//
//   icon_png OUTDIR NAME IN.ico...  ->  OUTDIR/hicolor/<n>x<n>/apps/NAME.png
//                                       OUTDIR/hicolor/scalable/apps/NAME.svg

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <cstdio>
#include <map>

namespace {

bool Write(const QString& file, const QByteArray& bytes)
{
    QFile out(file);
    return QDir().mkpath(QFileInfo(file).path()) && out.open(QIODevice::WriteOnly) &&
           out.write(bytes) == bytes.size() && out.flush();
}

// One rectangle a square of the art: the SVG is the pixel art itself, drawn
// with crisp edges at any size.
QByteArray Svg(const QImage& image)
{
    QByteArray svg = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") +
                     QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" "
                                    "viewBox=\"0 0 %1 %2\" shape-rendering=\"crispEdges\">\n")
                         .arg(image.width())
                         .arg(image.height())
                         .toUtf8();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == 0)
                continue;
            svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"1\" height=\"1\" fill=\"#%3\"/>\n")
                       .arg(x)
                       .arg(y)
                       .arg(pixel & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                       .toUtf8();
        }
    return svg + "</svg>\n";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: icon_png OUTDIR NAME IN.ico...\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString outDir = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/hicolor/");
    const QString name = QString::fromLocal8Bit(argv[2]);

    std::map<int, QImage> bySize;
    for (int file = 3; file < argc; ++file) {
        QImageReader reader(QString::fromLocal8Bit(argv[file]));
        for (int i = 0; i < std::max(1, reader.imageCount()); ++i) {
            if (i > 0 && !reader.jumpToImage(i))
                break;
            const QImage image = reader.read();
            if (image.isNull()) {
                std::fprintf(stderr, "icon_png: %s: %s\n", argv[file], qPrintable(reader.errorString()));
                return 1;
            }
            if (bySize.count(image.width())) {
                std::fprintf(stderr, "icon_png: %s: a second %d pixel image\n", argv[file], image.width());
                return 1;
            }
            bySize[image.width()] = image.convertToFormat(QImage::Format_ARGB32);
        }
    }
    if (!bySize.count(32)) {
        std::fprintf(stderr, "icon_png: no 32 x 32 image\n");
        return 1;
    }
    for (int size : {64, 128, 256})
        bySize[size] = bySize[32].scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);

    for (const auto& [size, image] : bySize) {
        const QString file = outDir + QStringLiteral("%1x%1/apps/").arg(size) + name + QStringLiteral(".png");
        if (!QDir().mkpath(QFileInfo(file).path()) || !image.save(file, "PNG")) {
            std::fprintf(stderr, "icon_png: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    const QString svg = outDir + QStringLiteral("scalable/apps/") + name + QStringLiteral(".svg");
    if (!Write(svg, Svg(bySize[32]))) {
        std::fprintf(stderr, "icon_png: cannot write %s\n", qPrintable(svg));
        return 1;
    }
    return 0;
}
