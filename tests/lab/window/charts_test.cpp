// The lab's charts hold the figures of the results they are made from: each
// bar, whisker, line, rule and label where the results put it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChartView>
#include <QFontInfo>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QHorizontalBarSeries>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QScatterSeries>
#include <QTest>

#include "lab/report/compare.h"
#include "lab/report/sample_results.h"
#include "lab/window/charts.h"
#include "chart_fixture.h"

namespace fs = std::filesystem;

namespace {

using namespace chart_test;

// Reads the finished chart back through the fixture's helpers and holds it against the results it
// was made from. A bar's index in its set, its category's index and its height on the vertical
// axis are the same number, which is what lets a bar or a whisker be traced back to its kernel by
// name.
TEST_F(Charts, TimeChartHasABarPerCorrectKernelAtItsMedianWithItsIntervalAndRatio)
{
    std::unique_ptr<QChart> chart(lab::MakeTimeChart(results));
    chart->resize(1200, 700);
    const auto bars = SeriesOf<QHorizontalBarSeries>(chart.get());
    ASSERT_EQ(bars.size(), 1u);
    ASSERT_EQ(bars[0]->count(), 1);
    // Taken after the count of one is asserted, so front() has a set to return.
    const QBarSet* set = bars[0]->barSets().front();
    QBarCategoryAxis* categories = Categories(chart.get());
    ASSERT_TRUE(categories);
    // Read from the top down in the results' order: the bottom category is the last.
    EXPECT_EQ(categories->categories(), (QStringList{"copy-threads", "copy", "threaded", "avx2", "sse2", "run-basic"}));
    // Asserted rather than expected: the loop below uses one index for both the set and the
    // categories.
    ASSERT_EQ(set->count(), categories->count());
    for (int i = 0; i < set->count(); ++i) {
        const KernelResult& k = ByName(results, categories->at(i));
        // Summaries are in seconds and this axis is in milliseconds, hence the 1e3, here and for
        // the interval's ends.
        EXPECT_DOUBLE_EQ(set->at(i), k.timing.summary.median * 1e3) << k.name;
        EXPECT_EQ(set->isBarSelected(i), k.fastest) << k.name << ": the fastest is marked, and only it";
    }

    const auto whiskers = Whiskers(chart.get());
    // A whisker for each of the six drawn bars.
    ASSERT_EQ(whiskers.size(), 6u);
    for (QLineSeries* w : whiskers) {
        // A whisker's third point lies at the height of its bar, so rounding its y gives the
        // category's index. The exact comparison two lines on then shows that the point is on the
        // middle of the bar, not merely nearer to it than to the next.
        const int at = static_cast<int>(std::lround(w->at(2).y()));
        const KernelResult& k = ByName(results, categories->at(at));
        EXPECT_DOUBLE_EQ(w->at(2).y(), at) << "on its bar";
        EXPECT_DOUBLE_EQ(XRange(w).first, k.timing.summary.ciLow * 1e3) << k.name;
        EXPECT_DOUBLE_EQ(XRange(w).second, k.timing.summary.ciHigh * 1e3) << k.name;
    }

    // Sorted because the order in which the chart holds its labels does not matter here. The
    // expected list has to be in sorted order too, so a new label goes in at its sorted place, not
    // at its bar's.
    QStringList labels = Texts(chart.get(), "label");
    labels.sort();
    // A label's ratio is the kernel's median over its floor. The copy's 0.076 ms × 1.5 is a floor
    // of 0.114 ms, and avx2's 0.113 ms over that is 0.99. The two copies are what the floors are
    // made from, so they show their plain times.
    EXPECT_EQ(labels, (QStringList{QString::fromUtf8("0.045 ms"), QString::fromUtf8("0.076 ms"),
                                   QString::fromUtf8("0.90× floor over threads"), QString::fromUtf8("0.99× floor · fastest"),
                                   QString::fromUtf8("1.20× floor"), QString::fromUtf8("20.26× floor")}));
    // The kernels left out of the bars are named with the reason, so a missing bar is explained on
    // the chart itself.
    EXPECT_EQ(Texts(chart.get(), "note"), QStringList{"Not drawn: run-broken (WRONG), avx512bw (skipped)"});
    QStringList titles;
    // The titles are joined because the chart may have more than one horizontal axis, and it is
    // enough that one of them names the unit.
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
    // QColor has no operator<, so the set orders colours by their rgba value. The comparator's
    // type is a function pointer, so the lambda has to be passed in: a default-made one would be
    // null and crash at the first comparison.
    std::set<QColor, bool (*)(const QColor&, const QColor&)> colours(
        [](const QColor& a, const QColor& b) { return a.rgba() < b.rgba(); });
    for (const Case& c : cases) {
        QLineSeries* line = Named(chart.get(), QString::fromUtf8(c.line));
        ASSERT_TRUE(line) << c.line;
        ASSERT_EQ(line->count(), 2);
        // Equal x at both ends makes the line vertical, so either end can stand for the floor in
        // the checks below.
        EXPECT_DOUBLE_EQ(line->at(0).x(), line->at(1).x());
        for (const char* name : c.kernels) {
            const KernelResult& k = ByName(results, name);
            // The ratio is median over floor, so median over ratio gives the floor back: 0.113 ms
            // over about 0.991 is 0.114 ms. The division rounds, hence a tolerance instead of
            // equality. A kernel listed in a case must have a vsFloor, since it is dereferenced
            // here.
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
    // Two lines went in, so two distinct colours mean that neither line borrowed the other's.
    EXPECT_EQ(colours.size(), 2u) << "a colour each";
}

// Each process's median is a dot on its kernel's bar, within the bar's
// height and each at a height of its own, the first highest; a kernel
// measured in one process has none, and a run measured in one process has no
// dots at all, nor their legend. No dot is under a bar's label, at the size
// of a file and of the window.
TEST(ProcessDots, EachProcesssMedianIsADotOnItsKernelsBarClearOfTheLabels)
{
    struct Case {
        const char* what;
        // A kernel absent from the map is given an empty list below, so the third case, with an
        // empty map, is a run without any process medians.
        std::map<QString, std::vector<double>> medians;  // seconds, by kernel; the others none
    };
    const Case cases[] = {
        {"the sample run: two processes on the threaded kernel", {{"avx2-threads", {0.97e-4, 1.03e-4}}}},
        // The copy's slowest process beyond its interval: its label moves past the dot.
        {"five on avx2, three on the copy",
         {{"avx2", {1.9e-4, 2.3e-4, 2.0e-4, 1.95e-4, 2.05e-4}}, {"copy", {1.4e-4, 1.5e-4, 1.8e-4}}}},
        {"one process", {}},
    };
    for (const Case& c : cases)
        for (QSize size : {QSize(1200, 700), QSize(690, 390)}) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(size.width()));
            // Made afresh for each case and size, since the loop below overwrites the process
            // medians.
            lab::LabResults r = lab_sample::FullResults();
            std::size_t count = 0;
            for (KernelResult& k : r.kernels) {
                const auto given = c.medians.find(QString::fromStdString(k.name));
                // Replaces whatever medians the sample holds, so that the case alone decides which
                // bars have dots and count is the exact number to expect.
                k.timing.processMedians = given == c.medians.end() ? std::vector<double>{} : given->second;
                count += k.timing.processMedians.size();
            }
            const std::unique_ptr<QChart> chart(lab::MakeTimeChart(r));
            chart->resize(size);
            QGraphicsScene scene;  // laid out as in a view
            scene.addItem(chart.get());
            // Lays the chart out now instead of when an event loop next runs. The label and dot
            // positions compared below are read straight after, and would otherwise be those from
            // before the resize.
            chart->layout()->activate();
            const auto dots = SeriesOf<QScatterSeries>(chart.get());
            QStringList legend;
            for (QLegendMarker* marker : chart->legend()->markers())
                legend << marker->label();
            // The legend speaks of processes exactly when there are dots to explain, so both
            // directions are checked at once.
            EXPECT_EQ(legend.join('|').contains("process"), count > 0) << legend.join('|').toStdString();
            if (count == 0) {
                EXPECT_TRUE(dots.empty());
                // A scene owns the items added to it and deletes them with itself. Taking the
                // chart out hands it back to the unique_ptr before both go out of scope, so that
                // it is deleted once.
                scene.removeItem(chart.get());
                continue;
            }
            ASSERT_EQ(dots.size(), 1u);
            // One series carries the dots of all the kernels, so its length is the sum of their
            // medians.
            ASSERT_EQ(static_cast<std::size_t>(dots[0]->count()), count);
            const QBarCategoryAxis* categories = Categories(chart.get());
            std::map<QString, std::vector<QPointF>> on;  // the dots on each bar, in order
            for (const QPointF& p : dots[0]->points()) {
                // A dot's height is its bar's index plus a small offset, so rounding finds the
                // bar: 3.2 is on bar 3, 0.2 above its middle. The index is checked before it is
                // used to look up a category.
                const int at = static_cast<int>(std::lround(p.y()));
                ASSERT_TRUE(at >= 0 && at < categories->count());
                EXPECT_LT(std::abs(p.y() - at), 0.3) << "within the bar's height";
                on[categories->at(at)].push_back(p);
            }
            // As many bars with dots as kernels in the case: a dot on the bar of a kernel without
            // medians would add an entry.
            ASSERT_EQ(on.size(), c.medians.size());
            for (const auto& [kernel, medians] : c.medians) {
                SCOPED_TRACE(kernel.toStdString());
                // Looking up a kernel that got no dots adds an empty list, which the size check
                // below then reports.
                const std::vector<QPointF>& points = on[kernel];
                ASSERT_EQ(points.size(), medians.size());
                for (std::size_t j = 0; j < points.size(); ++j) {
                    // Dots keep the order of the processes, and their seconds become the axis's
                    // milliseconds: 0.97e-4 s is drawn at 0.097.
                    EXPECT_DOUBLE_EQ(points[j].x(), medians[j] * 1e3) << "process " << j + 1;
                    if (j > 0) {
                        // The vertical axis grows upwards, so a later process, drawn lower, has
                        // the smaller y.
                        EXPECT_LT(points[j].y(), points[j - 1].y()) << "below the one before";
                    }
                }
            }
            // The marker's size is its width in pixels, so half of it is the radius. The dot is
            // then tested as the square around it, which is slightly stricter than the round mark.
            const double radius = dots[0]->markerSize() / 2;
            for (const QPointF& p : dots[0]->points()) {
                // Turns the dot's value into a position in the chart's own coordinates. The
                // label's rectangle is mapped to the chart as well, so that the two can be
                // compared.
                const QPointF centre = chart->mapToPosition(p, dots[0]);
                const QRectF dot(centre - QPointF(radius, radius), centre + QPointF(radius, radius));
                for (QGraphicsItem* item : chart->childItems())
                    if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item); text && text->data(0) == "label") {
                        EXPECT_FALSE(text->mapRectToItem(chart.get(), text->boundingRect()).intersects(dot))
                            << text->text().toStdString() << " over the dot at " << p.x();
                    }
            }
            scene.removeItem(chart.get());
        }
}

// With the other kernels skipped, avx2's bar alone is left and the longest time falls below a
// millisecond. The same median that is 0.113 on the millisecond axis then has to be drawn as 113.
TEST_F(Charts, TimesBelowAMillisecondAreInMicroseconds)
{
    for (KernelResult& k : results.kernels)
        if (k.name != "avx2")
            k.status = KernelResult::Status::skipped;
    std::unique_ptr<QChart> chart(lab::MakeTimeChart(results));
    const QBarSet* set = SeriesOf<QHorizontalBarSeries>(chart.get()).front()->barSets().front();
    // The value is checked along with the title: a changed title over unchanged lengths would be
    // wrong a thousandfold.
    EXPECT_DOUBLE_EQ(set->at(0), 113);
    QStringList titles;
    for (QAbstractAxis* axis : chart->axes(Qt::Horizontal))
        titles << axis->titleText();
    EXPECT_TRUE(titles.join('|').contains(QString::fromUtf8("(µs)"))) << titles.join('|').toStdString();
}

// The curves are found by name and compared point for point with the sweep, in the order of the
// results. The cache rules have no name, so they are recognised by their shape instead.
TEST_F(Charts, SweepChartHasALinePerKernelAndTheCachesAsLabelledRules)
{
    std::unique_ptr<QChart> chart(lab::MakeSweepChart(results));
    chart->resize(1200, 700);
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
    // A rule is a nameless line of two points at the same x. The set drops the order in which the
    // rules were added.
    for (QLineSeries* line : SeriesOf<QLineSeries>(chart.get()))
        if (line->name().isEmpty() && line->count() == 2 && line->at(0).x() == line->at(1).x())
            rules.insert(line->at(0).x());
    // In bytes, the axis's unit, while the labels below round to the larger unit: 1280 KiB over
    // 1024 is the 1.25 MiB of L2.
    EXPECT_EQ(rules, (std::set<double>{48 * 1024, 1280 * 1024, 30 * 1024 * 1024}));
    QStringList labels = Texts(chart.get(), "label");
    labels.sort();
    EXPECT_EQ(labels, (QStringList{"L1 48 KiB", "L2 1.25 MiB", "L3 30 MiB"}));

    // The bytes are named on an axis of log 2 of them, over the same span.
    QLogValueAxis* bytes = nullptr;
    QCategoryAxis* named = nullptr;
    for (QAbstractAxis* axis : chart->axes(Qt::Horizontal)) {
        // Keeps the first axis of each type, since the chart's axes can be told apart by their
        // class and not by their place in the list.
        bytes = bytes ? bytes : qobject_cast<QLogValueAxis*>(axis);
        named = named ? named : qobject_cast<QCategoryAxis*>(axis);
    }
    ASSERT_TRUE(bytes && named);
    EXPECT_DOUBLE_EQ(named->min(), std::log2(bytes->min()));
    EXPECT_DOUBLE_EQ(named->max(), std::log2(bytes->max()));
    EXPECT_EQ(named->categoriesLabels(),
              (QStringList{"1 KiB", "4 KiB", "16 KiB", "64 KiB", "256 KiB", "1 MiB", "4 MiB", "16 MiB", "64 MiB"}));
    // Positions on the named axis are exponents: 1 KiB is 2 to the 10th bytes and 1 MiB 2 to the
    // 20th. The labels go up fourfold, so neighbours are 2 apart.
    EXPECT_DOUBLE_EQ(named->endValue("1 KiB"), 10);
    EXPECT_DOUBLE_EQ(named->endValue("1 MiB"), 20);
}

// Swept on several inputs: a line a kernel and input, named for both; a
// kernel keeps its colour on every input, and each input has its own stroke.
TEST_F(Charts, SweepChartHasALinePerKernelAndInputEachInputInItsOwnStroke)
{
    // Copied before the sweep is cleared, as the loop below rebuilds it from these points, once
    // for each input.
    const std::vector<lab::SweepPoint> one = results.sweep;
    results.sweep.clear();
    for (const char* input : {"patterns", "random"})
        for (lab::SweepPoint p : one) {
            p.input = input;
            // The random input gets half the speed, so that the two curves of a kernel differ and
            // a line drawn from the wrong input's points would be caught.
            p.gigabytesPerSecond *= input[0] == 'r' ? 0.5 : 1;
            results.sweep.push_back(p);
        }
    std::unique_ptr<QChart> chart(lab::MakeSweepChart(results));
    std::map<QString, QLineSeries*> lines;
    for (const char* kernel : {"avx2", "sse2"})
        for (const char* input : {"patterns", "random"}) {
            const QString name = QString("%1 on %2").arg(kernel, input);
            QLineSeries* line = Named(chart.get(), name);
            ASSERT_TRUE(line) << name.toStdString();
            QList<QPointF> expected;
            for (const lab::SweepPoint& p : results.sweep)
                if (p.kernel == kernel && p.input == input)
                    expected.append({p.bytes, p.gigabytesPerSecond});
            EXPECT_EQ(line->points(), expected) << name.toStdString();
            lines[name] = line;
        }
    EXPECT_EQ(Named(chart.get(), "avx2"), nullptr) << "with several inputs no line is of a kernel alone";
    for (const char* kernel : {"avx2", "sse2"}) {
        // Colour tells the kernel and stroke tells the input, so the pens of one kernel must agree
        // in the first and differ in the second.
        const QPen first = lines[QString(kernel) + " on patterns"]->pen();
        const QPen second = lines[QString(kernel) + " on random"]->pen();
        EXPECT_EQ(first.color(), second.color()) << kernel;
        EXPECT_EQ(first.style(), Qt::SolidLine) << kernel;
        EXPECT_EQ(second.style(), Qt::DashLine) << kernel;
    }
    EXPECT_NE(lines["avx2 on patterns"]->pen().color(), lines["sse2 on patterns"]->pen().color());
    // The legend names each kernel once, by its colour; a note says each input's stroke.
    EXPECT_EQ(Texts(chart.get(), "note"), QStringList{"Lines by input: solid: patterns, dashed: random"});
    // The view takes ownership of the chart, so the unique_ptr lets go of it here. From this point
    // the chart is reached through the view.
    QChartView view(chart.release());
    view.resize(1200, 700);
    view.show();
    // Which markers are visible is read once the window is exposed, when the legend has been laid
    // out as a user sees it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QStringList legend;
    for (QLegendMarker* marker : view.chart()->legend()->markers())
        if (marker->isVisible())
            legend << marker->label();
    // Four lines but two visible entries: the markers of a kernel's further inputs are hidden, not
    // removed, which is why the loop filters on isVisible.
    EXPECT_EQ(legend, (QStringList{"avx2", "sse2"}));
}

// Each swept kernel with a predicted cycles a pixel has its compute roof
// across the plot at its bytes a pixel x the run's clock over the
// prediction, thinner than the curves and broken, in its curves' colour and
// named in the legend; avx2, without a prediction, has none. The copy's
// curve is named the memory roof. A roof far above every curve is named in
// the note, not drawn, so that the curves keep the plot.
TEST(SweepRoofs, EachPredictedKernelHasItsComputeRoofInItsColour)
{
    lab::LabResults r = lab_sample::FullResults();
    // The run's clock is the mean of two readings, 2956.875 MHz.
    const double clockMHz = (3012.5 + 2901.25) / 2;
    const struct {
        const char* kernel;
        double predicted;
    } roofs[] = {{"Run Basic", 3.0}, {"avx2-threads", 1.375}};
    std::unique_ptr<QChart> chart(lab::MakeSweepChart(r));
    chart->resize(1200, 700);
    QLogValueAxis* bytes = nullptr;
    for (QAbstractAxis* axis : chart->axes(Qt::Horizontal))
        bytes = bytes ? bytes : qobject_cast<QLogValueAxis*>(axis);
    ASSERT_TRUE(bytes);
    for (const auto& expected : roofs) {
        SCOPED_TRACE(expected.kernel);
        const QString name = QString::fromUtf8(expected.kernel) + "'s compute roof";
        QLineSeries* roof = Named(chart.get(), name);
        ASSERT_TRUE(roof);
        ASSERT_EQ(roof->count(), 2);
        // Three bytes a pixel × the clock over the predicted cycles a pixel, in GB/s. Run Basic: 3
        // × 2956.875e6 / 3.0 / 1e9 = 2.957. avx2-threads: the same over 1.375, about 6.45, which
        // is still near enough to the curves to be drawn.
        const double gigabytesPerSecond = 3 * clockMHz * 1e6 / expected.predicted / 1e9;
        for (const QPointF& at : roof->points())
            EXPECT_NEAR(at.y(), gigabytesPerSecond, 1e-12);
        // The roof does not depend on the size, so it runs level from one end of the byte axis to
        // the other.
        EXPECT_DOUBLE_EQ(roof->at(0).x(), bytes->min());
        EXPECT_DOUBLE_EQ(roof->at(1).x(), bytes->max());
        QLineSeries* curve = Named(chart.get(), QString::fromUtf8(expected.kernel) + " on patterns");
        ASSERT_TRUE(curve);
        EXPECT_EQ(roof->pen().color(), curve->pen().color());
        EXPECT_LT(roof->pen().widthF(), curve->pen().widthF());
        EXPECT_NE(roof->pen().style(), Qt::SolidLine);
        const auto markers = chart->legend()->markers(roof);
        ASSERT_EQ(markers.size(), 1);
        EXPECT_EQ(markers.front()->label(), name);
    }
    EXPECT_FALSE(Named(chart.get(), "avx2's compute roof"));
    QLineSeries* copy = Named(chart.get(), "copy on patterns");
    ASSERT_TRUE(copy);
    // The legend's text differs from the series' name here: the series is still found as "copy on
    // patterns", while its marker says what the curve means.
    EXPECT_EQ(chart->legend()->markers(copy).front()->label(), "copy: the memory roof");
    EXPECT_EQ(Texts(chart.get(), "note"), QStringList{"Lines by input: solid: patterns, dashed: random"});

    for (lab::KernelResult& k : r.kernels)
        if (k.name == "avx2-threads")
            k.why->predictedCyclesPerPixel = 0.0625;  // 142 GB/s, far over the curves' 5.5
    // Resetting deletes the first chart, so the axis and series pointers taken from it above must
    // not be used from here on.
    chart.reset(lab::MakeSweepChart(r));
    EXPECT_FALSE(Named(chart.get(), "avx2-threads's compute roof"));
    EXPECT_TRUE(Named(chart.get(), "Run Basic's compute roof"));
    EXPECT_EQ(Texts(chart.get(), "note"),
              QStringList{"Lines by input: solid: patterns, dashed: random\n"
                          "Above the chart: avx2-threads's compute roof at 142 GB/s"});

    // Eight kernels more, each with its roof: the legend names the kernels
    // alone, and the note says what the thin lines are.
    for (int i = 0; i < 8; ++i) {
        // Copied by value, since the push_back below can move the vector's storage. The first
        // kernel is used because it has a prediction to overwrite.
        lab::KernelResult k = r.kernels.front();
        k.name = "kernel " + std::to_string(i);
        // Predictions from 3.0 up to 4.75 for i = 7, so that the new kernels have roofs at
        // different heights.
        k.why->predictedCyclesPerPixel = 3.0 + i * 0.25;
        r.kernels.push_back(k);
        lab::SweepPoint p = r.sweep.front();
        // One point is enough to make the kernel a swept one, with a curve and a roof of its own.
        p.kernel = k.name;
        r.sweep.push_back(p);
    }
    QChartView view(lab::MakeSweepChart(r));
    view.resize(1200, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_TRUE(Named(view.chart(), "kernel 7's compute roof")) << "drawn";
    QStringList legend;
    for (QLegendMarker* marker : view.chart()->legend()->markers())
        if (marker->isVisible())
            legend << marker->label();
    // The eight added here and the sample's own four: Run Basic, avx2, avx2-threads and the copy.
    EXPECT_EQ(legend.size(), 12) << legend.join(", ").toStdString();
    EXPECT_FALSE(legend.join(" ").contains("roof:") || legend.join(" ").contains("compute roof"))
        << legend.join(", ").toStdString();
    EXPECT_TRUE(Texts(view.chart(), "note").join("").contains(
        "Thin broken lines: each routine's compute roof (the model's prediction), in its colour"));
}

TEST_F(Charts, ComparisonChartHasEachRatioWithItsIntervalAndVerdict)
{
    // Made by hand, verdicts included, so this tests the drawing and not the judging. The
    // intervals fit the verdicts: avx2's lies above 1, sse2's below it, and the copy's spans it.
    lab::Comparison c;
    c.kernels = {{"avx2", {1.043, 1.021, 1.07}, {}, lab::KernelComparison::Verdict::slower},
                 {"sse2", {0.962, 0.93, 0.99}, {}, lab::KernelComparison::Verdict::faster},
                 {"copy", {1.004, 0.97, 1.05}, {}, lab::KernelComparison::Verdict::same}};
    std::unique_ptr<QChart> chart(lab::MakeComparisonChart(c));
    chart->resize(1200, 700);
    const QBarSet* set = SeriesOf<QHorizontalBarSeries>(chart.get()).front()->barSets().front();
    QBarCategoryAxis* categories = Categories(chart.get());
    // The reverse of the order given, because the first category is drawn at the bottom and the
    // chart is read from the top.
    EXPECT_EQ(categories->categories(), (QStringList{"copy", "sse2", "avx2"}));
    const auto ratioOf = [&](const QString& name) {
        // Expects the name of one of the comparison's kernels, as the result of the search is used
        // directly.
        return std::find_if(c.kernels.begin(), c.kernels.end(), [&](auto& k) { return QString::fromStdString(k.name) == name; })->ratio;
    };
    for (int i = 0; i < set->count(); ++i)
        EXPECT_DOUBLE_EQ(set->at(i), ratioOf(categories->at(i)).value);
    for (QLineSeries* w : Whiskers(chart.get())) {
        // As in the time chart, the height of a whisker's third point gives the index of its
        // category.
        const lab::Ratio r = ratioOf(categories->at(static_cast<int>(std::lround(w->at(2).y()))));
        EXPECT_EQ(XRange(w), std::make_pair(r.low, r.high));
    }
    QLineSeries* one = Named(chart.get(), "the baseline (1.0)");
    ASSERT_TRUE(one);
    EXPECT_DOUBLE_EQ(one->at(0).x(), 1);
    EXPECT_DOUBLE_EQ(one->at(1).x(), 1);
    QStringList labels = Texts(chart.get(), "label");
    labels.sort();
    // Two decimals and the verdict: 1.043 is shown as 1.04×, 0.962 as 0.96×.
    EXPECT_EQ(labels, (QStringList{QString::fromUtf8("0.96× · faster"), QString::fromUtf8("1.00× · same"),
                                   QString::fromUtf8("1.04× · slower")}));
}

// A loop's points are its offsets against vsAligned, its time relative to the aligned one, in the
// order of the results.
TEST_F(Charts, PlacementChartHasALineForEachLoopOverTheOffsets)
{
    std::unique_ptr<QChart> chart(lab::MakePlacementChart(results));
    chart->resize(1200, 700);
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
    // A kernel that hung has no timings on the inputs. It must get no category, yet still be named
    // in the note.
    KernelResult hung;
    hung.name = "sleepy";
    hung.kind = KernelResult::Kind::user;
    hung.status = KernelResult::Status::hung;
    results.kernels.push_back(hung);
    std::unique_ptr<QChart> chart(lab::MakeInputsChart(results));
    chart->resize(1200, 700);
    auto* bars = SeriesOf<QHorizontalBarSeries>(chart.get()).front();
    QBarCategoryAxis* categories = Categories(chart.get());
    ASSERT_EQ(bars->count(), 3);
    ASSERT_EQ(categories->categories(), (QStringList{"copy", "avx2", "sse2", "run-basic"}));
    // The value where the axis begins, so a bar of this value has no length. It is read as a
    // property because QAbstractAxis has no min() of its own.
    const double none = chart->axes(Qt::Horizontal).front()->property("min").toDouble();
    // A group of bars is barWidth high in units of categories, shared equally by the three inputs.
    const double each = bars->barWidth() / 3;
    std::size_t whiskers = 0;
    const auto all = Whiskers(chart.get());
    // Sets from the lowest bar of a group up: the inputs from the last, so
    // that a group reads down in the order of the inputs, as the legend reads
    // across.
    for (int j = 0; j < 3; ++j) {
        const QBarSet* set = bars->barSets()[j];
        // Turns the set's place into the input's: set 0, the lowest bar, is input 2, and set 2 is
        // input 0.
        const std::size_t input = static_cast<std::size_t>(2 - j);
        EXPECT_EQ(set->label().toStdString(), results.inputs[input].name);
        for (int i = 0; i < set->count(); ++i) {
            const lab::InputTiming& t = ByName(results, categories->at(i)).inputs[input];
            // A kernel can be correct on one input and wrong on another, as run-basic is on
            // random. Its group stays, with an empty place for that input and no whisker.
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
    // Every whisker was matched to a correct timing, so none is left over on an empty place.
    EXPECT_EQ(whiskers, all.size());
    EXPECT_TRUE(chart->legend()->reverseMarkers()) << "the legend reads in the order of the inputs";
    // The first line warns of a kernel whose time depends on its input. The second lists what is
    // missing, first the single input that failed, then the kernels left out entirely.
    EXPECT_EQ(Texts(chart.get(), "note"), QStringList{"run-basic: data-dependent: full is 2.1x the patterns\n"
                                                      "Not drawn: run-basic on random (WRONG), run-broken (WRONG), "
                                                      "sleepy (hung)"});

    // Without timings by input there is nothing to draw, and the chart has to say so in a note
    // instead of showing empty axes.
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
        // The chart's font may be set in points, where pixelSize() gives -1. QFontInfo gives the
        // size in pixels actually used.
        EXPECT_GE(pixels, QFontInfo(chart->font()).pixelSize());
        EXPECT_GE(pixels, chart->legend()->font().pixelSize());
        // The text's rectangle is in its own coordinates, and is mapped to the chart's to be
        // compared with the edges and the plot.
        const QRectF box = note->mapRectToItem(chart.get(), note->boundingRect());
        // The chart's background, the frame a window shows, is inset by its layout's margins.
        qreal left = 0, top = 0, right = 0, bottom = 0;
        chart->layout()->getContentsMargins(&left, &top, &right, &bottom);
        // The gap is measured in the note's own text size, so it grows with the text: at 12 pixels
        // it is 6 from the left edge and 4.8 from the bottom.
        EXPECT_GE(box.left(), left + pixels * 0.5) << "clear of the left edge";
        EXPECT_LE(box.bottom(), size.height() - bottom - pixels * 0.4) << "clear of the bottom edge";
        EXPECT_GE(box.top(), chart->plotArea().bottom()) << "below the plot";
    }
}

// A kernel's line has the percentage across and its median in milliseconds up, in the order of the
// results.
TEST_F(Charts, SaturationChartHasALinePerKernelOverThePercentages)
{
    std::unique_ptr<QChart> chart(lab::MakeSaturationChart(results));
    chart->resize(1200, 700);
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
    // Left empty on purpose of the test: a chart without anything to compare must still have a
    // title and take a resize.
    lab::Comparison c;
    std::unique_ptr<QChart> charts[] = {
        std::unique_ptr<QChart>(lab::MakeTimeChart(results)),      std::unique_ptr<QChart>(lab::MakeSweepChart(results)),
        std::unique_ptr<QChart>(lab::MakeComparisonChart(c)),      std::unique_ptr<QChart>(lab::MakePlacementChart(results)),
        std::unique_ptr<QChart>(lab::MakeInputsChart(results)),    std::unique_ptr<QChart>(lab::MakeSaturationChart(results)),
        std::unique_ptr<QChart>(lab::MakeWhyChart(lab_sample::ExplainedResults()))};
    for (auto& chart : charts) {
        EXPECT_FALSE(chart->title().isEmpty());
        chart->resize(600, 350);
        const int small = chart->titleFont().pixelSize();
        // A chart may have no axes when it has nothing to draw. The 0 is a filler then, since the
        // comparison below is skipped as well.
        const int smallAxis = chart->axes().isEmpty() ? 0 : chart->axes().front()->labelsFont().pixelSize();
        chart->resize(2400, 1400);
        // The chart grows fourfold each way and the text must at least double. The 1 allows for
        // sizes rounded to whole pixels: a title of 14 must reach 27.
        EXPECT_GE(chart->titleFont().pixelSize(), 2 * small - 1) << chart->title().toStdString();
        if (!chart->axes().isEmpty()) {
            EXPECT_GE(chart->axes().front()->labelsFont().pixelSize(), 2 * smallAxis - 1);
        }
    }
}

}  // namespace
