// The charts of bars: the time of each kernel, the comparison with a saved
// run, and the time of each kernel on each input.

#include <algorithm>
#include <cmath>

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QHorizontalBarSeries>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QScatterSeries>
#include <QValueAxis>

#include "lab/report/table.h"
#include "lab/window/chart_parts.h"
#include "lab/window/charts.h"

namespace lab {

using namespace chart_parts;

namespace {

bool Drawn(const KernelResult& k)
{
    return k.status == KernelResult::Status::correct && k.timing.summary.count > 0;
}

const char* StatusWord(KernelResult::Status status)
{
    switch (status) {
    case KernelResult::Status::correct: return "no samples";
    case KernelResult::Status::wrong: return "WRONG";
    case KernelResult::Status::skipped: return "skipped";
    case KernelResult::Status::crashed: return "crashed";
    case KernelResult::Status::hung: return "hung";
    }
    return "";
}

// Categories read from the top down in the order of the results; a
// horizontal bar series puts its first category at the bottom.
QBarCategoryAxis* TopDownCategories(const QStringList& names)
{
    QStringList reversed(names.rbegin(), names.rend());
    auto* axis = new QBarCategoryAxis;
    axis->append(reversed);
    axis->setGridLineVisible(false);
    // A kernel's name is the one thing a bar cannot do without: Qt would cut
    // it to "..." in a narrow chart rather than narrow the plot.
    axis->setTruncateLabels(false);
    return axis;
}

// One bar a kernel, each with its figures on hover.
QHorizontalBarSeries* AddBars(QChart* chart, QBarSet* set, std::vector<QString> tips)
{
    auto* bars = new QHorizontalBarSeries;
    bars->append(set);
    bars->setBarWidth(0.6);
    chart->addSeries(bars);
    ShowOnHover(chart, bars, set, std::move(tips));
    return bars;
}

// The floor a sum is set against (vsFloor): the copy's time for the bytes of
// a sum, three planes where the copy moves two; the threaded kernels' is the
// copy over threads.
struct Floor {
    const KernelResult* copy = nullptr;
    double scale = 1.5;  // a sum's bytes over the copy's
    double seconds = 0;  // the copy's median scaled to them
    bool used = false;   // some bar is set against it
};

Floor FloorFor(const std::vector<const KernelResult*>& drawn, bool threads)
{
    Floor floor;
    for (const KernelResult* k : drawn)
        if (k->kind == KernelResult::Kind::floor && (k->threads > 1) == threads)
            floor.copy = k;
    if (!floor.copy)
        return floor;
    double sumBytes = 0;
    for (const KernelResult* k : drawn)
        if (k->kind != KernelResult::Kind::floor && (k->threads > 1) == threads) {
            floor.used = floor.used || k->vsFloor.has_value();
            sumBytes = std::max(sumBytes, k->bytesMoved);
        }
    if (floor.copy->bytesMoved > 0 && sumBytes > 0)
        floor.scale = sumBytes / floor.copy->bytesMoved;
    floor.seconds = floor.copy->timing.summary.median * floor.scale;
    return floor;
}

// How far right a kernel's figures reach on the time chart: its interval,
// its median, and each process's median.
double RightEnd(const KernelResult& k)
{
    const std::vector<double>& medians = k.timing.processMedians;
    const double processes = medians.empty() ? 0 : *std::max_element(medians.begin(), medians.end());
    return std::max({k.timing.summary.ciHigh, k.timing.summary.median, processes});
}

double LeftEnd(const KernelResult& k)
{
    const std::vector<double>& medians = k.timing.processMedians;
    const double processes = medians.empty() ? k.timing.summary.median : *std::min_element(medians.begin(), medians.end());
    return std::min({k.timing.summary.ciLow, k.timing.summary.median, processes});
}

// A bar's processes in a line: "2 processes: medians 0.097 – 0.103 ms;
// between processes 4.2%, within 1.4%".
QString ProcessesText(const SubjectTiming& t, const TimeUnit& unit)
{
    const auto [low, high] = std::minmax_element(t.processMedians.begin(), t.processMedians.end());
    return QStringLiteral("%1 processes: medians %2 – %3; between processes %4%, within %5%")
        .arg(t.processMedians.size())
        .arg(*low * unit.perSecond, 0, 'g', 3)
        .arg(Time(*high, unit))
        .arg(t.betweenProcesses * 100, 0, 'f', 1)
        .arg(t.withinProcess * 100, 0, 'f', 1);
}

// The time chart's bar of each kernel drawn, bottom up, with its figures on hover.
QHorizontalBarSeries* AddTimeBars(QChart* chart, const std::vector<const KernelResult*>& drawn, const TimeUnit& unit,
                                  QStringList& names)
{
    auto* set = new QBarSet(QStringLiteral("median time"));
    set->setColor(kBarColour);
    set->setBorderColor(kBarColour.darker(130));
    set->setSelectedColor(kFastestColour);
    std::vector<QString> tips;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const KernelResult& k = *drawn[i];
        const Summary& s = k.timing.summary;
        set->append(s.median * unit.perSecond);
        if (k.fastest)
            set->selectBar(static_cast<int>(i));
        names << QString::fromStdString(k.name);
        QString tip = QStringLiteral("%1\nmedian %2, 95% interval %3 – %4")
                          .arg(QString::fromStdString(k.name + (k.title.empty() ? "" : " — " + k.title)), Time(s.median, unit),
                               Time(s.ciLow, unit), Time(s.ciHigh, unit));
        if (k.vsFloor)
            tip += QStringLiteral("\n") + RatioText(*k.vsFloor) + QStringLiteral(" the memory floor");
        if (k.gigabytesPerSecond > 0)
            tip += QStringLiteral("\n%1 GB/s").arg(k.gigabytesPerSecond, 0, 'f', 1);
        if (!k.timing.processMedians.empty())
            tip += QStringLiteral("\n") + ProcessesText(k.timing, unit);
        tips.push_back(tip);
    }
    return AddBars(chart, set, std::move(tips));
}

// The floors where the labels' ratios put them, each in a colour (and a dash)
// of its own; where they are drawn, for the labels to keep off them.
std::vector<double> AddFloors(QChart* chart, const std::vector<const KernelResult*>& drawn, const TimeUnit& unit,
                              QAbstractAxis* x, QAbstractAxis* y)
{
    const double top = static_cast<double>(drawn.size()) - 0.5;
    const Floor floors[] = {FloorFor(drawn, false), FloorFor(drawn, true)};
    std::vector<double> floorsAt;
    for (const Floor& f : floors) {
        if (!f.copy || !f.used)
            continue;
        const bool threads = &f == &floors[1];
        const double at = f.seconds * unit.perSecond;
        floorsAt.push_back(at);
        AddRule(chart, {at, -0.5}, {at, top}, x, y, threads ? kThreadsFloorColour : kFloorColour,
                QStringLiteral("%1: %2 × %3 = %4")
                    .arg(threads ? QStringLiteral("floor over threads") : QStringLiteral("floor"),
                         QString::fromStdString(f.copy->name), QString::number(f.scale, 'g', 3), Time(f.seconds, unit)),
                threads ? Qt::DashDotLine : Qt::DashLine);
    }
    return floorsAt;
}

// Each bar's whisker, and its label beside it: the ratio to its floor, or
// its time when it has none.
void AddTimeWhiskers(QChart* chart, const std::vector<const KernelResult*>& drawn, const TimeUnit& unit,
                     QAbstractAxis* x, QAbstractAxis* y, const std::vector<double>& floorsAt)
{
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const KernelResult& k = *drawn[i];
        const Summary& s = k.timing.summary;
        const double at = static_cast<double>(i);
        QLineSeries* whisker = AddWhisker(chart, s.ciLow * unit.perSecond, s.ciHigh * unit.perSecond, at, x, y, Qt::black);
        QString label = Time(s.median, unit);
        if (k.vsFloor)
            label = Times(k.vsFloor->value) + (k.threads > 1 ? QStringLiteral(" floor over threads") : QStringLiteral(" floor"));
        if (k.fastest)
            label += QStringLiteral(" · fastest");
        // Right of its processes' dots too: a floor's line moves it further right.
        PinText(chart, whisker, {RightEnd(k) * unit.perSecond, at}, label, Qt::AlignLeft | Qt::AlignVCenter, floorsAt);
    }
}

// The number a process goes by: the processes that gave samples are the
// workers that ended well, in order, and are named as the machine panel
// names those; when the two do not tally, by their place among the medians.
int ProcessNumber(const std::vector<WorkerRun>& workers, std::size_t count, std::size_t index)
{
    std::vector<int> ok;
    for (std::size_t w = 0; w < workers.size(); ++w)
        if (workers[w].ok)
            ok.push_back(static_cast<int>(w) + 1);
    return ok.size() == count ? ok[index] : static_cast<int>(index) + 1;
}

// Each process's median as a dot on its kernel's bar, the dots of a bar
// spread over its height so that close medians stand apart, clear of the
// whisker's middle; hovering one names its process. Nothing when no kernel
// has more than this process's samples.
void AddProcessDots(QChart* chart, const LabResults& results, const std::vector<const KernelResult*>& drawn,
                    const TimeUnit& unit, QAbstractAxis* x, QAbstractAxis* y)
{
    auto* dots = new QScatterSeries;
    std::vector<QString> tips;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const std::vector<double>& medians = drawn[i]->timing.processMedians;
        const std::size_t n = medians.size();
        for (std::size_t j = 0; j < n; ++j) {
            // The first process highest, as the bars read from the top down.
            const double across = n > 1 ? 0.2 - 0.4 * static_cast<double>(j) / static_cast<double>(n - 1) : 0.2;
            dots->append(medians[j] * unit.perSecond, static_cast<double>(i) + across);
            tips.push_back(QStringLiteral("%1\nprocess %2: %3")
                               .arg(QString::fromStdString(drawn[i]->name))
                               .arg(ProcessNumber(results.workers, n, j))
                               .arg(Time(medians[j], unit)));
        }
    }
    if (dots->count() == 0) {
        delete dots;
        return;
    }
    dots->setName(QStringLiteral("each process's median"));
    dots->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    dots->setColor(kProcessColour);
    dots->setBorderColor(Qt::white);
    chart->addSeries(dots);
    dots->attachAxis(x);
    dots->attachAxis(y);
    // Narrower than two of the gaps a label keeps from the point it is pinned to.
    const auto fit = [chart, dots] { dots->setMarkerSize(std::max(7.0, BodyPixels(chart) * 0.75)); };
    QObject::connect(chart, &QGraphicsWidget::geometryChanged, dots, fit);
    fit();
    ShowOnHover(chart, dots, std::move(tips));
}

}  // namespace

QChart* MakeTimeChart(const LabResults& results)
{
    QChart* chart = NewChart(QStringLiteral("Median time per kernel, %1 × %2 pixels").arg(results.width).arg(results.height));
    std::vector<const KernelResult*> drawn;
    QStringList left;
    for (const KernelResult& k : results.kernels)
        if (Drawn(k))
            drawn.push_back(&k);
        else
            left << QStringLiteral("%1 (%2)").arg(QString::fromStdString(k.name), QLatin1String(StatusWord(k.status)));
    if (drawn.empty()) {
        AddNote(chart, QStringLiteral("No kernel was timed correctly."), true);
        return chart;
    }
    std::reverse(drawn.begin(), drawn.end());  // bottom up

    double low = LeftEnd(*drawn.front()), high = RightEnd(*drawn.front());
    for (const KernelResult* k : drawn) {
        low = std::min(low, LeftEnd(*k));
        high = std::max(high, RightEnd(*k));
    }
    const TimeUnit unit = UnitFor(high);

    QStringList names;
    QHorizontalBarSeries* bars = AddTimeBars(chart, drawn, unit, names);
    QBarCategoryAxis* y = TopDownCategories(QStringList(names.rbegin(), names.rend()));
    // Room on the right of the longest whisker for its label.
    QLogValueAxis* x = AddLogAxis(chart, low * unit.perSecond, high * unit.perSecond * 2,
                                  QStringLiteral("median time (%1), log scale; whiskers: 95% interval").arg(unit.name),
                                  Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    bars->attachAxis(x);
    bars->attachAxis(y);
    AddTimeWhiskers(chart, drawn, unit, x, y, AddFloors(chart, drawn, unit, x, y));
    AddProcessDots(chart, results, drawn, unit, x, y);
    for (QLegendMarker* marker : chart->legend()->markers(bars))
        marker->setLabel(QStringLiteral("median (fastest in orange)"));
    if (!left.isEmpty())
        AddNote(chart, QStringLiteral("Not drawn: ") + left.join(QStringLiteral(", ")));
    return chart;
}

QChart* MakeComparisonChart(const Comparison& comparison)
{
    QChart* chart = NewChart(QStringLiteral("Against the baseline: this run's median time over the saved run's"));
    if (comparison.kernels.empty()) {
        AddNote(chart, QStringLiteral("No kernel was timed correctly in both runs."), true);
        return chart;
    }
    std::vector<const KernelComparison*> drawn;
    for (const KernelComparison& k : comparison.kernels)
        drawn.push_back(&k);
    std::reverse(drawn.begin(), drawn.end());

    double high = 1;
    auto* set = new QBarSet(QStringLiteral("time over the baseline's"));
    set->setColor(kBarColour);
    set->setBorderColor(kBarColour.darker(130));
    QStringList names;
    std::vector<QString> tips;
    for (const KernelComparison* k : drawn) {
        set->append(k->ratio.value);
        high = std::max({high, k->ratio.high, k->ratio.value});
        names << QString::fromStdString(k->name);
        const QString over = k->byProcess ? QStringLiteral(" over %1 and %2 processes")
                                                  .arg(k->processes)
                                                  .arg(k->baselineProcesses)
                                            : QString();
        tips.push_back(QStringLiteral("%1: %2 the baseline's time, p %3%4, %5")
                           .arg(QString::fromStdString(k->name), RatioText(k->ratio))
                           .arg(k->p(), 0, 'f', 3)
                           .arg(over, QLatin1String(VerdictName(k->verdict))));
    }
    QHorizontalBarSeries* bars = AddBars(chart, set, std::move(tips));
    QBarCategoryAxis* y = TopDownCategories(QStringList(names.rbegin(), names.rend()));
    auto* x = new QValueAxis;
    x->setRange(0, high * 1.3);
    x->applyNiceNumbers();
    x->setLabelFormat(QStringLiteral("%.2f"));
    x->setTitleText(QStringLiteral("ratio of median times (above 1: slower); whiskers: 95% interval"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    bars->attachAxis(x);
    bars->attachAxis(y);
    AddRule(chart, {1, -0.5}, {1, static_cast<double>(drawn.size()) - 0.5}, x, y, kFloorColour,
            QStringLiteral("the baseline (1.0)"));
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const KernelComparison& k = *drawn[i];
        const double at = static_cast<double>(i);
        QLineSeries* whisker = AddWhisker(chart, k.ratio.low, k.ratio.high, at, x, y, Qt::black);
        PinText(chart, whisker, {std::max(k.ratio.high, k.ratio.value), at},
                Times(k.ratio.value) + QStringLiteral(" · ") + QLatin1String(VerdictName(k.verdict)),
                Qt::AlignLeft | Qt::AlignVCenter, {1.0});
    }
    for (QLegendMarker* marker : chart->legend()->markers(bars))
        marker->setLabel(QStringLiteral("this run's median over the baseline's"));
    return chart;
}

namespace {

// A kernel's timing on an input, when it was timed correctly there.
const InputTiming* TimingOn(const KernelResult& k, const std::string& input)
{
    for (const InputTiming& t : k.inputs)
        if (t.input == input && t.correct && t.timing.summary.count > 0)
            return &t;
    return nullptr;
}

// The inputs by name, in the order of the results; a kernel's own list
// follows the same order.
std::vector<std::string> InputsOf(const LabResults& results, const std::vector<const KernelResult*>& drawn)
{
    std::vector<std::string> inputs;
    for (const InputInfo& in : results.inputs)
        inputs.push_back(in.name);
    for (const KernelResult* k : drawn)
        for (const InputTiming& t : k->inputs)
            if (std::find(inputs.begin(), inputs.end(), t.input) == inputs.end())
                inputs.push_back(t.input);
    return inputs;
}

// A set of bars an input, with their figures on hover; the kernels WRONG on
// an input are added to `wrong`. A bar that could not be timed has no length
// on a log axis: it starts and ends at `none`, the axis' left end.
QHorizontalBarSeries* AddInputBars(QChart* chart, const std::vector<const KernelResult*>& drawn,
                                   const std::vector<std::string>& inputs, const TimeUnit& unit, double none,
                                   QStringList& wrong)
{
    auto* bars = new QHorizontalBarSeries;
    bars->setBarWidth(0.8);
    std::vector<std::vector<QString>> tipsOf;  // a set's, in the order of the sets
    // The last input's set first: a group's first set is its lowest bar, and
    // each group should read down in the order of the inputs, as the legend
    // (reversed to match) reads across.
    for (std::size_t j = inputs.size(); j-- > 0;) {
        const QString input = QString::fromStdString(inputs[j]);
        auto* set = new QBarSet(input);
        set->setColor(SeriesColour(static_cast<int>(j)));
        set->setBorderColor(SeriesColour(static_cast<int>(j)).darker(130));
        std::vector<QString> tips;
        for (const KernelResult* k : drawn) {
            const QString name = QString::fromStdString(k->name);
            const InputTiming* t = TimingOn(*k, inputs[j]);
            set->append(t ? t->timing.summary.median * unit.perSecond : none);
            if (t) {
                const Summary& s = t->timing.summary;
                tips.push_back(QStringLiteral("%1 on %2\nmedian %3, 95% interval %4 – %5")
                                   .arg(name, input, Time(s.median, unit), Time(s.ciLow, unit), Time(s.ciHigh, unit)));
                continue;
            }
            tips.push_back(QStringLiteral("%1 on %2: not timed").arg(name, input));
            for (const InputTiming& in : k->inputs)
                if (in.input == inputs[j] && !in.correct)
                    wrong << QStringLiteral("%1 on %2 (WRONG)").arg(name, input);
        }
        bars->append(set);
        tipsOf.push_back(std::move(tips));
    }
    chart->addSeries(bars);
    for (int j = 0; j < bars->count(); ++j)
        ShowOnHover(chart, bars, bars->barSets().at(j), std::move(tipsOf[static_cast<std::size_t>(j)]));
    chart->legend()->setReverseMarkers(true);
    return bars;
}

// Within a category the sets stand side by side, the first set lowest (the
// last input), in bars of equal height that share the series' bar width;
// each bar timed has its whisker at its own height.
void AddInputWhiskers(QChart* chart, const QHorizontalBarSeries* bars, const std::vector<const KernelResult*>& drawn,
                      const std::vector<std::string>& inputs, const TimeUnit& unit, QAbstractAxis* x, QAbstractAxis* y)
{
    const double group = bars->barWidth(), each = group / static_cast<double>(inputs.size());
    for (std::size_t i = 0; i < drawn.size(); ++i)
        for (std::size_t j = 0; j < inputs.size(); ++j)
            if (const InputTiming* t = TimingOn(*drawn[i], inputs[j])) {
                const Summary& s = t->timing.summary;
                const double slot = static_cast<double>(inputs.size() - 1 - j);  // the set's place from the bottom
                const double at = static_cast<double>(i) - group / 2 + each * (slot + 0.5);
                AddWhisker(chart, s.ciLow * unit.perSecond, s.ciHigh * unit.perSecond, at, x, y, Qt::black, each * 0.25);
            }
}

// Said below the bars, as beside them a long note would cover the next
// group: how the time follows the data, and what was not drawn.
void AddInputNotes(QChart* chart, const LabResults& results, const std::vector<const KernelResult*>& drawn,
                   QStringList wrong)
{
    QStringList notes;
    for (auto k = drawn.rbegin(); k != drawn.rend(); ++k)
        if (!(*k)->dataDependenceNote.empty())
            notes << QString::fromStdString((*k)->name + ": " + (*k)->dataDependenceNote);
    // A kernel that failed has no bars; it is named, as the tables name it.
    for (const KernelResult& k : results.kernels)
        if (k.status == KernelResult::Status::wrong || k.status == KernelResult::Status::crashed ||
            k.status == KernelResult::Status::hung)
            wrong << QStringLiteral("%1 (%2)").arg(QString::fromStdString(k.name), QString::fromLatin1(StatusName(k.status)));
    if (!wrong.isEmpty())
        notes << QStringLiteral("Not drawn: ") + wrong.join(QStringLiteral(", "));
    if (!notes.isEmpty())
        AddNote(chart, notes.join(QLatin1Char('\n')));
}

}  // namespace

QChart* MakeInputsChart(const LabResults& results)
{
    QChart* chart = NewChart(QStringLiteral("Median time per input"));
    std::vector<const KernelResult*> drawn;
    for (const KernelResult& k : results.kernels)
        if (k.status == KernelResult::Status::correct && !k.inputs.empty())
            drawn.push_back(&k);
    if (drawn.empty()) {
        AddNote(chart, QStringLiteral("One input only: run with --inputs to time the kernels on several."), true);
        return chart;
    }
    std::reverse(drawn.begin(), drawn.end());
    const std::vector<std::string> inputs = InputsOf(results, drawn);

    double low = 0, high = 0;
    for (const KernelResult* k : drawn)
        for (const std::string& input : inputs)
            if (const InputTiming* t = TimingOn(*k, input)) {
                const Summary& s = t->timing.summary;
                low = low == 0 ? std::min(s.ciLow, s.median) : std::min({low, s.ciLow, s.median});
                high = std::max({high, s.ciHigh, s.median});
            }
    if (high <= 0) {
        AddNote(chart, QStringLiteral("No kernel was timed correctly on any input."), true);
        return chart;
    }
    const TimeUnit unit = UnitFor(high);
    QLogValueAxis* x = AddLogAxis(chart, low * unit.perSecond, high * unit.perSecond * 2,
                                  QStringLiteral("median time (%1), log scale; whiskers: 95% interval").arg(unit.name),
                                  Qt::AlignBottom);
    QStringList wrong;
    QHorizontalBarSeries* bars = AddInputBars(chart, drawn, inputs, unit, x->min(), wrong);
    QStringList names;
    for (const KernelResult* k : drawn)
        names << QString::fromStdString(k->name);
    QBarCategoryAxis* y = TopDownCategories(QStringList(names.rbegin(), names.rend()));
    chart->addAxis(y, Qt::AlignLeft);
    bars->attachAxis(x);
    bars->attachAxis(y);
    AddInputWhiskers(chart, bars, drawn, inputs, unit, x, y);
    AddInputNotes(chart, results, drawn, std::move(wrong));
    return chart;
}

}  // namespace lab
