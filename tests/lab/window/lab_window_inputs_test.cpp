// The lab window's inputs: the Inputs panel's choice as the request, Run
// off while it cannot run, the sum of the pictures shown, and the inputs and
// saturation charts shown, exported and drawn when the results have them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "lab/report/json.h"
#include "lab/window/chart_file.h"
#include "lab/window/chart_parts.h"
#include "lab/window/inputs_panel.h"
#include "lab/window/lab_window.h"
#include "lab/window/picture_thumbnail.h"
#include "lab_window_fixture.h"

namespace {

using namespace lab_window_test;

TEST_F(LabWindowTest, TheInputsPanelsChoiceIsTheRequests)
{
    ASSERT_TRUE(Panel());
    EXPECT_TRUE(VisibleTabs().contains("Inputs")) << "the inputs are chosen before any run";
    Named<QCheckBox>("Patterns")->setChecked(false);
    Named<QCheckBox>("Zeros")->setChecked(true);
    Named<QCheckBox>("Saturation sweep")->setChecked(true);
    RunToEnd();
    EXPECT_EQ(fake.lastRequest.inputs, (std::vector<std::string>{"random", "zeros"}));
    EXPECT_TRUE(fake.lastRequest.images.empty());
    EXPECT_EQ(fake.lastRequest.writeResult, "") << "no pictures: no sum to write";
    EXPECT_TRUE(fake.lastRequest.saturationSweep);

    ChoosePictures();
    Named<QCheckBox>("Images")->setChecked(true);
    Named<QCheckBox>("Saturation sweep")->setChecked(false);
    RunToEnd();
    EXPECT_EQ(fake.lastRequest.inputs, (std::vector<std::string>{"random", "zeros", "images"}));
    EXPECT_EQ(fake.lastRequest.images, (std::vector<std::string>{Path("a.png").toStdString(), Path("b.png").toStdString()}));
    EXPECT_TRUE(QString::fromStdString(fake.lastRequest.writeResult).endsWith(".png")) << fake.lastRequest.writeResult;
    EXPECT_FALSE(fake.lastRequest.saturationSweep);
}

TEST_F(LabWindowTest, RunIsOffAndSaysWhyWhileTheInputsCannotRun)
{
    auto* run = window.findChild<QPushButton*>(QStringLiteral("run"));
    auto* why = window.findChild<QLabel*>(QStringLiteral("run problem"));
    ASSERT_TRUE(run && why);
    EXPECT_TRUE(run->isEnabled());
    EXPECT_FALSE(why->isVisibleTo(&window));

    Named<QCheckBox>("Images")->setChecked(true);
    EXPECT_FALSE(run->isEnabled());
    EXPECT_TRUE(why->isVisibleTo(&window));
    EXPECT_TRUE(why->text().contains("choose two pictures")) << why->text().toStdString();
    QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
    window.Run();
    QApplication::processEvents();
    EXPECT_EQ(fake.runs, 0) << "neither the key nor a call starts a run the lab would refuse";

    ChoosePictures();
    EXPECT_TRUE(run->isEnabled());
    EXPECT_FALSE(why->isVisibleTo(&window));
    for (const char* name : {"Patterns", "Random", "Images"})
        Named<QCheckBox>(name)->setChecked(false);
    EXPECT_FALSE(run->isEnabled());
    EXPECT_TRUE(why->text().contains("choose at least one input")) << why->text().toStdString();
}

TEST_F(LabWindowTest, AfterARunTheSumTheLabWroteIsShownAsAPlusB)
{
    ChoosePictures();
    Named<QCheckBox>("Images")->setChecked(true);
    lab::PictureThumbnail* sum = Named<lab::PictureThumbnail>("A + B");
    ASSERT_TRUE(sum);
    EXPECT_TRUE(sum->Picture().isNull());
    RunToEnd();
    ASSERT_FALSE(sum->Picture().isNull());
    EXPECT_EQ(sum->Picture().size(), fake.sum.size());
    EXPECT_EQ(qGray(sum->Picture().pixel(10, 10)), 123);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(fake.lastRequest.writeResult))) << "taken by the panel";

    // A run that writes none shows none, not the last one's.
    fake.sum = QImage();
    RunToEnd();
    EXPECT_TRUE(sum->Picture().isNull());
}

// The lab measured but could not write the sum: the run's results are shown, and the status says why there is no A + B.
TEST_F(LabWindowTest, ASumTheLabCouldNotWriteIsSaid)
{
    ChoosePictures();
    Named<QCheckBox>("Images")->setChecked(true);
    fake.sum = QImage();
    fake.results.resultNotWritten = "cannot write /full/disk/a-plus-b.png: No space left on device";
    fake.results.warnings.push_back(fake.results.resultNotWritten);
    RunToEnd();
    ASSERT_TRUE(window.Shown());
    const QString status = window.findChild<QLabel*>(QStringLiteral("status"))->text();
    EXPECT_TRUE(status.contains("cannot write /full/disk/a-plus-b.png: No space left on device")) << status.toStdString();
    EXPECT_TRUE(Named<lab::PictureThumbnail>("A + B")->Picture().isNull());
}

// What the window writes and reads: a run, then the same results saved and opened.
TEST_F(LabWindowTest, TheInputsAndSaturationChartsAreShownExactlyWhenTheResultsHaveThem)
{
    struct Case {
        const char* name;
        bool twoInputs, saturation;
        QStringList charts;
    };
    const Case cases[] = {
        {"one input", false, false, {}},
        {"two inputs", true, false, {"Inputs chart"}},
        {"a saturation sweep", false, true, {"Saturation"}},
        {"both", true, true, {"Inputs chart", "Saturation"}},
    };
    const LabResults full = Fixture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LabResults r = full;
        if (!c.twoInputs) {
            r.inputs.resize(1);
            for (KernelResult& k : r.kernels) {
                k.inputs.clear();
                k.dataDependence.reset();
                k.dataDependenceNote.clear();
            }
        }
        if (!c.saturation)
            r.saturation.clear();
        const QStringList expected = QStringList{"Time", "Why", "Sweep", "Placement", "Instructions", "Inputs"} + c.charts;
        fake.results = r;
        RunToEnd();
        EXPECT_EQ(VisibleTabs(), expected) << "after a run";
        // Another case in between, so that the tabs must change back.
        WriteAll(Path("results.json"), lab::ToJson(r));
        fake.results = full;
        RunToEnd();
        ASSERT_TRUE(Opened(window, Path("results.json")));
        EXPECT_EQ(VisibleTabs(), expected) << "opened from a file";
    }
}

TEST_F(LabWindowTest, ExportChartWritesTheInputsOrSaturationChartWhenItsTabIsShown)
{
    RunToEnd();
    std::string why;
    QChart probe;
    if (!lab::WriteChartFile(&probe, Path("probe.svg").toStdString(), QSize(40, 30), why))
        GTEST_SKIP() << "charts are not written to files in this build: " << why;
    const struct {
        const char* tab;
        const char* title;
    } cases[] = {{"Inputs chart", "Median time per input"},
                 {"Saturation", "share of saturating sums"},
                 {"Why", "Cycles a pixel per kernel"},
                 {"Time", "Median time per kernel"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        ShowTab(QString::fromUtf8(c.tab));
        const QString path = Path("chart.svg");
        ASSERT_TRUE(window.ExportChart(path));
        const std::string svg = ReadAll(path);
        EXPECT_NE(svg.find(c.title), std::string::npos);
        const bool inputs = std::string(c.tab) == "Inputs chart";
        EXPECT_EQ(svg.find("Median time per input") != std::string::npos, inputs);
    }

    // Other results opened while the tab is shown: its chart is theirs.
    ShowTab(QStringLiteral("Inputs chart"));
    LabResults other = fake.results;
    other.kernels[0].name = "renamed-basic";
    WriteAll(Path("other.json"), lab::ToJson(other));
    ASSERT_TRUE(Opened(window, Path("other.json")));
    ASSERT_TRUE(window.ExportChart(Path("other.svg")));
    EXPECT_NE(ReadAll(Path("other.svg")).find("renamed-basic"), std::string::npos);
}

// A chart whose tab is the chart itself is drawn once that tab is opened,
// not only when it is exported.
TEST_F(LabWindowTest, TheInputsAndSaturationChartsAreDrawnWhenTheirTabsAreOpened)
{
    RunToEnd();
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("charts"));
    for (const char* tab : {"Inputs chart", "Saturation"}) {
        SCOPED_TRACE(tab);
        ShowTab(QString::fromUtf8(tab));
        auto* view = qobject_cast<QChartView*>(tabs->currentWidget());
        ASSERT_NE(view, nullptr);
        EXPECT_FALSE(view->chart()->series().isEmpty());
    }
}

// After a run on pictures the Inputs tab says how they were made to fit and
// scrolls, and each chart's legend is drawn though its chart was made while
// its tab was hidden.
TEST_F(LabWindowTest, AfterARunOnPicturesTheInputsTabScrollsAndEachLegendIsDrawn)
{
    ChoosePictures();
    Named<QCheckBox>("Images")->setChecked(true);
    fake.results.inputs.push_back({"images", Path("a.png").toStdString() + " 40x30 scaled to 1024x1024 (smooth), " +
                                                 Path("b.png").toStdString() + " 50x30 scaled to 1024x1024 (smooth)"});
    RunToEnd();
    ShowTab(QStringLiteral("Inputs"));
    const QString measured = window.findChild<QLabel*>(QStringLiteral("measured inputs"))->text();
    EXPECT_TRUE(measured.contains("scaled to 1024x1024 (smooth)")) << measured.toStdString();
    // Taller than the page at this size: it scrolls (the bar is shown once laid out).
    auto* page = window.findChild<QScrollArea*>(QStringLiteral("inputs"));
    ASSERT_TRUE(page);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->verticalScrollBar()->isVisible(); }, 5000));
    for (const char* name : {"Sweep chart", "Inputs chart", "Saturation chart"}) {
        SCOPED_TRACE(name);
        auto* view = window.findChild<QChartView*>(QString::fromUtf8(name));
        ASSERT_TRUE(view);
        window.findChild<QTabWidget*>(QStringLiteral("charts"))->setCurrentWidget(view);
        // The legend is laid out once the chart has its size in the view.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->chart()->legend()->geometry().height() > 0; }, 5000));
        // Its legend is drawn, though the chart was made while the tab was hidden.
        QChart* chart = view->chart();
        const QRect legend = view->mapFromScene(chart->mapToScene(chart->legend()->geometry())).boundingRect();
        const QImage shot = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int marked = 0;
        for (int y = std::max(0, legend.top()); y <= std::min(shot.height() - 1, legend.bottom()); ++y)
            for (int x = std::max(0, legend.left()); x <= std::min(shot.width() - 1, legend.right()); ++x)
                marked += shot.pixel(x, y) == lab::chart_parts::SeriesColour(0).rgb();
        EXPECT_GT(marked, 4) << "no marker of the first series in the legend";
    }
}

// `quorvex --lab --inputs ... --images A B --saturation-sweep`: the panel starts with that choice.
TEST(LabWindowInputs, TheInputsOfTheCommandLineAreThePanelsFirstChoice)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<std::string> pictures;
    for (const char* name : {"a.png", "b.png"}) {
        QImage picture(20, 10, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        ASSERT_TRUE(picture.save(dir.filePath(QString::fromUtf8(name))));
        pictures.push_back(dir.filePath(QString::fromUtf8(name)).toStdString());
    }
    struct Case {
        const char* name;
        std::vector<std::string> inputs;
        bool images, sweep;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"none given", {}, false, false, {"patterns", "random"}},
        {"inputs and pictures", {"zeros", "saturate=30"}, true, true, {"zeros", "saturate=30", "images"}},
        {"pictures alone", {}, true, false, {"patterns", "random", "images"}},
        {"inputs alone", {"full", "random"}, false, true, {"random", "full"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLab fake;
        lab::LabOptions options;
        options.inputs = c.inputs;
        if (c.images)
            options.images = pictures;
        options.saturationSweep = c.sweep;
        LabWindow window(fake.Engine(), options);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.Run();
        ASSERT_TRUE(QTest::qWaitFor([&] { return fake.runs == 1 && !window.Measuring(); }, 5000));
        EXPECT_EQ(fake.lastRequest.inputs, c.expected);
        EXPECT_EQ(fake.lastRequest.images, c.images ? pictures : std::vector<std::string>{});
        EXPECT_EQ(fake.lastRequest.saturationSweep, c.sweep);
    }
}

}  // namespace
