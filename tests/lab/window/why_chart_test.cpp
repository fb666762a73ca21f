// The Why chart holds each explained kernel's figures where its explanation
// puts them: its bar at the cycles measured, the prediction's diamond and the
// memory bound's tick at theirs (and none where a bound is absent), each
// other input's cost as a segment after the bar; hovering shows the figures.

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include <QAreaSeries>
#include <QBarSet>
#include <QChartView>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHelpEvent>
#include <QHorizontalBarSeries>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QScatterSeries>
#include <QTest>
#include <QToolTip>

#include "lab/report/sample_results.h"
#include "lab/window/charts.h"
#include "chart_fixture.h"

namespace {

using namespace chart_test;

class WhyChart : public testing::Test {
protected:
    lab::LabResults results = lab_sample::ExplainedResults();

    // The category a kernel stands at, from the bottom.
    static double At(QChart* chart, const char* kernel)
    {
        return static_cast<double>(Categories(chart)->categories().indexOf(QString::fromUtf8(kernel)));
    }
    // The legend as drawn: a marker is shown only once the chart is laid out in a scene.
    static QStringList VisibleLegend(QChart* chart)
    {
        QGraphicsScene scene;
        chart->resize(1200, 700);
        scene.addItem(chart);
        chart->layout()->activate();
        QStringList labels;
        for (QLegendMarker* marker : chart->legend()->markers())
            if (marker->isVisible())
                labels << marker->label();
        scene.removeItem(chart);
        return labels;
    }
};

TEST_F(WhyChart, HasABarForEachKernelExplainedInCyclesAtItsMeasuredCycles)
{
    const std::unique_ptr<QChart> chart(lab::MakeWhyChart(results));
    const auto bars = SeriesOf<QHorizontalBarSeries>(chart.get());
    ASSERT_EQ(bars.size(), 1u);
    ASSERT_EQ(bars[0]->count(), 1);
    const QBarSet* set = bars[0]->barSets().front();
    ASSERT_TRUE(Categories(chart.get()));
    // Top down in the results' order; avx512bw was explained but not timed.
    EXPECT_EQ(Categories(chart.get())->categories(), (QStringList{"copy", "avx2-threads", "avx2", "Run MMX", "Run Basic"}));
    ASSERT_EQ(set->count(), 5);
    for (int i = 0; i < set->count(); ++i) {
        const KernelResult& k = ByName(results, Categories(chart.get())->at(i));
        EXPECT_DOUBLE_EQ(set->at(i), *k.why->cyclesPerPixel) << k.name;
    }
    EXPECT_EQ(Texts(chart.get(), "note").join('\n').count("avx512bw"), 1) << Texts(chart.get(), "note").join('\n').toStdString();
    QStringList verdicts = Texts(chart.get(), "label");
    verdicts.sort();
    EXPECT_EQ(verdicts, (QStringList{"compute bound", "memory bound", "memory bound", "model optimistic", "unexplained"}));

    for (KernelResult& k : results.kernels)
        k.why.reset();
    const std::unique_ptr<QChart> none(lab::MakeWhyChart(results));
    EXPECT_TRUE(SeriesOf<QHorizontalBarSeries>(none.get()).empty());
    EXPECT_EQ(Texts(none.get(), "note").size(), 1);
}

// The prediction a hollow diamond at its cycles a pixel, the memory bound a
// tick across the bar at its own; a kernel without one has no mark of it.
// Each kind of mark is named once in the legend.
TEST_F(WhyChart, DrawsEachBoundWhereItIsAndNoneWhereItIsAbsent)
{
    const struct {
        const char* kernel;
        std::optional<double> predicted, memory;
    } cases[] = {
        {"Run Basic", 3.0, 0.375},
        {"Run MMX", 0.5, std::nullopt},  // no memory bound
        {"avx2", 0.047, 0.18},
        {"avx2-threads", 0.0078, 0.035},
        {"copy", std::nullopt, 0.12},  // no loop of its own to model
    };
    const std::unique_ptr<QChart> chart(lab::MakeWhyChart(results));
    const auto diamonds = SeriesOf<QScatterSeries>(chart.get());
    ASSERT_EQ(diamonds.size(), 1u);
    EXPECT_EQ(diamonds[0]->markerShape(), QScatterSeries::MarkerShapeRotatedRectangle);
    EXPECT_EQ(diamonds[0]->color().alpha(), 0) << "hollow";
    std::map<double, double> predicted;  // by height
    for (const QPointF& p : diamonds[0]->points())
        predicted[p.y()] = p.x();
    std::map<double, std::pair<double, QLineSeries*>> memory;  // by the tick's middle
    for (QLineSeries* line : SeriesOf<QLineSeries>(chart.get()))
        if (line->name() == QStringLiteral("memory bound")) {
            ASSERT_EQ(line->count(), 2);
            EXPECT_DOUBLE_EQ(line->at(0).x(), line->at(1).x()) << "upright";
            memory[(line->at(0).y() + line->at(1).y()) / 2] = {line->at(0).x(), line};
        }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kernel);
        const double at = At(chart.get(), c.kernel);
        ASSERT_GE(at, 0);
        EXPECT_EQ(predicted.count(at), c.predicted ? 1u : 0u);
        if (c.predicted && predicted.count(at)) {
            EXPECT_DOUBLE_EQ(predicted[at], *c.predicted);
        }
        EXPECT_EQ(memory.count(at), c.memory ? 1u : 0u);
        if (c.memory && memory.count(at)) {
            EXPECT_DOUBLE_EQ(memory[at].first, *c.memory);
            const QLineSeries* tick = memory[at].second;
            EXPECT_GT(std::abs(tick->at(1).y() - tick->at(0).y()), 0.6) << "across the bar, beyond its edges";
        }
    }
    EXPECT_EQ(predicted.size(), 4u);
    EXPECT_EQ(memory.size(), 4u);
    const QStringList legend = VisibleLegend(chart.get());
    EXPECT_EQ(legend.count("memory bound"), 1) << legend.join(", ").toStdString();
    EXPECT_EQ(legend.count("predicted (not a floor)"), 1) << legend.join(", ").toStdString();
}

// Each other input's extra cycles a segment after the bar, the cheapest
// first, each ending where its input's cycles a pixel are; a colour an input,
// named once in the legend. An input that costs nothing has none.
TEST_F(WhyChart, StacksEachOtherInputsExtraCyclesAfterTheBar)
{
    lab::WhyResult& basic = *results.kernels[0].why;
    ASSERT_EQ(basic.kernel, "Run Basic");
    results.inputs.push_back({"full", "every sum over 255"});
    basic.inputs.push_back({"full", 5.3125, 2.0, 0.11, true, "full: +2.0 cycles a pixel"});
    const std::unique_ptr<QChart> chart(lab::MakeWhyChart(results));
    struct Segment {
        double from, to;
        QString name;
        QColor colour;
    };
    std::map<double, std::vector<Segment>> rows;  // by height
    for (QAreaSeries* area : SeriesOf<QAreaSeries>(chart.get())) {
        const QLineSeries* upper = area->upperSeries();
        const QLineSeries* lower = area->lowerSeries();
        ASSERT_TRUE(upper && lower);
        ASSERT_EQ(upper->count(), 2);
        EXPECT_DOUBLE_EQ(upper->at(0).x(), lower->at(0).x());
        EXPECT_DOUBLE_EQ(upper->at(1).x(), lower->at(1).x());
        rows[(upper->at(0).y() + lower->at(0).y()) / 2].push_back({upper->at(0).x(), upper->at(1).x(), area->name(), area->color()});
    }
    const double c = 3.3125;  // Run Basic's cycles on patterns
    const struct {
        const char* kernel;
        std::vector<std::pair<double, double>> spans;
        QStringList inputs;
    } cases[] = {
        {"Run Basic", {{c, c + 2.0}, {c + 2.0, c + 11.375}}, {"full", "random"}},
        {"Run MMX", {{0.95, 0.98}}, {"random"}},
        {"avx2", {{0.19, 0.195}}, {"random"}},
        {"avx2-threads", {}, {}},  // one input only
        {"copy", {}, {}},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.kernel);
        std::vector<Segment> shown = rows[At(chart.get(), cs.kernel)];
        std::sort(shown.begin(), shown.end(), [](const Segment& a, const Segment& b) { return a.from < b.from; });
        ASSERT_EQ(shown.size(), cs.spans.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_DOUBLE_EQ(shown[i].from, cs.spans[i].first);
            EXPECT_DOUBLE_EQ(shown[i].to, cs.spans[i].second);
            EXPECT_TRUE(shown[i].name.startsWith(cs.inputs[static_cast<int>(i)] + ":")) << shown[i].name.toStdString();
        }
    }
    const std::vector<Segment>& basicRow = rows[At(chart.get(), "Run Basic")];
    EXPECT_NE(basicRow[0].colour, basicRow[1].colour) << "a colour an input";
    for (const Segment& s : basicRow)
        EXPECT_NE(s.colour, SeriesOf<QHorizontalBarSeries>(chart.get()).front()->barSets().front()->color());
    const QStringList legend = VisibleLegend(chart.get());
    EXPECT_EQ(legend.count("random: extra"), 1) << legend.join(", ").toStdString();
    EXPECT_EQ(legend.count("full: extra"), 1) << legend.join(", ").toStdString();
}

void MoveAndRest(QChartView& view, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, at, view.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &move);
    QHelpEvent rest(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view.viewport(), &rest);
}

// Hovering a bar, a segment, a tick or a diamond shows its figures in a tool tip.
TEST_F(WhyChart, HoveringABarASegmentOrAMarkShowsItsFigures)
{
    QChartView view(lab::MakeWhyChart(results));
    view.resize(1200, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QChart* chart = view.chart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return chart->plotArea().width() > 500; }));
    const auto inView = [&](QPointF value, QAbstractSeries* series) {
        return view.mapFromScene(chart->mapToScene(chart->mapToPosition(value, series)));
    };
    QAbstractSeries* bars = SeriesOf<QHorizontalBarSeries>(chart).front();
    QAbstractSeries* diamonds = SeriesOf<QScatterSeries>(chart).front();
    const struct {
        const char* what;
        QPoint at;
        std::vector<const char*> tip;
    } cases[] = {
        {"Run Basic's bar, left of its memory tick", inView({0.02, At(chart, "Run Basic") + 0.1}, bars),
         {"Run Basic — compute bound", "measured 3.3 cycles a pixel, 3.3 an iteration on patterns",
          "predicted 3.0 cycles a pixel, 3.0 an iteration (znver4: a chain of 3 dependent instructions)",
          "memory bound 0.38 cycles a pixel, 0.38 an iteration"}},
        {"the copy's bar", inView({0.02, At(chart, "copy") + 0.1}, bars),
         {"copy — memory bound", "measured 0.12 cycles a pixel on patterns",
          "no prediction: the C library's memcpy has no loop of ours to model"}},
        {"Run MMX's bar", inView({0.02, At(chart, "Run MMX") + 0.1}, bars),
         {"Run MMX — model optimistic", "no memory bound: the copy's time was unreliable"}},
        {"Run Basic's random segment", inView({9, At(chart, "Run Basic") + 0.1}, bars),
         {"Run Basic on random: 14.6 cycles a pixel, +11.4 over patterns",
          "about 0.65 mispredicted branches a pixel at 17.5 cycles a miss"}},
        {"Run Basic's memory tick", inView({0.375, At(chart, "Run Basic") + 0.2}, bars),
         {"Run Basic: memory bound 0.38 cycles a pixel, 0.38 an iteration"}},
        {"avx2's diamond", inView({0.047, At(chart, "avx2")}, diamonds),
         {"avx2: predicted 0.047 cycles a pixel, 1.5 an iteration", "two loads and a store a cycle"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MoveAndRest(view, view.mapFromScene(chart->mapToScene(chart->plotArea().topRight() + QPointF(-3, 3))));
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
        MoveAndRest(view, c.at);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QToolTip::isVisible() && QToolTip::text().startsWith(c.tip.front()); }, 2000))
            << QToolTip::text().toStdString();
        for (const char* says : c.tip)
            EXPECT_TRUE(QToolTip::text().contains(QString::fromUtf8(says))) << says << " in\n" << QToolTip::text().toStdString();
    }
}

}  // namespace
