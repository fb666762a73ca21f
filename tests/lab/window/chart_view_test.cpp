// The lab's charts in a view, as the window shows them: hovering a bar or a
// point, the time axes' ticks, and labels clear of the dashed lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QBarSet>
#include <QCategoryAxis>
#include <QChartView>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QHelpEvent>
#include <QHorizontalBarSeries>
#include <QImage>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QMouseEvent>
#include <QScatterSeries>
#include <QTest>
#include <QToolTip>

#include "lab/report/compare.h"
#include "lab/report/sample_results.h"
#include "lab/window/charts.h"
#include "chart_fixture.h"

namespace fs = std::filesystem;

namespace {

using namespace chart_test;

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
struct HoverCase {
    const char* chart;
    std::function<QChart*(const lab::LabResults&)> make;
    const char* series;  // a line's name, or a bar set's label
    QString category;    // the bar's category, or empty for a line
    int point;           // a line's point
    std::vector<const char*> tip;  // the tip's first line, then what it also says
};

// Where the mouse is put for a case, on the chart, and what is drawn there.
struct Aim {
    bool found = false;
    QPointF at;
    QColor colour;      // the bar's or the point's
    double around = 0;  // a point's marker: the half side of a square around it
};

Aim AimAt(QChart* chart, const HoverCase& c)
{
    Aim aim;
    if (!c.category.isEmpty()) {
        auto* bars = SeriesOf<QHorizontalBarSeries>(chart).front();
        const auto sets = bars->barSets();
        const auto set = std::find_if(sets.begin(), sets.end(), [&](QBarSet* s) { return s->label() == c.series; });
        if (set == sets.end())
            return aim;
        const int index = static_cast<int>(Categories(chart)->categories().indexOf(c.category));
        const double each = bars->barWidth() / static_cast<double>(sets.size());
        const double y = index - bars->barWidth() / 2 + each * (static_cast<double>(set - sets.begin()) + 0.5);
        // Half way along the bar, away from its whisker and label.
        const QPointF left = chart->mapToPosition({(*set)->at(index), y}, bars);
        aim.at = QPointF((chart->plotArea().left() + left.x()) / 2, left.y());
        aim.colour = (*set)->color();
    } else {
        QLineSeries* line = Named(chart, c.series);
        if (!line)
            return aim;
        aim.at = chart->mapToPosition(line->at(c.point), line);
        aim.colour = line->color();
        aim.around = line->markerSize() * 1.5;
    }
    aim.found = true;
    return aim;
}

TEST_F(Charts, HoveringABarOrAPointShowsItsFiguresAndLightsItUp)
{
    using Case = HoverCase;
    const Case cases[] = {
        {"time", lab::MakeTimeChart, "median time", "run-basic", 0,
         {"run-basic — run-basic title", "median 2.31 ms, 95% interval 2.26 ms – 2.38 ms", "20.26× (95%: 19.86–20.87) the memory floor",
          "1.4 GB/s"}},
        {"time, a kernel over two processes", [](const lab::LabResults&) { return lab::MakeTimeChart(lab_sample::FullResults()); },
         "median time", "avx2-threads", 0,
         {"avx2-threads — title of avx2-threads", "median 0.0993 ms",
          "\n2 processes: medians 0.097 – 0.103 ms; between processes 4.2%, within 1.4%"}},
        {"inputs", lab::MakeInputsChart, "full", "run-basic", 0, {"run-basic on full", "median", "95% interval"}},
        {"comparison", [](const lab::LabResults&) { return Comparison(); }, "time over the baseline's", "avx2", 0,
         {"avx2: 1.04× (95%: 1.02–1.07) the baseline's time"}},
        {"sweep", lab::MakeSweepChart, "avx2", {}, 2, {"avx2 on 256 × 256 (192 KiB, L3)", "33.3 GB/s", "median", "95% interval"}},
        {"sweep, a point of an input that costs", [](const lab::LabResults&) { return lab::MakeSweepChart(lab_sample::FullResults()); },
         "Run Basic on random", {}, 1,
         {"Run Basic on random on 1024 × 1024 (3 MiB, L3)", "\n+9.81 cycles a pixel over its quickest input here: about 0.561 "
                                                            "mispredicted branches a pixel"}},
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
        const Aim aim = AimAt(chart, c);
        ASSERT_TRUE(aim.found) << c.series;
        const QPointF at = aim.at;
        const QColor colour = aim.colour;
        const double around = aim.around;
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

// Hovering a process's dot shows that process's median and draws the dot
// larger; moving off takes both away, onto the bar as onto the bare plot,
// and coming back shows them again. The processes go by the numbers of the
// workers that gave samples, as the machine panel numbers the workers.
TEST(ProcessDots, HoveringADotShowsItsProcesssMedian)
{
    lab::LabResults r = lab_sample::FullResults();
    r.workers = {{3401.5, 3398.25, 0.75, 20, true, ""},
                 {3377.0, 3366.5, 1.25, 20, false, "ended by signal 11 (Segmentation fault)"},
                 {3390.0, 3380.0, 0.5, 20, true, ""}};
    QChartView view(lab::MakeTimeChart(r));
    view.resize(1200, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QChart* chart = view.chart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return chart->plotArea().width() > 500; }));
    const auto dots = SeriesOf<QScatterSeries>(chart);
    ASSERT_EQ(dots.size(), 1u);
    ASSERT_EQ(dots[0]->count(), 2);
    const QColor colour = dots[0]->color();
    // The pixels of the dot's hue around it: neither the bars' blue nor the
    // whisker's black, nor the white of its rim.
    const auto dotPixels = [&](QPoint around) {
        const QImage image = view.grab().toImage();
        const int side = static_cast<int>(dots[0]->markerSize() * 1.5);
        int n = 0;
        for (int dy = -side; dy <= side; ++dy)
            for (int dx = -side; dx <= side; ++dx) {
                const QColor c = image.pixelColor(around + QPoint(dx, dy));
                n += c.hslSaturationF() > 0.3 && std::abs(c.hslHueF() - colour.hslHueF()) < 0.05;
            }
        return n;
    };
    const auto inView = [&](QPointF value, QAbstractSeries* series) {
        return view.mapFromScene(chart->mapToScene(chart->mapToPosition(value, series)));
    };
    auto* bars = SeriesOf<QHorizontalBarSeries>(chart).front();
    const int threaded = static_cast<int>(Categories(chart)->categories().indexOf("avx2-threads"));
    // Half way along the bar, on the screen: its length is on a log axis.
    const QPointF barEnd = chart->mapToPosition({bars->barSets().front()->at(threaded), threaded + 0.05}, bars);
    const QPoint onTheBar = view.mapFromScene(chart->mapToScene({(chart->plotArea().left() + barEnd.x()) / 2, barEnd.y()}));
    const QPoint bare = view.mapFromScene(chart->mapToScene(chart->plotArea().topRight() + QPointF(-3, 3)));
    const char* const tips[] = {"avx2-threads\nprocess 1: 0.097 ms", "avx2-threads\nprocess 3: 0.103 ms"};
    for (int i = 0; i < dots[0]->count(); ++i) {
        SCOPED_TRACE(tips[i]);
        const QPoint at = inView(dots[0]->at(i), dots[0]);
        const int before = dotPixels(at);
        EXPECT_GT(before, 0) << "the dot is drawn";
        for (QPoint off : {onTheBar, bare}) {
            SCOPED_TRACE(off == bare ? "off onto the bare plot" : "off onto the bar");
            MoveAndRest(view, at);
            ASSERT_TRUE(QTest::qWaitFor([&] { return QToolTip::isVisible() && QToolTip::text() == tips[i]; }, 2000))
                << QToolTip::text().toStdString();
            EXPECT_FALSE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 700)) << "kept while the mouse rests";
            EXPECT_GT(dotPixels(at), before * 3 / 2) << "drawn larger";

            MoveAndRest(view, off);
            if (off == bare) {
                EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000)) << QToolTip::text().toStdString();
            } else {
                EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::text().startsWith("avx2-threads — "); }, 2000))
                    << "the bar's figures: " << QToolTip::text().toStdString();
                EXPECT_FALSE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 700)) << "the dot put out its own only";
            }
            // The bar lit up lightens what is on it, the dot too.
            EXPECT_TRUE(QTest::qWaitFor([&] { return off == bare ? dotPixels(at) == before : dotPixels(at) < before * 5 / 4; }, 2000))
                << "as it was: " << dotPixels(at);
        }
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

}  // namespace
