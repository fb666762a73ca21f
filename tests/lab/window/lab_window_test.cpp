// The lab window driven as a user drives it, against a fake lab: a run and
// what it shows (the table, the charts and their tabs, the machine), the
// request the controls make, a cancel, a failure, and kernels added.

#include <gtest/gtest.h>

#include <algorithm>

#include <QChartView>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "lab/report/compare.h"
#include "lab/report/json.h"
#include "lab/window/chart_file.h"
#include "lab/window/chart_parts.h"
#include "lab/window/charts.h"
#include "lab/window/lab_window.h"
#include "lab/window/machine_panel.h"
#include "lab/window/results_table.h"
#include "lab/report/sample_results.h"
#include "lab_window_fixture.h"

namespace {

using namespace lab_window_test;

// Starts a run with the Ctrl+R shortcut, then compares the table's cells, the tabs and the machine
// text with the results the fake lab handed out. Ratios, notes and messages are checked as exact
// text, so a change to a format or to the fixture shows up here.
TEST_F(LabWindowTest, ARunFillsTheTableTheChartsAndTheMachinePanel)
{
    QChartView* time = window.findChild<QChartView*>(QStringLiteral("Time chart"));
    ASSERT_TRUE(time);
    // The address is kept just to be compared after the run. The old chart may be gone by then, so
    // it must not be dereferenced.
    const QChart* before = time->chart();
    QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
    // Both halves are needed: Measuring() is also false before a run has begun, so the count of
    // runs is what tells a finished run from one that never started.
    ASSERT_TRUE(Eventually([&] { return fake.runs == 1 && !window.Measuring(); }));

    ASSERT_TRUE(window.Shown());
    ASSERT_EQ(Table(window)->model()->rowCount(), static_cast<int>(fake.results.kernels.size()));
    const QStringList basic = Row(window, QStringLiteral("Run Basic"));
    ASSERT_FALSE(basic.isEmpty());
    // The first kernel of the fixture has to be the one the table calls Run Basic, since its
    // figures are compared with that row.
    const KernelResult& b = fake.results.kernels[0];
    EXPECT_EQ(basic[lab::ResultsTableModel::status], QStringLiteral("correct"));
    // Times are multiplied by 1e3 and written with three decimals, so a median of 0.0123456 would
    // read 12.346.
    EXPECT_EQ(basic[lab::ResultsTableModel::median], QString::number(b.timing.summary.median * 1e3, 'f', 3));
    EXPECT_EQ(basic[lab::ResultsTableModel::minimum], QString::number(b.timing.summary.min * 1e3, 'f', 3));
    // As the charts write a ratio, not as the text table for terminals does.
    EXPECT_EQ(basic[lab::ResultsTableModel::vsFloor], QString::fromUtf8("20.50× ± 1.00"));
    // The value goes through the charts' own Times(), which ties the cell to their way of writing:
    // the cell must begin with that text and then add its ± part. The fixture must give this
    // kernel a vsFloor, as it is dereferenced without a test.
    EXPECT_TRUE(basic[lab::ResultsTableModel::vsFloor].startsWith(lab::chart_parts::Times(b.vsFloor->value)));
    EXPECT_EQ(Row(window, QStringLiteral("avx2"))[lab::ResultsTableModel::vsBasic], QString::fromUtf8("20.25× ± 0.50"));
    // Nothing was counted for this kernel, so its cell carries the note on why there are no
    // counters instead of staying empty.
    EXPECT_EQ(basic[lab::ResultsTableModel::counters], QString::fromStdString(fake.results.countersNote));
    EXPECT_TRUE(Row(window, QStringLiteral("avx2"))[lab::ResultsTableModel::unreliable].contains("spread 18%"));
    const QStringList wrong = Row(window, QStringLiteral("mine.so:sat_add"));
    EXPECT_EQ(wrong[lab::ResultsTableModel::status], QStringLiteral("WRONG"));
    EXPECT_TRUE(wrong[lab::ResultsTableModel::median].isEmpty()) << "a WRONG kernel is not timed";
    EXPECT_TRUE(wrong[lab::ResultsTableModel::detail].contains("should be 255"));
    EXPECT_EQ(Row(window, QStringLiteral("avx512bw"))[lab::ResultsTableModel::status], QStringLiteral("skipped"));

    EXPECT_NE(time->chart(), before) << "the time chart is made anew from the results";
    EXPECT_EQ(VisibleTabs(),
              (QStringList{"Time", "Why", "Sweep", "Placement", "Instructions", "Inputs", "Inputs chart", "Saturation"}))
        << "the fixture has an explanation, a sweep, placement points, two inputs and a saturation sweep, but no baseline";

    const QString machine = window.findChild<QPlainTextEdit*>(QStringLiteral("machine"))->toPlainText();
    // Each fact is looked for anywhere in the text, so this loop does not check their order. The
    // order of the worker lines and the warnings is pinned down in the MachinePanel test.
    for (const char* fact : {"Test Processor @ 3.10GHz", "L1d 48 KiB, L2 1280 KiB, L3 24 MiB", "3013 MHz before, 2901 MHz after",
                             "Linux 6.1.0-18-amd64", "g++ 12.2.0", "-O2 -g -DNDEBUG", "2026-12-22T10:00:00Z", "1.2.3",
                             "- clock drifted 7%", "- not pinned to a core", "Processes: 2 workers, 1 failed",
                             "Worker 2: failed, ended by signal 11 (Segmentation fault)"})
        EXPECT_TRUE(machine.contains(QString::fromUtf8(fact))) << fact << " not in\n" << machine.toStdString();
}

// Tests the model by itself, without a window. The counters cell has three outcomes: the figures
// if the kernel was counted, the results' note if it was not, and nothing for a WRONG kernel.
TEST(ResultsTable, CountedFiguresOrWhyThereAreNone)
{
    const LabResults full = lab_sample::FullResults();  // avx2 is counted, the others are not
    lab::ResultsTableModel model;
    model.SetResults(full);
    const auto cell = [&](int row) { return model.index(row, lab::ResultsTableModel::counters).data().toString(); };
    // Cycles and instructions per pixel have three decimals, IPC two and the misses four. The
    // figures agree with each other: 0.063 instructions over 0.125 cycles is about 0.50 IPC.
    EXPECT_EQ(cell(1).toStdString(), "0.125 cycles/px, 0.063 instr/px, 0.50 IPC, 0.0001 br-miss/px, 0.0156 L1d-miss/px");
    EXPECT_EQ(cell(0).toStdString(), full.countersNote);
    EXPECT_TRUE(cell(4).isEmpty()) << "a WRONG kernel has nothing counted to explain";
}

// Results are opened while another tab is in front, then the Sweep and Placement tabs are turned
// to and their charts read. It does not matter to the test whether a hidden chart is redrawn at
// once or when its tab opens, as long as it is never seen with old figures.
TEST_F(LabWindowTest, AChartOutOfSightShowsTheResultsShownWhenItsTabIsOpened)
{
    RunToEnd();
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("charts"));
    // The views are looked up once, but chart() is read from them again at each check, because new
    // results may put another chart in the view.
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
        // The median and the ratio to the aligned case are scaled together, which keeps the two in
        // step and makes the chart differ from that of the first results.
        p.summary.median *= 1.5;
        p.vsAligned *= 1.5;
    }
    WriteAll(Path("other.json"), lab::ToJson(other));
    WriteAll(Path("first.json"), lab::ToJson(fake.results));
    ASSERT_TRUE(Opened(window, Path("other.json")));
    // The expected figures come from Shown(), not from the local copy, so whatever the trip
    // through JSON does to a number is on both sides of the comparison.
    const QStringList otherSweep = FiguresOf(lab::MakeSweepChart(*window.Shown()));
    const QStringList otherPlacement = FiguresOf(lab::MakePlacementChart(*window.Shown()));
    // Without a difference between the two sets of results, the checks below would pass on a chart
    // that was never brought up to date.
    ASSERT_NE(otherSweep, FiguresOf(lab::MakeSweepChart(fake.results)));
    ASSERT_NE(otherPlacement, FiguresOf(lab::MakePlacementChart(fake.results)));

    // There is no waiting here: the chart must hold the new figures by the time setCurrentIndex
    // returns.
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
    // Returns the texts with their & and number, hidden tabs left out. An absent tab keeps its
    // index in the widget, so an index and the number shown can differ.
    const auto shown = [&] {
        QStringList texts;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i))
                texts << tabs->tabText(i);
        return texts;
    };
    EXPECT_EQ(shown(), (QStringList{"&1 Time", "&2 Instructions", "&3 Inputs"})) << "before any run";
    // The three flags say which optional parts stay in the results, and tabs lists what must then
    // be shown. Without a sweep, for example, Placement moves from &4 to &3 and the tabs after it
    // follow.
    struct Case {
        const char* name;
        bool why, sweep, placement;
        QStringList tabs;
    } cases[] = {
        {"all",
         true,
         true,
         true,
         {"&1 Time", "&2 Why", "&3 Sweep", "&4 Placement", "&5 Instructions", "&6 Inputs", "&7 Inputs chart", "&8 Saturation"}},
        {"no sweep", true, false, true,
         {"&1 Time", "&2 Why", "&3 Placement", "&4 Instructions", "&5 Inputs", "&6 Inputs chart", "&7 Saturation"}},
        {"none of the three", false, false, false, {"&1 Time", "&2 Instructions", "&3 Inputs", "&4 Inputs chart", "&5 Saturation"}},
    };
    // Qt delivers a window's shortcuts only while that window is active, so the Alt presses below
    // would do nothing without this.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const LabResults full = Fixture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from the full results, because the case before it may have taken
        // parts out.
        fake.results = full;
        if (!c.sweep)
            fake.results.sweep.clear();
        if (!c.placement)
            fake.results.placement.clear();
        // The explanation is held by each kernel, unlike the sweep and the placement, so it has to
        // be cleared kernel by kernel.
        if (!c.why)
            for (KernelResult& k : fake.results.kernels)
                k.why.reset();
        RunToEnd();
        EXPECT_EQ(shown(), c.tabs);
        // Counting down makes each press change the tab. Counting up would begin with Alt+1, which
        // proves nothing if the first tab is already in front. Adding n to Key_0 gives the right
        // key for single digits only; the longest list here has 8 tabs.
        for (int n = c.tabs.size(); n >= 1; --n) {
            QTest::keyClick(&window, static_cast<Qt::Key>(Qt::Key_0 + n), Qt::AltModifier);
            EXPECT_EQ(tabs->tabText(tabs->currentIndex()), c.tabs[n - 1]) << "Alt+" << n;
        }
    }
    // A baseline adds its tab in order, and those after it move up one.
    WriteAll(Path("base.json"), lab::ToJson(full));
    // The results shown are still those of the last case, so Why, Sweep and Placement stay absent
    // although the baseline file holds all three. Comparison takes number 3 and Inputs moves from
    // 3 to 4.
    ASSERT_TRUE(Compared(window, Path("base.json")));
    EXPECT_EQ(shown(), (QStringList{"&1 Time", "&2 Instructions", "&3 Comparison", "&4 Inputs", "&5 Inputs chart", "&6 Saturation"}));
}

// Gives one kernel a new name, opens those results while the Instructions tab is in front, and
// searches the exported SVG for the name. The Time tab is never turned to, so the export itself
// must not rely on its chart having been seen.
TEST_F(LabWindowTest, TheChartExportedIsOfTheResultsShownThoughItsTabWasNotInSight)
{
    std::string why;
    // An empty chart is written first to find out whether this build can write charts at all. If
    // it cannot, the test is skipped with the reason given in why, not failed.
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

// Putting new text into a QPlainTextEdit drops its selection. A selection that outlives a second
// run therefore shows that the text was left alone, and one that is gone after the governor
// changed shows that it was replaced.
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

    // One changed fact is enough to make the text differ, and the panel must then show it even at
    // the cost of the selection.
    fake.results.machine.governor = "powersave";
    RunToEnd();
    EXPECT_TRUE(machine->toPlainText().contains("Governor: powersave")) << machine->toPlainText().toStdString();
    EXPECT_FALSE(machine->textCursor().hasSelection());
}

// The worker processes a run was spread over are listed after the machine's
// facts and before the warnings, each with the clock it found and the load;
// a failed one says why first, as none of its samples are in the run.
TEST(MachinePanel, ListsTheWorkerProcessesAndWhyOneFailed)
{
    struct Case {
        const char* what;
        std::vector<lab::WorkerRun> workers;
        QStringList lines;
    };
    // The fields are the clock before and after in MHz, the load, the rounds, whether the worker
    // ended well, and the reason if it did not. Clocks are rounded to whole MHz and the load has
    // two decimals: 2999.6 reads 3000, and a load of 0.5 reads 0.50.
    const lab::WorkerRun first{3401.4, 3398.2, 0.75, 20, true, ""}, third{2999.6, 3000.1, 0.5, 20, true, ""};
    const lab::WorkerRun crashed{3377.0, 3366.6, 1.25, 21, false, "ended by signal 11 (Segmentation fault)"};
    // A failed worker with an empty reason: the line must say that none was given, not leave a gap
    // after the comma.
    const lab::WorkerRun silent{2800.2, 2790.4, 2, 12, false, ""};
    // Workers are numbered by their place in the list, failed ones included, so in the third case
    // the worker named third here reads Worker 1. The heading mentions failures only when there
    // are some, and with no workers there is no heading either.
    const Case cases[] = {
        {"measured in this process", {}, {}},
        {"three, the second failed",
         {first, crashed, third},
         {"Processes: 3 workers, 1 failed", "Worker 1: 3401 MHz before, 3398 after, load 0.75, 20 rounds",
          "Worker 2: failed, ended by signal 11 (Segmentation fault); 3377 MHz before, 3367 after, load 1.25, 21 rounds",
          "Worker 3: 3000 MHz before, 3000 after, load 0.50, 20 rounds"}},
        {"two, both ended well",
         {third, first},
         {"Processes: 2 workers", "Worker 1: 3000 MHz before, 3000 after, load 0.50, 20 rounds",
          "Worker 2: 3401 MHz before, 3398 after, load 0.75, 20 rounds"}},
        {"one that failed without a reason",
         {silent},
         {"Processes: 1 worker, 1 failed", "Worker 1: failed, no reason given; 2800 MHz before, 2790 after, load 2.00, 12 rounds"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LabResults r = lab_sample::FullResults();
        r.workers = c.workers;
        const QStringList lines = lab::MachineText(r).split('\n');
        // What stands between the last of the facts and the blank line before the warnings.
        const auto counters = std::find_if(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith("Counters: "); });
        // The first empty line ends the facts, so a blank line put in among the facts or the
        // workers would break the slicing below.
        const auto blank = std::find(lines.begin(), lines.end(), QString());
        ASSERT_TRUE(counters != lines.end() && blank != lines.end() && counters < blank) << lines.join('\n').toStdString();
        // The slice leaves out both the Counters line and the blank line. For a run measured in
        // this process it must be empty.
        EXPECT_EQ(QStringList(counters + 1, blank), c.lines) << lines.join('\n').toStdString();
        // Everything after the blank line is compared, so the warnings must be the end of the text
        // and in this order.
        EXPECT_EQ(lines.mid(static_cast<int>(blank - lines.begin()) + 1),
                  (QStringList{"Warnings:", "- not pinned to a core: use --cpu N", "- clock drifted 7%"}));
    }
}

// Compares the medians as numbers in the order of the rows. Sorted as text, 10.000 would come
// before 9.000 and the check would fail.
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
    // Rows with an empty median are left out above. The exact count keeps the sort check from
    // passing on a list that is empty or too short.
    ASSERT_EQ(medians.size(), 5u);
    EXPECT_TRUE(std::is_sorted(medians.begin(), medians.end())) << names.join(", ").toStdString();
    EXPECT_TRUE(names.last().isEmpty() || Row(window, names.last())[lab::ResultsTableModel::median].isEmpty())
        << "rows without a time go last";
}

TEST_F(LabWindowTest, TheControlsMakeTheRequest)
{
    // Finds a check box by its text, or gives null. The cast is needed because both returns of a
    // lambda must have the same type, and a bare nullptr has a type of its own.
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

    // Unticking one kernel turns the request from an empty list, which stands for all, into a list
    // of names. With avx2 unticked and avx512bw disabled, run-basic and copy are left.
    box("avx2")->setChecked(false);
    // The spin boxes are found by their accessible names, so changing one of those names would
    // leave the value unset and fail the request checks below.
    for (QSpinBox* spin : window.findChildren<QSpinBox*>())
        if (spin->accessibleName() == QStringLiteral("Threads"))
            spin->setValue(3);
        else if (spin->accessibleName() == QStringLiteral("Processes"))
            spin->setValue(4);
    // These pointers are used again after the run, so the window must keep the same check boxes
    // through it.
    const QList<QCheckBox*> boxes = window.findChildren<QCheckBox*>();
    for (QCheckBox* b : boxes)
        if (b->accessibleName() == QStringLiteral("Sweep"))
            b->setChecked(true);
    RunToEnd();
    EXPECT_EQ(fake.lastRequest.kernels, (std::vector<std::string>{"run-basic", "copy"}));
    EXPECT_EQ(fake.lastRequest.threads, 3);
    EXPECT_EQ(fake.lastRequest.processes, 4);
    EXPECT_TRUE(fake.lastRequest.sweep);
    EXPECT_FALSE(fake.lastRequest.placement);

    // The subject property marks the boxes that stand for kernels, which leaves options such as
    // Sweep as they are.
    for (QCheckBox* b : boxes)
        if (b->isEnabled() && b->property("subject").isValid())
            b->setChecked(false);
    // An empty list in the request means all the kernels, so with none ticked the button has to be
    // off, or a run would time everything.
    EXPECT_FALSE(window.findChild<QPushButton*>(QStringLiteral("run"))->isEnabled()) << "nothing to time";
}

TEST_F(LabWindowTest, TheWindowStaysResponsiveWhileMeasuringAndACancelKeepsThePreviousResults)
{
    RunToEnd();
    const std::vector<QStringList> before = Cells(window);
    // With hold set the fake stays inside its run until it is cancelled, which gives the test time
    // to look at the window while it measures.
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
    // The flag is read after Measuring() has turned false, when the measuring is over, so the
    // answer no longer depends on timing.
    EXPECT_TRUE(fake.sawCancel) << "the measuring thread saw the flag";
    EXPECT_EQ(Cells(window), before);
    EXPECT_EQ(Progress(window)->text(), QStringLiteral("Cancelled"));
    EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("status"))->text().startsWith("Cancelled"));
}

// The progress says the stage as the lab gives it, then what is timed and
// the round: a stage that counts something of its own (workers, sizes) reads
// apart from the rounds.
TEST_F(LabWindowTest, TheProgressNamesTheStageTheKernelAndTheRound)
{
    // The first two fields of the progress are the stage and the kernel, then come the round and
    // the number of rounds. For 3 of 40 the bar's value must be 3 and its maximum 40, besides the
    // text.
    struct Case {
        lab::RunProgress progress;
        const char* shown;
    };
    const Case cases[] = {
        {{"measuring", "avx2", 3, 40}, "measuring: avx2, round 3 of 40"},
        {{"worker 2 of 5", "avx2", 7, 10}, "worker 2 of 5: avx2, round 7 of 10"},
        {{"sweep 256x256 (5 of 9)", "copy", 1, 20}, "sweep 256x256 (5 of 9): copy, round 1 of 20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        fake.progress = c.progress;
        // The progress is set and the fake held before the run starts, so the text stays on show
        // until Release() and cannot be replaced by the end of the run.
        fake.Hold();
        window.Run();
        EXPECT_TRUE(Eventually([&] { return Progress(window)->text() == QString::fromUtf8(c.shown); }))
            << Progress(window)->text().toStdString();
        EXPECT_EQ(Progress(window)->value(), c.progress.done);
        EXPECT_EQ(Progress(window)->maximum(), c.progress.total);
        fake.Release();
        ASSERT_TRUE(Eventually([&] { return !window.Measuring(); }));
    }
}

// A failure must reach the user as the lab's own message, with nothing added, and leave the table
// of the previous run as it was.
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

// The status bar says how the run came out, read from the results shown.
TEST_F(LabWindowTest, TheStatusSaysWhenSomeKernelIsWrong)
{
    ASSERT_FALSE(fake.results.AllCorrect());
    RunToEnd();
    EXPECT_EQ(StatusText(window), QStringLiteral("Done: some kernel is WRONG."));
    // The fixture has both kinds of trouble at once, and WRONG is the one reported. Once those
    // kernels are removed, the message about a crash or a hang comes up.
    std::erase_if(fake.results.kernels, [](const KernelResult& k) { return k.status == KernelResult::Status::wrong; });
    RunToEnd();
    EXPECT_EQ(StatusText(window), QStringLiteral("Done: some kernel crashed or hung."));
    // This keeps just the correct kernels, so skipped ones go as well as those that crashed or
    // hung.
    std::erase_if(fake.results.kernels, [](const KernelResult& k) { return k.status != KernelResult::Status::correct; });
    RunToEnd();
    EXPECT_EQ(StatusText(window), QStringLiteral("Done."));
}

// `quorvex --lab --kernels LIST` ticks what it names, by the names --bench
// takes ("run-mmx" for Run MMX), and says which name it does not know.
TEST(LabWindowKernels, TheKernelsOfTheCommandLineAreTickedByTheirBenchNames)
{
    // Only the listing of kernels is supplied, as the test builds windows and never starts a run.
    lab::Engine engine;
    engine.subjects = [](const lab::LabOptions&) {
        return std::vector<lab::SubjectInfo>{{"Run Basic", "", KernelResult::Kind::command, true, {}},
                                             {"Run MMX", "", KernelResult::Kind::command, true, {}},
                                             {"sse2", "", KernelResult::Kind::builtin, true, {}},
                                             {"avx2", "", KernelResult::Kind::builtin, true, {}}};
    };
    // Names match in either form and in any case: RUN-MMX ticks Run MMX. The ticked list is in the
    // window's order, not that of the command line, so sse2, avx2, run-mmx gives Run MMX, sse2,
    // avx2. No names at all ticks everything, and an unknown name does not stop the known ones
    // from being ticked.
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
        // An empty problem means that the names were all known; the status text is then not
        // checked.
        if (*c.problem) {
            EXPECT_EQ(StatusText(window), QString::fromUtf8(c.problem)) << "not dropped without a word";
        }
    }
}

TEST_F(LabWindowTest, AKernelOfOneOwnIsAddedOnlyWhenTheLabTakesIt)
{
    // Looks the boxes up on each call, since adding a kernel brings a new one.
    const auto subjects = [&] {
        QStringList names;
        for (QCheckBox* b : window.findChildren<QCheckBox*>())
            if (b->property("subject").isValid())
                names << b->text();
        return names;
    };
    // A routine is named as library:routine in both the box and the request. Without a routine the
    // library stands alone, as other.so does below.
    ASSERT_TRUE(window.AddKernel(QStringLiteral("good.so"), QStringLiteral("add")));
    EXPECT_TRUE(subjects().contains(QStringLiteral("good.so:add")));
    EXPECT_EQ(window.Request().userKernels, (std::vector<std::string>{"good.so:add"}));
    const QStringList before = subjects();

    // A refused kernel must leave no trace: neither a box nor an entry in the request, which would
    // make the next run ask for it again.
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
    // Takes the text before the first space, so Run Basic would give just Run. The row selected
    // must therefore hold a name without spaces for the header to match.
    const QString name = Cells(window)[1][0].section(' ', 0, 0);
    // The fake lab has no code to show: the panel says so, naming the kernel.
    bool shown = false;
    for (QLabel* header : window.findChildren<QLabel*>())
        if (header->accessibleName() == QStringLiteral("Hot loop") && header->text().startsWith(name + QStringLiteral(":")))
            shown = true;
    EXPECT_TRUE(shown) << name.toStdString();
}

// A lab that cannot list its kernels, with the --kernel of the command line
// or without it: the window starts with none, and says why in its status and
// in a message box.
TEST(LabWindowKernels, ALabThatCannotListItsKernelsIsSaidAtTheStart)
{
    // The status has just the last problem, while the message box lists them all, one to a line.
    const struct {
        const char* name;
        std::vector<std::string> userKernels;
        std::string status, message;
    } cases[] = {
        {"without a kernel of one's own", {}, "Cannot list the kernels: no lab here.", "Cannot list the kernels: no lab here."},
        {"with one that does not load", {"bad.so"}, "Cannot list the kernels: no lab here.",
         "cannot load bad.so\nCannot list the kernels: no lab here."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lab::Engine engine;
        // The return type is written out because the body only throws; it would otherwise be
        // deduced as void and not fit the engine's function.
        engine.subjects = [](const lab::LabOptions& o) -> std::vector<lab::SubjectInfo> {
            // The text depends on whether a user kernel was asked for. Both texts in the second
            // message thus show that the window tried again without that kernel after the first
            // failure.
            throw lab::LabFailure{2, o.userKernels.empty() ? "no lab here" : "cannot load bad.so"};
        };
        lab::LabOptions options;
        options.userKernels = c.userKernels;
        LabWindow window(engine, options);
        EXPECT_EQ(StatusText(window).toStdString(), c.status);
        EXPECT_EQ(TextOfMessageBoxAndClose(window).toStdString(), c.message);
        for (QCheckBox* box : window.findChildren<QCheckBox*>())
            EXPECT_FALSE(box->property("subject").isValid()) << box->text().toStdString();
    }
}

// Covers the two ways a window can go during a run: closed by the user, and destroyed without
// being closed. The fake is declared outside both blocks, so it outlives the windows and can be
// asked afterwards what it saw.
TEST(LabWindowClose, ClosingWhileMeasuringCancelsAndWaits)
{
    FakeLab fake;
    fake.hold = true;
    {
        LabWindow window(fake.Engine());
        window.show();
        window.Run();
        // Waits until the lab is really measuring, so that the close meets a run under way and not
        // one about to start.
        ASSERT_TRUE(Eventually([&] { return Progress(window)->text().contains("measuring"); }));
        window.close();
        // Checked at once, with no waiting: close() may return only when the run is over.
        EXPECT_FALSE(window.Measuring());
        EXPECT_TRUE(fake.sawCancel) << "the run was cancelled, not waited out";
    }
    // The flag is cleared so that the second half cannot pass on what the first one left; hold is
    // still set.
    fake.sawCancel = false;
    {
        LabWindow window(fake.Engine());
        window.show();
        window.Run();
        ASSERT_TRUE(Eventually([&] { return Progress(window)->text().contains("measuring"); }));
    }  // destroyed while measuring
    EXPECT_TRUE(fake.sawCancel);
}

}  // namespace
