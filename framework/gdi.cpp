#include "gdi.h"

#include <QImage>
#include <QList>
#include <QPainter>
#include <QRgb>
#include <algorithm>
#include <array>
#include <cstring>

#include "dc_private.h"

namespace {

// The colour table of the last header drawn. Views keep one unchanging table,
// so a paint usually reuses this one (shared, not copied) instead of building
// a new list for the image.
class ColorTableCache {
public:
    // Always 256 entries: bytes past a short table show black rather than
    // reading beyond it.
    const QList<QRgb>& Get(const RGBQUAD* entries, int count)
    {
        std::array<QRgb, 256> wanted;
        wanted.fill(qRgb(0, 0, 0));
        for (int i = 0; i < count; ++i) {
            RGBQUAD q;
            std::memcpy(&q, entries + i, sizeof q);  // the table need not be aligned
            wanted[i] = qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
        }
        if (m_table.size() != qsizetype(wanted.size()) || !std::equal(wanted.begin(), wanted.end(), m_table.cbegin()))
            m_table = QList<QRgb>(wanted.begin(), wanted.end());
        return m_table;
    }

private:
    QList<QRgb> m_table;
};

ColorTableCache& Cache()
{
    static ColorTableCache cache;
    return cache;
}

}  // namespace

int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                      UINT uStartScan, UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi,
                      UINT fuColorUse)
{
    QPainter* painter = framework::PainterOf(hdc);
    if (!painter || !painter->isActive() || !lpvBits || !lpbmi || fuColorUse != DIB_RGB_COLORS)
        return 0;
    BITMAPINFOHEADER header;
    std::memcpy(&header, &lpbmi->bmiHeader, sizeof header);
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biBitCount != 8 ||
        header.biCompression != BI_RGB || header.biWidth <= 0 || header.biHeight == 0 ||
        header.biHeight == INT32_MIN || header.biClrUsed > 256)
        return 0;

    const qint64 width = header.biWidth;
    const qint64 height = header.biHeight < 0 ? -qint64{header.biHeight} : qint64{header.biHeight};
    const bool topDown = header.biHeight < 0;
    const qint64 stride = (width + 3) / 4 * 4;  // rows padded to four bytes

    // The scan lines that are both in the source rectangle and in the bits given.
    const qint64 firstScan = std::max({qint64{ySrc}, qint64{uStartScan}, qint64{0}});
    const qint64 endScan = std::min({qint64{ySrc} + qint64{h}, qint64{uStartScan} + qint64{cLines}, height});
    const qint64 firstColumn = std::max(qint64{xSrc}, qint64{0});
    const qint64 endColumn = std::min(qint64{xSrc} + qint64{w}, width);
    if (firstScan >= endScan || firstColumn >= endColumn)
        return 0;
    const int rows = static_cast<int>(endScan - firstScan);
    const int columns = static_cast<int>(endColumn - firstColumn);

    const auto* bits = static_cast<const uchar*>(lpvBits) + (firstScan - uStartScan) * stride + firstColumn;
    // An image laid over the caller's bytes: nothing is copied or converted here.
    QImage image(bits, columns, rows, stride, QImage::Format_Indexed8);
    const int colors = header.biClrUsed ? static_cast<int>(header.biClrUsed) : 256;
    const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(lpbmi) + header.biSize);
    image.setColorTable(Cache().Get(table, colors));

    // Where the drawn part lands: the source rectangle's top-left is at the
    // destination point; a bottom-up bitmap shows its later scan lines higher up.
    const qint64 x = xDest + (firstColumn - xSrc);
    if (topDown) {
        painter->drawImage(QPoint(static_cast<int>(x), static_cast<int>(yDest + (firstScan - ySrc))), image);
    } else {
        const qint64 bottom = yDest + (qint64{ySrc} + qint64{h} - firstScan);  // just below scan firstScan
        painter->save();
        painter->translate(static_cast<qreal>(x), static_cast<qreal>(bottom));
        painter->scale(1, -1);
        painter->drawImage(QPoint(0, 0), image);
        painter->restore();
    }
    return rows;
}
