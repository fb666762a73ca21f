// The lab's charts hold the figures of the results they are made from, and
// their files are what was asked: SVG with the bars, lines and labels as
// elements, PNG at the size given, nothing left behind when writing fails.
// QUORVEX_TEST_SHOTS=<folder> keeps a PNG of each chart to look at.

#include <gtest/gtest.h>

#include <malloc.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChartView>
#include <QGraphicsTextItem>
#include <QCategoryAxis>
#include <QFile>
#include <QFontInfo>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QHorizontalBarSeries>
#include <QHelpEvent>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QMouseEvent>
#include <QValueAxis>
#include <QTest>
#include <QThreadPool>
#include <QToolTip>
#include <QXmlStreamReader>

#include "lab/report/compare.h"
#include "lab/window/chart_export.h"
#include "lab/window/chart_file.h"
#include "lab/window/charts.h"
#include "tests/support/unprivileged.h"

namespace fs = std::filesystem;
using lab::KernelResult;

namespace {

lab::Summary Around(double median, double spread)
{
    lab::Summary s;
    s.count = 40;
    s.median = median;
    s.mean = median * 1.01;
    s.min = median * 0.97;
    s.max = median * 1.2;
    s.ciLow = median * (1 - spread);
    s.ciHigh = median * (1 + spread * 1.5);  // not symmetric: a swapped end shows
    return s;
}

KernelResult Kernel(const std::string& name, KernelResult::Kind kind, double median, double spread, double vsFloor)
{
    KernelResult k;
    k.name = name;
    k.title = name + " title";
    k.kind = kind;
    k.timing.name = name;
    k.timing.summary = Around(median, spread);
    k.vsFloor = lab::Ratio{vsFloor, vsFloor * 0.98, vsFloor * 1.03};
    k.gigabytesPerSecond = 3.0 / median / 1e9 * 1024 * 1024;
    return k;
}

// Six kernels that were timed, two of them the floors (one thread and
// threads) and one the fastest, one WRONG and one skipped; every figure
// different from the others, each ratio to the floor the one the lab gives:
// the median over the copy's scaled to three planes.
lab::LabResults Fixture()
{
    lab::LabResults r;
    r.machine.l1d = 48 * 1024;
    r.machine.l2 = 1280 * 1024;
    r.machine.l3 = 30 * 1024 * 1024;
    r.kernels = {
        Kernel("run-basic", KernelResult::Kind::command, 2.31e-3, 0.02, 21.4),
        Kernel("sse2", KernelResult::Kind::builtin, 0.137e-3, 0.04, 1.27),
        Kernel("avx2", KernelResult::Kind::builtin, 0.113e-3, 0.03, 1.05),
        Kernel("run-broken", KernelResult::Kind::user, 0.5e-3, 0.01, 4.6),
        Kernel("avx512bw", KernelResult::Kind::builtin, 0, 0, 0),
        Kernel("threaded", KernelResult::Kind::threaded, 0.061e-3, 0.08, 0.93),
        Kernel("copy", KernelResult::Kind::floor, 0.076e-3, 0.025, 1.0),
        Kernel("copy-threads", KernelResult::Kind::floor, 0.045e-3, 0.06, 1.0),
    };
    r.kernels[5].threads = r.kernels[7].threads = 8;
    for (KernelResult& k : r.kernels) {
        k.bytesMoved = (k.kind == KernelResult::Kind::floor ? 2.0 : 3.0) * 1024 * 1024;
        const double floor = r.kernels[k.threads > 1 ? 7 : 6].timing.summary.median * 1.5;
        const double ratio = k.timing.summary.median / floor;
        k.vsFloor = lab::Ratio{ratio, ratio * 0.98, ratio * 1.03};
    }
    r.kernels[2].fastest = true;
    r.kernels[3].status = KernelResult::Status::wrong;
    r.kernels[3].detail = "pixel (3, 5) is 12, not 255";
    r.kernels[4].status = KernelResult::Status::skipped;
    r.kernels[4].timing.summary = {};
    r.kernels[4].vsFloor.reset();
    r.kernels[6].vsFloor.reset();  // the floors carry no ratio
    r.kernels[7].vsFloor.reset();

    r.inputs = {{"patterns", "the two test patterns"}, {"random", "random planes, seed 7"}, {"full", "255 everywhere"}};
    int n = 0;
    for (KernelResult& k : r.kernels) {
        if (k.status != KernelResult::Status::correct)
            continue;
        for (const lab::InputInfo& in : r.inputs) {
            lab::InputTiming t;
            t.input = in.name;
            ++n;
            t.timing.summary = Around(k.timing.summary.median * (1 + 0.37 * (n % 5)), 0.03 + 0.001 * n);
            k.inputs.push_back(t);
        }
    }
    r.kernels[0].inputs[1].correct = false;  // run-basic on random: not drawn, whatever its times
    r.kernels[5].inputs.clear();              // threaded: timed on the first input only
    r.kernels[7].inputs.clear();
    r.kernels[0].dataDependenceNote = "data-dependent: full is 2.1x the patterns";

    for (const char* kernel : {"avx2", "sse2"})
        for (int side = 16, i = 0; side <= 4096; side *= 4, ++i) {
            lab::SweepPoint p;
            p.kernel = kernel;
            p.side = side;
            p.bytes = 3.0 * side * side;
            p.level = i < 3 ? "L" + std::to_string(i + 1) : "memory";
            p.gigabytesPerSecond = (kernel[0] == 'a' ? 60 : 45) / (1 + i * 0.4);
            p.summary = Around(p.bytes / p.gigabytesPerSecond / 1e9, 0.02);
            r.sweep.push_back(p);
        }
    for (const char* loop : {"Run Asm", "Run MMX"})
        for (int offset = 0; offset < 64; ++offset) {
            lab::PlacementPoint p;
            p.loop = loop;
            p.offset = offset;
            p.vsAligned = 1 + (offset % 16 == 15 ? 0.34 : 0.001 * offset) * (loop[4] == 'A' ? 1 : 0.5);
            p.summary = Around(1.4e-3 * p.vsAligned, 0.01);
            r.placement.push_back(p);
        }
    for (const char* kernel : {"run-asm", "avx2"})
        for (int percent = 0; percent <= 100; percent += 10) {
            lab::SaturationPoint p;
            p.kernel = kernel;
            p.percent = percent;
            const double base = kernel[0] == 'r' ? 1.1e-3 : 0.12e-3;
            p.summary = Around(base * (1 + (kernel[0] == 'r' ? 0.9 : 0.01) * percent * (100 - percent) / 2500.0), 0.02);
            r.saturation.push_back(p);
        }
    return r;
}

const KernelResult& ByName(const lab::LabResults& r, const QString& name)
{
    for (const KernelResult& k : r.kernels)
        if (QString::fromStdString(k.name) == name)
            return k;
    ADD_FAILURE() << "no kernel " << name.toStdString();
    return r.kernels.front();
}

template <typename T>
std::vector<T*> SeriesOf(QChart* chart)
{
    std::vector<T*> found;
    for (QAbstractSeries* s : chart->series())
        if (auto* t = qobject_cast<T*>(s))
            found.push_back(t);
    return found;
}

// The labels kept beside points of the plot, and the notes.
QStringList Texts(QChart* chart, const char* kind)
{
    QStringList texts;
    for (QGraphicsItem* item : chart->childItems())
        if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item); text && text->data(0).toString() == kind)
            texts << text->text();
    return texts;
}

QBarCategoryAxis* Categories(QChart* chart)
{
    for (QAbstractAxis* axis : chart->axes(Qt::Vertical))
        if (auto* c = qobject_cast<QBarCategoryAxis*>(axis))
            return c;
    return nullptr;
}

// Whiskers are the unnamed lines of six points (a cap at either end); by
// their height, the category (or the bar within it) they stand on.
std::vector<QLineSeries*> Whiskers(QChart* chart)
{
    std::vector<QLineSeries*> found;
    for (QLineSeries* line : SeriesOf<QLineSeries>(chart))
        if (line->name().isEmpty() && line->count() == 6)
            found.push_back(line);
    return found;
}

std::pair<double, double> XRange(const QLineSeries* line)
{
    double low = line->at(0).x(), high = low;
    for (const QPointF& p : line->points())
        low = std::min(low, p.x()), high = std::max(high, p.x());
    return {low, high};
}

QLineSeries* Named(QChart* chart, const QString& name)
{
    for (QLineSeries* line : SeriesOf<QLineSeries>(chart))
        if (line->name() == name)
            return line;
    return nullptr;
}

// Where a test may keep its pictures for a person to look at.
void Keep(QChart* chart, const char* name)
{
    if (const char* folder = std::getenv("QUORVEX_TEST_SHOTS")) {
        std::string why;
        EXPECT_TRUE(lab::WriteChartFile(chart, std::string(folder) + "/" + name + ".png", {1200, 700}, why)) << why;
    }
}

class Charts : public ::testing::Test {
protected:
    lab::LabResults results = Fixture();
};

TEST_F(Charts, TimeChartHasABarPerCorrectKernelAtItsMedianWithItsIntervalAndRatio)
{
    std::unique_ptr<QChart> chart(lab::MakeTimeChart(results));
    chart->resize(1200, 700);
    Keep(chart.get(), "time");
    const auto bars = SeriesOf<QHorizontalBarSeries>(chart.get());
    ASSERT_EQ(bars.size(), 1u);
    ASSERT_EQ(bars[0]->count(), 1);
    const QBarSet* set = bars[0]->barSets().front();
    QBarCategoryAxis* categories = Categories(chart.get());
    ASSERT_TRUE(categories);
    // Read from the top down in the results' order: the bottom category is the last.
    EXPECT_EQ(categories->categories(), (QStringList{"copy-threads", "copy", "threaded", "avx2", "sse2", "run-basic"}));
    ASSERT_EQ(set->count(), categories->count());
    for (int i = 0; i < set->count(); ++i) {
        const KernelResult& k = ByName(results, categories->at(i));
        EXPECT_DOUBLE_EQ(set->at(i), k.timing.summary.median * 1e3) << k.name;
        EXPECT_EQ(set->isBarSelected(i), k.fastest) << k.name << ": the fastest is marked, and only it";
    }

    const auto whiskers = Whiskers(chart.get());
    ASSERT_EQ(whiskers.size(), 6u);
    for (QLineSeries* w : whiskers) {
        const int at = static_cast<int>(std::lround(w->at(2).y()));
        const KernelResult& k = ByName(results, categories->at(at));
        EXPECT_DOUBLE_EQ(w->at(2).y(), at) << "on its bar";
        EXPECT_DOUBLE_EQ(XRange(w).first, k.timing.summary.ciLow * 1e3) << k.name;
        EXPECT_DOUBLE_EQ(XRange(w).second, k.timing.summary.ciHigh * 1e3) << k.name;
    }

    QStringList labels = Texts(chart.get(), "label");
    labels.sort();
    EXPECT_EQ(labels, (QStringList{QString::fromUtf8("0.045 ms"), QString::fromUtf8("0.076 ms"),
                                   QString::fromUtf8("0.90× floor over threads"), QString::fromUtf8("0.99× floor · fastest"),
                                   QString::fromUtf8("1.20× floor"), QString::fromUtf8("20.26× floor")}));
    EXPECT_EQ(Texts(chart.get(), "note"), QStringList{"Not drawn: run-broken (WRONG), avx512bw (skipped)"});
    QStringList titles;
    for (QAbstractAxis* axis : chart->axes(Qt::Horizontal))
        titles << axis->titleText();
    EXPECT_TRUE(titles.join('|').contains("(ms)")) << titles.join('|').toStdString();
}

// The picture says what the labels say: a bar labelled 1.00× floor ends on
// its floor's line. Each floor line is where the ratios of the bars set
// against it put it, the copy's time scaled to a sum's three planes.
TEST_F(Charts, TimeChartDrawsEachFloorWhereItsBarsRatiosPutIt)
{
    std::unique_ptr<QChart> chart(lab::MakeTimeChart(results));
    struct Case {
        const char* line;
        std::vector<const char*> kernels;  // set against it
    };
    const Case cases[] = {
        {"floor: copy × 1.5 = 0.114 ms", {"run-basic", "sse2", "avx2"}},
        {"floor over threads: copy-threads × 1.5 = 0.0675 ms", {"threaded"}},
    };
    std::set<QColor, bool (*)(const QColor&, const QColor&)> colours(
        [](const QColor& a, const QColor& b) { return a.rgba() < b.rgba(); });
    for (const Case& c : cases) {
        QLineSeries* line = Named(chart.get(), QString::fromUtf8(c.line));
        ASSERT_TRUE(line) << c.line;
        ASSERT_EQ(line->count(), 2);
        EXPECT_DOUBLE_EQ(line->at(0).x(), line->at(1).x());
        for (const char* name : c.kernels) {
            const KernelResult& k = ByName(results, name);
            EXPECT_NEAR(line->at(0).x(), k.timing.summary.median * 1e3 / k.vsFloor->value, 1e-12) << c.line << ": " << name;
        }
        colours.insert(line->pen().color());
        EXPECT_NE(line->pen().color(), QColor(0x48, 0x78, 0xa8)) << "not a bar's colour";
        EXPECT_NE(line->pen().color(), QColor(0xd8, 0x7a, 0x20)) << "not the fastest's colour";
        const auto markers = chart->legend()->markers(line);
        ASSERT_EQ(markers.size(), 1);
        EXPECT_EQ(markers.front()->label(), QString::fromUtf8(c.line));
        EXPECT_EQ(markers.front()->brush().color(), line->pen().color()) << "the legend's mark in the line's colour";
    }
    EXPECT_EQ(colours.size(), 2u) << "a colour each";
}

TEST_F(Charts, TimesBelowAMillisecondAreInMicroseconds)
{
    for (KernelResult& k : results.kernels)
        if (k.name != "avx2")
            k.status = KernelResult::Status::skipped;
    std::unique_ptr<QChart> chart(lab::MakeTimeChart(results));
    const QBarSet* set = SeriesOf<QHorizontalBarSeries>(chart.get()).front()->barSets().front();
    EXPECT_DOUBLE_EQ(set->at(0), 113);
    QStringList titles;
    for (QAbstractAxis* axis : chart->axes(Qt::Horizontal))
        titles << axis->titleText();
    EXPECT_TRUE(titles.join('|').contains(QString::fromUtf8("(µs)"))) << titles.join('|').toStdString();
}

TEST_F(Charts, SweepChartHasALinePerKernelAndTheCachesAsLabelledRules)
{
    std::unique_ptr<QChart> chart(lab::MakeSweepChart(results));
    chart->resize(1200, 700);
    Keep(chart.get(), "sweep");
    for (const char* kernel : {"avx2", "sse2"}) {
        QLineSeries* line = Named(chart.get(), kernel);
        ASSERT_TRUE(line) << kernel;
        QList<QPointF> expected;
        for (const lab::SweepPoint& p : results.sweep)
            if (p.kernel == kernel)
                expected.append({p.bytes, p.gigabytesPerSecond});
        EXPECT_EQ(line->points(), expected) << kernel;
    }
    std::set<double> rules;
    for (QLineSeries* line : SeriesOf<QLineSeries>(chart.get()))
        if (line->name().isEmpty() && line->count() == 2 && line->at(0).x() == line->at(1).x())
            rules.insert(line->at(0).x());
    EXPECT_EQ(rules, (std::set<double>{48 * 1024, 1280 * 1024, 30 * 1024 * 1024}));
    QStringList labels = Texts(chart.get(), "label");
    labels.sort();
    EXPECT_EQ(labels, (QStringList{"L1 48 KiB", "L2 1.25 MiB", "L3 30 MiB"}));

    // The bytes are named on an axis of log 2 of them, over the same span.
    QLogValueAxis* bytes = nullptr;
    QCategoryAxis* named = nullptr;
    for (QAbstractAxis* axis : chart->axes(Qt::Horizontal)) {
        bytes = bytes ? bytes : qobject_cast<QLogValueAxis*>(axis);
        named = named ? named : qobject_cast<QCategoryAxis*>(axis);
    }
    ASSERT_TRUE(bytes && named);
    EXPECT_DOUBLE_EQ(named->min(), std::log2(bytes->min()));
    EXPECT_DOUBLE_EQ(named->max(), std::log2(bytes->max()));
    EXPECT_EQ(named->categoriesLabels(),
              (QStringList{"1 KiB", "4 KiB", "16 KiB", "64 KiB", "256 KiB", "1 MiB", "4 MiB", "16 MiB", "64 MiB"}));
    EXPECT_DOUBLE_EQ(named->endValue("1 KiB"), 10);
    EXPECT_DOUBLE_EQ(named->endValue("1 MiB"), 20);
}

TEST_F(Charts, ComparisonChartHasEachRatioWithItsIntervalAndVerdict)
{
    lab::Comparison c;
    c.kernels = {{"avx2", {1.043, 1.021, 1.07}, {}, lab::KernelComparison::Verdict::slower},
                 {"sse2", {0.962, 0.93, 0.99}, {}, lab::KernelComparison::Verdict::faster},
                 {"copy", {1.004, 0.97, 1.05}, {}, lab::KernelComparison::Verdict::same}};
    std::unique_ptr<QChart> chart(lab::MakeComparisonChart(c));
    chart->resize(1200, 700);
    Keep(chart.get(), "comparison");
    const QBarSet* set = SeriesOf<QHorizontalBarSeries>(chart.get()).front()->barSets().front();
    QBarCategoryAxis* categories = Categories(chart.get());
    EXPECT_EQ(categories->categories(), (QStringList{"copy", "sse2", "avx2"}));
    const auto ratioOf = [&](const QString& name) {
        return std::find_if(c.kernels.begin(), c.kernels.end(), [&](auto& k) { return QString::fromStdString(k.name) == name; })->ratio;
    };
    for (int i = 0; i < set->count(); ++i)
        EXPECT_DOUBLE_EQ(set->at(i), ratioOf(categories->at(i)).value);
    for (QLineSeries* w : Whiskers(chart.get())) {
        const lab::Ratio r = ratioOf(categories->at(static_cast<int>(std::lround(w->at(2).y()))));
        EXPECT_EQ(XRange(w), std::make_pair(r.low, r.high));
    }
    QLineSeries* one = Named(chart.get(), "the baseline (1.0)");
    ASSERT_TRUE(one);
    EXPECT_DOUBLE_EQ(one->at(0).x(), 1);
    EXPECT_DOUBLE_EQ(one->at(1).x(), 1);
    QStringList labels = Texts(chart.get(), "label");
    labels.sort();
    EXPECT_EQ(labels, (QStringList{QString::fromUtf8("0.96× · faster"), QString::fromUtf8("1.00× · same"),
                                   QString::fromUtf8("1.04× · slower")}));
}

TEST_F(Charts, PlacementChartHasALineForEachLoopOverTheOffsets)
{
    std::unique_ptr<QChart> chart(lab::MakePlacementChart(results));
    chart->resize(1200, 700);
    Keep(chart.get(), "placement");
    for (const char* loop : {"Run Asm", "Run MMX"}) {
        QLineSeries* line = Named(chart.get(), loop);
        ASSERT_TRUE(line) << loop;
        QList<QPointF> expected;
        for (const lab::PlacementPoint& p : results.placement)
            if (p.loop == loop)
                expected.append({double(p.offset), p.vsAligned});
        EXPECT_EQ(line->points(), expected) << loop;
    }
}

TEST_F(Charts, InputsChartHasABarSetPerInputWithWhiskersOnTheirOwnBars)
{
    KernelResult hung;
    hung.name = "sleepy";
    hung.kind = KernelResult::Kind::user;
    hung.status = KernelResult::Status::hung;
    results.kernels.push_back(hung);
    std::unique_ptr<QChart> chart(lab::MakeInputsChart(results));
    chart->resize(1200, 700);
    Keep(chart.get(), "inputs");
    auto* bars = SeriesOf<QHorizontalBarSeries>(chart.get()).front();
    QBarCategoryAxis* categories = Categories(chart.get());
    ASSERT_EQ(bars->count(), 3);
    ASSERT_EQ(categories->categories(), (QStringList{"copy", "avx2", "sse2", "run-basic"}));
    const double none = chart->axes(Qt::Horizontal).front()->property("min").toDouble();
    const double each = bars->barWidth() / 3;
    std::size_t whiskers = 0;
    const auto all = Whiskers(chart.get());
    // Sets from the lowest bar of a group up: the inputs from the last, so
    // that a group reads down in the order of the inputs, as the legend reads
    // across.
    for (int j = 0; j < 3; ++j) {
        const QBarSet* set = bars->barSets()[j];
        const std::size_t input = static_cast<std::size_t>(2 - j);
        EXPECT_EQ(set->label().toStdString(), results.inputs[input].name);
        for (int i = 0; i < set->count(); ++i) {
            const lab::InputTiming& t = ByName(results, categories->at(i)).inputs[input];
            if (!t.correct) {
                EXPECT_DOUBLE_EQ(set->at(i), none) << "no length";
                continue;
            }
            EXPECT_DOUBLE_EQ(set->at(i), t.timing.summary.median * 1e3);
            // This bar's whisker, at its own height within the group.
            const double y = i - bars->barWidth() / 2 + each * (j + 0.5);
            const auto w = std::find_if(all.begin(), all.end(), [y](QLineSeries* s) { return std::abs(s->at(2).y() - y) < 1e-9; });
            ASSERT_NE(w, all.end()) << categories->at(i).toStdString() << " on " << t.input;
            EXPECT_EQ(XRange(*w), std::make_pair(t.timing.summary.ciLow * 1e3, t.timing.summary.ciHigh * 1e3));
            ++whiskers;
        }
    }
    EXPECT_EQ(whiskers, all.size());
    EXPECT_TRUE(chart->legend()->reverseMarkers()) << "the legend reads in the order of the inputs";
    EXPECT_EQ(Texts(chart.get(), "note"), QStringList{"run-basic: data-dependent: full is 2.1x the patterns\n"
                                                      "Not drawn: run-basic on random (WRONG), run-broken (WRONG), "
                                                      "sleepy (hung)"});

    for (KernelResult& k : results.kernels)
        k.inputs.clear();
    std::unique_ptr<QChart> empty(lab::MakeInputsChart(results));
    EXPECT_TRUE(empty->series().isEmpty());
    EXPECT_EQ(Texts(empty.get(), "note").size(), 1);
}

// The inputs chart's notes are read, not guessed at: in a chart as small as
// the window's they are no smaller than the chart's font (the
// application's) nor than its legend, and stand clear of the chart's edges.
TEST_F(Charts, InputsChartNotesAreReadableAndClearOfTheEdges)
{
    for (QSize size : {QSize(1200, 700), QSize(690, 390), QSize(400, 260)}) {
        SCOPED_TRACE(size.width());
        const std::unique_ptr<QChart> chart(lab::MakeInputsChart(results));
        chart->resize(size);
        QGraphicsSimpleTextItem* note = nullptr;
        for (QGraphicsItem* item : chart->childItems())
            if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item); text && text->data(0) == "note")
                note = text;
        ASSERT_TRUE(note);
        const int pixels = note->font().pixelSize();
        EXPECT_GE(pixels, QFontInfo(chart->font()).pixelSize());
        EXPECT_GE(pixels, chart->legend()->font().pixelSize());
        const QRectF box = note->mapRectToItem(chart.get(), note->boundingRect());
        // The chart's background, the frame a window shows, is inset by its layout's margins.
        qreal left = 0, top = 0, right = 0, bottom = 0;
        chart->layout()->getContentsMargins(&left, &top, &right, &bottom);
        EXPECT_GE(box.left(), left + pixels * 0.5) << "clear of the left edge";
        EXPECT_LE(box.bottom(), size.height() - bottom - pixels * 0.4) << "clear of the bottom edge";
        EXPECT_GE(box.top(), chart->plotArea().bottom()) << "below the plot";
    }
}

TEST_F(Charts, SaturationChartHasALinePerKernelOverThePercentages)
{
    std::unique_ptr<QChart> chart(lab::MakeSaturationChart(results));
    chart->resize(1200, 700);
    Keep(chart.get(), "saturation");
    for (const char* kernel : {"run-asm", "avx2"}) {
        QLineSeries* line = Named(chart.get(), kernel);
        ASSERT_TRUE(line) << kernel;
        QList<QPointF> expected;
        for (const lab::SaturationPoint& p : results.saturation)
            if (p.kernel == kernel)
                expected.append({double(p.percent), p.summary.median * 1e3});
        EXPECT_EQ(line->points(), expected) << kernel;
    }
}

TEST_F(Charts, EveryChartHasATitleAndTextThatGrowsWithTheChart)
{
    lab::Comparison c;
    std::unique_ptr<QChart> charts[] = {
        std::unique_ptr<QChart>(lab::MakeTimeChart(results)),      std::unique_ptr<QChart>(lab::MakeSweepChart(results)),
        std::unique_ptr<QChart>(lab::MakeComparisonChart(c)),      std::unique_ptr<QChart>(lab::MakePlacementChart(results)),
        std::unique_ptr<QChart>(lab::MakeInputsChart(results)),    std::unique_ptr<QChart>(lab::MakeSaturationChart(results))};
    for (auto& chart : charts) {
        EXPECT_FALSE(chart->title().isEmpty());
        chart->resize(600, 350);
        const int small = chart->titleFont().pixelSize();
        const int smallAxis = chart->axes().isEmpty() ? 0 : chart->axes().front()->labelsFont().pixelSize();
        chart->resize(2400, 1400);
        EXPECT_GE(chart->titleFont().pixelSize(), 2 * small - 1) << chart->title().toStdString();
        if (!chart->axes().isEmpty()) {
            EXPECT_GE(chart->axes().front()->labelsFont().pixelSize(), 2 * smallAxis - 1);
        }
    }
}

// ---- hover, in a view as the window shows the charts

QChart* Comparison()
{
    lab::Comparison c;
    c.kernels = {{"avx2", {1.043, 1.021, 1.07}, {}, lab::KernelComparison::Verdict::slower},
                 {"sse2", {0.962, 0.93, 0.99}, {}, lab::KernelComparison::Verdict::faster},
                 {"copy", {1.004, 0.97, 1.05}, {}, lab::KernelComparison::Verdict::same}};
    return lab::MakeComparisonChart(c);
}

// The mouse moved to `at` in the view, then resting there: the tool tip event
// the application sends a mouse at rest.
void MoveAndRest(QChartView& view, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, at, view.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &move);
    QHelpEvent rest(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view.viewport(), &rest);
}

double Lightness(QColor c)
{
    return c.lightnessF();
}

// Hovering a bar or a point shows its figures in a tool tip that stays while
// the mouse rests, and lights the bar or the point up; moving off takes both
// away. Every chart, bars and lines.
TEST_F(Charts, HoveringABarOrAPointShowsItsFiguresAndLightsItUp)
{
    struct Case {
        const char* chart;
        std::function<QChart*(const lab::LabResults&)> make;
        const char* series;  // a line's name, or a bar set's label
        QString category;    // the bar's category, or empty for a line
        int point;           // a line's point
        std::vector<const char*> tip;  // the tip's first line, then what it also says
    };
    const Case cases[] = {
        {"time", lab::MakeTimeChart, "median time", "run-basic", 0,
         {"run-basic — run-basic title", "median 2.31 ms, 95% interval 2.26 ms – 2.38 ms", "20.26× (95%: 19.86–20.87) the memory floor",
          "1.4 GB/s"}},
        {"inputs", lab::MakeInputsChart, "full", "run-basic", 0, {"run-basic on full", "median", "95% interval"}},
        {"comparison", [](const lab::LabResults&) { return Comparison(); }, "time over the baseline's", "avx2", 0,
         {"avx2: 1.04× (95%: 1.02–1.07) the baseline's time"}},
        {"sweep", lab::MakeSweepChart, "avx2", {}, 2, {"avx2 on 256 × 256 (192 KiB, L3)", "33.3 GB/s", "median", "95% interval"}},
        {"saturation", lab::MakeSaturationChart, "run-asm", {}, 5, {"run-asm with 50% saturating", "median", "95% interval"}},
        {"placement", lab::MakePlacementChart, "Run Asm", {}, 15, {"Run Asm at offset 15", "median", "1.34× offset 0's", "95% interval"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chart);
        QChartView view(c.make(results));
        view.resize(1200, 700);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        QChart* chart = view.chart();
        ASSERT_TRUE(QTest::qWaitFor([&] { return chart->plotArea().width() > 500; }));
        QPointF at;        // on the chart
        QColor colour;     // the bar's or the point's
        double around = 0;  // a point's marker: the half side of a square around it
        if (!c.category.isEmpty()) {
            auto* bars = SeriesOf<QHorizontalBarSeries>(chart).front();
            const auto sets = bars->barSets();
            const auto set = std::find_if(sets.begin(), sets.end(), [&](QBarSet* s) { return s->label() == c.series; });
            ASSERT_NE(set, sets.end());
            const int index = static_cast<int>(Categories(chart)->categories().indexOf(c.category));
            const double each = bars->barWidth() / static_cast<double>(sets.size());
            const double y = index - bars->barWidth() / 2 + each * (static_cast<double>(set - sets.begin()) + 0.5);
            // Half way along the bar, away from its whisker and label.
            const QPointF left = chart->mapToPosition({(*set)->at(index), y}, bars);
            at = QPointF((chart->plotArea().left() + left.x()) / 2, left.y());
            colour = (*set)->color();
        } else {
            QLineSeries* line = Named(chart, c.series);
            ASSERT_TRUE(line);
            at = chart->mapToPosition(line->at(c.point), line);
            colour = line->color();
            around = line->markerSize() * 1.5;
        }
        const QPoint inView = view.mapFromScene(chart->mapToScene(at));
        // A bar: the colour half way along it. A point: how many pixels
        // around it are drawn (not the white or the grey of the grid).
        const auto look = [&] {
            const QImage image = view.grab().toImage();
            if (around == 0)
                return image.pixelColor(inView).rgb();
            QRgb drawn = 0;
            for (int dy = -int(around); dy <= int(around); ++dy)
                for (int dx = -int(around); dx <= int(around); ++dx)
                    drawn += image.pixelColor(inView + QPoint(dx, dy)).lightnessF() < 0.8;
            return drawn;
        };
        const QRgb before = look();

        MoveAndRest(view, inView);
        ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 2000)) << "shown";
        // A tip that the view's scene hides when the mouse rests goes within 300 ms.
        EXPECT_FALSE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 700)) << "kept while the mouse rests";
        const QStringList lines = QToolTip::text().split('\n');
        EXPECT_TRUE(lines.front().startsWith(QString::fromUtf8(c.tip.front()))) << QToolTip::text().toStdString();
        for (std::size_t i = 1; i < c.tip.size(); ++i)
            EXPECT_TRUE(QToolTip::text().contains(QString::fromUtf8(c.tip[i]))) << c.tip[i] << " in\n" << QToolTip::text().toStdString();
        const QRgb lit = look();
        if (around == 0) {
            EXPECT_EQ(before, colour.rgb()) << "the bar as drawn";
            EXPECT_GT(Lightness(QColor(lit)), Lightness(colour) + 0.1) << "brighter: " << QColor(lit).name().toStdString();
        } else {
            EXPECT_GT(lit, before * 3 / 2) << "the point drawn larger: " << before << " pixels, then " << lit;
        }

        // Off the bars and lines: the plot's top right corner.
        MoveAndRest(view, view.mapFromScene(chart->mapToScene(chart->plotArea().topRight() + QPointF(-3, 3))));
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000)) << QToolTip::text().toStdString();
        EXPECT_EQ(look(), before) << "as it was";
    }
}

// A log axis that labels only the powers of ten shows one or two labels on
// the range of a few kernels: the named ticks give several on a narrow range
// and on a wide one, each where the log axis puts its value.
TEST_F(Charts, TimeAxesLabelSeveralTicksOnANarrowAndAWideRange)
{
    struct Case {
        const char* what;
        std::vector<double> medians;  // ms
    };
    const Case cases[] = {
        {"two kernels close together", {0.113, 0.0287}},
        {"fifteen from 20 µs to 40 ms", {40, 22, 9.3, 4.1, 2.3, 1.4, 0.9, 0.5, 0.3, 0.21, 0.137, 0.113, 0.07, 0.043, 0.02}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lab::LabResults r;
        for (std::size_t i = 0; i < c.medians.size(); ++i)
            r.kernels.push_back(Kernel("k" + std::to_string(i), KernelResult::Kind::builtin, c.medians[i] * 1e-3, 0.02, 1));
        const std::unique_ptr<QChart> chart(lab::MakeTimeChart(r));
        QLogValueAxis* log = nullptr;
        QCategoryAxis* named = nullptr;
        for (QAbstractAxis* axis : chart->axes(Qt::Horizontal)) {
            log = log ? log : qobject_cast<QLogValueAxis*>(axis);
            named = named ? named : qobject_cast<QCategoryAxis*>(axis);
        }
        ASSERT_TRUE(log && named);
        EXPECT_FALSE(log->labelsVisible()) << "one set of labels";
        EXPECT_DOUBLE_EQ(named->min(), std::log10(log->min()));
        EXPECT_DOUBLE_EQ(named->max(), std::log10(log->max()));
        const QStringList labels = named->categoriesLabels();
        EXPECT_GE(labels.size(), 3) << labels.join(' ').toStdString();
        EXPECT_LE(labels.size(), 12) << labels.join(' ').toStdString();
        for (const QString& label : labels) {
            EXPECT_NEAR(named->endValue(label), std::log10(label.toDouble()), 1e-12) << label.toStdString();
            EXPECT_GE(label.toDouble(), log->min());
            EXPECT_LE(label.toDouble(), log->max());
        }
    }
}

// A dashed line through a bar's label makes it hard to read: each label
// stands clear of the floors' lines and of the baseline's, in a chart as
// large as a file's and as small as the window's.
TEST_F(Charts, DashedLinesRunClearOfTheBarsLabels)
{
    const std::pair<const char*, std::function<QChart*()>> charts[] = {
        {"time", [&] { return lab::MakeTimeChart(results); }},
        {"comparison", [] { return Comparison(); }},
    };
    for (const auto& [what, make] : charts)
        for (QSize size : {QSize(1200, 700), QSize(690, 390)}) {
            SCOPED_TRACE(std::string(what) + " at " + std::to_string(size.width()));
            const std::unique_ptr<QChart> chart(make());
            chart->resize(size);
            QGraphicsScene scene;  // laid out as in a view
            scene.addItem(chart.get());
            chart->layout()->activate();
            int rules = 0, labels = 0;
            for (QLineSeries* line : SeriesOf<QLineSeries>(chart.get())) {
                if (line->name().isEmpty() || line->count() != 2)
                    continue;
                ++rules;
                const double x = chart->mapToPosition(line->at(0), line).x();
                for (QGraphicsItem* item : chart->childItems())
                    if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item); text && text->data(0) == "label") {
                        ++labels;
                        const QRectF box = text->mapRectToItem(chart.get(), text->boundingRect());
                        EXPECT_FALSE(box.left() - 1 <= x && x <= box.right() + 1)
                            << line->name().toStdString() << " at " << x << " through " << text->text().toStdString() << " from "
                            << box.left() << " to " << box.right();
                    }
            }
            EXPECT_GT(rules, 0);
            EXPECT_GT(labels, 0);
            scene.removeItem(chart.get());
        }
}

// ---- files

class ChartFiles : public Charts {
protected:
    fs::path folder = fs::temp_directory_path() / ("quorvex-charts-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(folder); }
    void TearDown() override { fs::remove_all(folder); }
};

struct SvgContents {
    std::map<QString, int> rectsByFill;  // <rect> elements by the fill of the group they are in
    std::set<QString> strokes;           // stroke colours of the lines (polylines, paths)
    QStringList texts;
    bool wellFormed = false;
    QSize size;
};

SvgContents ReadSvg(const fs::path& path)
{
    QFile file(QString::fromStdString(path.string()));
    SvgContents svg;
    if (!file.open(QIODevice::ReadOnly))
        return svg;
    QXmlStreamReader xml(&file);
    std::vector<QString> fills{QString()}, strokes{QString()};
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto a = xml.attributes();
            fills.push_back(a.hasAttribute("fill") ? a.value("fill").toString() : fills.back());
            strokes.push_back(a.hasAttribute("stroke") ? a.value("stroke").toString() : strokes.back());
            if (xml.name() == QLatin1String("svg"))
                svg.size = QSize(a.value("width").toString().remove("mm").toInt(), a.value("height").toString().remove("mm").toInt());
            else if (xml.name() == QLatin1String("rect"))
                ++svg.rectsByFill[fills.back()];
            else if (xml.name() == QLatin1String("polyline") || xml.name() == QLatin1String("path"))
                svg.strokes.insert(strokes.back());
            else if (xml.name() == QLatin1String("text"))
                svg.texts << xml.readElementText(QXmlStreamReader::IncludeChildElements).simplified(), fills.pop_back(),
                    strokes.pop_back();
        } else if (xml.isEndElement()) {
            fills.pop_back();
            strokes.pop_back();
        }
    }
    svg.wellFormed = !xml.hasError();
    return svg;
}

TEST_F(ChartFiles, SvgHoldsABarPerCorrectKernelTheFloorAndTheTexts)
{
    std::unique_ptr<QChart> chart(lab::MakeTimeChart(results));
    const fs::path path = folder / "time.svg";
    std::string why;
    ASSERT_TRUE(lab::WriteChartFile(chart.get(), path.string(), {1200, 700}, why)) << why;
    const SvgContents svg = ReadSvg(path);
    ASSERT_TRUE(svg.wellFormed);
    // Four plain bars and the fastest in its own colour; the legend's marker is
    // one more of the plain colour.
    EXPECT_EQ(svg.rectsByFill.at("#4878a8"), 5 + 1);
    EXPECT_EQ(svg.rectsByFill.at("#d87a20"), 1);
    EXPECT_TRUE(svg.strokes.count("#b03030")) << "the floor's line";
    EXPECT_TRUE(svg.strokes.count("#2e8b57")) << "the floor over threads' line";
    const QString all = svg.texts.join('\n');
    for (const char* text : {"run-basic", "sse2", "avx2", "threaded", "copy", "1.20× floor", "20.26× floor",
                             "0.99× floor · fastest", "Median time per kernel", "floor: copy × 1.5"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(text))) << text << " in\n" << all.toStdString();
    EXPECT_FALSE(svg.texts.contains("run-broken")) << "a WRONG kernel has no bar";
}

TEST_F(ChartFiles, PngIsExactlyTheSizeAsked)
{
    std::unique_ptr<QChart> chart(lab::MakeSweepChart(results));
    for (QSize size : {QSize(1200, 700), QSize(641, 377)}) {
        const fs::path path = folder / "sweep.png";
        std::string why;
        ASSERT_TRUE(lab::WriteChartFile(chart.get(), path.string(), size, why)) << why;
        const QImage image(QString::fromStdString(path.string()));
        EXPECT_EQ(image.size(), size);
        // Drawn, not blank: some pixels are the first line's colour.
        int coloured = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                coloured += image.pixelColor(x, y) == QColor(0x48, 0x78, 0xa8);
        EXPECT_GT(coloured, 50);
    }
}

TEST_F(ChartFiles, AChartShownInAViewIsWrittenAtTheFilesSizeAndStaysInTheView)
{
    QChartView view(lab::MakeTimeChart(results));
    view.resize(500, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.chart()->size().toSize() == QSize(500, 300); }));
    const fs::path path = folder / "shown.png";
    std::string why;
    ASSERT_TRUE(lab::WriteChartFile(view.chart(), path.string(), {900, 400}, why)) << why;
    EXPECT_EQ(QImage(QString::fromStdString(path.string())).size(), QSize(900, 400));
    EXPECT_EQ(view.chart()->scene(), view.scene());
    EXPECT_EQ(view.chart()->size().toSize(), QSize(500, 300));
}

TEST_F(ChartFiles, AFileThatCannotBeWrittenIsReportedAndLeavesNothing)
{
    std::unique_ptr<QChart> chart(lab::MakeTimeChart(results));
    struct Case {
        fs::path path;
        const char* why;
    };
    const Case cases[] = {
        {folder / "missing" / "time.svg", "cannot write"},
        {folder / "time.gif", "unknown chart format '.gif': use .svg or .png"},
        {folder / "time", "unknown chart format"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(lab::WriteChartFile(chart.get(), c.path.string(), {800, 600}, why)) << c.path;
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_FALSE(fs::exists(c.path));
    }
    EXPECT_TRUE(fs::is_empty(folder)) << "no temporary file left";
}

// A PNG chart near the end of the address space, in a child under a limit
// of what it has mapped and `room` more: refused in a line of ours when its
// pixels do not fit, without Qt's QPainter warnings, and drawn when they do
// with little to spare, where Qt's raster engine would otherwise wait for
// ever on pool threads that cannot start.
TEST_F(ChartFiles, APngNearTheEndOfTheMemoryIsRefusedInWordsOrDrawnNeverHung)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer maps its own memory: a limit on the address space stops it first";
#endif
    constexpr std::size_t kMB = std::size_t{1} << 20;
    const QSize size(4000, 4000);  // 61 MB of pixels
    struct Case {
        std::size_t room;
        bool drawn;
        const char* why;
    };
    const Case cases[] = {
        {40 * kMB, false, "not enough memory for a 4000 x 4000 chart (61 MB as pixels)"},
        {(61 + 48) * kMB, true, ""},
    };
    std::unique_ptr<QChart> chart(lab::MakeTimeChart(results));
    for (const Case& c : cases) {
        const fs::path path = folder / "big.png";
        // The child has only the thread that forks: the pool's threads are
        // ended here first, or it would count on threads it does not have.
        QThreadPool::globalInstance()->waitForDone();
        const testing_support::ChildOutcome outcome = testing_support::RunInChild([&] {
            ::alarm(20);  // a hang fails the child
            // One malloc arena for every thread: a thread that would make an
            // arena of its own reserves 64 MB of address space or not as the
            // threads happen to meet, and the room asked for would vary by that.
            ::mallopt(M_ARENA_MAX, 1);
            static QStringList warnings;
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { warnings << text; });
            long pages = 0;
            std::ifstream("/proc/self/statm") >> pages;
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages * ::sysconf(_SC_PAGESIZE)) + c.room;
            if (::setrlimit(RLIMIT_AS, &limit) != 0)
                return false;
            std::string why;
            const bool drawn = lab::WriteChartFile(chart.get(), path.string(), size, why);
            EXPECT_EQ(drawn, c.drawn) << why;
            EXPECT_EQ(why, c.drawn ? "" : "cannot write " + path.string() + ": " + c.why);
            EXPECT_EQ(warnings, QStringList()) << warnings.join('\n').toStdString();
            return true;
        });
        ASSERT_TRUE(outcome.ran) << outcome.why;
        EXPECT_TRUE(outcome.passed) << c.room / kMB << " MB to spare";
        EXPECT_EQ(fs::exists(path), c.drawn);
        if (c.drawn) {
            EXPECT_EQ(QImage(QString::fromStdString(path.string())).size(), size);
        }
        fs::remove(path);
    }
}

TEST_F(ChartFiles, ARunChoosesTheChartThatShowsWhatItMeasured)
{
    struct Case {
        bool sweep, saturation;
        std::vector<std::string> named, images;  // --inputs, --images
        std::size_t inputs;                        // in the results
        lab::ChartKind kind;
    };
    const Case cases[] = {
        {true, true, {"random", "zeros", "full"}, {}, 3, lab::ChartKind::sweep},
        {false, true, {"random", "zeros", "full"}, {}, 3, lab::ChartKind::saturation},
        {false, false, {"patterns", "random"}, {}, 2, lab::ChartKind::inputs},
        {false, false, {}, {"a.png", "b.png"}, 3, lab::ChartKind::inputs},
        {false, false, {}, {}, 2, lab::ChartKind::time},  // the default inputs: a plain run
        {false, false, {"random"}, {}, 1, lab::ChartKind::time},
        {false, false, {}, {}, 0, lab::ChartKind::time},
    };
    for (const Case& c : cases) {
        lab::LabOptions o;
        o.sweep = c.sweep;
        o.saturationSweep = c.saturation;
        o.inputs = c.named;
        o.images = c.images;
        results.inputs.resize(c.inputs);
        EXPECT_EQ(lab::ChooseChart(o, results), c.kind) << c.sweep << c.saturation << c.named.size() << c.inputs;
    }
    results = Fixture();
    lab::LabOptions o;
    o.inputs = {"patterns", "random"};
    o.chart = (folder / "run.svg").string();
    o.chartWidth = 900;
    o.chartHeight = 500;
    std::string why;
    ASSERT_TRUE(lab::ExportChart(o, results, why)) << why;
    EXPECT_EQ(ReadSvg(folder / "run.svg").texts.filter("Median time per input").size(), 1);
}

}  // namespace

namespace {

// In a chart as narrow as the window's, every kernel keeps its whole name:
// a row of bars labelled "..." tells a learner nothing.
TEST_F(ChartFiles, NarrowChartsKeepTheKernelsWholeNames)
{
    // The lab's own names, each a correct kernel like the fixture's first.
    const lab::KernelResult model = results.kernels.front();
    results.kernels.clear();
    for (const char* name : {"Run Basic", "Run Optimise", "Run Asm", "Run MMX", "basic-O0", "optimise-O0",
                             "basic-O3-v3", "optimise-O3-v3", "optimise-vectorised", "sse2", "avx2", "threaded"}) {
        results.kernels.push_back(model);
        results.kernels.back().name = name;
    }
    const std::pair<const char*, QChart* (*)(const lab::LabResults&)> charts[] = {
        {"time", lab::MakeTimeChart}, {"inputs", lab::MakeInputsChart}};
    for (const auto& [what, make] : charts) {
        SCOPED_TRACE(what);
        QChartView view(make(results));
        view.resize(690, 390);  // the chart's share of the lab window
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        QCoreApplication::processEvents();
        QStringList texts;
        for (QGraphicsItem* item : view.scene()->items())
            if (auto* text = dynamic_cast<QGraphicsTextItem*>(item))
                texts << text->toPlainText();
        const QString all = texts.join('\n');
        for (const char* name : {"Run Optimise", "optimise-vectorised", "avx2"})
            EXPECT_TRUE(texts.contains(QString::fromUtf8(name))) << name << " in\n" << all.toStdString();
    }
}

}  // namespace
