#pragma once
// How the framework maps device contexts onto Qt painters. Not for program code.

#include "framework/drawing/dc.h"

class QPainter;
class QFont;

namespace framework {

inline HDC HandleOf(QPainter* painter)
{
    return reinterpret_cast<HDC>(painter);
}

inline QPainter* PainterOf(HDC hdc)
{
    return reinterpret_cast<QPainter*>(hdc);
}

// Sets a painter up for a paint in logical units: one unit is one device pixel
// of whatever it paints on, with logical (0, 0) at the device's origin plus
// the given offset. The framework calls it before a CDC sees the painter.
void SetLogicalOrigin(QPainter& painter, int x, int y);

// The font text goes out in, sized in device pixels for the painter's device
// so that it reads as large as the system's own text.
QFont DefaultFont(const QPainter& painter);

}  // namespace framework
