// The Why chart: each explained kernel's cycles a pixel on its quickest
// input as a bar, the model's prediction and the memory bound as marks on
// it, and what each other input's data costs stacked after it.

#include <algorithm>
#include <cmath>

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QHorizontalBarSeries>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QScatterSeries>

#include "lab/report/why_table.h"
#include "lab/window/chart_parts.h"
#include "lab/window/charts.h"

namespace lab {

using namespace chart_parts;

namespace {

constexpr double kBarWidth = 0.6;
// The memory bound's tick stands out of its bar above and below, so that it
// reads on the bar and beyond its end alike.
constexpr double kTickHalf = 0.42;
const QColor kMemoryColour{0x1a, 0x1a, 0x1a};
const QColor kPredictionColour{0x8e, 0x24, 0xaa};

QString N(double value)
{
    return QString::fromStdString(WhyNumber(value));
}

QString Name(const KernelResult& k)
{
    return QString::fromStdString(k.name);
}

bool Drawn(const KernelResult& k)
{
    return k.why && k.why->cyclesPerPixel && *k.why->cyclesPerPixel > 0;
}

// "3.3 cycles a pixel, 3.3 an iteration", or without the iteration's figure.
QString Cycles(const std::optional<double>& pixel, const std::optional<double>& iteration)
{
    QString text = N(*pixel) + QStringLiteral(" cycles a pixel");
    if (iteration)
        text += QStringLiteral(", ") + N(*iteration) + QStringLiteral(" an iteration");
    return text;
}

QString PredictionLine(const WhyResult& w)
{
    if (!w.predictedCyclesPerPixel)
        return QStringLiteral("no prediction: ") +
               QString::fromStdString(w.noPredictionWhy.empty() ? "none given" : w.noPredictionWhy);
    QString line = QStringLiteral("predicted ") + Cycles(w.predictedCyclesPerPixel, w.predictedCyclesPerIteration);
    QStringList how;
    if (!w.modelProcessor.empty())
        how << QString::fromStdString(w.modelProcessor);
    if (!w.modelLimit.empty())
        how << QString::fromStdString(w.modelLimit);
    if (!how.isEmpty())
        line += QStringLiteral(" (") + how.join(QStringLiteral(": ")) + QLatin1Char(')');
    if (w.measuredOverPredicted)
        line += QStringLiteral("; measured ") + Times(*w.measuredOverPredicted) + QStringLiteral(" of it");
    return line;
}

QString MemoryLine(const WhyResult& w)
{
    if (!w.memoryCyclesPerPixel)
        return QStringLiteral("no memory bound: ") +
               QString::fromStdString(w.noMemoryWhy.empty() ? "none given" : w.noMemoryWhy);
    return QStringLiteral("memory bound ") + Cycles(w.memoryCyclesPerPixel, w.memoryCyclesPerIteration) +
           QStringLiteral(" (the copy's time for the same bytes)");
}

// A kernel's figures, as its bar shows them on hover.
QString KernelTip(const KernelResult& k)
{
    const WhyResult& w = *k.why;
    QStringList lines{Name(k) + QString::fromUtf8(" — ") + QLatin1String(WhyVerdictText(w.verdict))};
    QString measured = QStringLiteral("measured ") + Cycles(w.cyclesPerPixel, w.cyclesPerIteration);
    if (!w.quickestInput.empty())
        measured += QStringLiteral(" on ") + QString::fromStdString(w.quickestInput) + QStringLiteral(", its quickest input");
    lines << measured << PredictionLine(w) << MemoryLine(w);
    for (const std::string& warning : w.warnings)
        lines << QString::fromStdString(warning);
    return lines.join(QLatin1Char('\n'));
}

QString SegmentTip(const KernelResult& k, const WhyInputCost& in, const LabResults& results)
{
    const WhyResult& w = *k.why;
    QString tip = QStringLiteral("%1 on %2: %3 cycles a pixel, +%4 over %5")
                      .arg(Name(k), QString::fromStdString(in.input), N(in.cyclesPerPixel), N(in.extraCyclesPerPixel),
                           QString::fromStdString(w.quickestInput));
    if (in.missesPerPixel)
        tip += QStringLiteral("\nabout %1 mispredicted branches a pixel at %2 cycles a miss")
                   .arg(N(*in.missesPerPixel), N(results.machine.mispredictPenalty));
    else
        tip += QStringLiteral("\nmispredictions not estimated: ") +
               QString::fromStdString(w.noMissesWhy.empty() ? "no miss penalty" : w.noMissesWhy);
    return tip;
}

// The inputs by name, in the order of the results, then any other a kernel has.
std::vector<std::string> InputsOf(const LabResults& results, const std::vector<const KernelResult*>& drawn)
{
    std::vector<std::string> inputs;
    for (const InputInfo& in : results.inputs)
        inputs.push_back(in.name);
    for (const KernelResult* k : drawn)
        for (const WhyInputCost& in : k->why->inputs)
            if (std::find(inputs.begin(), inputs.end(), in.input) == inputs.end())
                inputs.push_back(in.input);
    return inputs;
}

void Attach(QChart* chart, QAbstractSeries* series, QAbstractAxis* x, QAbstractAxis* y, bool inLegend)
{
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
    for (QLegendMarker* marker : chart->legend()->markers(series))
        marker->setVisible(inLegend);
}

// Its input's segments of a kernel, the cheapest first, each from where the
// one before ends to the quickest's cycles and its own extra: on a log axis
// lengths do not add, so each segment's right end is where its input's
// cycles a pixel are, read off the axis. Hovering one shows its figures.
void AddSegments(QChart* chart, const LabResults& results, const KernelResult& k, double at,
                 const std::vector<std::string>& inputs, std::vector<bool>& named, QAbstractAxis* x, QAbstractAxis* y)
{
    const WhyResult& w = *k.why;
    std::vector<const WhyInputCost*> costs;
    for (const WhyInputCost& in : w.inputs)
        if (in.extraCyclesPerPixel > 0)
            costs.push_back(&in);
    std::sort(costs.begin(), costs.end(),
              [](const WhyInputCost* a, const WhyInputCost* b) { return a->extraCyclesPerPixel < b->extraCyclesPerPixel; });
    double from = *w.cyclesPerPixel;
    for (const WhyInputCost* in : costs) {
        const double to = *w.cyclesPerPixel + in->extraCyclesPerPixel;
        const auto j = static_cast<std::size_t>(std::find(inputs.begin(), inputs.end(), in->input) - inputs.begin());
        // An area series does not own its edges: the segment does.
        auto* segment = new QAreaSeries;
        auto* upper = new QLineSeries(segment);
        auto* lower = new QLineSeries(segment);
        upper->append({{from, at + kBarWidth / 2}, {to, at + kBarWidth / 2}});
        lower->append({{from, at - kBarWidth / 2}, {to, at - kBarWidth / 2}});
        segment->setUpperSeries(upper);
        segment->setLowerSeries(lower);
        // The bar's blue is the quickest input's: the other inputs take the colours after it.
        const QColor colour = SeriesColour(static_cast<int>(j) + 1);
        segment->setName(QString::fromStdString(in->input) + QStringLiteral(": extra"));
        segment->setColor(colour);
        segment->setBorderColor(colour.darker(130));
        Attach(chart, segment, x, y, !named[j]);
        named[j] = true;
        const QString tip = SegmentTip(k, *in, results);
        QObject::connect(segment, &QAreaSeries::hovered, segment, [chart, segment, colour, tip](QPointF, bool entered) {
            segment->setColor(entered ? colour.lighter(135) : colour);
            ShowTip(chart, entered ? tip : QString());
        });
        from = to;
    }
}

// The memory bound of each kernel that has one, as a dark tick across its bar.
void AddMemoryTicks(QChart* chart, const std::vector<const KernelResult*>& drawn, QAbstractAxis* x, QAbstractAxis* y)
{
    bool named = false;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const WhyResult& w = *drawn[i]->why;
        if (!w.memoryCyclesPerPixel)
            continue;
        const double at = static_cast<double>(i), memory = *w.memoryCyclesPerPixel;
        auto* tick = new QLineSeries;
        tick->setName(QStringLiteral("memory bound"));
        tick->append({{memory, at - kTickHalf}, {memory, at + kTickHalf}});
        QPen pen(kMemoryColour);
        pen.setWidthF(3.5);
        pen.setCapStyle(Qt::FlatCap);
        tick->setPen(pen);
        Attach(chart, tick, x, y, !named);
        named = true;
        const QString tip = Name(*drawn[i]) + QStringLiteral(": ") + MemoryLine(w);
        ShowOnHover(chart, tick, {tip, tip});
    }
}

// The model's prediction of each kernel's loop, as a hollow diamond on its bar.
void AddPredictions(QChart* chart, const std::vector<const KernelResult*>& drawn, QAbstractAxis* x, QAbstractAxis* y)
{
    auto* marks = new QScatterSeries;
    std::vector<QString> tips;
    for (std::size_t i = 0; i < drawn.size(); ++i)
        if (const WhyResult& w = *drawn[i]->why; w.predictedCyclesPerPixel) {
            marks->append(*w.predictedCyclesPerPixel, static_cast<double>(i));
            tips.push_back(Name(*drawn[i]) + QStringLiteral(": ") + PredictionLine(w));
        }
    if (marks->count() == 0) {
        delete marks;
        return;
    }
    marks->setName(QStringLiteral("predicted (not a floor)"));
    marks->setMarkerShape(QScatterSeries::MarkerShapeRotatedRectangle);
    marks->setColor(Qt::transparent);
    QPen pen(kPredictionColour);
    pen.setWidthF(2.5);
    marks->setPen(pen);
    Attach(chart, marks, x, y, true);
    for (QLegendMarker* marker : chart->legend()->markers(marks)) {
        marker->setShape(QLegend::MarkerShapeFromSeries);
        marker->setBrush(Qt::transparent);
        marker->setPen(pen);
    }
    // As tall as the bar is at most, so that the diamond sits on it.
    const auto fit = [chart, marks] { marks->setMarkerSize(std::max(9.0, BodyPixels(chart) * 1.1)); };
    QObject::connect(chart, &QGraphicsWidget::geometryChanged, marks, fit);
    fit();
    ShowOnHover(chart, marks, std::move(tips));
}

}  // namespace

QChart* MakeWhyChart(const LabResults& results)
{
    QChart* chart = NewChart(QStringLiteral("Cycles a pixel per kernel, against its bounds"));
    std::vector<const KernelResult*> drawn;
    QStringList left;
    for (const KernelResult& k : results.kernels)
        if (Drawn(k))
            drawn.push_back(&k);
        else if (k.why)
            left << Name(k);
    if (drawn.empty()) {
        AddNote(chart, QStringLiteral("No kernel's time was explained in cycles: run with --why (Explain the times)."), true);
        return chart;
    }
    std::reverse(drawn.begin(), drawn.end());  // bottom up, to read from the top down in the results' order

    double low = *drawn.front()->why->cyclesPerPixel, high = low;
    for (const KernelResult* k : drawn) {
        const WhyResult& w = *k->why;
        for (const std::optional<double>& v : {w.cyclesPerPixel, w.predictedCyclesPerPixel, w.memoryCyclesPerPixel})
            if (v && *v > 0)
                low = std::min(low, *v), high = std::max(high, *v);
        for (const WhyInputCost& in : w.inputs)
            high = std::max(high, *w.cyclesPerPixel + in.extraCyclesPerPixel);
    }
    // A log axis: the bars span from a twentieth of a cycle (a vector loop's
    // memory bound) to tens (a branch mispredicted on random data), and a
    // bound is read as a ratio to the bar; on a linear axis the vector
    // kernels' bars and both their marks would share a few pixels.
    // Room on the right of the longest for its verdict.
    QLogValueAxis* x = AddLogAxis(chart, low, high * 3, QStringLiteral("cycles a pixel, log scale"), Qt::AlignBottom);

    auto* set = new QBarSet(QStringLiteral("measured"));
    set->setColor(kBarColour);
    set->setBorderColor(kBarColour.darker(130));
    QStringList names;
    std::vector<QString> tips;
    for (const KernelResult* k : drawn) {
        set->append(*k->why->cyclesPerPixel);
        names << Name(*k);
        tips.push_back(KernelTip(*k));
    }
    auto* bars = new QHorizontalBarSeries;
    bars->append(set);
    bars->setBarWidth(kBarWidth);
    chart->addSeries(bars);
    ShowOnHover(chart, bars, set, std::move(tips));
    auto* y = new QBarCategoryAxis;
    y->append(names);
    y->setGridLineVisible(false);
    y->setTruncateLabels(false);  // a kernel's name is what its bar cannot do without
    chart->addAxis(y, Qt::AlignLeft);
    bars->attachAxis(x);
    bars->attachAxis(y);

    const std::vector<std::string> inputs = InputsOf(results, drawn);
    std::vector<bool> named(inputs.size(), false);
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const KernelResult& k = *drawn[i];
        AddSegments(chart, results, k, static_cast<double>(i), inputs, named, x, y);
        double right = *k.why->cyclesPerPixel;
        for (const WhyInputCost& in : k.why->inputs)
            right = std::max(right, *k.why->cyclesPerPixel + in.extraCyclesPerPixel);
        for (const std::optional<double>& v : {k.why->predictedCyclesPerPixel, k.why->memoryCyclesPerPixel})
            right = std::max(right, v.value_or(0));
        PinText(chart, bars, {right, static_cast<double>(i)}, QLatin1String(WhyVerdictText(k.why->verdict)),
                Qt::AlignLeft | Qt::AlignVCenter);
    }
    AddMemoryTicks(chart, drawn, x, y);
    AddPredictions(chart, drawn, x, y);

    // One line at most: on the window's chart the bars need the height.
    if (!left.isEmpty())
        AddNote(chart, QStringLiteral("Not drawn, no cycles measured: ") + left.join(QStringLiteral(", ")));
    return chart;
}

}  // namespace lab
