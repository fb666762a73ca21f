/*
 * Turns a path into an image, or into a sentence saying why there is none. Checks on the file come
 * first, then the size its header declares is weighed against Qt's limit, and only then are the
 * pixels decoded. A refusal returns a null image with `why` filled in; success leaves `why` as it
 * was.
 */
#include "lab/window/picture_reading.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace lab {

namespace {

// The bytes the reader would allocate for a picture of `size`, by the format
// it would read it as (a gray PNG takes a byte a pixel, a colour one four).
qint64 BytesToRead(const QImageReader& reader, QSize size)
{
    int bits = 32;
    if (reader.imageFormat() != QImage::Format_Invalid)
        bits = QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel();
    // Rounds each row up to whole bytes: 10 pixels at 1 bit give (10 + 7) / 8 = 2. The arithmetic
    // is 64-bit because large dimensions would overflow an int.
    return (qint64(size.width()) * bits + 7) / 8 * size.height();
}

}  // namespace

QImage ReadPicture(const QString& path, QString& why)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        why = QStringLiteral("there is no such file");
        return {};
    }
    if (info.isDir()) {
        why = QStringLiteral("it is a folder");
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString();
        return {};
    }
    if (file.size() == 0) {
        why = QStringLiteral("the file is empty");
        return {};
    }

    QImageReader reader(&file);
    const QSize size = reader.size();
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    // A limit of 0 means none, and a format that cannot tell its size beforehand goes straight on
    // to read().
    if (size.isValid() && limit > 0 && BytesToRead(reader, size) > limit) {
        why = QStringLiteral("at %1 x %2 pixels it is larger than the %3 MB that QImageReader may allocate")
                  .arg(size.width())
                  .arg(size.height())
                  .arg(QImageReader::allocationLimit());
        return {};
    }
    QImage picture = reader.read();
    if (!picture.isNull())
        return picture;
    switch (reader.error()) {
    case QImageReader::UnsupportedFormatError:
        why = QStringLiteral("it is not a picture in a format this program reads");
        break;
    case QImageReader::InvalidDataError:
        why = QStringLiteral("its picture data is damaged or cut short");
        break;
    default:
        why = reader.errorString();
        break;
    }
    return {};
}

}  // namespace lab
