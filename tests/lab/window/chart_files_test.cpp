// The lab's chart files are what was asked: SVG with the bars, lines and
// labels as elements, PNG at the size given, nothing left behind when
// writing fails; and the chart a run writes is the one that shows what it
// measured.

#include <gtest/gtest.h>

#include <malloc.h>

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <QChartView>
#include <QFile>
#include <QGraphicsTextItem>
#include <QImage>
#include <QTest>
#include <QThreadPool>
#include <QXmlStreamReader>

#include "lab/window/chart_export.h"
#include "lab/window/chart_file.h"
#include "lab/window/charts.h"
#include "chart_fixture.h"
#include "tests/support/unprivileged.h"

namespace fs = std::filesystem;

namespace {

using namespace chart_test;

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
        bool why = false;  // --why
    };
    const Case cases[] = {
        {true, true, {"random", "zeros", "full"}, {}, 3, lab::ChartKind::sweep},
        {false, true, {"random", "zeros", "full"}, {}, 3, lab::ChartKind::saturation},
        {false, false, {"patterns", "random"}, {}, 2, lab::ChartKind::inputs},
        {false, false, {}, {"a.png", "b.png"}, 3, lab::ChartKind::inputs},
        {false, false, {}, {}, 2, lab::ChartKind::time},  // the default inputs: a plain run
        {false, false, {"random"}, {}, 1, lab::ChartKind::time},
        {false, false, {}, {}, 0, lab::ChartKind::time},
        {false, false, {}, {}, 2, lab::ChartKind::why, true},
        {false, false, {"patterns", "random"}, {}, 2, lab::ChartKind::inputs, true},
        {true, false, {}, {}, 2, lab::ChartKind::sweep, true},
    };
    for (const Case& c : cases) {
        lab::LabOptions o;
        o.sweep = c.sweep;
        o.saturationSweep = c.saturation;
        o.inputs = c.named;
        o.images = c.images;
        o.why = c.why;
        results.inputs.resize(c.inputs);
        EXPECT_EQ(lab::ChooseChart(o, results), c.kind) << c.sweep << c.saturation << c.named.size() << c.inputs << c.why;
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
