#pragma once
// A chart as a file: SVG or PNG by the name's extension, at a given size in
// pixels, written safely (a temporary file, then a rename), so that a failed
// export leaves no partial file. Needs a QApplication (offscreen will do).

#include <string>

#include <QChart>
#include <QSize>

namespace lab {

// False with the reason in `why` ("cannot write /x/y.svg: Permission
// denied", "unknown chart format '.gif': use .svg or .png", "cannot write
// x.png: not enough memory for a 10000 x 10000 chart (381 MB as pixels)").
bool WriteChartFile(QChart* chart, const std::string& path, QSize size, std::string& why);

}  // namespace lab
