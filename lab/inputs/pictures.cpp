/*
 * Converts between picture files and packed 8-bit gray planes. Reading takes the image or the
 * reason for failure from ReadPictureFile, grays it by the lab's own weights, and scales only when
 * the size differs, graying the scaled result once more. Writing builds the complete file in
 * memory before WriteFileSafely sees any of it. A failed read throws, while a failed write returns
 * false with the reason.
 */
#include "lab/inputs/pictures.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <cctype>

#include "lab/inputs/picture_file.h"
#include "lab/common/failure.h"
#include "lab/common/safe_write.h"

namespace lab {

namespace {

std::string Size(int width, int height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// Gray by our own weights, whatever the format: Qt's own conversion to
// Grayscale8 weighs the colours its own way.
std::vector<std::uint8_t> GrayPixels(const QImage& image)
{
    // ARGB32 holds each pixel as one QRgb, which the cast below relies on, and its colours are not
    // multiplied by alpha.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    std::vector<std::uint8_t> gray(static_cast<std::size_t>(argb.width()) * static_cast<std::size_t>(argb.height()));
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            gray[static_cast<std::size_t>(y) * static_cast<std::size_t>(argb.width()) + static_cast<std::size_t>(x)] =
                GrayOf(qRed(line[x]), qGreen(line[x]), qBlue(line[x]));
    }
    return gray;
}

std::string Lower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold in a non-ASCII path.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

Picture ReadPicture(const std::string& path, int width, int height)
{
    QString why;
    const QImage image = ReadPictureFile(QString::fromStdString(path), why);
    if (image.isNull())
        throw LabFailure{1, "cannot read the picture " + path + ": " + why.toStdString()};

    Picture picture;
    picture.path = path;
    const std::vector<std::uint8_t> gray = GrayPixels(image);
    if (image.width() == width && image.height() == height) {
        picture.gray = gray;
        picture.description = path + " " + Size(width, height) + " as it is";
        return picture;
    }
    // This image borrows the bytes of `gray`, which must outlive it. The third number is the row
    // stride: rows are packed here, while Qt would otherwise expect them padded to 4 bytes.
    const QImage grayImage(gray.data(), image.width(), image.height(), image.width(), QImage::Format_Grayscale8);
    const QImage scaled = grayImage.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The weights sum to 1000, so a gray of 77 gives (77000 + 500) / 1000 = 77. The pass also
    // drops any row padding.
    picture.gray = GrayPixels(scaled);  // gray stays gray: the three colours are equal
    picture.description =
        path + " " + Size(image.width(), image.height()) + " scaled to " + Size(width, height) + " (smooth)";
    return picture;
}

bool IsPictureName(const std::string& path)
{
    const std::string lower = Lower(path);
    // The length test turns down a bare ".png", which has no name before the ending.
    return lower.size() > 4 && (lower.ends_with(".png") || lower.ends_with(".pgm"));
}

bool WritePicture(const std::string& path, const std::uint8_t* gray, int width, int height, std::string& why)
{
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::string bytes;
    if (Lower(path).ends_with(".pgm")) {
        // The pixels must follow the single newline after 255 directly. A 640x480 plane makes a
        // 15-byte header and 307200 bytes of pixels.
        bytes = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        bytes.append(reinterpret_cast<const char*>(gray), n);
    } else if (Lower(path).ends_with(".png")) {
        const QImage image(gray, width, height, width, QImage::Format_Grayscale8);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) {
            why = "cannot write " + path + ": the PNG could not be made";
            return false;
        }
        bytes.assign(png.constData(), static_cast<std::size_t>(png.size()));
    } else {
        why = "cannot write " + path + ": the name must end in .png or .pgm";
        return false;
    }
    return WriteFileSafely(path, bytes, why);
}

}  // namespace lab
