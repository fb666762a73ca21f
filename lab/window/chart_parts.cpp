#include "lab/window/chart_parts.h"

#include <algorithm>
#include <cmath>

#include <memory>

#include <QAbstractAxis>
#include <QAbstractBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QCursor>
#include <QFont>
#include <QFontInfo>
#include <QGraphicsLayout>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QMouseEvent>
#include <QPen>
#include <QPointer>
#include <QScatterSeries>
#include <QToolTip>
#include <QValueAxis>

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

std::vector<double> LogTicks(double from, double to)
{
    std::vector<double> ticks;
    if (!(from > 0) || !(to > from))
        return ticks;
    const double decades = std::log10(to / from);
    std::vector<double> mantissas{1};
    if (decades <= 1.5)
        mantissas = {1, 2, 3, 5};
    else if (decades <= 3.5)
        mantissas = {1, 2, 5};
    // Over more than seven decades, every second (third, ...) power.
    const int every = std::max(1, static_cast<int>(std::ceil(decades / 7)));
    const int first = static_cast<int>(std::floor(std::log10(from))), last = static_cast<int>(std::ceil(std::log10(to)));
    for (int power = first; power <= last; ++power) {
        if ((power % every + every) % every != 0)
            continue;
        for (double m : mantissas) {
            // Named from its decimal text, so that 3 × 10^-2 is 0.03 and not 0.030000000000000002.
            const double value = QString::number(m * std::pow(10.0, power), 'g', 3).toDouble();
            if (value >= from * (1 - 1e-9) && value <= to * (1 + 1e-9))
                ticks.push_back(value);
        }
    }
    return ticks;
}

QLogValueAxis* AddLogAxis(QChart* chart, double low, double high, const QString& title, Qt::Alignment side)
{
    QLogValueAxis* axis = LogAxis(low, high, {});
    axis->setLabelsVisible(false);
    auto* named = new QCategoryAxis;
    named->setStartValue(std::log10(axis->min()));
    named->setRange(std::log10(axis->min()), std::log10(axis->max()));
    named->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    named->setGridLineVisible(false);  // the log axis draws the grid: its minor lines fall on 2, 3 and 5
    named->setLineVisible(false);      // and the axis' line
    for (double value : LogTicks(axis->min(), axis->max()))
        named->append(QString::number(value, 'g', 3), std::log10(value));
    named->setTitleText(title);
    chart->addAxis(axis, side);
    chart->addAxis(named, side);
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
                                 Qt::Alignment anchor, std::vector<double> clearOf)
{
    auto* item = new QGraphicsSimpleTextItem(text, chart);
    item->setData(0, QStringLiteral("label"));
    item->setZValue(10);
    const auto place = [chart, series, value, anchor, item, clearOf = std::move(clearOf)] {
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
        // A dashed line through a text makes it hard to read: the text starts past the line.
        for (std::size_t pass = 0; pass < clearOf.size(); ++pass) {
            bool moved = false;
            for (double lineAt : clearOf) {
                const double line = chart->mapToPosition({lineAt, value.y()}, series).x();
                if (line > x - gap / 2 && line < x + box.width() + gap / 2) {
                    x = line + gap;
                    moved = true;
                }
            }
            if (!moved)
                break;
        }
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
        // The chart's own font is the application's, in points: at a scale
        // factor of 2 it is twice the pixels, as every other text on screen.
        const double least = QFontInfo(chart->font()).pixelSize();
        const double pixels = std::max(BodyPixels(chart) * (centred ? 1.2 : 1.0), least);
        item->setFont(Sized(item->font(), pixels));
        const QRectF box = item->boundingRect();
        const QSizeF size = chart->size();
        if (centred) {
            item->setPos((size.width() - box.width()) / 2, (size.height() - box.height()) / 2);
            return;
        }
        // Room below the legend for the lines, as tall as they are at this
        // size, and more than half a line between them and the edges of the
        // chart's background (which a window shows inset in the view).
        const double gap = pixels * 0.6;
        QMargins margins = chart->margins();
        margins.setBottom(bottom + static_cast<int>(std::ceil(box.height() + gap)));
        if (margins != chart->margins())
            chart->setMargins(margins);
        qreal left = 0, top = 0, right = 0, below = 0;
        if (chart->layout())
            chart->layout()->getContentsMargins(&left, &top, &right, &below);
        item->setPos(left + std::max(BodyPixels(chart), pixels), size.height() - below - box.height() - gap);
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
                     const QString& legendName, Qt::PenStyle style)
{
    auto* series = new QLineSeries;
    series->setName(legendName);
    series->append(from);
    series->append(to);
    QPen pen(colour);
    pen.setWidthF(2);
    pen.setStyle(style);
    series->setPen(pen);
    Attach(chart, series, x, y, !legendName.isEmpty());
    return series;
}

// The view's scene shows an item's tool tip when the mouse rests on it, and
// hides whatever is shown when no item under the mouse has one, so a tip
// shown only by hand would vanish at once: the chart's own is set.
void ShowTip(QChart* chart, const QString& text)
{
    chart->setToolTip(text);
    if (text.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    if (QGraphicsScene* scene = chart->scene(); scene && !scene->views().isEmpty())
        QToolTip::showText(QCursor::pos(), text, scene->views().front()->viewport());
}

namespace {

// The place of a horizontal bar on the chart: the sets of a category stand
// side by side within the series' bar width, the first set lowest; a bar
// starts at the value axis' left end on a log axis, else at 0.
QRectF BarRect(QChart* chart, QAbstractBarSeries* bars, QBarSet* set, int index)
{
    const auto sets = bars->barSets();
    const double width = bars->barWidth(), each = width / static_cast<double>(sets.size());
    const double low = index - width / 2 + each * static_cast<double>(sets.indexOf(set));
    double base = 0;
    for (QAbstractAxis* axis : bars->attachedAxes())
        if (axis->orientation() == Qt::Horizontal) {
            if (auto* log = qobject_cast<QLogValueAxis*>(axis))
                base = log->min();
            else if (auto* value = qobject_cast<QValueAxis*>(axis))
                base = std::max(0.0, value->min());
        }
    const QPointF from = chart->mapToPosition({base, low}, bars), to = chart->mapToPosition({set->at(index), low + each}, bars);
    return QRectF(from, to).normalized() & chart->plotArea();
}

QGraphicsRectItem* HighlightOf(QChart* chart)
{
    for (QGraphicsItem* item : chart->childItems())
        if (item->data(0).toString() == QLatin1String("highlight"))
            return static_cast<QGraphicsRectItem*>(item);
    auto* item = new QGraphicsRectItem(chart);
    item->setData(0, QStringLiteral("highlight"));
    item->setZValue(9);  // over the bars and their whiskers, under the labels
    item->setBrush(QColor(255, 255, 255, 110));  // the bar's colour, brighter
    QPen pen(QColor(0x20, 0x20, 0x20));
    pen.setWidthF(2);
    item->setPen(pen);
    item->setAcceptHoverEvents(false);
    item->setAcceptedMouseButtons(Qt::NoButton);
    item->hide();
    // Laid out anew, the bar is elsewhere; the next hover lights it again.
    QObject::connect(chart, &QChart::plotAreaChanged, chart, [item] { item->hide(); });
    return item;
}

}  // namespace

void ShowOnHover(QChart* chart, QAbstractBarSeries* bars, QBarSet* set, std::vector<QString> tips)
{
    QObject::connect(set, &QBarSet::hovered, set, [chart, bars, set, tips = std::move(tips)](bool entered, int index) {
        QGraphicsRectItem* highlight = HighlightOf(chart);
        if (!entered || index < 0 || index >= static_cast<int>(tips.size())) {
            highlight->hide();
            ShowTip(chart, {});
            return;
        }
        highlight->setRect(BarRect(chart, bars, set, index));
        highlight->show();
        ShowTip(chart, tips[static_cast<std::size_t>(index)]);
    });
}

namespace {

void Light(QXYSeries* series, int index)
{
    series->setPointConfiguration(index, {{QXYSeries::PointConfiguration::Color, series->color().lighter(135)},
                                          {QXYSeries::PointConfiguration::Size, series->markerSize() * 2.2}});
}

// Qt's scatter series says when the mouse comes onto a point, but not when
// it leaves it for an item over the plot (a bar, a line), and then not again
// when it comes back to that point. From its first hover on, the view's
// mouse moves tell instead: the point under the mouse is found here once the
// scene has told the other items, so that a bar left for a point puts out
// its figures before the point shows its own, and a point left for a bar
// takes away only its own.
class PointWatch : public QObject {
public:
    PointWatch(QChart* chart, QXYSeries* series, std::vector<QString> tips)
        : QObject(series), m_chart(chart), m_series(series), m_tips(std::move(tips))
    {
        connect(series, &QXYSeries::hovered, this, [this](QPointF point, bool entered) {
            if (entered && !m_viewport)
                Watch(m_chart->mapToPosition(point, m_series));
        });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            QMetaObject::invokeMethod(this, [this, at] { MovedTo(at); }, Qt::QueuedConnection);
        } else if (event->type() == QEvent::Leave) {
            QMetaObject::invokeMethod(this, [this] { Show(-1); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void Watch(QPointF at)
    {
        QGraphicsScene* scene = m_chart->scene();
        if (!scene || scene->views().isEmpty())
            return;
        m_view = scene->views().front();
        m_viewport = m_view->viewport();
        m_viewport->installEventFilter(this);
        Show(Under(at));
    }

    void MovedTo(QPoint inViewport)
    {
        if (m_view)
            Show(Under(m_chart->mapFromScene(m_view->mapToScene(inViewport))));
    }

    // The point whose marker is under `at`, in the chart's coordinates, or -1.
    int Under(QPointF at) const
    {
        int best = -1;
        double bestDistance = m_series->markerSize() / 2 + 1;
        for (int i = 0; i < m_series->count() && i < static_cast<int>(m_tips.size()); ++i) {
            const QPointF d = m_chart->mapToPosition(m_series->at(i), m_series) - at;
            if (const double distance = std::hypot(d.x(), d.y()); distance <= bestDistance)
                best = i, bestDistance = distance;
        }
        return best;
    }

    void Show(int index)
    {
        if (index == m_lit)
            return;
        if (m_lit >= 0 && m_lit < m_series->count()) {
            m_series->clearPointConfiguration(m_lit);
            if (m_chart->toolTip() == m_tips[static_cast<std::size_t>(m_lit)])
                ShowTip(m_chart, {});
        }
        m_lit = index;
        if (index < 0)
            return;
        Light(m_series, index);
        ShowTip(m_chart, m_tips[static_cast<std::size_t>(index)]);
    }

    QChart* m_chart;
    QXYSeries* m_series;
    std::vector<QString> m_tips;
    QPointer<QGraphicsView> m_view;
    QPointer<QWidget> m_viewport;
    int m_lit = -1;
};

}  // namespace

void ShowOnHover(QChart* chart, QXYSeries* series, std::vector<QString> tips)
{
    if (qobject_cast<QScatterSeries*>(series)) {
        new PointWatch(chart, series, std::move(tips));
        return;
    }
    auto lit = std::make_shared<int>(-1);
    QObject::connect(series, &QXYSeries::hovered, series, [chart, series, lit, tips = std::move(tips)](QPointF point, bool entered) {
        if (*lit >= 0 && *lit < series->count())
            series->clearPointConfiguration(*lit);
        *lit = -1;
        if (!entered) {
            ShowTip(chart, {});
            return;
        }
        // The nearest point on the screen: hovering reports a place on the line.
        const QPointF at = chart->mapToPosition(point, series);
        int best = -1;
        double bestDistance = 0;
        for (int i = 0; i < series->count(); ++i) {
            const QPointF d = chart->mapToPosition(series->at(i), series) - at;
            const double distance = d.x() * d.x() + d.y() * d.y();
            if (best < 0 || distance < bestDistance)
                best = i, bestDistance = distance;
        }
        if (best < 0 || best >= static_cast<int>(tips.size()))
            return;
        Light(series, best);
        *lit = best;
        ShowTip(chart, tips[static_cast<std::size_t>(best)]);
    });
}

QColor SeriesColour(int index)
{
    static const QColor colours[] = {{0x48, 0x78, 0xa8}, {0xd8, 0x7a, 0x20}, {0x3a, 0x92, 0x4e},
                                     {0xb0, 0x30, 0x30}, {0x7b, 0x52, 0xa8}, {0x8c, 0x6d, 0x31},
                                     {0xc8, 0x4f, 0x9a}, {0x5f, 0x5f, 0x5f}, {0x1f, 0x9e, 0xa8}};
    static_assert(std::size(colours) == kSeriesColours);
    return colours[static_cast<std::size_t>(index) % std::size(colours)];
}

}  // namespace lab::chart_parts
