#pragma once
// Pictures as planes: any file Qt's image readers take (PNG, JPEG, BMP, PGM,
// ...), made 8-bit gray with the ITU-R BT.601 luminance weights and fitted to
// the plane's size. The header has no Qt type: only this part of the lab and
// the window read pictures.

#include <cstdint>
#include <string>
#include <vector>

namespace lab {

// Decoding a picture may take at most this much memory; a larger one is
// refused before it is decoded (ReadPictureFile, in the window as well).
inline constexpr int kPictureAllocationLimitMB = 256;

// round(0.299 r + 0.587 g + 0.114 b), halves rounded up: the gray of one pixel.
constexpr std::uint8_t GrayOf(int r, int g, int b)
{
    return static_cast<std::uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

struct Picture {
    std::string path;
    std::string description;       // "a.jpg 640x480 scaled to 1024x1024 (smooth)"
    std::vector<std::uint8_t> gray;  // width x height bytes of the plane, row 0 first
};

// The picture in the file as a gray plane of width x height: used pixel for
// pixel when it has that size, else scaled to it (Qt's smooth scaling) after
// it is made gray. Alpha is ignored: the colours as stored. Throws LabFailure
// (status 1) naming the file when it cannot be read, is empty, is not a
// picture, is cut short or damaged, or needs more than the limit to decode,
// with ReadPictureFile's reason.
Picture ReadPicture(const std::string& path, int width, int height);

// Writes a gray plane as a picture, by the name's ending: .png or .pgm
// (binary, P5). Through WriteFileSafely: whole or not there. False with the
// reason otherwise.
bool WritePicture(const std::string& path, const std::uint8_t* gray, int width, int height, std::string& why);

// Whether WritePicture takes this name (.png or .pgm, any case).
bool IsPictureName(const std::string& path);

}  // namespace lab
