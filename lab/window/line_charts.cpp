// The charts of lines: throughput against the working set, the loops'
// placement in a line, and time against the share of saturating sums.

#include <algorithm>
#include <cmath>
#include <map>

#include <QCategoryAxis>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QValueAxis>

#include "lab/report/roofs.h"
#include "lab/window/chart_parts.h"
#include "lab/window/charts.h"

namespace lab {

using namespace chart_parts;

namespace {

// The points of each named line in the order the names first appear.
template <typename Point, typename NameOf>
std::vector<std::pair<std::string, std::vector<const Point*>>> ByLine(const std::vector<Point>& points, NameOf nameOf)
{
    std::vector<std::pair<std::string, std::vector<const Point*>>> lines;
    for (const Point& p : points) {
        const std::string& name = nameOf(p);
        auto line = std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.first == name; });
        if (line == lines.end())
            line = lines.insert(lines.end(), {name, {}});
        line->second.push_back(&p);
    }
    return lines;
}

QLineSeries* NewLine(const std::string& name, int index, Qt::PenStyle style = Qt::SolidLine)
{
    auto* line = new QLineSeries;
    line->setName(QString::fromStdString(name));
    QPen pen(SeriesColour(index));
    pen.setWidthF(2.2);
    pen.setStyle(style);
    line->setPen(pen);
    line->setPointsVisible(true);
    return line;
}

void Attach(QChart* chart, QAbstractSeries* series, QAbstractAxis* x, QAbstractAxis* y)
{
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
}

// A line a name, in the order the names first appear: `plot` gives each
// point's place and its tool tip.
template <typename Point, typename NameOf, typename Plot>
void AddLines(QChart* chart, const std::vector<Point>& points, NameOf nameOf, Plot plot, QAbstractAxis* x, QAbstractAxis* y)
{
    int index = 0;
    for (const auto& [name, members] : ByLine(points, nameOf)) {
        QLineSeries* line = NewLine(name, index++);
        std::vector<QString> tips;
        for (const Point* p : members) {
            const auto [at, tip] = plot(name, *p);
            line->append(at);
            tips.push_back(tip);
        }
        Attach(chart, line, x, y);
        ShowOnHover(chart, line, std::move(tips));
    }
}

// Where `name` is in `names`, added at the end when it is not.
int IndexOf(std::vector<std::string>& names, const std::string& name)
{
    const auto at = std::find(names.begin(), names.end(), name);
    if (at != names.end())
        return static_cast<int>(at - names.begin());
    names.push_back(name);
    return static_cast<int>(names.size()) - 1;
}

// A kernel's colour on the sweep, by its place among the kernels swept: the
// colours again, darker, for the kernels past them.
QColor SweepColour(int kernel)
{
    const QColor colour = SeriesColour(kernel);
    return kernel >= kSeriesColours ? colour.darker(170) : colour;
}

// A point's figures, with what its input costs over the kernel's quickest
// there where it is slower.
QString SweepTip(const std::string& line, const SweepPoint& p)
{
    const TimeUnit unit = UnitFor(p.summary.ciHigh);
    QString tip = QStringLiteral("%1 on %2 × %2 (%3, %4)\n%5 GB/s, median %6, 95% interval %7 – %8")
                      .arg(QString::fromStdString(line))
                      .arg(p.side)
                      .arg(Bytes(p.bytes), QString::fromStdString(p.level))
                      .arg(p.gigabytesPerSecond, 0, 'f', 1)
                      .arg(Time(p.summary.median, unit), Time(p.summary.ciLow, unit), Time(p.summary.ciHigh, unit));
    if (p.extraCyclesPerPixel) {
        tip += QStringLiteral("\n+%1 cycles a pixel over its quickest input here").arg(*p.extraCyclesPerPixel, 0, 'f', 2);
        if (p.mispredictedPerPixel)
            tip += QStringLiteral(": about %1 mispredicted branches a pixel").arg(*p.mispredictedPerPixel, 0, 'f', 3);
    }
    return tip;
}

// One line a kernel and input ("avx2 on random"): a kernel keeps its colour
// on every input, and each input has a stroke of its own (the first solid,
// the next dashed, dotted, ...), said in a note; the legend names each kernel
// once, and a copy as the memory roof it stands for.
// Returns the note, or nothing with one input.
QString AddSweepLines(QChart* chart, const LabResults& r, QAbstractAxis* x, QAbstractAxis* y)
{
    constexpr Qt::PenStyle kStrokes[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
    constexpr const char* kStrokeNames[] = {"solid", "dashed", "dotted", "dash-dot", "dash-dot-dot"};
    std::vector<std::string> kernels, inputs, swept;
    for (const InputInfo& i : r.inputs)
        inputs.push_back(i.name);
    for (const SweepPoint& p : r.sweep) {
        IndexOf(inputs, p.input);  // a point of an input the run does not list still has a stroke
        IndexOf(swept, p.input);
    }
    const bool several = swept.size() > 1;
    const auto lineOf = [several](const SweepPoint& p) { return several ? p.kernel + " on " + p.input : p.kernel; };
    std::vector<bool> named;  // each kernel's first line is in the legend, by the kernel's name
    for (const auto& [name, members] : ByLine(r.sweep, lineOf)) {
        const SweepPoint& first = *members.front();
        const int stroke = IndexOf(inputs, first.input) % static_cast<int>(std::size(kStrokes));
        const int kernel = IndexOf(kernels, first.kernel);
        QLineSeries* line = NewLine(name, kernel, kStrokes[stroke]);
        QPen pen = line->pen();
        pen.setColor(SweepColour(kernel));
        line->setPen(pen);
        std::vector<QString> tips;
        for (const SweepPoint* p : members) {
            line->append(QPointF(p->bytes, p->gigabytesPerSecond));
            tips.push_back(SweepTip(name, *p));
        }
        Attach(chart, line, x, y);
        ShowOnHover(chart, line, std::move(tips));
        named.resize(kernels.size(), false);
        const std::string roof = MemoryRoofOf(r, first.kernel);
        for (QLegendMarker* marker : chart->legend()->markers(line)) {
            marker->setVisible(!named[static_cast<std::size_t>(kernel)]);
            marker->setLabel(QString::fromStdString(roof.empty() ? first.kernel : first.kernel + ": " + roof));
        }
        named[static_cast<std::size_t>(kernel)] = true;
    }
    if (!several)
        return {};
    QStringList strokes;
    for (const std::string& input : swept) {
        const int stroke = IndexOf(inputs, input) % static_cast<int>(std::size(kStrokes));
        strokes << QStringLiteral("%1: %2").arg(QLatin1String(kStrokeNames[stroke]), QString::fromStdString(input));
    }
    return QStringLiteral("Lines by input: ") + strokes.join(QStringLiteral(", "));
}

// A compute roof above this many times the fastest point is left off the axis.
constexpr double kRoofReach = 2.5;

// Past this many kernels and roofs the legend names the kernels alone, and
// a note says what the roofs are: a column of thirty names overflows the plot.
constexpr std::size_t kRoofsNamedUpTo = 12;

// Each kernel's compute roof across the plot, thin and in long dashes in its
// colour, named in the legend when `named`; the note returned says what they
// are when not, and names those above the axis.
QString AddRoofs(QChart* chart, const std::vector<std::string>& kernels, const std::vector<ComputeRoof>& roofs,
                 bool named, QLogValueAxis* x, QValueAxis* y)
{
    QStringList above;
    int more = 0;  // past the first few named
    for (const ComputeRoof& roof : roofs) {
        const QString name = QString::fromStdString(roof.kernel) + QStringLiteral("'s compute roof");
        if (roof.gigabytesPerSecond > y->max()) {
            if (above.size() < 3)
                above << QStringLiteral("%1 at %2 GB/s").arg(name).arg(roof.gigabytesPerSecond, 0, 'f', 0);
            else
                ++more;
            continue;
        }
        const int kernel = static_cast<int>(std::find(kernels.begin(), kernels.end(), roof.kernel) - kernels.begin());
        QLineSeries* line = AddRule(chart, {x->min(), roof.gigabytesPerSecond}, {x->max(), roof.gigabytesPerSecond}, x,
                                    y, SweepColour(kernel), named ? name : QString());
        line->setName(name);
        QPen pen = line->pen();
        pen.setWidthF(1.2);
        pen.setDashPattern({10, 5});
        line->setPen(pen);
    }
    if (more > 0)
        above << QStringLiteral("%1 more").arg(more);
    QStringList notes;
    if (!named && above.size() < static_cast<qsizetype>(roofs.size()))
        notes << QStringLiteral("Thin broken lines: each routine's compute roof (the model's prediction), in its colour");
    if (!above.isEmpty())
        notes << QStringLiteral("Above the chart: ") + above.join(QStringLiteral(", "));
    return notes.join(QLatin1Char('\n'));
}

}  // namespace

QChart* MakeSweepChart(const LabResults& results)
{
    QChart* chart = NewChart(QStringLiteral("Throughput against working set"));
    if (results.sweep.empty()) {
        AddNote(chart, QStringLiteral("No sweep in these results: run with --sweep."), true);
        return chart;
    }
    const MachineState& m = results.machine;
    double low = results.sweep.front().bytes, high = low, fastest = 0;
    for (const SweepPoint& p : results.sweep) {
        low = std::min(low, p.bytes);
        high = std::max(high, p.bytes);
        fastest = std::max(fastest, p.gigabytesPerSecond);
    }
    // The roofs within reach of the curves raise the axis to them; one far
    // above would flatten every curve, and is named in a note instead.
    const std::vector<ComputeRoof> roofs = ComputeRoofs(results);
    double top = fastest;
    for (const ComputeRoof& roof : roofs)
        if (fastest <= 0 || roof.gigabytesPerSecond <= kRoofReach * fastest)
            top = std::max(top, roof.gigabytesPerSecond);
    const std::pair<const char*, std::size_t> caches[] = {{"L1", m.l1d}, {"L2", m.l2}, {"L3", m.l3}};
    for (const auto& [level, size] : caches)
        if (size > 0) {
            low = std::min(low, static_cast<double>(size));
            high = std::max(high, static_cast<double>(size));
        }
    // Bytes read best in KiB and MiB: the log axis keeps the grid, and an
    // axis of named ticks on the same scale (log 2 of the bytes) names them.
    QLogValueAxis* x = LogAxis(low, high, {});
    x->setLabelsVisible(false);
    x->setBase(4);  // grid lines at the named ticks
    x->setMinorTickCount(1);
    auto* named = new QCategoryAxis;
    named->setRange(std::log2(x->min()), std::log2(x->max()));
    named->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    named->setGridLineVisible(false);
    for (double bytes = std::exp2(std::ceil(std::log2(x->min()) / 2) * 2); bytes <= x->max(); bytes *= 4)
        named->append(Bytes(bytes), std::log2(bytes));
    named->setTitleText(QStringLiteral("working set (three planes), log scale"));
    auto* y = new QValueAxis;
    y->setRange(0, top > 0 ? top * 1.15 : 1);
    y->applyNiceNumbers();
    y->setLabelFormat(QStringLiteral("%g"));
    y->setTitleText(QStringLiteral("GB/s at the median"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(named, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);

    std::vector<std::string> kernels;  // in the order AddSweepLines gives them their colours
    for (const SweepPoint& p : results.sweep)
        IndexOf(kernels, p.kernel);
    const auto drawn = static_cast<std::size_t>(std::count_if(
        roofs.begin(), roofs.end(), [y](const ComputeRoof& roof) { return roof.gigabytesPerSecond <= y->max(); }));
    const bool roofsNamed = kernels.size() + drawn <= kRoofsNamedUpTo;
    QStringList notes{AddSweepLines(chart, results, x, y), AddRoofs(chart, kernels, roofs, roofsNamed, x, y)};
    notes.removeAll(QString());
    if (!notes.isEmpty())
        AddNote(chart, notes.join(QLatin1Char('\n')));
    // Many kernels and roofs are named in a column beside the plot, so that
    // thirty lines stay told apart.
    if (kernels.size() + (roofsNamed ? drawn : 0) > 6)
        chart->legend()->setAlignment(Qt::AlignRight);
    for (const auto& [level, size] : caches) {
        if (size == 0)
            continue;
        const double at = static_cast<double>(size);
        QLineSeries* rule = AddRule(chart, {at, 0}, {at, y->max()}, x, y, Qt::darkGray);
        PinText(chart, rule, {at, y->max()}, QLatin1String(level) + QLatin1Char(' ') + Bytes(at),
                Qt::AlignLeft | Qt::AlignTop);
    }
    return chart;
}

QChart* MakePlacementChart(const LabResults& results)
{
    QChart* chart = NewChart(QStringLiteral("Loop placement in a 64-byte line"));
    if (results.placement.empty()) {
        AddNote(chart, QStringLiteral("No placement in these results: run with --placement."), true);
        return chart;
    }
    double low = 1, high = 1;
    for (const PlacementPoint& p : results.placement) {
        low = std::min(low, p.vsAligned);
        high = std::max(high, p.vsAligned);
    }
    auto* x = new QValueAxis;
    x->setRange(0, 64);
    x->setTickCount(9);
    x->setLabelFormat(QStringLiteral("%d"));
    x->setTitleText(QStringLiteral("offset of the loop's first instruction after a 64-byte line (bytes)"));
    auto* y = new QValueAxis;
    const double pad = std::max(0.02, (high - low) * 0.1);
    y->setRange(low - pad, high + pad);
    y->applyNiceNumbers();
    y->setLabelFormat(QStringLiteral("%.2f"));
    y->setTitleText(QStringLiteral("median time over offset 0's"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    AddLines(
        chart, results.placement, [](const PlacementPoint& p) -> const std::string& { return p.loop; },
        [](const std::string& loop, const PlacementPoint& p) {
            return std::pair{QPointF(p.offset, p.vsAligned),
                             QStringLiteral("%1 at offset %2\nmedian %3, 95% interval %4 – %5\n%6 offset 0's")
                                 .arg(QString::fromStdString(loop))
                                 .arg(p.offset)
                                 .arg(Time(p.summary.median, UnitFor(p.summary.ciHigh)), Time(p.summary.ciLow, UnitFor(p.summary.ciHigh)),
                                      Time(p.summary.ciHigh, UnitFor(p.summary.ciHigh)), Times(p.vsAligned))};
        },
        x, y);
    return chart;
}

QChart* MakeSaturationChart(const LabResults& results)
{
    QChart* chart = NewChart(QStringLiteral("Median time against the share of saturating sums"));
    if (results.saturation.empty()) {
        AddNote(chart, QStringLiteral("No saturation sweep in these results: run with --saturation-sweep."), true);
        return chart;
    }
    double low = results.saturation.front().summary.median, high = low;
    for (const SaturationPoint& p : results.saturation) {
        low = std::min(low, p.summary.median);
        high = std::max(high, p.summary.median);
    }
    const TimeUnit unit = UnitFor(high);
    auto* x = new QValueAxis;
    x->setRange(0, 100);
    x->setTickCount(11);
    x->setLabelFormat(QStringLiteral("%d"));
    x->setTitleText(QStringLiteral("sums above 255 (% of the pixels, random planes)"));
    chart->addAxis(x, Qt::AlignBottom);
    QLogValueAxis* y = AddLogAxis(chart, low * unit.perSecond, high * unit.perSecond,
                                  QStringLiteral("median time (%1), log scale").arg(unit.name), Qt::AlignLeft);
    AddLines(
        chart, results.saturation, [](const SaturationPoint& p) -> const std::string& { return p.kernel; },
        [&unit](const std::string& kernel, const SaturationPoint& p) {
            QString tip = QStringLiteral("%1 with %2% saturating\nmedian %3, 95% interval %4 – %5")
                              .arg(QString::fromStdString(kernel))
                              .arg(p.percent)
                              .arg(Time(p.summary.median, unit), Time(p.summary.ciLow, unit), Time(p.summary.ciHigh, unit));
            if (p.branchMissesPerPixel)
                tip += QStringLiteral("\n%1 branch misses a pixel").arg(*p.branchMissesPerPixel, 0, 'g', 3);
            return std::pair{QPointF(p.percent, p.summary.median * unit.perSecond), tip};
        },
        x, y);
    return chart;
}

}  // namespace lab
