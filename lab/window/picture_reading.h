#pragma once
// A picture chosen in the lab window, read with Qt's image readers, or why it
// cannot be: the reason is said in words a user can act on, and a picture
// that would go past QImageReader's allocation limit is refused before any
// of it is read.

#include <QImage>
#include <QString>

namespace lab {

// The picture at `path`, or a null image with the reason in `why` ("the file
// is empty", "it is not a picture in a format this program reads", ...).
QImage ReadPicture(const QString& path, QString& why);

}  // namespace lab
