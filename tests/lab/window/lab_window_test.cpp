// The lab window driven as a user drives it, against a fake lab that answers
// with fixed results, or holds a run until it is told to go on or cancelled.

#include <gtest/gtest.h>

#include <QAbstractBarSeries>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QBarSet>
#include <QChartView>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QXYSeries>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>

#include "lab/report/compare.h"
#include "lab/report/json.h"
#include "lab/report/table.h"
#include "lab/report/text_formats.h"
#include "lab/window/chart_file.h"
#include "lab/window/charts.h"
#include "lab/window/lab_window.h"
#include "lab/window/results_table.h"
#include "../report/report_fixture.h"

namespace {

using lab::KernelResult;
using lab::LabResults;
using lab::LabWindow;

// The fixture of the report tests with no counters (and a note why), and a
// slow kernel whose time sorts wrongly as text (12.000 before 4.000).
LabResults Fixture()
{
    LabResults r = lab_test::FullResults();
    for (KernelResult& k : r.kernels) {
        k.cyclesPerPixel = k.instructionsPerPixel = k.ipc = k.branchMissesPerPixel = k.l1dMissesPerPixel = std::nullopt;
        k.timing.counters.clear();
    }
    std::mt19937_64 rng(5);
    r.kernels.push_back(lab_test::TimedKernel("slow", 12e-3, 41, rng));
    r.inputs = {{"patterns", "the two test patterns"}, {"random", "random planes, seed 7"}};
    r.samplesIncluded = false;
    return r;
}

class FakeLab {
public:
    LabResults results = Fixture();
    std::atomic<bool> hold{false};       // measure waits until Release or a cancel
    std::atomic<bool> sawCancel{false};
    std::atomic<int> runs{0};
    std::optional<lab::LabFailure> failure;
    lab::LabOptions lastRequest;         // read after a run has ended

    void Release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_wake.notify_all();
    }

    lab::Engine Engine()
    {
        lab::Engine e;
        e.subjects = [](const lab::LabOptions& o) {
            std::vector<lab::SubjectInfo> s = {
                {"run-basic", "Run Basic", KernelResult::Kind::command, true, {}},
                {"avx2", "AVX2", KernelResult::Kind::builtin, true, {}},
                {"avx512bw", "AVX-512BW", KernelResult::Kind::builtin, false, "this processor has no AVX-512BW"},
                {"copy", "the memory floor", KernelResult::Kind::floor, true, {}},
            };
            for (const std::string& user : o.userKernels) {
                if (user.starts_with("bad.so"))
                    throw lab::LabFailure{2, "cannot load bad.so: no such file"};
                s.push_back({user, "yours", KernelResult::Kind::user, true, {}});
            }
            return s;
        };
        e.measure = [this](const lab::LabOptions& o, const lab::RunControl& control) -> std::optional<LabResults> {
            ++runs;
            lastRequest = o;
            control.progress("measuring", 3, 40, "avx2");
            if (hold) {
                // The flag is polled as the lab's rounds poll it. A run the
                // window never cancels ends on its own, so that a broken
                // Cancel fails the test instead of hanging it.
                std::unique_lock lock(m_mutex);
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (!m_released && !control.Cancelled() && std::chrono::steady_clock::now() < deadline)
                    m_wake.wait_for(lock, std::chrono::milliseconds(1));
                if (control.Cancelled()) {
                    sawCancel = true;
                    return std::nullopt;
                }
            }
            if (failure)
                throw *failure;
            return results;
        };
        e.code = [](const std::string&) { return lab::CodeSpan{}; };
        return e;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released = false;
};

// QTRY_* reports to Qt Test, which these gtest cases do not run under: a
// wait that times out must fail the case, not return from it quietly.
bool Eventually(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, 5000);
}

QTableView* Table(LabWindow& w) { return w.findChild<QTableView*>(QStringLiteral("results")); }
QProgressBar* Progress(LabWindow& w) { return w.findChild<QProgressBar*>(QStringLiteral("progress")); }

// Every cell as the user reads it, row by row in the view's order.
std::vector<QStringList> Cells(LabWindow& w)
{
    QAbstractItemModel* m = Table(w)->model();
    std::vector<QStringList> rows;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m->columnCount(); ++c)
            row << m->index(r, c).data().toString();
        rows.push_back(row);
    }
    return rows;
}

// The row of a kernel, by its name in the first column.
QStringList Row(LabWindow& w, const QString& kernel)
{
    for (const QStringList& row : Cells(w))
        if (row[0] == kernel || row[0].startsWith(kernel + QStringLiteral(" (")))
            return row;
    return {};
}

QString TextOfMessageBoxAndClose(LabWindow& w)
{
    QMessageBox* box = nullptr;
    if (!QTest::qWaitFor([&] { return (box = w.findChild<QMessageBox*>()) && box->isVisible(); }, 5000))
        return {};
    const QString text = box->text();
    box->close();
    if (!QTest::qWaitFor([&] { return !w.findChild<QMessageBox*>(); }, 5000))
        return {};
    return text;
}

std::string ReadAll(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteAll(const QString& path, const std::string& text)
{
    std::ofstream(path.toStdString(), std::ios::binary) << text;
}

// The figures a chart shows: each series by name with its points or bars.
QStringList Figures(const QChart* chart)
{
    QStringList figures{chart->title()};
    for (QAbstractSeries* series : chart->series()) {
        QString line = series->name() + QLatin1Char(':');
        if (auto* xy = qobject_cast<QXYSeries*>(series))
            for (const QPointF& p : xy->points())
                line += QStringLiteral(" %1,%2").arg(p.x()).arg(p.y());
        if (auto* bars = qobject_cast<QAbstractBarSeries*>(series))
            for (const QBarSet* set : bars->barSets())
                for (int i = 0; i < set->count(); ++i)
                    line += QStringLiteral(" %1=%2").arg(set->label()).arg(set->at(i));
        figures << line;
    }
    return figures;
}

QStringList FiguresOf(QChart* made)
{
    const std::unique_ptr<QChart> chart(made);
    return Figures(chart.get());
}

int TabIndex(QTabWidget* tabs, const char* text)
{
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == QString::fromUtf8(text))
            return i;
    return -1;
}

class LabWindowTest : public testing::Test {
protected:
    FakeLab fake;
    LabWindow window{fake.Engine()};
    QTemporaryDir dir;

    void SetUp() override
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(dir.isValid());
    }

    void RunToEnd()
    {
        const int before = fake.runs;
        window.Run();
        ASSERT_TRUE(QTest::qWaitFor([&] { return fake.runs > before && !window.Measuring(); }, 5000));
    }

    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
};

TEST_F(LabWindowTest, ARunFillsTheTableTheChartsAndTheMachinePanel)
{
    QChartView* time = window.findChild<QChartView*>(QStringLiteral("Time chart"));
    ASSERT_TRUE(time);
    const QChart* before = time->chart();
    QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(Eventually([&] { return fake.runs == 1 && !window.Measuring(); }));

    ASSERT_TRUE(window.Shown());
    ASSERT_EQ(Table(window)->model()->rowCount(), static_cast<int>(fake.results.kernels.size()));
    const QStringList basic = Row(window, QStringLiteral("Run Basic"));
    ASSERT_FALSE(basic.isEmpty());
    const KernelResult& b = fake.results.kernels[0];
    EXPECT_EQ(basic[lab::ResultsTableModel::status], QStringLiteral("correct"));
    EXPECT_EQ(basic[lab::ResultsTableModel::median], QString::number(b.timing.summary.median * 1e3, 'f', 3));
    EXPECT_EQ(basic[lab::ResultsTableModel::minimum], QString::number(b.timing.summary.min * 1e3, 'f', 3));
    EXPECT_EQ(basic[lab::ResultsTableModel::vsFloor], QString::fromStdString(lab::FormatRatio(*b.vsFloor)));
    EXPECT_EQ(basic[lab::ResultsTableModel::counters], QString::fromStdString(fake.results.countersNote));
    EXPECT_TRUE(Row(window, QStringLiteral("avx2"))[lab::ResultsTableModel::unreliable].contains("spread 18%"));
    const QStringList wrong = Row(window, QStringLiteral("mine.so:sat_add"));
    EXPECT_EQ(wrong[lab::ResultsTableModel::status], QStringLiteral("WRONG"));
    EXPECT_TRUE(wrong[lab::ResultsTableModel::median].isEmpty()) << "a WRONG kernel is not timed";
    EXPECT_TRUE(wrong[lab::ResultsTableModel::detail].contains("should be 255"));
    EXPECT_EQ(Row(window, QStringLiteral("avx512bw"))[lab::ResultsTableModel::status], QStringLiteral("skipped"));

    EXPECT_NE(time->chart(), before) << "the time chart is made anew from the results";
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("charts"));
    QStringList visible;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i))
            visible << tabs->tabText(i);
    EXPECT_EQ(visible, (QStringList{"&1 Time", "&2 Sweep", "&3 Instructions", "&5 Inputs"}))
        << "the fixture has a sweep, placement points and inputs, but no baseline";
    EXPECT_FALSE(window.findChild<QChartView*>(QStringLiteral("Placement chart"))->isHidden());

    const QString machine = window.findChild<QPlainTextEdit*>(QStringLiteral("machine"))->toPlainText();
    for (const char* fact : {"Test Processor @ 3.10GHz", "L1d 48 KiB, L2 1280 KiB, L3 24 MiB", "3013 MHz before, 2901 MHz after",
                             "Linux 6.1.0-18-amd64", "g++ 12.2.0", "-O2 -g -DNDEBUG", "2026-12-22T10:00:00Z", "1.2.3",
                             "- clock drifted 7%", "- not pinned to a core"})
        EXPECT_TRUE(machine.contains(QString::fromUtf8(fact))) << fact << " not in\n" << machine.toStdString();
}

TEST(ResultsTable, CountedFiguresOrWhyThereAreNone)
{
    const LabResults full = lab_test::FullResults();  // avx2 is counted, the others are not
    lab::ResultsTableModel model;
    model.SetResults(full);
    const auto cell = [&](int row) { return model.index(row, lab::ResultsTableModel::counters).data().toString(); };
    EXPECT_EQ(cell(1).toStdString(), "0.125 cycles/px, 0.063 instr/px, 0.50 IPC, 0.0001 br-miss/px, 0.0156 L1d-miss/px");
    EXPECT_EQ(cell(0).toStdString(), full.countersNote);
    EXPECT_TRUE(cell(4).isEmpty()) << "a WRONG kernel has nothing counted to explain";
}

TEST_F(LabWindowTest, AChartOutOfSightShowsTheResultsShownWhenItsTabIsOpened)
{
    RunToEnd();
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("charts"));
    QChartView* sweep = window.findChild<QChartView*>(QStringLiteral("Sweep chart"));
    QChartView* placement = window.findChild<QChartView*>(QStringLiteral("Placement chart"));
    const int sweepTab = TabIndex(tabs, "&2 Sweep"), codeTab = TabIndex(tabs, "&3 Instructions");
    ASSERT_TRUE(sweep && placement && sweepTab >= 0 && codeTab >= 0);
    ASSERT_EQ(tabs->currentIndex(), TabIndex(tabs, "&1 Time"));

    // Other results opened while the Time tab is in front.
    LabResults other = fake.results;
    for (lab::SweepPoint& p : other.sweep)
        p.gigabytesPerSecond *= 1.5;
    for (lab::PlacementPoint& p : other.placement) {
        p.summary.median *= 1.5;
        p.vsAligned *= 1.5;
    }
    WriteAll(Path("other.json"), lab::ToJson(other));
    WriteAll(Path("first.json"), lab::ToJson(fake.results));
    ASSERT_TRUE(window.OpenResults(Path("other.json")));
    const QStringList otherSweep = FiguresOf(lab::MakeSweepChart(*window.Shown()));
    const QStringList otherPlacement = FiguresOf(lab::MakePlacementChart(*window.Shown()));
    ASSERT_NE(otherSweep, FiguresOf(lab::MakeSweepChart(fake.results)));
    ASSERT_NE(otherPlacement, FiguresOf(lab::MakePlacementChart(fake.results)));

    tabs->setCurrentIndex(sweepTab);
    EXPECT_EQ(Figures(sweep->chart()), otherSweep);
    tabs->setCurrentIndex(codeTab);
    EXPECT_EQ(Figures(placement->chart()), otherPlacement);

    // Results opened while the Sweep tab is in front are in its chart at once.
    tabs->setCurrentIndex(sweepTab);
    ASSERT_TRUE(window.OpenResults(Path("first.json")));
    EXPECT_EQ(Figures(sweep->chart()), FiguresOf(lab::MakeSweepChart(*window.Shown())));
    EXPECT_NE(Figures(sweep->chart()), otherSweep);
}

TEST_F(LabWindowTest, TheChartExportedIsOfTheResultsShownThoughItsTabWasNotInSight)
{
    std::string why;
    QChart probe;
    if (!lab::WriteChartFile(&probe, Path("probe.svg").toStdString(), QSize(40, 30), why))
        GTEST_SKIP() << "charts are not written to files in this build: " << why;
    // With no placement the Instructions tab exports the time chart, which is
    // not on that tab.
    fake.results.placement.clear();
    RunToEnd();
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("charts"));
    tabs->setCurrentIndex(TabIndex(tabs, "&3 Instructions"));
    LabResults other = fake.results;
    for (KernelResult& k : other.kernels)
        if (k.name == "avx2")
            k.name = "renamed-kernel";
    WriteAll(Path("other.json"), lab::ToJson(other));
    ASSERT_TRUE(window.OpenResults(Path("other.json")));
    ASSERT_TRUE(window.ExportChart(Path("chart.svg")));
    const std::string svg = ReadAll(Path("chart.svg"));
    EXPECT_NE(svg.find("renamed-kernel"), std::string::npos) << "the time chart of the results opened";
}

TEST_F(LabWindowTest, TheMachinePanelKeepsWhatWasSelectedWhileItsTextIsTheSame)
{
    RunToEnd();
    auto* machine = window.findChild<QPlainTextEdit*>(QStringLiteral("machine"));
    ASSERT_TRUE(machine);
    machine->selectAll();
    const QString selected = machine->textCursor().selectedText();
    ASSERT_FALSE(selected.isEmpty());
    RunToEnd();
    EXPECT_EQ(machine->textCursor().selectedText(), selected) << "the same machine: the text was not set anew";

    fake.results.machine.governor = "powersave";
    RunToEnd();
    EXPECT_TRUE(machine->toPlainText().contains("Governor: powersave")) << machine->toPlainText().toStdString();
    EXPECT_FALSE(machine->textCursor().hasSelection());
}

TEST_F(LabWindowTest, NumericColumnsSortAsNumbers)
{
    RunToEnd();
    QTableView* table = Table(window);
    table->sortByColumn(lab::ResultsTableModel::median, Qt::AscendingOrder);
    std::vector<double> medians;
    QStringList names;
    for (const QStringList& row : Cells(window)) {
        if (!row[lab::ResultsTableModel::median].isEmpty())
            medians.push_back(row[lab::ResultsTableModel::median].toDouble());
        names << row[0];
    }
    ASSERT_EQ(medians.size(), 5u);
    EXPECT_TRUE(std::is_sorted(medians.begin(), medians.end())) << names.join(", ").toStdString();
    EXPECT_TRUE(names.last().isEmpty() || Row(window, names.last())[lab::ResultsTableModel::median].isEmpty())
        << "rows without a time go last";
}

TEST_F(LabWindowTest, TheControlsMakeTheRequest)
{
    const auto box = [&](const char* name) {
        for (QCheckBox* b : window.findChildren<QCheckBox*>())
            if (b->text() == QString::fromUtf8(name))
                return b;
        return static_cast<QCheckBox*>(nullptr);
    };
    ASSERT_TRUE(box("avx512bw"));
    EXPECT_FALSE(box("avx512bw")->isEnabled());
    EXPECT_EQ(box("avx512bw")->toolTip(), QStringLiteral("this processor has no AVX-512BW"));
    EXPECT_TRUE(window.Request().kernels.empty()) << "all there are: the lab lists what it skips";

    box("avx2")->setChecked(false);
    window.findChild<QSpinBox*>()->setValue(3);  // threads: the first spin box
    const QList<QCheckBox*> boxes = window.findChildren<QCheckBox*>();
    for (QCheckBox* b : boxes)
        if (b->accessibleName() == QStringLiteral("Sweep"))
            b->setChecked(true);
    RunToEnd();
    EXPECT_EQ(fake.lastRequest.kernels, (std::vector<std::string>{"run-basic", "copy"}));
    EXPECT_EQ(fake.lastRequest.threads, 3);
    EXPECT_TRUE(fake.lastRequest.sweep);
    EXPECT_FALSE(fake.lastRequest.placement);

    for (QCheckBox* b : boxes)
        if (b->isEnabled() && b->property("subject").isValid())
            b->setChecked(false);
    EXPECT_FALSE(window.findChild<QPushButton*>(QStringLiteral("run"))->isEnabled()) << "nothing to time";
}

TEST_F(LabWindowTest, TheWindowStaysResponsiveWhileMeasuringAndACancelKeepsThePreviousResults)
{
    RunToEnd();
    const std::vector<QStringList> before = Cells(window);
    fake.hold = true;
    window.Run();
    ASSERT_TRUE(Eventually([&] {
        const QString shown = Progress(window)->text();
        return shown.contains("measuring") && shown.contains("avx2");
    }));
    EXPECT_TRUE(window.Measuring());
    bool ticked = false;
    QTimer::singleShot(10, &window, [&] { ticked = true; });
    ASSERT_TRUE(Eventually([&] { return ticked; }));  // the event loop runs while the lab measures
    EXPECT_FALSE(window.findChild<QPushButton*>(QStringLiteral("run"))->isEnabled());
    EXPECT_TRUE(window.findChild<QPushButton*>(QStringLiteral("cancel"))->isEnabled());

    QTest::keyClick(&window, Qt::Key_Escape);
    ASSERT_TRUE(Eventually([&] { return !window.Measuring(); }));
    EXPECT_TRUE(fake.sawCancel) << "the measuring thread saw the flag";
    EXPECT_EQ(Cells(window), before);
    EXPECT_EQ(Progress(window)->text(), QStringLiteral("Cancelled"));
    EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("status"))->text().startsWith("Cancelled"));
}

TEST_F(LabWindowTest, AFailedRunSaysWhyAndChangesNothing)
{
    RunToEnd();
    const std::vector<QStringList> before = Cells(window);
    fake.failure = lab::LabFailure{2, "unknown kernel 'avx3'"};
    window.Run();
    EXPECT_EQ(TextOfMessageBoxAndClose(window), QStringLiteral("unknown kernel 'avx3'"));
    ASSERT_TRUE(Eventually([&] { return !window.Measuring(); }));
    EXPECT_EQ(Cells(window), before);
}

TEST(LabWindowClose, ClosingWhileMeasuringCancelsAndWaits)
{
    FakeLab fake;
    fake.hold = true;
    {
        LabWindow window(fake.Engine());
        window.show();
        window.Run();
        ASSERT_TRUE(Eventually([&] { return Progress(window)->text().contains("measuring"); }));
        window.close();
        EXPECT_FALSE(window.Measuring());
        EXPECT_TRUE(fake.sawCancel) << "the run was cancelled, not waited out";
    }
    fake.sawCancel = false;
    {
        LabWindow window(fake.Engine());
        window.show();
        window.Run();
        ASSERT_TRUE(Eventually([&] { return Progress(window)->text().contains("measuring"); }));
    }  // destroyed while measuring
    EXPECT_TRUE(fake.sawCancel);
}

TEST_F(LabWindowTest, SavedResultsOpenAsTheyWereWithTheirSamples)
{
    RunToEnd();
    ASSERT_TRUE(window.SaveResults(Path("run.json")));
    EXPECT_TRUE(lab::FromJson(ReadAll(Path("run.json"))).results.samplesIncluded);

    FakeLab other;
    LabWindow second(other.Engine());
    ASSERT_TRUE(second.OpenResults(Path("run.json")));
    ASSERT_TRUE(second.Shown());
    LabResults expected = fake.results;
    expected.samplesIncluded = true;
    std::string why;
    EXPECT_TRUE(lab_test::SameResults(*second.Shown(), expected, why)) << why;
    EXPECT_EQ(Cells(second), Cells(window));
}

TEST_F(LabWindowTest, AFileThatIsNotAWholeRunOfOursIsRefusedAndNothingChanges)
{
    RunToEnd();
    ASSERT_TRUE(window.SaveResults(Path("good.json")));
    const std::string good = ReadAll(Path("good.json"));
    std::string otherVersion = good;
    const std::string key = "\"schema_version\": " + std::to_string(lab::kResultsSchemaVersion);
    ASSERT_NE(otherVersion.find(key), std::string::npos);
    otherVersion.replace(otherVersion.find(key), key.size(), "\"schema_version\": 7");
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"other.json", "{\"format\": \"someone-else\", \"rows\": []}"},
        {"version.json", otherVersion},
        {"truncated.json", good.substr(0, good.size() / 2)},
        {"empty.json", ""},
    };
    std::vector<QStringList> before = Cells(window);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(Path(c.name), c.text);
        const std::string reason = lab::FromJson(c.text).error;
        ASSERT_FALSE(reason.empty());
        EXPECT_FALSE(window.OpenResults(Path(c.name)));
        const QString message = TextOfMessageBoxAndClose(window);
        EXPECT_TRUE(message.contains(Path(c.name))) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromStdString(reason))) << message.toStdString();
        EXPECT_EQ(Cells(window), before);
        EXPECT_FALSE(window.CompareWith(Path(c.name)));
        TextOfMessageBoxAndClose(window);
        EXPECT_FALSE(window.ShownComparison());
    }
    EXPECT_FALSE(window.OpenResults(Path("missing.json")));
    EXPECT_TRUE(TextOfMessageBoxAndClose(window).contains(QStringLiteral("cannot be read")));
    EXPECT_EQ(Cells(window), before);
}

TEST_F(LabWindowTest, ABaselineShowsTheComparisonAndItsVerdicts)
{
    RunToEnd();
    LabResults baseline = fake.results;
    baseline.samplesIncluded = true;
    for (KernelResult& k : baseline.kernels)
        for (double& s : k.timing.samples)
            s *= 2;  // the baseline took twice as long: every kernel is faster now
    WriteAll(Path("baseline.json"), lab::ToJson(baseline));
    ASSERT_TRUE(window.CompareWith(Path("baseline.json")));
    ASSERT_TRUE(window.ShownComparison());
    const lab::Comparison expected = lab::Compare(*window.Shown(), baseline);
    ASSERT_FALSE(expected.kernels.empty());
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("charts"));
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), QStringLiteral("&4 Comparison"));
    EXPECT_TRUE(tabs->isTabVisible(tabs->currentIndex()));
    const QString verdicts = window.findChild<QPlainTextEdit*>(QStringLiteral("verdicts"))->toPlainText();
    EXPECT_EQ(verdicts.toStdString(), lab::FormatComparison(expected));
    EXPECT_TRUE(verdicts.contains("faster"));
}

TEST_F(LabWindowTest, ChartsAndTablesExportAndABadPlaceLeavesNoFile)
{
    RunToEnd();
    ASSERT_TRUE(window.ExportTable(Path("table.csv")));
    EXPECT_EQ(ReadAll(Path("table.csv")), lab::FormatCsv(*window.Shown()));
    ASSERT_TRUE(window.ExportTable(Path("table.md")));
    EXPECT_EQ(ReadAll(Path("table.md")), lab::FormatMarkdown(*window.Shown()));

    const QString nowhere = Path("missing-folder/x.csv");
    EXPECT_FALSE(window.ExportTable(nowhere));
    EXPECT_TRUE(TextOfMessageBoxAndClose(window).contains(nowhere));
    EXPECT_FALSE(window.ExportTable(Path("table.gif")));
    EXPECT_TRUE(TextOfMessageBoxAndClose(window).contains(".csv or .md"));
    EXPECT_FALSE(QFile::exists(nowhere) || QFile::exists(Path("table.gif")));

    EXPECT_FALSE(window.ExportChart(Path("missing-folder/chart.png")));
    EXPECT_TRUE(TextOfMessageBoxAndClose(window).contains(Path("missing-folder/chart.png")));
    EXPECT_FALSE(QFile::exists(Path("missing-folder/chart.png")));

    std::string why;
    QChart probe;
    if (!lab::WriteChartFile(&probe, Path("probe.png").toStdString(), QSize(40, 30), why))
        GTEST_SKIP() << "charts are not written to files in this build: " << why;
    ASSERT_TRUE(window.ExportChart(Path("chart.png")));
    const QImage image(Path("chart.png"));
    EXPECT_EQ(image.size(), QSize(1200, 700));
}

TEST_F(LabWindowTest, AKernelOfOneOwnIsAddedOnlyWhenTheLabTakesIt)
{
    const auto subjects = [&] {
        QStringList names;
        for (QCheckBox* b : window.findChildren<QCheckBox*>())
            if (b->property("subject").isValid())
                names << b->text();
        return names;
    };
    ASSERT_TRUE(window.AddKernel(QStringLiteral("good.so"), QStringLiteral("add")));
    EXPECT_TRUE(subjects().contains(QStringLiteral("good.so:add")));
    EXPECT_EQ(window.Request().userKernels, (std::vector<std::string>{"good.so:add"}));
    const QStringList before = subjects();

    EXPECT_FALSE(window.AddKernel(QStringLiteral("bad.so"), {}));
    EXPECT_EQ(TextOfMessageBoxAndClose(window), QStringLiteral("cannot load bad.so: no such file"));
    EXPECT_EQ(subjects(), before);
    EXPECT_EQ(window.Request().userKernels, (std::vector<std::string>{"good.so:add"}));

    // One's own routine unticked is not timed (the lab times every one it loads).
    ASSERT_TRUE(window.AddKernel(QStringLiteral("other.so"), {}));
    for (QCheckBox* b : window.findChildren<QCheckBox*>())
        if (b->text() == QStringLiteral("good.so:add"))
            b->setChecked(false);
    EXPECT_EQ(window.Request().userKernels, (std::vector<std::string>{"other.so"}));
}

TEST_F(LabWindowTest, TheSelectedKernelsInstructionsAreShown)
{
    RunToEnd();
    Table(window)->selectRow(1);
    const QString name = Cells(window)[1][0].section(' ', 0, 0);
    // The fake lab has no code to show: the panel says so, naming the kernel.
    bool shown = false;
    for (QLabel* header : window.findChildren<QLabel*>())
        if (header->accessibleName() == QStringLiteral("Hot loop") && header->text().startsWith(name + QStringLiteral(":")))
            shown = true;
    EXPECT_TRUE(shown) << name.toStdString();
}

TEST_F(LabWindowTest, EveryControlHasAnAccessibleName)
{
    RunToEnd();
    int controls = 0;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(&window))
            continue;
        if (qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
            continue;  // a spin box's own line edit: the spin box carries the name
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget()); area && area->viewport() == w)
            continue;  // the same for a view's viewport
        ++controls;
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className() << " " << w->objectName().toStdString() << " in "
                                                 << w->parentWidget()->metaObject()->className();
    }
    EXPECT_GT(controls, 10);
}

TEST_F(LabWindowTest, EveryCommandHasAMnemonicAndAShortcut)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quorvex Lab"));
    QMenuBar* bar = window.menuBar();
    QStringList missing;
    for (QAction* menu : bar->actions()) {
        ASSERT_TRUE(menu->menu());
        EXPECT_TRUE(menu->text().contains('&')) << menu->text().toStdString();
        QSet<QChar> mnemonics;
        for (QAction* a : menu->menu()->actions()) {
            if (a->isSeparator())
                continue;
            const qsizetype amp = a->text().indexOf('&');
            if (amp < 0 || a->shortcut().isEmpty())
                missing << a->text();
            else
                EXPECT_FALSE(mnemonics.contains(a->text()[amp + 1].toLower()))
                    << "two commands of a menu share a mnemonic: " << a->text().toStdString();
            if (amp >= 0)
                mnemonics.insert(a->text()[amp + 1].toLower());
        }
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();

    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(Eventually([&] { return !window.isVisible(); }));
}

TEST_F(LabWindowTest, TabGoesThroughTheControlsInTheirOrder)
{
    RunToEnd();
    QCheckBox* first = nullptr;
    for (QCheckBox* b : window.findChildren<QCheckBox*>())
        if (b->property("subject").isValid() && b->isEnabled() && !first)
            first = b;
    ASSERT_TRUE(first);
    first->setFocus();
    ASSERT_TRUE(Eventually([&] { return first->hasFocus(); }));
    QStringList order;
    for (int i = 0; i < 16; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QWidget* focus = QApplication::focusWidget())
            order << focus->accessibleName();
    }
    // The kernels, then the rest of the controls top to bottom, then the views.
    const QStringList expected = {"avx2", "copy", "Add Kernel", "Threads", "Repetitions", "Sweep", "Placement", "Run",
                                  "Chart tabs", "Time chart", "Machine", "Results"};
    EXPECT_EQ(order.mid(0, expected.size()), expected) << order.join(", ").toStdString();
}

TEST_F(LabWindowTest, AfterARunTheWindowLooksRight)
{
    RunToEnd();
    const QImage shot = window.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), window.size() * window.devicePixelRatio());
    QDir().mkpath(QStringLiteral(LAB_WINDOW_SHOTS));
    EXPECT_TRUE(shot.save(QStringLiteral(LAB_WINDOW_SHOTS "/lab_window_after_run.png")));
}

}  // namespace
