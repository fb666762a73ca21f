#include "framework/drawing/gdi.h"

#include <QImage>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QRgb>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUORVEX_X86 1
#endif

#include "framework/drawing/dc_private.h"
#include "framework/drawing/gdi_private.h"

namespace {

// The colours of the last table drawn with. Views keep one unchanging table,
// so a paint normally finds it here. Always 256 entries: bytes past a short
// table show black rather than reading beyond it.
class ColorTable {
public:
    void Load(const RGBQUAD* entries, int count)
    {
        std::array<QRgb, 256> wanted;
        wanted.fill(qRgb(0, 0, 0));
        for (int i = 0; i < count; ++i) {
            RGBQUAD q;
            std::memcpy(&q, entries + i, sizeof q);  // the table need not be aligned
            wanted[i] = qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
        }
        if (m_loaded && wanted == m_colors)
            return;
        m_colors = wanted;
        m_loaded = true;
        m_list.clear();
        m_gray = true;
        for (int i = 0; i < 256 && m_gray; ++i)
            m_gray = m_colors[i] == qRgb(i, i, i);
    }

    const QRgb* Colors() const { return m_colors.data(); }
    bool IsGrayRamp() const { return m_gray; }
    const QList<QRgb>& List()
    {
        if (m_list.isEmpty())
            m_list = QList<QRgb>(m_colors.begin(), m_colors.end());
        return m_list;
    }

private:
    std::array<QRgb, 256> m_colors{};
    QList<QRgb> m_list;  // the same, as an indexed image wants it
    bool m_loaded = false;
    bool m_gray = false;
};

ColorTable& Table()
{
    static ColorTable table;
    return table;
}

// One band of converted rows, allocated once and reused: a paint converts
// the visible part of the bitmap band by band into it and blits each band.
// Small enough to stay in cache between the two steps.
QImage& Band(int width, int rows)
{
    static QImage band;
    if (band.width() < width || band.height() < rows)
        band = QImage(std::max(width, band.width()), std::max(rows, band.height()), QImage::Format_RGB32);
    return band;
}

constexpr int kBandBytes = 16 * 1024;

// Each byte v becomes the opaque pixel 0xFFvvvvvv.
void GrayRowPlain(const uchar* src, QRgb* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = 0xFF000000u | src[i] * 0x010101u;
}

#if QUORVEX_X86
// Sixteen pixels per step with two byte shuffles; the shuffles are what
// limits the narrower forms of this loop.
__attribute__((target("avx2"))) void GrayRowAvx2(const uchar* src, QRgb* dst, int n)
{
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    // Lane 0 takes bytes 0-3 (and 8-11), lane 1 bytes 4-7 (and 12-15).
    const __m256i first = _mm256_setr_epi8(0, 0, 0, -1, 1, 1, 1, -1, 2, 2, 2, -1, 3, 3, 3, -1,  //
                                           4, 4, 4, -1, 5, 5, 5, -1, 6, 6, 6, -1, 7, 7, 7, -1);
    const __m256i second = _mm256_setr_epi8(8, 8, 8, -1, 9, 9, 9, -1, 10, 10, 10, -1, 11, 11, 11, -1,  //
                                            12, 12, 12, -1, 13, 13, 13, -1, 14, 14, 14, -1, 15, 15, 15, -1);
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i v = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
        auto* out = reinterpret_cast<__m256i*>(dst + i);
        _mm256_storeu_si256(out, _mm256_or_si256(_mm256_shuffle_epi8(v, first), alpha));
        _mm256_storeu_si256(out + 1, _mm256_or_si256(_mm256_shuffle_epi8(v, second), alpha));
    }
    GrayRowPlain(src + i, dst + i, n - i);
}

void GrayRowSse2(const uchar* src, QRgb* dst, int n)
{
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i lo = _mm_unpacklo_epi8(v, v);
        const __m128i hi = _mm_unpackhi_epi8(v, v);
        auto* out = reinterpret_cast<__m128i*>(dst + i);
        _mm_storeu_si128(out + 0, _mm_or_si128(_mm_unpacklo_epi16(lo, lo), alpha));
        _mm_storeu_si128(out + 1, _mm_or_si128(_mm_unpackhi_epi16(lo, lo), alpha));
        _mm_storeu_si128(out + 2, _mm_or_si128(_mm_unpacklo_epi16(hi, hi), alpha));
        _mm_storeu_si128(out + 3, _mm_or_si128(_mm_unpackhi_epi16(hi, hi), alpha));
    }
    GrayRowPlain(src + i, dst + i, n - i);
}
#endif

using RowConverter = void (*)(const uchar*, QRgb*, int);

bool HasAvx2()
{
#if QUORVEX_X86
    __builtin_cpu_init();  // may run before the runtime's own initialisation
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

RowConverter PickGrayRow()
{
#if QUORVEX_X86
    return HasAvx2() ? GrayRowAvx2 : GrayRowSse2;
#else
    return GrayRowPlain;
#endif
}

const RowConverter GrayRow = PickGrayRow();

void TableRow(const uchar* src, QRgb* dst, int n, const QRgb* colors)
{
    for (int i = 0; i < n; ++i)
        dst[i] = colors[src[i]];
}

// A device transform that moves without scaling, turning or shearing: one
// logical unit is one device pixel, so converted rows can be blitted as they are.
bool MovesOnly(const QTransform& t)
{
    constexpr double eps = 1e-9;
    return std::abs(t.m11() - 1) < eps && std::abs(t.m22() - 1) < eps && std::abs(t.m12()) < eps &&
           std::abs(t.m21()) < eps && t.type() != QTransform::TxProject;
}

// The part of the device the painter can still change, in logical units.
QRect Reachable(const QPainter& painter)
{
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    // Windows paint into their backing store's image: its pixels bound the area.
    QRect area(-(1 << 29), -(1 << 29), 1 << 30, 1 << 30);
    if (device && device->devType() == QInternal::Image) {
        const auto* image = static_cast<const QImage*>(device);
        area = QRect(0, 0, image->width(), image->height());
    }
    if (engine && !engine->systemClip().isEmpty())
        area &= engine->systemClip().boundingRect();
    QRect logical = painter.deviceTransform().inverted().mapRect(area);
    if (painter.hasClipping())
        logical &= painter.clipBoundingRect().toAlignedRect();
    return logical.adjusted(-1, -1, 1, 1);
}

// Draws the part of `drawn` that can show, converted band by band; rowBits(r)
// gives the first byte of display row r of it. False when there was no memory
// for a band: nothing is drawn, and Qt has said why.
template <class RowBits>
bool DrawInBands(QPainter& painter, const QRect& drawn, ColorTable& table, const RowBits& rowBits)
{
    const QRect shown = drawn & Reachable(painter);
    if (shown.isEmpty())
        return true;
    const int x0 = shown.left() - drawn.left();
    const int bandRows = std::max(1, kBandBytes / (shown.width() * 4));
    QImage& band = Band(shown.width(), bandRows);
    if (band.isNull())
        return false;
    for (int y = shown.top(); y <= shown.bottom(); y += bandRows) {
        const int n = std::min(bandRows, shown.bottom() + 1 - y);
        for (int i = 0; i < n; ++i) {
            const uchar* src = rowBits(y + i - drawn.top()) + x0;
            auto* dst = reinterpret_cast<QRgb*>(band.scanLine(i));
            if (table.IsGrayRamp())
                GrayRow(src, dst, shown.width());
            else
                TableRow(src, dst, shown.width(), table.Colors());
        }
        painter.drawImage(QPoint(shown.left(), y), band, QRect(0, 0, shown.width(), n));
    }
    return true;
}

}  // namespace

std::vector<framework::GrayRowConverter> framework::GrayRowConverters()
{
    std::vector<GrayRowConverter> forms{GrayRow};
#if QUORVEX_X86
    if (HasAvx2() && GrayRow != GrayRowAvx2)
        forms.push_back(GrayRowAvx2);
    if (GrayRow != GrayRowSse2)
        forms.push_back(GrayRowSse2);
#endif
    if (GrayRow != GrayRowPlain)
        forms.push_back(GrayRowPlain);
    return forms;
}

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

    ColorTable& table = Table();
    table.Load(reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(lpbmi) + header.biSize),
               header.biClrUsed ? static_cast<int>(header.biClrUsed) : 256);

    // Where the drawn part lands: the source rectangle's top-left is at the
    // destination point; a bottom-up bitmap shows its later scan lines higher up.
    const qint64 left = xDest + (firstColumn - xSrc);
    const qint64 top = topDown ? yDest + (firstScan - ySrc) : yDest + (qint64{ySrc} + qint64{h} - endScan);
    // Scan line shown in display row r (0 = top) of the drawn part.
    const auto* bits = static_cast<const uchar*>(lpvBits);
    const auto rowBits = [&](qint64 r) {
        const qint64 scan = topDown ? firstScan + r : endScan - 1 - r;
        return bits + (scan - uStartScan) * stride + firstColumn;
    };

    if (MovesOnly(painter->deviceTransform())) {
        const QRect drawn(static_cast<int>(left), static_cast<int>(top), columns, rows);
        return DrawInBands(*painter, drawn, table, rowBits) ? rows : 0;
    }

    // Scaled or turned: let Qt map an indexed image laid over the caller's
    // bytes, rows in memory order.
    QImage image(bits + (firstScan - uStartScan) * stride + firstColumn, columns, rows, stride,
                 QImage::Format_Indexed8);
    image.setColorTable(table.List());
    if (topDown) {
        painter->drawImage(QPoint(static_cast<int>(left), static_cast<int>(top)), image);
    } else {
        painter->save();
        painter->translate(static_cast<qreal>(left), static_cast<qreal>(top + rows));
        painter->scale(1, -1);
        painter->drawImage(QPoint(0, 0), image);
        painter->restore();
    }
    return rows;
}
