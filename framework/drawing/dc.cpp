#include "framework/drawing/dc.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QString>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/drawing/dc_private.h"

namespace framework {

void SetLogicalOrigin(QPainter& painter, int x, int y)
{
    // Qt paints in device-independent pixels; the program's unit is the device
    // pixel, so that an image byte is one pixel on a scaled screen too.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.setWorldTransform(QTransform::fromScale(1.0 / ratio, 1.0 / ratio).translate(x, y));
}

QFont DefaultFont(const QPainter& painter)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int pixels = QFontInfo(font).pixelSize();
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels * ratio))));
    return font;
}

}  // namespace framework

BOOL CDC::Attach(HDC hDC)
{
    if (m_hDC || !hDC)
        return FALSE;
    m_hDC = hDC;
    return TRUE;
}

HDC CDC::Detach()
{
    return std::exchange(m_hDC, nullptr);
}

BOOL CDC::TextOut(int x, int y, LPCTSTR lpszString, int nCount)
{
    QPainter* painter = framework::PainterOf(m_hDC);
    if (!painter || !painter->isActive() || nCount < 0 || (nCount > 0 && !lpszString))
        return FALSE;
    const QString text = QString::fromUtf8(lpszString, nCount);

    painter->save();
    const QFont font = framework::DefaultFont(*painter);
    painter->setFont(font);
    const QFontMetrics metrics(font, painter->device());
    // The cell is the text's advance by the font's full height, filled first:
    // the background is opaque.
    painter->fillRect(QRect(x, y, metrics.horizontalAdvance(text), metrics.height()), Qt::white);
    painter->setPen(Qt::black);
    painter->drawText(QPoint(x, y + metrics.ascent()), text);
    painter->restore();
    return TRUE;
}

POINT CDC::SetViewportOrg(int x, int y)
{
    const POINT previous = m_ptViewportOrg;
    m_ptViewportOrg = {x, y};
    if (QPainter* painter = framework::PainterOf(m_hDC))
        framework::SetLogicalOrigin(*painter, x, y);
    return previous;
}
