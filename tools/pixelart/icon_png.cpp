// Writes the application icon as the PNG files of a hicolor icon theme, for
// installing: the icon's own 16 and 32 pixel images, and the 32 pixel image
// enlarged pixel for pixel to 64, 128 and 256.
//
//   icon_png IN.ico OUTDIR NAME   ->  OUTDIR/hicolor/<n>x<n>/apps/NAME.png

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <cstdio>
#include <map>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: icon_png IN.ico OUTDIR NAME\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    std::map<int, QImage> bySize;
    for (int i = 0; i < std::max(1, reader.imageCount()); ++i) {
        if (i > 0 && !reader.jumpToImage(i))
            break;
        const QImage image = reader.read();
        if (image.isNull()) {
            std::fprintf(stderr, "icon_png: %s: %s\n", argv[1], qPrintable(reader.errorString()));
            return 1;
        }
        bySize[image.width()] = image.convertToFormat(QImage::Format_ARGB32);
    }
    if (!bySize.count(32)) {
        std::fprintf(stderr, "icon_png: %s has no 32 x 32 image\n", argv[1]);
        return 1;
    }
    for (int size : {64, 128, 256})
        bySize[size] = bySize[32].scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);

    for (const auto& [size, image] : bySize) {
        const QString dir = QStringLiteral("%1/hicolor/%2x%2/apps").arg(QString::fromLocal8Bit(argv[2])).arg(size);
        const QString file = dir + QLatin1Char('/') + QString::fromLocal8Bit(argv[3]) + QStringLiteral(".png");
        if (!QDir().mkpath(dir) || !image.save(file, "PNG")) {
            std::fprintf(stderr, "icon_png: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
