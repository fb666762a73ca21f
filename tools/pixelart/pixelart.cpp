// Turns pixel art kept as text into the 16-colour bitmap and icon files the
// program embeds.
//
//   pixelart bmp ART OUT.bmp   every image of ART side by side, one 4-bit BMP
//   pixelart ico ART OUT.ico   every image of ART as one image of a 4-bit icon
//
// ART is text. A line "image NAME" (or "glyph NAME") starts an image; the
// lines that follow are its rows, one character per pixel. Lines starting with
// "//" and blank lines are ignored. The characters, in palette order:
//
//   #  black        r  dark red     g  dark green   y  olive
//   b  dark blue    m  dark magenta c  teal         .  light gray
//   -  gray         R  red          G  green        Y  yellow
//   B  blue         M  magenta      C  cyan         W  white
//   _  transparent (icons only)

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

// The sixteen standard colours in their conventional index order.
constexpr std::array<Rgb, 16> kPalette{{
    {0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0},
    {0, 0, 128}, {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
    {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0},
    {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
}};
constexpr std::string_view kColourChars = "#rgybmc.-RGYBMCW";
constexpr char kTransparentChar = '_';
constexpr int kTransparent = -1;

struct Image {
    std::string name;
    int line = 0;  // where it starts, for messages
    int width = 0;
    std::vector<std::vector<int>> rows;  // palette indices, kTransparent
    int height() const { return static_cast<int>(rows.size()); }
};

[[noreturn]] void Fail(const std::string& message)
{
    std::cerr << "pixelart: " << message << '\n';
    std::exit(1);
}

std::vector<Image> ReadArt(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        Fail("cannot read " + path);
    std::vector<Image> images;
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        const auto where = path + ":" + std::to_string(line) + ": ";
        if (text.empty() || text.starts_with("//"))
            continue;
        if (text.starts_with("image ") || text.starts_with("glyph ")) {
            images.push_back({text.substr(6), line, 0, {}});
            continue;
        }
        if (images.empty())
            Fail(where + "pixels before the first image line");
        Image& image = images.back();
        std::vector<int> row;
        for (char c : text) {
            if (c == kTransparentChar) {
                row.push_back(kTransparent);
                continue;
            }
            const auto index = kColourChars.find(c);
            if (index == std::string_view::npos)
                Fail(where + "'" + std::string(1, c) + "' is no colour");
            row.push_back(static_cast<int>(index));
        }
        if (image.rows.empty())
            image.width = static_cast<int>(row.size());
        else if (static_cast<int>(row.size()) != image.width)
            Fail(where + "row of " + std::to_string(row.size()) + " pixels in an image " +
                 std::to_string(image.width) + " wide");
        image.rows.push_back(std::move(row));
    }
    if (images.empty())
        Fail(path + ": no images");
    for (const Image& image : images)
        if (image.rows.empty())
            Fail(path + ":" + std::to_string(image.line) + ": image '" + image.name + "' has no rows");
    return images;
}

class Writer {
public:
    void u8(unsigned v) { bytes.push_back(static_cast<char>(v & 0xFF)); }
    void u16(unsigned v)
    {
        u8(v);
        u8(v >> 8);
    }
    void u32(std::uint32_t v)
    {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    std::string bytes;
};

int Stride4(int bitsPerRow)
{
    return (bitsPerRow + 31) / 32 * 4;  // rows are padded to 32 bits
}

void InfoHeader(Writer& w, int width, int heightField, std::uint32_t imageSize, std::uint32_t coloursUsed)
{
    w.u32(40);  // size of this header
    w.u32(static_cast<std::uint32_t>(width));
    w.u32(static_cast<std::uint32_t>(heightField));  // positive: rows stored bottom-up
    w.u16(1);   // planes
    w.u16(4);   // bits per pixel
    w.u32(0);   // BI_RGB, uncompressed
    w.u32(imageSize);
    w.u32(0);   // no preferred resolution
    w.u32(0);
    w.u32(coloursUsed);
    w.u32(0);   // all colours important
    for (const Rgb& c : kPalette) {
        w.u8(c.b);
        w.u8(c.g);
        w.u8(c.r);
        w.u8(0);
    }
}

// 4-bit pixels, bottom row first, two pixels a byte with the left one high.
void Pixels(Writer& w, const Image& image)
{
    const int stride = Stride4(image.width * 4);
    for (int y = image.height() - 1; y >= 0; --y) {
        std::string row(static_cast<std::size_t>(stride), '\0');
        for (int x = 0; x < image.width; ++x) {
            const int index = image.rows[y][x] == kTransparent ? 0 : image.rows[y][x];
            row[x / 2] = static_cast<char>(row[x / 2] | (x % 2 ? index : index << 4));
        }
        w.bytes += row;
    }
}

// 1-bit mask, bottom row first: 1 where the screen shows through.
void Mask(Writer& w, const Image& image)
{
    const int stride = Stride4(image.width);
    for (int y = image.height() - 1; y >= 0; --y) {
        std::string row(static_cast<std::size_t>(stride), '\0');
        for (int x = 0; x < image.width; ++x)
            if (image.rows[y][x] == kTransparent)
                row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
        w.bytes += row;
    }
}

std::string Bitmap(const std::vector<Image>& images)
{
    Image strip{"strip", 0, 0, std::vector<std::vector<int>>(images.front().rows.size())};
    for (const Image& image : images) {
        if (image.height() != strip.height())
            Fail("image '" + image.name + "' is " + std::to_string(image.height()) + " rows high, not " +
                 std::to_string(strip.height()));
        strip.width += image.width;
        for (int y = 0; y < image.height(); ++y)
            for (int index : image.rows[y]) {
                if (index == kTransparent)
                    Fail("image '" + image.name + "': a bitmap has no transparent pixels");
                strip.rows[y].push_back(index);
            }
    }
    const int imageSize = Stride4(strip.width * 4) * strip.height();
    const int offset = 14 + 40 + 16 * 4;
    Writer w;
    w.u8('B');
    w.u8('M');
    w.u32(static_cast<std::uint32_t>(offset + imageSize));
    w.u16(0);
    w.u16(0);
    w.u32(offset);
    InfoHeader(w, strip.width, strip.height(), static_cast<std::uint32_t>(imageSize), 16);
    Pixels(w, strip);
    return w.bytes;
}

std::string Icon(const std::vector<Image>& images)
{
    std::vector<std::string> entries;
    for (const Image& image : images) {
        if (image.width != image.height() || image.width < 1 || image.width > 255)
            Fail("image '" + image.name + "': an icon image is square and at most 255 pixels");
        const int xorSize = Stride4(image.width * 4) * image.height();
        const int andSize = Stride4(image.width) * image.height();
        Writer w;
        InfoHeader(w, image.width, 2 * image.height(), static_cast<std::uint32_t>(xorSize + andSize), 0);
        Pixels(w, image);
        Mask(w, image);
        entries.push_back(w.bytes);
    }
    Writer w;
    w.u16(0);  // reserved
    w.u16(1);  // an icon, not a cursor
    w.u16(static_cast<unsigned>(images.size()));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        w.u8(static_cast<unsigned>(images[i].width));
        w.u8(static_cast<unsigned>(images[i].height()));
        w.u8(16);  // colours
        w.u8(0);
        w.u16(1);  // planes
        w.u16(4);  // bits per pixel
        w.u32(static_cast<std::uint32_t>(entries[i].size()));
        w.u32(offset);
        offset += static_cast<std::uint32_t>(entries[i].size());
    }
    for (const std::string& e : entries)
        w.bytes += e;
    return w.bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || (std::string_view(argv[1]) != "bmp" && std::string_view(argv[1]) != "ico")) {
        std::cerr << "usage: pixelart bmp|ico ART OUT\n";
        return 2;
    }
    const auto images = ReadArt(argv[2]);
    const std::string bytes = std::string_view(argv[1]) == "bmp" ? Bitmap(images) : Icon(images);
    // Written whole or not at all, so a failed run leaves no half file behind
    // for the build to take as up to date.
    const std::string temporary = std::string(argv[3]) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())))
            Fail(std::string("cannot write ") + temporary);
    }
    if (std::rename(temporary.c_str(), argv[3]) != 0)
        Fail(std::string("cannot write ") + argv[3]);
    return 0;
}
