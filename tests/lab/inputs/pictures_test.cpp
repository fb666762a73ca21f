/*
 * Checks how picture files become gray planes and how planes are written back as pictures. The
 * tests make their files in a temporary directory, from Qt images or from bytes built or cut by
 * hand, and pass them to ReadPicture with the size of plane wanted. Good files are compared with
 * grays worked out separately; bad ones must throw a LabFailure that names the path and the
 * reason. Where a decoding library might print a message of its own, standard error is captured
 * around the read as well.
 */
#include "lab/inputs/pictures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "lab/session/engine.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;

// Gives a test a new directory of its own and removes it with everything in it afterwards, so
// files of the same name in two tests cannot meet.
class Pictures : public testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp puts the name it chose in place of the X's.
        char name[] = "/tmp/quorvex-pictures-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        m_dir = name;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string Save(const QImage& image, const std::string& name)
    {
        const std::string path = (m_dir / name).string();
        // Qt picks the format from the suffix of the name. This is EXPECT and not ASSERT because
        // ASSERT returns without a value, which a function returning a string cannot do.
        EXPECT_TRUE(image.save(QString::fromStdString(path)));
        return path;
    }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = (m_dir / name).string();
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before the path is handed on.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    fs::path m_dir;
};

QImage RandomColours(int width, int height, unsigned seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(static_cast<int>(rng() & 0xff), static_cast<int>(rng() & 0xff),
                                      static_cast<int>(rng() & 0xff)));
    return image;
}

TEST_F(Pictures, ColoursBecomeTheirBt601GrayWorkedByHand)
{
    // Qt's own gray (11r + 16g + 5b) / 32 would give 87, 127, 39, ... here.
    QImage image(3, 2, QImage::Format_RGB32);
    // The weights are 0.299, 0.587 and 0.114. The first row takes them one by one; the second lies
    // close to where rounding turns: 22.499 must stay 22, 42.5 must become 43, and 41.001 must not
    // be rounded up to 42.
    image.setPixel(0, 0, qRgb(255, 0, 0));     // 76.245
    image.setPixel(1, 0, qRgb(0, 255, 0));     // 149.685
    image.setPixel(2, 0, qRgb(0, 0, 255));     // 29.07
    image.setPixel(0, 1, qRgb(21, 22, 29));    // 6.279 + 12.914 + 3.306 = 22.499
    image.setPixel(1, 1, qRgb(21, 25, 189));   // 6.279 + 14.675 + 21.546 = 42.5, a half: up
    image.setPixel(2, 1, qRgb(21, 24, 181));   // 6.279 + 14.088 + 20.634 = 41.001
    const lab::Picture p = lab::ReadPicture(Save(image, "colours.png"), 3, 2);
    EXPECT_EQ(p.gray, (std::vector<std::uint8_t>{76, 150, 29, 22, 43, 41}));
    EXPECT_NE(p.description.find("3x2 as it is"), std::string::npos) << p.description;
}

TEST_F(Pictures, OneOfThePlanesSizeIsUsedByteForByte)
{
    QImage image(64, 48, QImage::Format_Grayscale8);
    std::mt19937 rng(3);
    std::vector<std::uint8_t> want;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            want.push_back(static_cast<std::uint8_t>(rng()));
            image.scanLine(y)[x] = want.back();
        }
    // These three formats keep gray bytes without loss, so the planes can be compared exactly.
    for (const char* name : {"gray.png", "gray.pgm", "gray.bmp"}) {
        const lab::Picture p = lab::ReadPicture(Save(image, name), 64, 48);
        EXPECT_EQ(p.gray, want) << name;
        EXPECT_NE(p.description.find(std::string(name) + " 64x48 as it is"), std::string::npos) << p.description;
    }
}

TEST_F(Pictures, OneOfAnotherSizeIsMadeGrayThenScaledSmooth)
{
    const QImage colours = RandomColours(30, 20, 5);
    const std::string path = Save(colours, "small.png");
    const lab::Picture p = lab::ReadPicture(path, 64, 48);
    // The same gray at 30x20, scaled by Qt's smooth scaling.
    const lab::Picture asItIs = lab::ReadPicture(path, 30, 20);
    // The stride of 30 must be given, since Qt otherwise takes lines to be padded to 4 bytes, here
    // 32. The image uses the vector's memory without copying it, so asItIs has to outlive it.
    const QImage gray(asItIs.gray.data(), 30, 20, 30, QImage::Format_Grayscale8);
    // Scaling may return another pixel format; in RGB32 the three channels of a gray are equal, so
    // the red one can be read as the gray below.
    const QImage scaled = gray.scaled(64, 48, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(p.gray.size(), 64u * 48u);
    int differing = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            differing += p.gray[static_cast<std::size_t>(y * 64 + x)] != qRed(scaled.pixel(x, y));
    EXPECT_EQ(differing, 0);
    EXPECT_NE(p.description.find("small.png 30x20 scaled to 64x48 (smooth)"), std::string::npos) << p.description;

    QImage flat(50, 40, QImage::Format_RGB32);
    // 0.299 * 200 + 0.587 * 100 + 0.114 * 50 = 124.2, and a flat colour stays the same however it
    // is scaled.
    flat.fill(qRgb(200, 100, 50));
    const lab::Picture f = lab::ReadPicture(Save(flat, "flat.jpg"), 128, 96);
    ASSERT_EQ(f.gray.size(), 128u * 96u);
    for (const std::uint8_t g : f.gray)
        ASSERT_NEAR(g, 124, 2);  // JPEG's own rounding of the colour
}

// A PNG's header says its size; this one says a size beyond the decoding limit.
std::string HugePng()
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A real 8x8 picture, of which only the size and the check sum are changed, so the size is the
    // one thing wrong with it.
    QImage(8, 8, QImage::Format_Grayscale8).save(&buffer, "PNG");
    std::string bytes(png.constData(), static_cast<std::size_t>(png.size()));
    // IHDR: length at 8, type at 12, width at 16, height at 20, CRC over type and data at 29.
    const auto put32 = [&bytes](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
    };
    put32(16, 30000);
    put32(20, 30000);
    // The CRC-32 that PNG uses, one bit at a time: it starts with all bits set and is stored
    // inverted. It has to be worked out again, or the header would be refused for its check sum
    // before its size counted.
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = 12; i < 29; ++i) {
        crc ^= static_cast<std::uint8_t>(bytes[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    put32(29, ~crc);
    return bytes;
}

TEST_F(Pictures, BadFilesAreNamedWithTheReason)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    RandomColours(200, 200, 9).save(&buffer, "PNG");
    const std::string whole(png.constData(), static_cast<std::size_t>(png.size()));
    const struct {
        std::string path;
        const char* words;
    } cases[] = {
        {Write("text.png", "this is not a picture\n"), "not a picture"},
        {Write("empty.png", ""), "the file is empty"},
        {Write("cut.png", whole.substr(0, whole.size() / 2)), "cut short"},
        {Write("huge.png", HugePng()), "at 30000 x 30000 pixels it needs more than the 256 MB allowed"},
        {(m_dir / "missing.png").string(), "No such file"},
        // Neither waited on nor read for ever: a FIFO with no writer, a device with no end.
        {[this] {
             const std::string fifo = (m_dir / "fifo.png").string();
             ::mkfifo(fifo.c_str(), 0600);
             // The lambda is called where it stands, so the FIFO exists by the time the table of
             // cases is built.
             return fifo;
         }(),
         "Not a regular file"},
        {"/dev/zero", "Not a regular file"},
    };
    for (const auto& c : cases) {
        try {
            lab::ReadPicture(c.path, 64, 64);
            // ADD_FAILURE does not return, so the remaining cases still run.
            ADD_FAILURE() << c.path << " was read";
        } catch (const lab::LabFailure& f) {
            EXPECT_EQ(f.status, 1) << c.path;
            EXPECT_NE(f.message.find(c.path), std::string::npos) << f.message;
            EXPECT_NE(f.message.find(c.words), std::string::npos) << f.message;
        }
    }
}

// What the process writes on standard error while `run` runs.
std::string StandardErrorOf(const std::function<void()>& run)
{
    char name[] = "/tmp/quorvex-stderr-XXXXXX";
    const int fd = ::mkstemp(name);
    // What was buffered earlier goes to the real standard error before descriptor 2 is switched.
    // Working on the descriptor catches output from C libraries as well as from C++ streams.
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(fd, 2);
    ::close(fd);
    // `run` has to catch its own exceptions: descriptor 2 is put back only once it returns.
    run();
    // Without this, text still buffered would come out after the switch back and be missing from
    // the file.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    const std::string text = testing_support::Slurp(name);
    ::unlink(name);
    return text;
}

QByteArray Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes;
}

// A GIF of random grays, which Qt reads but cannot write: its LZW codes are
// the pixels themselves, 9 bits each, the table cleared before it grows.
QByteArray Gif(int width, int height, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<int> codes;
    for (int i = 0; i < width * height; ++i) {
        // After a clear the next free code is 258, and 250 pixels add at most 249 entries, up to
        // 506. That stays below 512, where codes would grow to 10 bits.
        if (i % 250 == 0)
            codes.push_back(256);  // clear
        codes.push_back(static_cast<int>(rng() & 0xff));
    }
    codes.push_back(257);  // end of information
    QByteArray lzw;
    unsigned bits = 0;
    int count = 0;
    for (const int code : codes) {
        // Codes are packed from the lowest bit up. The first one, 256, puts out a byte 0 and
        // leaves a single 1 bit, above which the next code is placed. At most 7 bits are ever left
        // over, so 16 are the most held at once.
        bits |= static_cast<unsigned>(code) << count;
        for (count += 9; count >= 8; count -= 8, bits >>= 8)
            lzw.append(static_cast<char>(bits & 0xff));
    }
    if (count > 0)
        lzw.append(static_cast<char>(bits & 0xff));
    const auto le16 = [](int v) {
        const char bytes[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
        return QByteArray(bytes, 2);
    };
    // 0xf7 announces a global table of 256 colours. The length is given because the zero bytes
    // would end a C string.
    QByteArray gif = "GIF89a" + le16(width) + le16(height) + QByteArray("\xf7\0\0", 3);
    // Colour i is the gray i, so a pixel's index is also its gray value.
    for (int i = 0; i < 256; ++i)
        gif += QByteArray(3, static_cast<char>(i));
    // The final 8 is the number of bits in a pixel, which makes 256 the clear code, 257 the end
    // code and 9 bits the first code width.
    gif += ',' + le16(0) + le16(0) + le16(width) + le16(height) + QByteArray("\0\x08", 2);
    // GIF data comes in blocks of at most 255 bytes, each after a byte with its length.
    for (qsizetype at = 0; at < lzw.size(); at += 255) {
        const QByteArray block = lzw.mid(at, 255);
        gif += static_cast<char>(block.size()) + block;
    }
    // An empty block ends the data and ';' ends the file, so leaving off one byte loses only the
    // trailer, and leaving off two loses the end of the data as well.
    return gif + QByteArray("\0;", 2);
}

// A real picture cut short, or damaged, in each format whose reader would
// take it filled out (JPEG with a warning of Qt's, BMP and GIF silently) or say so
// itself on standard error (PNG, through libpng): refused in one reason of
// ours, and nothing else on standard error.
TEST_F(Pictures, APictureCutShortOrDamagedIsRefusedInWordsWithNothingOnStandardError)
{
    const QImage picture = RandomColours(200, 150, 12);
    const QByteArray png = Encoded(picture, "PNG"), jpeg = Encoded(picture, "JPG"), bmp = Encoded(picture, "BMP");
    const QByteArray gif = Gif(200, 150, 13);
    QByteArray flipped = png;
    // Random colours hardly compress, so the middle of the file lies in the pixel data; one
    // flipped bit there makes the IDAT check sum wrong.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x10);
    // The cuts follow the formats: a PNG's closing IEND chunk is 12 bytes, its width starts at
    // byte 16, a BMP's headers pass byte 30, and this GIF's colour table covers bytes 13 to 780.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* why;  // empty: read
    } cases[] = {
        {"whole.png", png, ""},
        {"whole.jpg", jpeg, ""},
        {"whole.bmp", bmp, ""},
        {"whole.gif", gif, ""},
        {"no-trailer.gif", gif.left(gif.size() - 1), ""},  // every pixel there
        {"half.png", png.left(png.size() / 2), "it is cut short"},
        {"no-iend.png", png.left(png.size() - 12), "it is cut short"},
        {"in-its-header.png", png.left(20), "it is cut short"},
        {"half.jpg", jpeg.left(jpeg.size() / 2), "it is cut short"},
        {"most.jpg", jpeg.left(jpeg.size() - 40), "it is cut short"},
        {"in-its-tables.jpg", jpeg.left(100), "it is cut short"},
        {"half.bmp", bmp.left(bmp.size() / 2), "it is cut short"},
        {"one-byte-short.bmp", bmp.left(bmp.size() - 1), "it is cut short"},
        {"in-its-header.bmp", bmp.left(30), "it is cut short"},
        {"half.gif", gif.left(gif.size() / 2), "it is cut short"},
        {"data-unended.gif", gif.left(gif.size() - 2), "it is cut short"},
        {"in-its-colours.gif", gif.left(400), "it is cut short"},
        {"flipped.png", flipped, "its picture data is damaged (the check sum of its IDAT chunk is wrong)"},
    };
    for (const auto& c : cases) {
        const std::string path = Write(c.name, c.bytes.toStdString());
        std::string message;
        const std::string err = StandardErrorOf([&] {
            try {
                const lab::Picture p = lab::ReadPicture(path, 200, 150);
                EXPECT_EQ(p.gray.size(), 200u * 150u) << c.name;
            } catch (const lab::LabFailure& f) {
                EXPECT_EQ(f.status, 1) << c.name;
                message = f.message;
            }
        });
        // The whole message is compared, so a second reason added to it would fail; for a picture
        // that is read it must have stayed empty.
        EXPECT_EQ(message, *c.why ? "cannot read the picture " + path + ": " + c.why : "") << c.name;
        EXPECT_EQ(err, "") << c.name;
    }
}

TEST_F(Pictures, APlaneIsWrittenAsPgmOrPngAndReadBackTheSame)
{
    std::vector<std::uint8_t> plane(40 * 30);
    std::mt19937 rng(4);
    for (std::uint8_t& b : plane)
        b = static_cast<std::uint8_t>(rng());
    std::string why;
    // The capital suffix shows that the case of the letters does not matter when the format is
    // chosen.
    for (const char* name : {"sum.pgm", "sum.PNG"}) {
        const std::string path = (m_dir / name).string();
        ASSERT_TRUE(lab::WritePicture(path, plane.data(), 40, 30, why)) << why;
        EXPECT_EQ(lab::ReadPicture(path, 40, 30).gray, plane) << name;
    }
    const std::string pgm = testing_support::Slurp(m_dir / "sum.pgm");
    EXPECT_EQ(pgm.substr(0, 13), "P5\n40 30\n255\n");
    // The header takes 3 + 6 + 4 = 13 bytes and the 1200 pixels follow it with no padding.
    EXPECT_EQ(pgm.size(), 13u + plane.size());
    EXPECT_FALSE(lab::WritePicture((m_dir / "sum.jpg").string(), plane.data(), 40, 30, why));
    EXPECT_FALSE(fs::exists(m_dir / "sum.jpg"));
    EXPECT_TRUE(lab::IsPictureName("a.Pgm"));
    // A suffix with nothing before it does not count as a picture's name.
    EXPECT_FALSE(lab::IsPictureName(".png"));
    EXPECT_FALSE(lab::IsPictureName("a.jpeg"));
}

}  // namespace
