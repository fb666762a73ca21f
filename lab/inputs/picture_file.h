#pragma once
// The one reader of picture files, for --images and for the lab window's
// Choose A and B alike: Qt's image readers behind checks that make every
// file that cannot be used one reason in words, the same in both, with no
// line of a library's on standard error. A picture cut short is refused:
// Qt's JPEG, BMP and GIF readers give what they decoded of it, filled out.

#include <QImage>
#include <QString>

namespace lab {

// The picture at `path`, or a null image with the reason in `why`: "No such
// file or directory", "it is a folder", "the file is empty", "it is not a
// picture in a format this program reads (PNG, JPEG, BMP, PGM, ...)", "at
// 30000 x 30000 pixels it needs more than the 256 MB allowed to decode a
// picture", "the picture is cut short", "its picture data is damaged (...)".
// A picture larger than the limit is refused from its header, before any of
// it is decoded.
QImage ReadPictureFile(const QString& path, QString& why);

}  // namespace lab
