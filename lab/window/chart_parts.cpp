#include "lab/window/chart_parts.h"

#include <algorithm>
#include <cmath>

#include <QAbstractAxis>
#include <QBarSet>
#include <QCursor>
#include <QFont>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPen>
#include <QToolTip>

namespace lab::chart_parts {

namespace {

// Text sized from the smaller of the chart's two sides, so that a chart
// written at 2000 pixels is as readable as one in a small window.
double BodyPixelsFor(QSizeF size)
{
    const double side = std::min(size.width() / 1.7, size.height());
    return std::clamp(side / 42.0, 9.0, 32.0);
}

QFont Sized(QFont font, double pixels, bool bold = false)
{
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    font.setBold(bold);
    return font;
}

void FitFonts(QChart* chart)
{
    const double body = BodyPixelsFor(chart->size());
    chart->setTitleFont(Sized(chart->titleFont(), body * 1.4, true));
    chart->legend()->setFont(Sized(chart->legend()->font(), body));
    for (QAbstractAxis* axis : chart->axes()) {
        axis->setLabelsFont(Sized(axis->labelsFont(), body * 0.95));
        axis->setTitleFont(Sized(axis->titleFont(), body));
    }
}

}  // namespace

TimeUnit UnitFor(double largestSeconds)
{
    if (largestSeconds >= 1e-3)
        return {1e3, QStringLiteral("ms")};
    return {1e6, QString::fromUtf8("µs")};
}

QString Time(double seconds, const TimeUnit& unit)
{
    return QString::number(seconds * unit.perSecond, 'g', 3) + QLatin1Char(' ') + unit.name;
}

QString Bytes(double bytes)
{
    static const char* const units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int u = 0;
    while (bytes >= 1024 && u < 4) {
        bytes /= 1024;
        ++u;
    }
    return QString::number(bytes, 'g', bytes >= 100 ? 4 : 3) + QLatin1Char(' ') + QLatin1String(units[u]);
}

QString Times(double ratio)
{
    return QString::number(ratio, 'f', ratio >= 100 ? 0 : 2) + QString::fromUtf8("×");
}

QString RatioText(const Ratio& ratio)
{
    return Times(ratio.value) + QStringLiteral(" (95%: ") + QString::number(ratio.low, 'f', 2) +
           QString::fromUtf8("–") + QString::number(ratio.high, 'f', 2) + QLatin1Char(')');
}

QLogValueAxis* LogAxis(double low, double high, const QString& title)
{
    low = std::max(low, 1e-12);
    high = std::max(high, low);
    double from = low / 1.4, to = high * 1.4;
    if (to / from < 12) {
        const double widen = std::sqrt(12 / (to / from));
        from /= widen;
        to *= widen;
    }
    auto* axis = new QLogValueAxis;
    axis->setBase(10);
    axis->setLabelFormat(QStringLiteral("%g"));
    axis->setMinorTickCount(8);
    axis->setRange(from, to);
    axis->setTitleText(title);
    return axis;
}

QChart* NewChart(const QString& title)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);  // a file is written at once
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setBackgroundRoundness(0);
    // Axes are added after this; their fonts are fitted when the chart is
    // given its size, which a window and a file both do.
    QObject::connect(chart, &QGraphicsWidget::geometryChanged, chart, [chart] { FitFonts(chart); });
    FitFonts(chart);
    return chart;
}

double BodyPixels(const QChart* chart)
{
    return BodyPixelsFor(chart->size());
}

QGraphicsSimpleTextItem* PinText(QChart* chart, QAbstractSeries* series, QPointF value, const QString& text,
                                 Qt::Alignment anchor)
{
    auto* item = new QGraphicsSimpleTextItem(text, chart);
    item->setData(0, QStringLiteral("label"));
    item->setZValue(10);
    const auto place = [chart, series, value, anchor, item] {
        item->setFont(Sized(item->font(), BodyPixels(chart) * 0.9));
        const QPointF at = chart->mapToPosition(value, series);
        const QRectF box = item->boundingRect();
        const double gap = BodyPixels(chart) * 0.4;
        double x = at.x() - box.width() / 2, y = at.y() - box.height() / 2;
        if (anchor & Qt::AlignLeft)
            x = at.x() + gap;
        else if (anchor & Qt::AlignRight)
            x = at.x() - gap - box.width();
        // A text that would run off the chart's right edge goes on the other side.
        if ((anchor & Qt::AlignLeft) && x + box.width() > chart->size().width() - gap)
            x = at.x() - gap - box.width();
        if (anchor & Qt::AlignTop)
            y = at.y() + gap / 2;
        else if (anchor & Qt::AlignBottom)
            y = at.y() - gap / 2 - box.height();
        item->setPos(x, y);
    };
    QObject::connect(chart, &QChart::plotAreaChanged, chart, place);
    QObject::connect(chart, &QGraphicsWidget::geometryChanged, chart, place);
    place();
    return item;
}

QGraphicsSimpleTextItem* AddNote(QChart* chart, const QString& text, bool centred)
{
    auto* item = new QGraphicsSimpleTextItem(text, chart);
    item->setData(0, QStringLiteral("note"));
    const int bottom = chart->margins().bottom();
    const auto place = [chart, item, centred, bottom] {
        item->setFont(Sized(item->font(), BodyPixels(chart) * (centred ? 1.2 : 0.85)));
        const QRectF box = item->boundingRect();
        const QSizeF size = chart->size();
        if (centred) {
            item->setPos((size.width() - box.width()) / 2, (size.height() - box.height()) / 2);
            return;
        }
        // Room below the legend for the lines, as tall as they are at this size.
        const double gap = BodyPixels(chart) * 0.3;
        QMargins margins = chart->margins();
        margins.setBottom(bottom + static_cast<int>(std::ceil(box.height() + gap)));
        if (margins != chart->margins())
            chart->setMargins(margins);
        item->setPos(BodyPixels(chart), size.height() - box.height() - gap);
    };
    QObject::connect(chart, &QGraphicsWidget::geometryChanged, chart, place);
    place();
    return item;
}

namespace {

void Attach(QChart* chart, QLineSeries* series, QAbstractAxis* x, QAbstractAxis* y, bool inLegend)
{
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
    if (!inLegend)
        for (QLegendMarker* marker : chart->legend()->markers(series))
            marker->setVisible(false);
}

}  // namespace

QLineSeries* AddWhisker(QChart* chart, double low, double high, double y, QAbstractAxis* x, QAbstractAxis* yAxis,
                        const QColor& colour, double cap)
{
    auto* series = new QLineSeries;
    series->append({{low, y - cap}, {low, y + cap}, {low, y}, {high, y}, {high, y + cap}, {high, y - cap}});
    QPen pen(colour);
    pen.setWidthF(1.6);
    series->setPen(pen);
    Attach(chart, series, x, yAxis, false);
    return series;
}

QLineSeries* AddRule(QChart* chart, QPointF from, QPointF to, QAbstractAxis* x, QAbstractAxis* y, const QColor& colour,
                     const QString& legendName)
{
    auto* series = new QLineSeries;
    series->setName(legendName);
    series->append(from);
    series->append(to);
    QPen pen(colour);
    pen.setWidthF(2);
    pen.setStyle(Qt::DashLine);
    series->setPen(pen);
    Attach(chart, series, x, y, !legendName.isEmpty());
    return series;
}

void TipOnHover(QBarSet* set, std::vector<QString> tips)
{
    QObject::connect(set, &QBarSet::hovered, set, [tips = std::move(tips)](bool entered, int index) {
        if (!entered)
            QToolTip::hideText();
        else if (index >= 0 && index < static_cast<int>(tips.size()))
            QToolTip::showText(QCursor::pos(), tips[static_cast<std::size_t>(index)]);
    });
}

void TipOnHover(QXYSeries* series, std::vector<QString> tips)
{
    QObject::connect(series, &QXYSeries::hovered, series, [series, tips = std::move(tips)](QPointF point, bool entered) {
        if (!entered) {
            QToolTip::hideText();
            return;
        }
        // The nearest point of the series: hovering reports a place on the line.
        const QList<QPointF> points = series->points();
        int best = -1;
        double bestDistance = 0;
        for (int i = 0; i < points.size(); ++i) {
            const double d = std::abs(points[i].x() - point.x());
            if (best < 0 || d < bestDistance)
                best = i, bestDistance = d;
        }
        if (best >= 0 && best < static_cast<int>(tips.size()))
            QToolTip::showText(QCursor::pos(), tips[static_cast<std::size_t>(best)]);
    });
}

QColor SeriesColour(int index)
{
    static const QColor colours[] = {{0x48, 0x78, 0xa8}, {0xd8, 0x7a, 0x20}, {0x3a, 0x92, 0x4e},
                                     {0xb0, 0x30, 0x30}, {0x7b, 0x52, 0xa8}, {0x8c, 0x6d, 0x31},
                                     {0xc8, 0x4f, 0x9a}, {0x5f, 0x5f, 0x5f}, {0x1f, 0x9e, 0xa8}};
    return colours[static_cast<std::size_t>(index) % std::size(colours)];
}

}  // namespace lab::chart_parts
