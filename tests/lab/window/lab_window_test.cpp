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
#include <QFileDialog>
#include <QLabel>
#include <QFontMetrics>
#include <QStyleOptionSlider>
#include <QStyle>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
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

#include <sys/stat.h>

#include "quorvex_version.h"

#include "lab/report/compare.h"
#include "lab/report/json.h"
#include "lab/report/table.h"
#include "lab/report/text_formats.h"
#include "lab/window/chart_file.h"
#include "lab/window/chart_parts.h"
#include "lab/window/inputs_panel.h"
#include "lab/window/charts.h"
#include "lab/window/lab_window.h"
#include "lab/window/picture_thumbnail.h"
#include "lab/window/results_table.h"
#include "../report/report_fixture.h"
#include "support/isolated_settings.h"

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
    // Written at request.writeResult, as the lab writes the sum of the pictures.
    QImage sum = [] {
        QImage gray(96, 64, QImage::Format_Grayscale8);
        gray.fill(123);
        return gray;
    }();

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
            if (!o.writeResult.empty())
                sum.save(QString::fromStdString(o.writeResult));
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

QString StatusText(LabWindow& w)
{
    return w.findChild<QLabel*>(QStringLiteral("status"))->text();
}

// Open Results and Compare With as the File menu gives them a file: the read
// goes on off the GUI thread, and the results or a message box follow.
bool ReadToEnd(LabWindow& w, bool started, const QString& done)
{
    return started && Eventually([&] { return !w.Reading(); }) && StatusText(w) == done;
}

bool Opened(LabWindow& w, const QString& path)
{
    return ReadToEnd(w, w.OpenResults(path), QStringLiteral("Opened %1.").arg(path));
}

bool Compared(LabWindow& w, const QString& path)
{
    return ReadToEnd(w, w.CompareWith(path), QStringLiteral("Compared with %1.").arg(path));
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

// A tab's name without its number: "&3 Placement" is "Placement".
QString TabName(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^&[1-9] "));
    return QString(text).remove(number);
}

int TabIndex(QTabWidget* tabs, const char* name)
{
    for (int i = 0; i < tabs->count(); ++i)
        if (TabName(tabs->tabText(i)) == QString::fromUtf8(name))
            return i;
    return -1;
}

// The lab window's settings file in this test run's settings folder.
QString LabSettingsPath()
{
    return QString::fromStdString(testing_support::ConfigHome()) +
           QStringLiteral("/Local AppWizard-Generated Applications/Quorvex Lab.conf");
}

// Made before the window: each case starts as on a first start, whatever a
// case before it left.
struct NoSettingsKept {
    NoSettingsKept()
    {
        QFile::remove(LabSettingsPath());
        QDir(LabSettingsPath()).removeRecursively();
    }
};

class LabWindowTest : public testing::Test {
protected:
    NoSettingsKept noSettings;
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

    lab::InputsPanel* Panel() { return window.findChild<lab::InputsPanel*>(); }
    template <class T>
    T* Named(const char* name)
    {
        for (T* w : window.findChildren<T*>())
            if (w->accessibleName() == QString::fromUtf8(name))
                return w;
        ADD_FAILURE() << "no control named " << name;
        return nullptr;
    }
    // Two pictures A and B, chosen in the panel.
    void ChoosePictures()
    {
        for (int which = 0; which < 2; ++which) {
            QImage picture(40 + 10 * which, 30, QImage::Format_RGB32);
            picture.fill(which ? Qt::darkBlue : Qt::darkRed);
            const QString path = Path(which ? "b.png" : "a.png");
            ASSERT_TRUE(picture.save(path));
            ASSERT_TRUE(Panel()->ChoosePicture(which, path));
        }
    }
    QStringList VisibleTabs()
    {
        auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("charts"));
        QStringList visible;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i))
                visible << TabName(tabs->tabText(i));
        return visible;
    }
    void ShowTab(const QString& name)
    {
        auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("charts"));
        for (int i = 0; i < tabs->count(); ++i)
            if (TabName(tabs->tabText(i)) == name)
                tabs->setCurrentIndex(i);
        ASSERT_EQ(TabName(tabs->tabText(tabs->currentIndex())), name);
    }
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
    // As the charts write a ratio, not as the text table for terminals does.
    EXPECT_EQ(basic[lab::ResultsTableModel::vsFloor], QString::fromUtf8("20.50× ± 1.00"));
    EXPECT_TRUE(basic[lab::ResultsTableModel::vsFloor].startsWith(lab::chart_parts::Times(b.vsFloor->value)));
    EXPECT_EQ(Row(window, QStringLiteral("avx2"))[lab::ResultsTableModel::vsBasic], QString::fromUtf8("20.25× ± 0.50"));
    EXPECT_EQ(basic[lab::ResultsTableModel::counters], QString::fromStdString(fake.results.countersNote));
    EXPECT_TRUE(Row(window, QStringLiteral("avx2"))[lab::ResultsTableModel::unreliable].contains("spread 18%"));
    const QStringList wrong = Row(window, QStringLiteral("mine.so:sat_add"));
    EXPECT_EQ(wrong[lab::ResultsTableModel::status], QStringLiteral("WRONG"));
    EXPECT_TRUE(wrong[lab::ResultsTableModel::median].isEmpty()) << "a WRONG kernel is not timed";
    EXPECT_TRUE(wrong[lab::ResultsTableModel::detail].contains("should be 255"));
    EXPECT_EQ(Row(window, QStringLiteral("avx512bw"))[lab::ResultsTableModel::status], QStringLiteral("skipped"));

    EXPECT_NE(time->chart(), before) << "the time chart is made anew from the results";
    EXPECT_EQ(VisibleTabs(), (QStringList{"Time", "Sweep", "Placement", "Instructions", "Inputs", "Inputs chart", "Saturation"}))
        << "the fixture has a sweep, placement points, two inputs and a saturation sweep, but no baseline";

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
    const int sweepTab = TabIndex(tabs, "Sweep"), placementTab = TabIndex(tabs, "Placement");
    ASSERT_TRUE(sweep && placement && sweepTab >= 0 && placementTab >= 0);
    ASSERT_EQ(tabs->currentIndex(), TabIndex(tabs, "Time"));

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
    ASSERT_TRUE(Opened(window, Path("other.json")));
    const QStringList otherSweep = FiguresOf(lab::MakeSweepChart(*window.Shown()));
    const QStringList otherPlacement = FiguresOf(lab::MakePlacementChart(*window.Shown()));
    ASSERT_NE(otherSweep, FiguresOf(lab::MakeSweepChart(fake.results)));
    ASSERT_NE(otherPlacement, FiguresOf(lab::MakePlacementChart(fake.results)));

    tabs->setCurrentIndex(sweepTab);
    EXPECT_EQ(Figures(sweep->chart()), otherSweep);
    tabs->setCurrentIndex(placementTab);
    EXPECT_EQ(Figures(placement->chart()), otherPlacement);

    // Results opened while the Sweep tab is in front are in its chart at once.
    tabs->setCurrentIndex(sweepTab);
    ASSERT_TRUE(Opened(window, Path("first.json")));
    EXPECT_EQ(Figures(sweep->chart()), FiguresOf(lab::MakeSweepChart(*window.Shown())));
    EXPECT_NE(Figures(sweep->chart()), otherSweep);
}

// The tabs shown are numbered 1, 2, 3... with no gap where one is absent,
// and Alt with a number opens that tab.
TEST_F(LabWindowTest, TheTabsShownAreNumberedInOrderAndAltWithTheNumberOpensEach)
{
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("charts"));
    const auto shown = [&] {
        QStringList texts;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i))
                texts << tabs->tabText(i);
        return texts;
    };
    EXPECT_EQ(shown(), (QStringList{"&1 Time", "&2 Instructions", "&3 Inputs"})) << "before any run";
    struct Case {
        const char* name;
        bool sweep, placement;
        QStringList tabs;
    } cases[] = {
        {"all", true, true, {"&1 Time", "&2 Sweep", "&3 Placement", "&4 Instructions", "&5 Inputs", "&6 Inputs chart", "&7 Saturation"}},
        {"no sweep", false, true, {"&1 Time", "&2 Placement", "&3 Instructions", "&4 Inputs", "&5 Inputs chart", "&6 Saturation"}},
        {"neither", false, false, {"&1 Time", "&2 Instructions", "&3 Inputs", "&4 Inputs chart", "&5 Saturation"}},
    };
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const LabResults full = Fixture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.results = full;
        if (!c.sweep)
            fake.results.sweep.clear();
        if (!c.placement)
            fake.results.placement.clear();
        RunToEnd();
        EXPECT_EQ(shown(), c.tabs);
        for (int n = c.tabs.size(); n >= 1; --n) {
            QTest::keyClick(&window, static_cast<Qt::Key>(Qt::Key_0 + n), Qt::AltModifier);
            EXPECT_EQ(tabs->tabText(tabs->currentIndex()), c.tabs[n - 1]) << "Alt+" << n;
        }
    }
    // A baseline adds its tab in order, and those after it move up one.
    WriteAll(Path("base.json"), lab::ToJson(full));
    ASSERT_TRUE(Compared(window, Path("base.json")));
    EXPECT_EQ(shown(), (QStringList{"&1 Time", "&2 Instructions", "&3 Comparison", "&4 Inputs", "&5 Inputs chart", "&6 Saturation"}));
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
    tabs->setCurrentIndex(TabIndex(tabs, "Instructions"));
    LabResults other = fake.results;
    for (KernelResult& k : other.kernels)
        if (k.name == "avx2")
            k.name = "renamed-kernel";
    WriteAll(Path("other.json"), lab::ToJson(other));
    ASSERT_TRUE(Opened(window, Path("other.json")));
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
    for (QSpinBox* spin : window.findChildren<QSpinBox*>())
        if (spin->accessibleName() == QStringLiteral("Threads"))
            spin->setValue(3);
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

// `quorvex --lab --kernels LIST` ticks what it names, by the names --bench
// takes ("run-mmx" for Run MMX), and says which name it does not know.
TEST(LabWindowKernels, TheKernelsOfTheCommandLineAreTickedByTheirBenchNames)
{
    lab::Engine engine;
    engine.subjects = [](const lab::LabOptions&) {
        return std::vector<lab::SubjectInfo>{{"Run Basic", "", KernelResult::Kind::command, true, {}},
                                             {"Run MMX", "", KernelResult::Kind::command, true, {}},
                                             {"sse2", "", KernelResult::Kind::builtin, true, {}},
                                             {"avx2", "", KernelResult::Kind::builtin, true, {}}};
    };
    struct Case {
        std::vector<std::string> kernels;
        QStringList ticked;
        const char* problem;
    } cases[] = {
        {{"sse2", "avx2", "run-mmx"}, {"Run MMX", "sse2", "avx2"}, ""},
        {{"Run Basic", "RUN-MMX"}, {"Run Basic", "Run MMX"}, ""},
        {{}, {"Run Basic", "Run MMX", "sse2", "avx2"}, ""},
        {{"avx2", "nosuch"}, {"avx2"}, "unknown kernel 'nosuch' in --kernels; known: run-basic, run-mmx, sse2, avx2"},
    };
    for (const Case& c : cases) {
        lab::LabOptions options;
        options.kernels = c.kernels;
        LabWindow window(engine, options);
        QStringList ticked;
        for (QCheckBox* box : window.findChildren<QCheckBox*>())
            if (box->property("subject").isValid() && box->isChecked())
                ticked << box->text();
        EXPECT_EQ(ticked, c.ticked) << c.problem;
        EXPECT_EQ(window.RequestProblem(), c.problem);
        if (*c.problem) {
            EXPECT_EQ(StatusText(window), QString::fromUtf8(c.problem)) << "not dropped without a word";
        }
    }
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

// --- Closing and what the window keeps ----------------------------------

// As a user types a name into a file dialog and presses Enter.
void ChooseFile(QFileDialog& dialog, const QString& path)
{
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(path);
    QTest::keyClick(name, Qt::Key_Return);
}

template <class T>
T* Shown(QWidget& w, const char* name)
{
    T* found = nullptr;
    if (!QTest::qWaitFor([&] { return (found = w.findChild<T*>(QString::fromUtf8(name))) && found->isVisible(); }, 5000))
        return nullptr;
    return found;
}

// Results measured and not saved are asked about before the window closes:
// Save (the default) saves them through the file dialog, Discard closes,
// Cancel, Esc or a cancelled file dialog keep the window open.
TEST(LabWindowClose, ResultsNotSavedAreAskedAboutFirst)
{
    NoSettingsKept noSettings;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    enum class Answer { save, saveCancelled, discard, cancel, escape };
    const struct {
        const char* name;
        Answer answer;
        bool closed, saved;
    } cases[] = {
        {"save", Answer::save, true, true},
        {"save, the file dialog cancelled", Answer::saveCancelled, false, false},
        {"discard", Answer::discard, true, false},
        {"cancel", Answer::cancel, false, false},
        {"escape", Answer::escape, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLab fake;
        LabWindow window(fake.Engine());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.Run();
        ASSERT_TRUE(Eventually([&] { return fake.runs == 1 && !window.Measuring(); }));
        const QString path = dir.filePath(QString::fromUtf8(c.name) + QStringLiteral(".json"));
        QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
        QMessageBox* box = Shown<QMessageBox>(window, "save question");
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), QStringLiteral("The results of this run are not saved.\nSave them before closing?"));
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Save));
        EXPECT_TRUE(window.isVisible()) << "nothing is closed before the answer";
        switch (c.answer) {
        case Answer::save:
        case Answer::saveCancelled: {
            box->button(QMessageBox::Save)->click();
            QFileDialog* dialog = Shown<QFileDialog>(window, "Save Results");
            ASSERT_TRUE(dialog);
            if (c.answer == Answer::save) {
                ChooseFile(*dialog, path);
            } else {
                dialog->reject();
            }
            break;
        }
        case Answer::discard: box->button(QMessageBox::Discard)->click(); break;
        case Answer::cancel: box->button(QMessageBox::Cancel)->click(); break;
        case Answer::escape: QTest::keyClick(box, Qt::Key_Escape); break;
        }
        if (c.closed) {
            EXPECT_TRUE(Eventually([&] { return !window.isVisible(); }));
        } else {
            EXPECT_TRUE(Eventually([&] { return !window.findChild<QMessageBox*>() && !window.findChild<QFileDialog*>(); }));
        }
        QTest::qWait(50);
        EXPECT_EQ(window.isVisible(), !c.closed);
        EXPECT_EQ(QFile::exists(path), c.saved);
        if (c.saved) {
            EXPECT_NE(ReadAll(path).find("\"kernels\""), std::string::npos);
        }
    }
}

// Results saved, opened from a file or none at all: the window just closes.
TEST(LabWindowClose, ResultsSavedOrOpenedCloseWithoutAQuestion)
{
    NoSettingsKept noSettings;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString saved = dir.filePath(QStringLiteral("saved.json"));
    for (const char* how : {"none", "saved", "opened", "opened after a run"}) {
        SCOPED_TRACE(how);
        FakeLab fake;
        LabWindow window(fake.Engine());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        if (std::string(how) != "none" && std::string(how) != "opened") {
            window.Run();
            ASSERT_TRUE(Eventually([&] { return fake.runs == 1 && !window.Measuring(); }));
        }
        if (std::string(how) == "saved") {
            ASSERT_TRUE(window.SaveResults(saved));
        }
        if (std::string(how).starts_with("opened")) {
            WriteAll(saved, lab::ToJson(fake.results));
            ASSERT_TRUE(Opened(window, saved));
        }
        window.close();
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(window.findChild<QMessageBox*>());
    }
}

// A second window starts as the first was left: its size, its dividers,
// the tab shown, and the folder of each kind of file dialog.
TEST(LabWindowSettings, ASecondWindowStartsAsTheFirstWasLeft)
{
    NoSettingsKept noSettings;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* folder : {"runs", "pictures", "tables"})
        ASSERT_TRUE(QDir(dir.path()).mkpath(QString::fromUtf8(folder)));
    const QString runs = dir.filePath(QStringLiteral("runs")), pictures = dir.filePath(QStringLiteral("pictures")),
                  tables = dir.filePath(QStringLiteral("tables"));
    const auto trigger = [](LabWindow& w, const char* command) {
        for (QAction* a : w.findChildren<QAction*>())
            if (a->text() == QString::fromUtf8(command))
                a->trigger();
    };
    FakeLab fake;
    WriteAll(runs + QStringLiteral("/run.json"), lab::ToJson(fake.results));
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    ASSERT_TRUE(picture.save(pictures + QStringLiteral("/a.png")));
    const auto splitter = [](LabWindow& w, const char* name) {
        for (QSplitter* s : w.findChildren<QSplitter*>())
            if (s->accessibleName() == QString::fromUtf8(name))
                return s;
        return static_cast<QSplitter*>(nullptr);
    };
    const auto tab = [](LabWindow& w) {
        auto* tabs = w.findChild<QTabWidget*>(QStringLiteral("charts"));
        return TabName(tabs->tabText(tabs->currentIndex()));
    };
    QList<int> lab, views;
    {
        LabWindow first(fake.Engine());
        first.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
        first.resize(1000, 700);
        splitter(first, "Lab")->setSizes({300, 700});
        splitter(first, "Results views")->setSizes({250, 400});
        auto* tabs = first.findChild<QTabWidget*>(QStringLiteral("charts"));
        tabs->setCurrentIndex(TabIndex(tabs, "Instructions"));
        ASSERT_TRUE(first.findChild<lab::InputsPanel*>()->ChoosePicture(0, pictures + QStringLiteral("/a.png")));
        // A table exported to one folder, then a run opened from another.
        first.Run();
        ASSERT_TRUE(Eventually([&] { return fake.runs == 1 && !first.Measuring(); }));
        trigger(first, "Export &Table...");
        QFileDialog* exported = Shown<QFileDialog>(first, "Export Table");
        ASSERT_TRUE(exported);
        ChooseFile(*exported, tables + QStringLiteral("/table.csv"));
        ASSERT_TRUE(Eventually([&] { return QFile::exists(tables + QStringLiteral("/table.csv")); }));
        trigger(first, "&Open Results...");
        QFileDialog* open = Shown<QFileDialog>(first, "Open Results");
        ASSERT_TRUE(open);
        ChooseFile(*open, runs + QStringLiteral("/run.json"));
        ASSERT_TRUE(Eventually([&] { return first.Shown() && !first.Reading(); }));
        QTest::qWait(20);
        lab = splitter(first, "Lab")->sizes();
        views = splitter(first, "Results views")->sizes();
        first.close();
        ASSERT_FALSE(first.isVisible());
    }
    LabWindow second(fake.Engine());
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    EXPECT_EQ(second.size(), QSize(1000, 700));
    EXPECT_EQ(splitter(second, "Lab")->sizes(), lab);
    EXPECT_EQ(splitter(second, "Results views")->sizes(), views);
    EXPECT_EQ(tab(second), QStringLiteral("Instructions"));
    EXPECT_EQ(second.findChild<lab::InputsPanel*>()->Folder(), pictures);
    // Each kind of file in its own folder, not only in the one a file dialog was last in.
    ASSERT_TRUE(Opened(second, runs + QStringLiteral("/run.json")));
    for (const auto& [command, folder] : {std::pair{"Export &Table...", tables}, std::pair{"&Open Results...", runs}}) {
        trigger(second, command);
        QFileDialog* dialog = nullptr;
        ASSERT_TRUE(Eventually([&] { return (dialog = second.findChild<QFileDialog*>()) && dialog->isVisible(); }));
        EXPECT_EQ(dialog->directory().absolutePath(), folder) << command;
        dialog->reject();
        ASSERT_TRUE(Eventually([&] { return !second.findChild<QFileDialog*>(); }));
    }
}

// What is kept that is not ours (values of another kind, a tab that is
// gone, a folder in the file's place) never stops the window from starting:
// it starts as on a first start.
TEST(LabWindowSettings, WhatCannotBeUsedIsPassedOver)
{
    const struct {
        const char* name;
        const char* file;  // the settings file's text; null: a folder in its place
    } cases[] = {
        {"values of another kind", "[window]\ngeometry=not a geometry\ntab=@Variant(\\0\\0\\0\\x7f)\n"
                                    "[splitters]\nLab=@ByteArray(\\xff\\xff\\xff)\n"
                                    "[folders]\nresults=/no/such/folder\npictures=42\n"},
        {"a tab that is not there", "[window]\ntab=Sweep\n"},
        {"bytes that are no settings", "\x01\x02[[[\n=\n\xff\xfe\n"},
        {"a folder in its place", nullptr},
        {"a named pipe in its place", "fifo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NoSettingsKept noSettings;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(LabSettingsPath()).path()));
        const bool fifo = c.file && std::string(c.file) == "fifo";
        if (fifo)
            ASSERT_EQ(::mkfifo(QFile::encodeName(LabSettingsPath()).constData(), 0600), 0);  // would hold up a reader
        else if (c.file)
            WriteAll(LabSettingsPath(), c.file);
        else
            ASSERT_TRUE(QDir().mkpath(LabSettingsPath()));
        FakeLab fake;
        LabWindow window(fake.Engine());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(window.size(), QSize(1280, 800));
        auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("charts"));
        EXPECT_EQ(tabs->tabText(tabs->currentIndex()), QStringLiteral("&1 Time"));
        for (QAction* a : window.findChildren<QAction*>())
            if (a->text() == QStringLiteral("&Open Results..."))
                a->trigger();
        QFileDialog* dialog = Shown<QFileDialog>(window, "Open Results");
        ASSERT_TRUE(dialog);
        EXPECT_NE(dialog->directory().absolutePath(), QStringLiteral("/no/such/folder"));
        dialog->reject();
        window.close();
        EXPECT_FALSE(window.isVisible());
        if (!c.file) {
            EXPECT_TRUE(QFileInfo(LabSettingsPath()).isDir()) << "left as it was";
        }
        if (fifo) {
            EXPECT_FALSE(QFileInfo(LabSettingsPath()).isFile()) << "left as it was";
        }
    }
}

TEST_F(LabWindowTest, SavedResultsOpenAsTheyWereWithTheirSamples)
{
    RunToEnd();
    ASSERT_TRUE(window.SaveResults(Path("run.json")));
    EXPECT_TRUE(lab::FromJson(ReadAll(Path("run.json"))).results.samplesIncluded);

    FakeLab other;
    LabWindow second(other.Engine());
    ASSERT_TRUE(Opened(second, Path("run.json")));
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
    const std::string samples = "\"samples\": [\n";
    ASSERT_NE(good.find(samples), std::string::npos);
    std::string negative = good;
    negative.insert(negative.find(samples) + samples.size(), "-1, ");
    const Case cases[] = {
        {"other.json", "{\"format\": \"someone-else\", \"rows\": []}"},
        {"version.json", otherVersion},
        {"truncated.json", good.substr(0, good.size() / 2)},
        {"empty.json", ""},
        {"negative.json", negative},
    };
    std::vector<QStringList> before = Cells(window);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(Path(c.name), c.text);
        const std::string reason = lab::FromJson(c.text).error;
        ASSERT_FALSE(reason.empty());
        EXPECT_FALSE(Opened(window, Path(c.name)));
        const QString message = TextOfMessageBoxAndClose(window);
        EXPECT_TRUE(message.contains(Path(c.name))) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromStdString(reason))) << message.toStdString();
        EXPECT_EQ(Cells(window), before);
        EXPECT_FALSE(Compared(window, Path(c.name)));
        TextOfMessageBoxAndClose(window);
        EXPECT_FALSE(window.ShownComparison());
    }
    ASSERT_NE(lab::FromJson(negative).error.find("samples[0] is -1, not a time"), std::string::npos);
    ASSERT_EQ(::mkfifo(Path("pipe.json").toLocal8Bit().constData(), 0600), 0);
    const struct {
        const char* name;
        const char* reason;
    } unreadable[] = {{"missing.json", "No such file or directory"}, {"pipe.json", "not a regular file"}};
    for (const auto& c : unreadable) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Opened(window, Path(c.name)));
        EXPECT_EQ(TextOfMessageBoxAndClose(window), QStringLiteral("Cannot open \"%1\": %2.").arg(Path(c.name), c.reason));
        EXPECT_EQ(Cells(window), before);
    }
}

// A saved run of many samples, as a file: `n` more samples in the first
// kernel's first input.
std::string WithManySamples(LabResults r, std::size_t n)
{
    r.samplesIncluded = true;
    std::string text = lab::ToJson(r);
    const std::string samples = "\"samples\": [\n";
    std::string more;
    more.reserve(n * 8);
    for (std::size_t i = 0; i < n; ++i)
        more += "0.0001, ";
    return text.insert(text.find(samples) + samples.size(), more);
}

// Open Results and Compare With read a file and rank its samples on a thread
// of their own: the window's events go on meanwhile, and nothing that would
// change what is shown (a run, another file) can begin before it ends.
TEST_F(LabWindowTest, AFileIsReadAndComparedOffTheGuiThread)
{
    RunToEnd();
    WriteAll(Path("large.json"), WithManySamples(fake.results, 3'000'000));
    for (const bool compare : {false, true}) {
        SCOPED_TRACE(compare ? "Compare With" : "Open Results");
        ASSERT_TRUE(compare ? window.CompareWith(Path("large.json")) : window.OpenResults(Path("large.json")));
        EXPECT_TRUE(window.Reading());
        bool ranWhileReading = false;
        QTimer::singleShot(0, &window, [&] { ranWhileReading = window.Reading(); });
        EXPECT_FALSE(Named<QPushButton>("Run")->isEnabled());
        EXPECT_FALSE(window.OpenResults(Path("large.json"))) << "one file at a time";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Reading(); }, 60000));
        EXPECT_TRUE(ranWhileReading);
        EXPECT_TRUE(Named<QPushButton>("Run")->isEnabled());
        if (compare) {
            ASSERT_TRUE(window.ShownComparison());
            EXPECT_EQ(StatusText(window), QStringLiteral("Compared with %1.").arg(Path("large.json")));
        } else {
            ASSERT_TRUE(window.Shown());
            EXPECT_GT(window.Shown()->kernels[0].inputs[0].timing.samples.size(), 3'000'000u);
        }
    }
}

// The status bar says how the run came out, read from the results shown.
TEST_F(LabWindowTest, TheStatusSaysWhenSomeKernelIsWrong)
{
    ASSERT_FALSE(fake.results.AllCorrect());
    RunToEnd();
    EXPECT_EQ(StatusText(window), QStringLiteral("Done: some kernel is WRONG."));
    std::erase_if(fake.results.kernels, [](const KernelResult& k) { return k.status == KernelResult::Status::wrong; });
    RunToEnd();
    EXPECT_EQ(StatusText(window), QStringLiteral("Done: some kernel crashed or hung."));
    std::erase_if(fake.results.kernels, [](const KernelResult& k) { return k.status != KernelResult::Status::correct; });
    RunToEnd();
    EXPECT_EQ(StatusText(window), QStringLiteral("Done."));
}

// A window closed while a file is read stops the read rather than waiting it
// out, and shows nothing of it.
TEST_F(LabWindowTest, ClosingWhileAFileIsReadStopsTheRead)
{
    WriteAll(Path("large.json"), WithManySamples(fake.results, 3'000'000));
    ASSERT_TRUE(window.OpenResults(Path("large.json")));
    window.close();
    EXPECT_FALSE(window.Reading());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.Shown()) << "the read was cancelled, not waited out";
}

// `--lab --compare FILE`: the baseline's own results are shown at once, with
// no comparison (with itself it could only say "same"); the first run is
// compared with it, and the lab is not asked to read the file again.
TEST_F(LabWindowTest, ABaselineFromTheCommandLineIsShownAndTheFirstRunComparedWithIt)
{
    LabResults saved = fake.results;
    saved.samplesIncluded = true;
    for (KernelResult& k : saved.kernels)
        for (double& s : k.timing.samples)
            s *= 2;
    const auto baseline = std::make_shared<const LabResults>(saved);
    FakeLab other;
    lab::LabOptions options;
    options.compare = Path("baseline.json").toStdString();
    LabWindow second(other.Engine(), options);
    second.show();
    second.StartWithBaseline(baseline, Path("baseline.json"));
    ASSERT_TRUE(second.Shown());
    EXPECT_EQ(second.Shown()->kernels.size(), saved.kernels.size());
    EXPECT_EQ(second.Shown()->kernels[0].timing.samples, saved.kernels[0].timing.samples);
    EXPECT_FALSE(second.ShownComparison());
    EXPECT_TRUE(StatusText(second).contains(Path("baseline.json")));

    second.Run();
    ASSERT_TRUE(Eventually([&] { return other.runs == 1 && !second.Measuring(); }));
    ASSERT_TRUE(second.ShownComparison());
    EXPECT_EQ(lab::FormatComparison(*second.ShownComparison()), lab::FormatComparison(lab::Compare(other.results, saved)));
    EXPECT_TRUE(other.lastRequest.compare.empty()) << "the window holds the baseline";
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
    ASSERT_TRUE(Compared(window, Path("baseline.json")));
    ASSERT_TRUE(window.ShownComparison());
    const lab::Comparison expected = lab::Compare(*window.Shown(), baseline);
    ASSERT_FALSE(expected.kernels.empty());
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("charts"));
    EXPECT_EQ(TabName(tabs->tabText(tabs->currentIndex())), QStringLiteral("Comparison"));
    EXPECT_TRUE(tabs->isTabVisible(tabs->currentIndex()));
    const QString verdicts = window.findChild<QPlainTextEdit*>(QStringLiteral("verdicts"))->toPlainText();
    EXPECT_EQ(verdicts.toStdString(), lab::FormatComparison(expected));
    EXPECT_TRUE(verdicts.contains("faster"));

    // The next run is compared with the same baseline, as it ends.
    for (KernelResult& k : fake.results.kernels)
        for (double& s : k.timing.samples)
            s *= 3;  // now slower than the baseline
    RunToEnd();
    ASSERT_TRUE(window.ShownComparison());
    EXPECT_EQ(lab::FormatComparison(*window.ShownComparison()), lab::FormatComparison(lab::Compare(fake.results, baseline)));
    EXPECT_TRUE(window.findChild<QPlainTextEdit*>(QStringLiteral("verdicts"))->toPlainText().contains("slower"));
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
            // The About boxes have none, in this program as in every other.
            const bool about = a->menuRole() == QAction::AboutRole || a->menuRole() == QAction::AboutQtRole;
            if (amp < 0 || (a->shortcut().isEmpty() && !about))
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

// Help: the lab's own help text, built in, with F1; About names the version.
TEST_F(LabWindowTest, TheHelpMenuShowsTheLabsHelpAndAboutTheVersion)
{
    QMenu* help = nullptr;
    for (QAction* menu : window.menuBar()->actions())
        if (menu->text() == QStringLiteral("&Help"))
            help = menu->menu();
    ASSERT_TRUE(help);
    QStringList items;
    for (QAction* a : help->actions())
        if (!a->isSeparator())
            items << a->text();
    EXPECT_EQ(items, (QStringList{"Quorvex Lab &Help", "&About Quorvex Lab", "About &Qt"}));
    EXPECT_EQ(window.menuBar()->actions().last()->menu(), help) << "the last menu, as in every program";

    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_F1);
    QDialog* shown = nullptr;
    ASSERT_TRUE(Eventually([&] { return (shown = window.findChild<QDialog*>(QStringLiteral("lab help"))) && shown->isVisible(); }));
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("Quorvex Lab Help"));
    const QString text = shown->findChild<QTextBrowser*>()->toPlainText();
    for (const char* says : {"Quorvex Lab", "Run (Ctrl+R)", "Save, Discard or Cancel", "Alt and the number", "man quorvex"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(says))) << says << " not in the help:\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("**"))) << "shown as formatted text, not as its Markdown";
    shown->close();

    for (QAction* a : help->actions())
        if (a->text() == QStringLiteral("&About Quorvex Lab"))
            a->trigger();
    QMessageBox* about = nullptr;
    ASSERT_TRUE(Eventually([&] { return (about = window.findChild<QMessageBox*>(QStringLiteral("about"))) && about->isVisible(); }));
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About Quorvex Lab"));
    EXPECT_EQ(about->text(), QStringLiteral("Quorvex Lab " QUORVEX_VERSION));
    about->close();
}

// --- The keyboard ---------------------------------------------------------

// Tab from the first kernel round the window and back, with each tab of the
// charts shown: every control once, the table left in one press, and each
// stop drawn otherwise while it has the focus than once the focus has gone on.
TEST_F(LabWindowTest, TabGoesRoundEveryControlOnceAndEachStopShowsItsFocus)
{
    RunToEnd();
    const QStringList controls = {"avx2", "copy", "Add Kernel", "Threads", "Repetitions", "Sweep", "Placement", "Run",
                                  "Chart tabs"};
    const QStringList views = {"Machine", "Results", "run-basic"};
    const struct {
        const char* tab;
        QStringList page;  // the stops of the tab's page
    } cases[] = {
        {"Time", {}},  // a chart is no stop
        {"Instructions", {"Instructions"}},
        {"Inputs",
         {"Patterns", "Random", "Zeros", "Full", "Saturate", "Images", "Saturation sweep", "Choose picture A",
          "Picture A", "Choose picture B", "Picture B", "A + B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        ShowTab(QString::fromUtf8(c.tab));
        QWidget* first = Named<QCheckBox>("run-basic");
        ASSERT_TRUE(first);
        first->setFocus();
        ASSERT_TRUE(Eventually([&] { return first->hasFocus(); }));
        const QStringList expected = controls + c.page + views;
        // One press more, to see the first one's focus as Tab gave it (a
        // focus set by a call is not marked).
        QStringList stops;
        QWidget* last = nullptr;
        QImage focused;
        for (int i = 0; i <= expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            ASSERT_TRUE(now);
            EXPECT_TRUE(now->hasFocus());
            stops << now->accessibleName();
            if (last) {
                EXPECT_NE(last->grab().toImage(), focused) << last->accessibleName().toStdString() << " shows no focus";
            }
            last = now;
            focused = now->grab().toImage();
            // The views that draw their focus themselves: a frame in the highlight colour.
            if (now->property("focusFrame").toBool() || qobject_cast<lab::PictureThumbnail*>(now)) {
                EXPECT_EQ(focused.pixelColor(1, focused.height() / 2), now->palette().color(QPalette::Highlight))
                    << now->accessibleName().toStdString() << " draws no focus frame";
            }
        }
        EXPECT_EQ(stops.mid(0, expected.size()), expected) << stops.join(", ").toStdString();
    }
}

// Within the table the arrow keys move; Tab leaves it, and Ctrl+Tab turns the
// charts' tabs where the focus is in them, as Qt's tab widgets do.
TEST_F(LabWindowTest, ArrowsMoveInTheTableAndCtrlTabTurnsTheChartsTabs)
{
    RunToEnd();
    QTableView* table = Table(window);
    table->setFocus();
    ASSERT_TRUE(Eventually([&] { return table->hasFocus(); }));
    ASSERT_EQ(table->currentIndex().row(), 0);
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(table->currentIndex().row(), 1);
    const int column = table->currentIndex().column();
    QTest::keyClick(table, Qt::Key_Tab);
    EXPECT_FALSE(table->hasFocus()) << "Tab stays in the table";
    EXPECT_EQ(table->currentIndex().row(), 1);
    EXPECT_EQ(table->currentIndex().column(), column) << "Tab moved to the next cell";

    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("charts"));
    ShowTab(QStringLiteral("Inputs"));
    QCheckBox* zeros = Named<QCheckBox>("Zeros");
    zeros->setFocus();
    ASSERT_TRUE(Eventually([&] { return zeros->hasFocus(); }));
    QTest::keyClick(zeros, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(TabName(tabs->tabText(tabs->currentIndex())), QStringLiteral("Inputs chart"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(TabName(tabs->tabText(tabs->currentIndex())), QStringLiteral("Inputs"));
}

// Before any run, and after one, each column is as wide as its title at
// least, in the header's own font.
TEST_F(LabWindowTest, EachColumnTitleIsShownWhole)
{
    QHeaderView* header = Table(window)->horizontalHeader();
    const QFontMetrics metrics(header->font());
    for (const char* when : {"before any run", "after a run"}) {
        SCOPED_TRACE(when);
        if (std::string(when) == "after a run")
            RunToEnd();
        for (int c = 0; c < header->count(); ++c) {
            const QString title = header->model()->headerData(c, Qt::Horizontal).toString();
            EXPECT_GE(header->sectionSize(c), metrics.horizontalAdvance(title)) << title.toStdString();
            EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << title.toStdString();
        }
    }
    const QImage shot = header->grab().toImage();
    QDir().mkpath(QStringLiteral(LAB_WINDOW_SHOTS));
    EXPECT_TRUE(shot.save(QStringLiteral(LAB_WINDOW_SHOTS "/lab_window_header.png")));
}

// On a short window the Inputs tab scrolls: it opens at its top with the bar's
// thumb there too, the Choose buttons in sight, and a larger value shows what
// is further down.
TEST_F(LabWindowTest, TheInputsTabOpensAtItsTopWithItsChooseButtonsInSight)
{
    window.resize(1000, 500);
    ShowTab(QStringLiteral("Inputs"));
    auto* page = window.findChild<QScrollArea*>(QStringLiteral("inputs"));
    ASSERT_TRUE(page);
    QScrollBar* bar = page->verticalScrollBar();
    ASSERT_TRUE(Eventually([&] { return bar->isVisible() && bar->maximum() > 0; })) << "it does not scroll at this size";
    QWidget* viewport = page->viewport();
    const auto inSight = [&](QWidget* w) {
        return viewport->rect().contains(QRect(w->mapTo(viewport, QPoint(0, 0)), w->size()));
    };
    const auto bottomInSight = [&](QWidget* w) {  // it may be out of sight sideways
        const int bottom = w->mapTo(viewport, QPoint(0, w->height())).y();
        return bottom > 0 && bottom <= viewport->height();
    };
    EXPECT_EQ(bar->value(), 0);
    QWidget* top = Named<QCheckBox>("Patterns");
    EXPECT_TRUE(inSight(top));
    for (const char* name : {"Choose picture A", "Choose picture B"})
        EXPECT_TRUE(inSight(Named<QPushButton>(name))) << name;
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    const auto thumb = [&] {
        option.sliderPosition = option.sliderValue = bar->value();
        return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    };
    const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, bar);
    EXPECT_EQ(thumb().top(), groove.top()) << "the thumb is not at the top";
    QDir().mkpath(QStringLiteral(LAB_WINDOW_SHOTS));
    EXPECT_TRUE(window.grab().save(QStringLiteral(LAB_WINDOW_SHOTS "/lab_window_inputs_short.png")));

    QWidget* sum = Named<lab::PictureThumbnail>("A + B");
    const int before = sum->mapTo(viewport, QPoint(0, 0)).y();
    bar->setValue(bar->maximum());
    EXPECT_EQ(sum->mapTo(viewport, QPoint(0, 0)).y(), before - bar->maximum()) << "the page moved otherwise than its bar";
    EXPECT_EQ(thumb().bottom(), groove.bottom()) << "the thumb is not at the bottom";
    EXPECT_FALSE(inSight(top));
    EXPECT_TRUE(bottomInSight(sum)) << "the bottom of the page is not in sight at the bar's end";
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

// --- The inputs ---------------------------------------------------------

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
        const QStringList expected = QStringList{"Time", "Sweep", "Placement", "Instructions", "Inputs"} + c.charts;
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

TEST_F(LabWindowTest, AfterARunOnPicturesTheInputsTabLooksRight)
{
    ChoosePictures();
    Named<QCheckBox>("Images")->setChecked(true);
    fake.results.inputs.push_back({"images", Path("a.png").toStdString() + " 40x30 scaled to 1024x1024 (smooth), " +
                                                 Path("b.png").toStdString() + " 50x30 scaled to 1024x1024 (smooth)"});
    RunToEnd();
    ShowTab(QStringLiteral("Inputs"));
    const QString measured = window.findChild<QLabel*>(QStringLiteral("measured inputs"))->text();
    EXPECT_TRUE(measured.contains("scaled to 1024x1024 (smooth)")) << measured.toStdString();
    QDir().mkpath(QStringLiteral(LAB_WINDOW_SHOTS));
    // Taller than the page at this size: it scrolls (the bar is shown once laid out).
    auto* page = window.findChild<QScrollArea*>(QStringLiteral("inputs"));
    ASSERT_TRUE(page);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->verticalScrollBar()->isVisible(); }, 5000));
    EXPECT_TRUE(window.grab().save(QStringLiteral(LAB_WINDOW_SHOTS "/lab_window_inputs.png")));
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
        EXPECT_TRUE(window.grab().save(QStringLiteral(LAB_WINDOW_SHOTS "/lab_window_%1.png")
                                           .arg(QString::fromUtf8(name).toLower().replace(' ', '_'))));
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
