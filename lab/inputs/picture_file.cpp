#include "lab/inputs/picture_file.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "framework/system/file_access.h"
#include "lab/inputs/pictures.h"

namespace lab {

namespace {

// ---- What Qt says while it decodes

// While one lives, Qt's messages from this thread are kept, not printed:
// Qt's JPEG reader says a picture is cut short only as a warning, and goes
// on with what it has. Other threads' messages go on to the handler that was
// there before. One at a time in the process, so that handlers are restored
// in the order they were installed.
class DecoderMessages {
public:
    DecoderMessages() : m_lock(Mutex())
    {
        t_current = this;
        s_previous = qInstallMessageHandler(&Handle);
    }
    ~DecoderMessages()
    {
        qInstallMessageHandler(s_previous.load());
        t_current = nullptr;
    }
    DecoderMessages(const DecoderMessages&) = delete;
    DecoderMessages& operator=(const DecoderMessages&) = delete;

    // The first warning about the picture, or empty.
    const QString& Warning() const { return m_warning; }

private:
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        DecoderMessages* self = t_current;
        if (!self || type == QtFatalMsg) {
            Forward(type, context, text);
            return;
        }
        // libpng's warnings are about what it may ignore (a colour profile
        // that is off, say); Qt itself no longer calls them warnings.
        if ((type == QtWarningMsg || type == QtCriticalMsg) && !text.startsWith(QLatin1String("libpng warning:")) &&
            self->m_warning.isEmpty())
            self->m_warning = text;
    }
    static void Forward(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (const QtMessageHandler previous = s_previous.load()) {
            previous(type, context, text);
            return;
        }
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
        if (type == QtFatalMsg)
            std::abort();
    }

    std::lock_guard<std::mutex> m_lock;
    QString m_warning;
    static inline thread_local DecoderMessages* t_current = nullptr;
    static inline std::atomic<QtMessageHandler> s_previous = nullptr;  // read by other threads
};

// ---- The file's own structure, where a reader would not say it is cut short

std::uint32_t BigEndian32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t{u[0]} << 24 | std::uint32_t{u[1]} << 16 | std::uint32_t{u[2]} << 8 | u[3];
}

std::uint32_t LittleEndian32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t{u[3]} << 24 | std::uint32_t{u[2]} << 16 | std::uint32_t{u[1]} << 8 | u[0];
}

std::uint16_t LittleEndian16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(u[1] << 8 | u[0]);
}

// The CRC-32 of PNG's chunks (ISO 3309), a table of 256 steps.
constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

std::uint32_t Crc(std::uint32_t crc, const char* data, qint64 n)
{
    for (qint64 i = 0; i < n; ++i)
        crc = kCrcTable[(crc ^ static_cast<unsigned char>(data[i])) & 0xff] ^ (crc >> 8);
    return crc;
}

const QString kCutShort = QStringLiteral("it is cut short");

// A PNG's chunks from its signature to IEND, each whole and with its CRC.
// libpng, which Qt's reader uses, reports a file cut short or damaged on
// standard error itself (and Qt gives it no handler of its own), so such a
// file is never given to it. Empty when the chunks are whole.
QString PngProblem(QFile& file)
{
    const qint64 size = file.size();
    qint64 at = 8;  // the signature
    QByteArray block;
    for (;;) {
        if (at + 8 > size || !file.seek(at))
            return kCutShort;
        const QByteArray head = file.read(8);
        if (head.size() != 8)
            return kCutShort;
        const std::uint32_t length = BigEndian32(head.constData());
        const QString type = QString::fromLatin1(head.constData() + 4, 4);
        if (length > 0x7fffffffu)
            return QStringLiteral("its picture data is damaged (a chunk's length is past the largest there may be)");
        if (at + 12 + length > size)
            return kCutShort;
        std::uint32_t crc = Crc(0xffffffffu, head.constData() + 4, 4);
        for (qint64 left = length; left > 0;) {
            block = file.read(std::min<qint64>(left, 1 << 16));
            if (block.isEmpty())
                return kCutShort;
            crc = Crc(crc, block.constData(), block.size());
            left -= block.size();
        }
        const QByteArray stored = file.read(4);
        if (stored.size() != 4)
            return kCutShort;
        if ((crc ^ 0xffffffffu) != BigEndian32(stored.constData()))
            return QStringLiteral("its picture data is damaged (the check sum of its %1 chunk is wrong)").arg(type);
        if (type == QLatin1String("IEND"))
            return {};
        at += 12 + length;
    }
}

// A JPEG's segments whole up to its first scan: a file that ends among them
// is cut short, not damaged, as libjpeg would have it. What follows the scan
// libjpeg judges itself, and Qt passes on as a warning (DecoderMessages).
QString JpegProblem(QFile& file)
{
    const QByteArray head = file.peek(std::min<qint64>(file.size(), 1 << 20));
    const qint64 size = file.size();
    for (qint64 at = 2;;) {
        if (at + 2 > size)
            return kCutShort;
        if (at + 4 > head.size())
            return {};  // a first megabyte of segments: the reader judges the rest
        if (static_cast<unsigned char>(head[at]) != 0xff)
            return {};  // not a marker: the reader's to name
        const auto marker = static_cast<unsigned char>(head[at + 1]);
        if (marker == 0xff) {  // fill before a marker
            ++at;
            continue;
        }
        if (marker == 0xd9)  // the end, with no scan: the reader's to name
            return {};
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {  // markers with no segment
            at += 2;
            continue;
        }
        const qint64 length = static_cast<unsigned char>(head[at + 2]) << 8 | static_cast<unsigned char>(head[at + 3]);
        if (at + 2 + length > size)
            return kCutShort;
        if (marker == 0xda)  // the scan's header: the scan follows
            return {};
        at += 2 + length;
    }
}

// A GIF's blocks whole up to its trailer, or at least to the end of an image:
// Qt's reader gives a picture whose data ends early as far as it goes.
QString GifProblem(QFile& file)
{
    const qint64 size = file.size();
    const auto byteAt = [&file](qint64 at) -> int {
        char c = 0;
        return file.seek(at) && file.getChar(&c) ? static_cast<unsigned char>(c) : -1;
    };
    // Sub-blocks from `at` to their empty one; the position after it, or -1.
    const auto skipSubBlocks = [&](qint64 at) -> qint64 {
        for (;;) {
            const int length = byteAt(at);
            if (length < 0)
                return -1;
            at += 1 + length;
            if (length == 0)
                return at;
            if (at > size)
                return -1;
        }
    };
    const int screenFlags = byteAt(10);
    if (screenFlags < 0 || size < 13)
        return kCutShort;
    qint64 at = 13 + ((screenFlags & 0x80) ? 3 << ((screenFlags & 7) + 1) : 0);
    bool anImage = false;
    for (;;) {
        const int block = byteAt(at);
        if (block < 0)  // no trailer: whole if an image was
            return anImage && at == size ? QString() : kCutShort;
        if (block == 0x3b)  // the trailer
            return {};
        if (block == 0x21) {  // an extension: its label, then sub-blocks
            at = skipSubBlocks(at + 2);
        } else if (block == 0x2c) {  // an image: its descriptor, colours, code size, then data
            const int flags = byteAt(at + 9);
            if (flags < 0)
                return kCutShort;
            at += 10 + ((flags & 0x80) ? 3 << ((flags & 7) + 1) : 0) + 1;
            at = skipSubBlocks(at);
            anImage = at >= 0;
        } else {
            return {};  // not a block this knows: the reader's to name
        }
        if (at < 0)
            return kCutShort;
    }
}

// A BMP at least as long as its header says its pixels are: Qt's reader
// takes a file that ends early as it is, and fills out the rest.
QString BmpProblem(QFile& file)
{
    const QByteArray h = file.peek(54);
    if (h.size() < 26)
        return kCutShort;
    const qint64 pixelsAt = LittleEndian32(h.constData() + 10);
    const std::uint32_t headerSize = LittleEndian32(h.constData() + 14);
    qint64 width = 0, height = 0, bits = 0, compression = 0, imageSize = 0;
    if (headerSize == 12) {  // the OS/2 header
        width = LittleEndian16(h.constData() + 18);
        height = LittleEndian16(h.constData() + 20);
        bits = LittleEndian16(h.constData() + 24);
    } else if (headerSize >= 40) {
        if (h.size() < 54)
            return kCutShort;
        width = std::abs(static_cast<std::int32_t>(LittleEndian32(h.constData() + 18)));
        height = std::abs(static_cast<std::int32_t>(LittleEndian32(h.constData() + 22)));
        bits = LittleEndian16(h.constData() + 28);
        compression = LittleEndian32(h.constData() + 30);
        imageSize = LittleEndian32(h.constData() + 34);
    } else {
        return {};  // not a header this knows: the reader judges it
    }
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return {};  // nor is this: text that starts "BM", say
    qint64 pixelBytes = 0;
    if (compression == 0 || compression == 3 || compression == 6)  // RGB, BITFIELDS, ALPHABITFIELDS
        pixelBytes = (width * bits + 31) / 32 * 4 * height;
    else if (compression == 1 || compression == 2)  // run-length: as long as the header says
        pixelBytes = imageSize;
    return file.size() < pixelsAt + pixelBytes ? kCutShort : QString();
}

// The bytes the reader would allocate for a picture of `size`, by the format
// it would read it as (a gray PNG takes a byte a pixel, a colour one four).
qint64 BytesToRead(const QImageReader& reader, QSize size)
{
    int bits = 32;
    if (reader.imageFormat() != QImage::Format_Invalid)
        bits = QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel();
    return (qint64(size.width()) * bits + 7) / 8 * size.height();
}

// A warning of the decoder's, in the words of the reason.
QString FromWarning(const QString& warning)
{
    if (warning.contains(QLatin1String("premature end"), Qt::CaseInsensitive))
        return kCutShort;
    return QStringLiteral("its picture data is damaged (%1)").arg(warning);
}

}  // namespace

QImage ReadPictureFile(const QString& path, QString& why)
{
    const QFileInfo info(path);
    if (info.isDir()) {
        why = QStringLiteral("it is a folder");
        return {};
    }
    // Opened as the program opens every file it reads: without waiting on a
    // FIFO, and only when it is a regular file (a device has no end).
    std::string reason;
    const int fd = framework::OpenForReading(path.toStdString(), reason);
    if (fd < 0) {
        why = QString::fromStdString(reason);
        return {};
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        why = file.errorString();
        return {};
    }
    if (file.size() == 0) {
        why = QStringLiteral("the file is empty");
        return {};
    }
    const QByteArray magic = file.peek(8);
    if (magic == QByteArray("\x89PNG\r\n\x1a\n", 8)) {
        why = PngProblem(file);
        if (!why.isEmpty() || !file.seek(0))
            return {};
    } else if (magic.startsWith("\xff\xd8\xff")) {
        why = JpegProblem(file);
        if (!why.isEmpty())
            return {};
    } else if (magic.startsWith("GIF87a") || magic.startsWith("GIF89a")) {
        why = GifProblem(file);
        if (!why.isEmpty() || !file.seek(0))
            return {};
    } else if (magic.startsWith("BM")) {
        why = BmpProblem(file);
        if (!why.isEmpty())
            return {};
    }

    const DecoderMessages messages;
    QImageReader reader(&file);
    reader.setAllocationLimit(kPictureAllocationLimitMB);
    if (!reader.canRead()) {
        why = QStringLiteral("it is not a picture in a format this program reads (PNG, JPEG, BMP, PGM, ...)");
        return {};
    }
    const QSize size = reader.size();
    if (size.isValid() && BytesToRead(reader, size) > qint64(kPictureAllocationLimitMB) * 1024 * 1024) {
        why = QStringLiteral("at %1 x %2 pixels it needs more than the %3 MB allowed to decode a picture")
                  .arg(size.width())
                  .arg(size.height())
                  .arg(kPictureAllocationLimitMB);
        return {};
    }
    QImage picture = reader.read();
    if (!messages.Warning().isEmpty()) {
        why = FromWarning(messages.Warning());
        return {};
    }
    if (!picture.isNull())
        return picture;
    switch (reader.error()) {
    case QImageReader::UnsupportedFormatError:
        why = QStringLiteral("it is not a picture in a format this program reads (PNG, JPEG, BMP, PGM, ...)");
        break;
    case QImageReader::InvalidDataError:
        why = QStringLiteral("its picture data is damaged or cut short");
        break;
    default:
        why = QStringLiteral("it cannot be decoded (%1)").arg(reader.errorString());
        break;
    }
    return {};
}

}  // namespace lab
