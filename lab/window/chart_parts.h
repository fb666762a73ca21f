#pragma once
// What the lab's charts have in common: fonts that follow the chart's size,
// texts kept at a point of the plot, interval whiskers, time units and the
// figures a hovered bar or point shows.

#include <vector>

#include <QChart>
#include <QString>

#include "lab/measure/stats.h"

class QAbstractAxis;
class QAbstractBarSeries;
class QAbstractSeries;
class QBarSet;
class QGraphicsSimpleTextItem;
class QLineSeries;
class QLogValueAxis;
class QXYSeries;

namespace lab::chart_parts {

// Seconds shown in the unit that keeps the numbers short: ms from a
// millisecond up, else µs.
struct TimeUnit {
    double perSecond = 1e3;
    QString name = QStringLiteral("ms");
};
TimeUnit UnitFor(double largestSeconds);
QString Time(double seconds, const TimeUnit& unit);  // "0.214 ms"
QString Bytes(double bytes);                         // "48 KiB", "1.5 MiB"
QString Times(double ratio);                          // "1.02×"
QString RatioText(const Ratio& ratio);                // "1.02× (0.99–1.05)"

// A log axis over `low` to `high` with some room either side, and at least a
// power of ten wide so that it has labels to read.
QLogValueAxis* LogAxis(double low, double high, const QString& title);
// The values a log axis from `from` to `to` is labelled at: 1, 2, 3 and 5
// times the powers of ten over a narrow range, 1, 2 and 5 over a wider one,
// the powers alone over a wide one, so that there are always several.
std::vector<double> LogTicks(double from, double to);
// LogAxis added to the chart at `side` with its labels at LogTicks: Qt's log
// axis labels only the powers of its base (one or two of them on a narrow
// range), so an axis of named ticks on the log 10 of the values names them
// and draws their grid. The series attach to the returned axis.
QLogValueAxis* AddLogAxis(QChart* chart, double low, double high, const QString& title, Qt::Alignment side);

// A titled chart whose texts are sized from its pixel size.
QChart* NewChart(const QString& title);
// The size of the chart's body text in pixels, for its current size.
double BodyPixels(const QChart* chart);

// A text kept beside a point of the plot as the chart is resized: `anchor`
// says which side of the text touches the point (Qt::AlignLeft: the text
// starts there). The text item's data(0) holds "label". A text that would
// cross one of the vertical lines at `clearOf` (values of x) moves past it.
QGraphicsSimpleTextItem* PinText(QChart* chart, QAbstractSeries* series, QPointF value, const QString& text,
                                 Qt::Alignment anchor, std::vector<double> clearOf = {});
// Lines of text along the chart's bottom edge (what was left out, what
// depends on the data), or in its middle when the chart has nothing else to
// show; as large as the chart's body text and never below its font (the
// application's, which follows the screen's scale), clear of the frame.
QGraphicsSimpleTextItem* AddNote(QChart* chart, const QString& text, bool centred = false);

// A horizontal whisker from `low` to `high` at height `y`, with end caps
// `cap` above and below,
// attached to both axes and kept out of the legend.
QLineSeries* AddWhisker(QChart* chart, double low, double high, double y, QAbstractAxis* x, QAbstractAxis* y_axis,
                        const QColor& colour, double cap = 0.12);

// A dashed line from `from` to `to` in the plot's values, out of the legend
// unless named.
QLineSeries* AddRule(QChart* chart, QPointF from, QPointF to, QAbstractAxis* x, QAbstractAxis* y, const QColor& colour,
                     const QString& legendName = {}, Qt::PenStyle style = Qt::DashLine);

// Hovering a bar of `set` (one of `bars`' sets) or a point of `series` shows
// its figures, tips[i] for the i-th, as the chart's tool tip, and lights the
// bar up (an item whose data(0) holds "highlight") or draws the point larger
// and brighter. A window shows them; a file has no hover.
void ShowOnHover(QChart* chart, QAbstractBarSeries* bars, QBarSet* set, std::vector<QString> tips);
void ShowOnHover(QChart* chart, QXYSeries* series, std::vector<QString> tips);

// `text` as the chart's tool tip, shown at once in the view the chart is in;
// empty: none.
void ShowTip(QChart* chart, const QString& text);

// The colours every chart uses, one a kernel or input in turn.
inline constexpr int kSeriesColours = 9;  // SeriesColour's, before they come again
QColor SeriesColour(int index);
inline const QColor kBarColour{0x48, 0x78, 0xa8};
inline const QColor kFastestColour{0xd8, 0x7a, 0x20};
inline const QColor kFloorColour{0xb0, 0x30, 0x30};          // the one-thread floor, the baseline
inline const QColor kThreadsFloorColour{0x2e, 0x8b, 0x57};   // the floor over threads
// The processes' medians on a bar: SeriesColour(6), apart from the bar's blue
// and the fastest's orange, drawn with a white rim that parts it from both.
inline const QColor kProcessColour{0xc8, 0x4f, 0x9a};

}  // namespace lab::chart_parts
