// The lab window's making: its menus, the controls of the request, the tabs
// of charts and panels, the table and the status bar.

#include "lab/window/lab_window.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "lab/session/subject_names.h"
#include "lab/window/focus_frame.h"
#include "lab/window/inputs_panel.h"
#include "lab/window/instructions_panel.h"
#include "lab/window/lab_help.h"
#include "lab/window/lab_window_text.h"
#include "lab/window/machine_panel.h"
#include "lab/window/read_worker.h"
#include "lab/window/results_table.h"
#include "lab/window/run_worker.h"
#include "lab/window/tab_charts.h"
#include "lab/window/why_panel.h"

namespace lab {

namespace {

// The name doubles as object name and accessible name, so each view needs one of its own to be
// found by it. The view has no parent yet: the tab widget or splitter it is added to takes
// ownership.
QChartView* MakeChartView(const QString& name)
{
    auto* view = new QChartView;
    view->setRenderHint(QPainter::Antialiasing);
    // A chart does nothing with the keys and draws no focus: no Tab stop of
    // its own. Its figures are in the results table.
    view->setFocusPolicy(Qt::NoFocus);
    view->setAccessibleName(name);
    view->setObjectName(name);
    return view;
}

}  // namespace

// The order of the steps matters. The controls and tabs come before anything that lists subjects
// into them, and the status bar comes before FirstSubjects, which writes to its label and reads it
// back. UpdateActions follows once the widgets, the actions and the list of kernels are all there.
LabWindow::LabWindow(Engine engine, LabOptions options, QWidget* parent)
    : QMainWindow(parent), m_engine(std::move(engine)), m_options(std::move(options))
{
    setWindowTitle(QStringLiteral("Quorvex Lab"));
    setAccessibleName(QStringLiteral("Quorvex Lab"));
    // The callbacks capture this window, so neither worker may call them once its members are
    // going; the destructor sees to that.
    m_worker = new RunWorker([this](const RunProgress& p) { ShowProgress(p); },
                             [this](RunOutcome outcome) { Finished(std::move(outcome)); }, this);
    m_reader = new ReadWorker([this](ReadOutcome outcome) { ReadFinished(std::move(outcome)); }, this);
    MakeActions();

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setAccessibleName(QStringLiteral("Lab"));
    splitter->addWidget(MakeControls());
    splitter->addWidget(MakeViews());
    // Index 1 is the views: they take the width gained when the window grows, and the controls
    // keep theirs.
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);
    MakeStatusBar();

    const std::vector<SubjectInfo> subjects = FirstSubjects();
    // With no list the check is skipped: there are no names to compare with, and the reason
    // FirstSubjects left in the status bar must stay readable.
    if (!subjects.empty())
        m_requestProblem = UnknownKernel(subjects, m_options.kernels);
    if (!m_requestProblem.empty())
        SetStatus(Q(m_requestProblem));
    ListSubjects(subjects);
    UpdateActions();
    // Last, since the size, dividers and tab remembered from an earlier start need the finished
    // splitters and tabs to apply to.
    RestoreWindowState();
}

// Child objects are deleted by QObject's destructor, after this class's members are gone. The
// workers' callbacks use those members, so both workers are stopped and waited for here, while the
// window is still whole.
LabWindow::~LabWindow()
{
    m_reader->CancelAndWait();
    m_worker->CancelAndWait();
}

// Asks the engine at most twice: with the request as given, then, if that throws LabFailure,
// without the user's kernels. An engine that cannot list, or two failures, gives an empty list.
// Where RunLabWindow has already listed the subjects for --kernels, the first call here is
// answered from that list, because the user kernels are still the same.
std::vector<SubjectInfo> LabWindow::FirstSubjects()
{
    if (!m_engine.subjects)
        return {};
    try {
        return m_engine.subjects(m_options);
    } catch (const LabFailure& failure) {
        // A --kernel from the command line that does not load: start without it.
        m_options.userKernels.clear();
        SetStatus(Q(failure.message));
    }
    // Reached only when the first call threw. m_options stays without the user's kernels from here
    // on, so later requests made from it do not bring the failing library back.
    try {
        return m_engine.subjects(m_options);
    } catch (const LabFailure& failure) {
        // Nothing to list, without the --kernel or with it: the window starts
        // empty and says why, and why the --kernel was left out before that.
        const QString text = QStringLiteral("Cannot list the kernels: %1.").arg(Q(failure.message));
        // The label still holds the first failure's message. If the second is the same, the box
        // gives it once; if the first was "a" and the second "b", the box reads "a" and, on the
        // next line, "Cannot list the kernels: b."
        const QString before = m_status->text();
        Message(before == Q(failure.message) ? text : before + QLatin1Char('\n') + text);
        SetStatus(text);
    }
    return {};
}

// Makes the commands and hangs them in the menus. It can run before the controls exist because the
// slots are called only when an action is triggered. The actions belong to the window, and the
// menus merely refer to them.
void LabWindow::MakeActions()
{
    // The slot is a template parameter, so both a member function and a lambda fit. The window is
    // the context object of the connection, which ends with it.
    const auto make = [this](const char* text, const QKeySequence& keys, auto slot) {
        auto* action = new QAction(QString::fromUtf8(text), this);
        action->setShortcut(keys);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    // Returns a slot with the command copied into it, since the slot outlives this call. It takes
    // no argument, so the checked flag that triggered() sends is dropped.
    const auto choose = [this](FileCommand command) { return [this, command] { ChooseFile(command); }; };
    m_open = make("&Open Results...", QKeySequence::Open, choose(FileCommand::open));
    m_save = make("&Save Results...", QKeySequence::Save, choose(FileCommand::save));
    m_compare = make("Co&mpare With...", QKeySequence(Qt::CTRL | Qt::Key_M), choose(FileCommand::compare));
    m_exportChart = make("E&xport Chart...", QKeySequence(Qt::CTRL | Qt::Key_E), choose(FileCommand::exportChart));
    m_exportTable = make("Export &Table...", QKeySequence(Qt::CTRL | Qt::Key_T), choose(FileCommand::exportTable));
    m_close = make("&Close", QKeySequence(Qt::CTRL | Qt::Key_W), &LabWindow::CloseWindow);
    m_run = make("&Run", QKeySequence(Qt::CTRL | Qt::Key_R), &LabWindow::Run);
    m_cancel = make("&Cancel", QKeySequence(Qt::Key_Escape), &LabWindow::CancelRun);
    m_addKernel = make("&Add Kernel...", QKeySequence(Qt::CTRL | Qt::Key_K), choose(FileCommand::addKernel));

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addActions({m_open, m_save, m_compare});
    file->addSeparator();
    file->addActions({m_exportChart, m_exportTable});
    file->addSeparator();
    file->addAction(m_close);
    QMenu* run = menuBar()->addMenu(QStringLiteral("&Run"));
    run->addActions({m_run, m_cancel});
    run->addSeparator();
    run->addAction(m_addKernel);

    m_help = make("Quorvex Lab &Help", QKeySequence::HelpContents, &LabWindow::ShowHelp);
    auto* about = new QAction(QStringLiteral("&About Quorvex Lab"), this);
    // On macOS Qt moves entries with these roles into the application menu; elsewhere they stay
    // under Help.
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, [this] { OpenLabAbout(this); });
    auto* aboutQt = new QAction(QStringLiteral("About &Qt"), this);
    aboutQt->setMenuRole(QAction::AboutQtRole);
    connect(aboutQt, &QAction::triggered, qApp, &QApplication::aboutQt);
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(m_help);
    help->addSeparator();
    help->addActions({about, aboutQt});
}

// The label has the stretch and takes the width left over. The progress bar is a permanent widget,
// so it sits at the right and temporary status messages do not cover it.
void LabWindow::MakeStatusBar()
{
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setAccessibleName(QStringLiteral("Progress"));
    m_progress->setTextVisible(true);
    m_progress->setMinimumWidth(360);
    // The range must not be 0 to 0, which QProgressBar draws as a moving busy mark; 0 of 1 is an
    // empty bar at rest.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_progress->setFormat(QStringLiteral("Idle"));
    m_status = new QLabel(QStringLiteral("Choose the kernels and press Run (Ctrl+R)."));
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setAccessibleName(QStringLiteral("Status"));
    statusBar()->addWidget(m_status, 1);
    statusBar()->addPermanentWidget(m_progress);
}

// The dialog is made on first use and kept, since closing it only hides it. A second request finds
// it where the reader left it, and raising and activating bring it forward if it is open behind
// another window.
void LabWindow::ShowHelp()
{
    if (!m_helpDialog)
        m_helpDialog = MakeLabHelp(this);
    m_helpDialog->show();
    m_helpDialog->raise();
    m_helpDialog->activateWindow();
}

// Builds the left column, with the command line's request as the starting value of each control.
// The widgets are made without a parent: adding them to a layout of `controls` gives them one.
QWidget* LabWindow::MakeControls()
{
    auto* controls = new QWidget;
    auto* layout = new QVBoxLayout(controls);
    layout->addWidget(MakeKernelList(), 1);

    auto* form = new QFormLayout;
    m_threads = new QSpinBox;
    // The range is set before the value because setValue clamps to it. Under QSpinBox's default
    // range of 0 to 99, a request for 200 threads would become 99; here 2000 becomes 1024.
    m_threads->setRange(0, 1024);
    // The text stands in for the number while the value is the minimum, so it belongs to 0 and
    // would move with the lower bound.
    m_threads->setSpecialValueText(QStringLiteral("one per core"));
    m_threads->setValue(m_options.threads);
    m_threads->setAccessibleName(QStringLiteral("Threads"));
    m_threads->setToolTip(QStringLiteral("Threads of the threaded kernels; 0: one per core"));
    m_rounds = new QSpinBox;
    // 0 is the lab's own default, which it shares out over the inputs.
    m_rounds->setRange(0, 1'000'000);
    m_rounds->setSpecialValueText(QStringLiteral("default"));
    // A negative count, such as -1, becomes 0 and so shows as "default".
    m_rounds->setValue(std::max(0, m_options.rounds));
    m_rounds->setAccessibleName(QStringLiteral("Repetitions"));
    // The 40 and 24 are plain text, unlike the process count below, which is filled in from
    // kDefaultProcesses: a change of the defaults has to be carried over here by hand.
    m_rounds->setToolTip(QStringLiteral("Timed rounds on each input; default: 40 on one input, 24 on each of two"));
    m_processes = new QSpinBox;
    m_processes->setRange(0, kMostProcesses);
    m_processes->setSpecialValueText(QStringLiteral("default (%1)").arg(kDefaultProcesses));
    m_processes->setValue(std::max(0, m_options.processes));
    m_processes->setAccessibleName(QStringLiteral("Processes"));
    m_processes->setToolTip(QStringLiteral("Fresh worker processes the rounds are spread over, one after another; "
                                           "1: all in one process, whose intervals leave out what moves between "
                                           "processes"));
    auto* threadsLabel = new QLabel(QStringLiteral("T&hreads:"));
    // QFormLayout sets a buddy only for labels it makes itself from a string. For a ready-made
    // QLabel it must be set here, or the label's Alt key would not reach the field.
    threadsLabel->setBuddy(m_threads);
    auto* roundsLabel = new QLabel(QStringLiteral("R&epetitions:"));
    roundsLabel->setBuddy(m_rounds);
    form->addRow(threadsLabel, m_threads);
    form->addRow(roundsLabel, m_rounds);
    auto* processesLabel = new QLabel(QStringLiteral("Pr&ocesses:"));
    processesLabel->setBuddy(m_processes);
    form->addRow(processesLabel, m_processes);
    layout->addLayout(form);

    m_sweep = new QCheckBox(QStringLiteral("S&weep plane sizes"));
    m_sweep->setChecked(m_options.sweep);
    m_sweep->setAccessibleName(QStringLiteral("Sweep"));
    m_placement = new QCheckBox(QStringLiteral("&Placement of the loops"));
    m_placement->setChecked(m_options.placement);
    m_placement->setAccessibleName(QStringLiteral("Placement"));
    m_why = new QCheckBox(QStringLiteral("E&xplain the times"));
    m_why->setChecked(m_options.why);
    m_why->setAccessibleName(QStringLiteral("Explain"));
    m_why->setToolTip(QStringLiteral("Also explain each kernel's time: its cycles a pixel against the model's "
                                     "prediction of its loop (llvm-mca) and the memory bound, and what its data "
                                     "costs in mispredicted branches"));
    layout->addWidget(m_sweep);
    layout->addWidget(m_placement);
    layout->addWidget(m_why);
    layout->addLayout(MakeRunButtons());
    // Why Run is off when the inputs chosen cannot run; beside Run, where it is looked for.
    m_runProblem = new QLabel;
    m_runProblem->setObjectName(QStringLiteral("run problem"));
    m_runProblem->setAccessibleName(QStringLiteral("Why Run is off"));
    m_runProblem->setWordWrap(true);
    m_runProblem->setStyleSheet(QStringLiteral("color: #b00020"));
    // Hidden until there is something to say, so that it takes no room under the buttons.
    m_runProblem->hide();
    layout->addWidget(m_runProblem);
    // The column stays between 230 and 320 pixels wide, however the divider is dragged; long texts
    // in it have to wrap.
    controls->setMinimumWidth(230);
    controls->setMaximumWidth(320);
    return controls;
}

// Makes the frame of the list and leaves it empty; the constructor fills it through ListSubjects
// once the engine has answered.
QWidget* LabWindow::MakeKernelList()
{
    auto* kernels = new QGroupBox(QStringLiteral("&Kernels"));
    kernels->setAccessibleName(QStringLiteral("Kernels"));
    auto* kernelsLayout = new QVBoxLayout(kernels);
    auto* scroll = new QScrollArea;
    scroll->setAccessibleName(QStringLiteral("Kernel list"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);  // its boxes take the focus, and it scrolls to them
    m_kernelBox = new QWidget;
    m_kernelLayout = new QVBoxLayout(m_kernelBox);
    m_kernelLayout->setContentsMargins(0, 0, 0, 0);
    // The stretch at the end holds the boxes together at the top. A box belongs before it: one
    // appended after it would be pushed to the bottom.
    m_kernelLayout->addStretch(1);
    // The box gets its layout before it is handed over, as QScrollArea needs; the scroll area then
    // owns it.
    scroll->setWidget(m_kernelBox);
    kernelsLayout->addWidget(scroll);
    m_addKernelButton = new QPushButton(QStringLiteral("A&dd Kernel..."));
    m_addKernelButton->setAccessibleName(QStringLiteral("Add Kernel"));
    m_addKernelButton->setToolTip(QStringLiteral("Time a routine of your own from a shared library (Ctrl+K)"));
    // The same command as the menu's Add Kernel, so both ways lead through ChooseFile.
    connect(m_addKernelButton, &QPushButton::clicked, this, [this] { ChooseFile(FileCommand::addKernel); });
    kernelsLayout->addWidget(m_addKernelButton);
    return kernels;
}

// The buttons call the same slots as the Run menu's actions but are not tied to them: a
// QPushButton does not follow a QAction's state. Whatever enables or disables m_run or m_cancel
// has to do the same to its button.
QLayout* LabWindow::MakeRunButtons()
{
    auto* buttons = new QHBoxLayout;
    m_runButton = new QPushButton(QStringLiteral("&Run"));
    m_runButton->setObjectName(QStringLiteral("run"));
    m_runButton->setAccessibleName(QStringLiteral("Run"));
    m_runButton->setToolTip(QStringLiteral("Measure the chosen kernels (Ctrl+R)"));
    connect(m_runButton, &QPushButton::clicked, this, &LabWindow::Run);
    m_cancelButton = new QPushButton(QStringLiteral("&Cancel"));
    m_cancelButton->setObjectName(QStringLiteral("cancel"));
    m_cancelButton->setAccessibleName(QStringLiteral("Cancel"));
    m_cancelButton->setToolTip(QStringLiteral("Stop the run (Esc)"));
    connect(m_cancelButton, &QPushButton::clicked, this, &LabWindow::CancelRun);
    buttons->addWidget(m_runButton);
    buttons->addWidget(m_cancelButton);
    return buttons;
}

// Puts the tabs and the machine panel side by side above the results table, with a divider between
// each pair.
QWidget* LabWindow::MakeViews()
{
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("charts"));
    m_tabs->setAccessibleName(QStringLiteral("Charts"));
    if (auto* bar = m_tabs->findChild<QTabBar*>())
        bar->setAccessibleName(QStringLiteral("Chart tabs"));
    MakeChartTabs();
    // These tabs start hidden, which leaves Time, Instructions and Inputs. The calls also give the
    // tabs their first numbers: "1 Time", "2 Instructions", "3 Inputs".
    for (QWidget* page : std::initializer_list<QWidget*>{m_whyPanel, m_sweepPage, m_placementView, m_comparisonPage, m_inputsView, m_saturationView})
        SetTabShown(page, false);

    m_table = MakeTable();
    m_machine = new MachinePanel;
    m_machine->setObjectName(QStringLiteral("machine"));

    auto* top = new QSplitter(Qt::Horizontal);
    top->setAccessibleName(QStringLiteral("Charts and machine"));
    top->addWidget(m_tabs);
    top->addWidget(m_machine);
    // The stretch factors share out later changes of width, while setSizes gives the proportions
    // at the start, here about two to one; Qt scales those sizes to the room there is.
    top->setStretchFactor(0, 3);
    top->setStretchFactor(1, 1);
    top->setSizes({700, 340});
    auto* views = new QSplitter(Qt::Vertical);
    views->setAccessibleName(QStringLiteral("Results views"));
    views->addWidget(top);
    views->addWidget(m_table);
    views->setStretchFactor(0, 3);
    views->setStretchFactor(1, 2);
    views->setSizes({420, 300});
    return views;
}

// The order of the AddTab calls is the order of the tabs and so of their Alt numbers. A page and
// its chart are kept as separate pointers, because showing a tab needs the page and exporting
// needs the chart, and for some tabs the two differ.
void LabWindow::MakeChartTabs()
{
    m_timeView = MakeChartView(QStringLiteral("Time chart"));
    AddTab(m_timeView, QStringLiteral("Time"));
    // Beside the time it explains.
    m_whyView = MakeChartView(QStringLiteral("Why chart"));
    m_whyPanel = new WhyPanel(m_whyView);
    m_whyPanel->setObjectName(QStringLiteral("why"));
    AddTab(m_whyPanel, QStringLiteral("Why"));
    m_sweepView = MakeChartView(QStringLiteral("Sweep chart"));
    // Here the page is the chart view itself, while the Why and Comparison pages hold their chart
    // among other widgets.
    m_sweepPage = m_sweepView;
    AddTab(m_sweepPage, QStringLiteral("Sweep"));
    // A tab of its own: beside the instructions its offsets and labels had no room.
    m_placementView = MakeChartView(QStringLiteral("Placement chart"));
    AddTab(m_placementView, QStringLiteral("Placement"));
    // The panel takes the engine by value and keeps its own copy, so a later change to m_engine
    // would not reach it.
    m_instructions = new InstructionsPanel(m_engine);
    m_instructions->setAccessibleName(QStringLiteral("Instructions"));
    AddTab(m_instructions, QStringLiteral("Instructions"));
    // Also sets m_comparisonView, which AddPage needs below.
    m_comparisonPage = MakeComparisonPage();
    AddTab(m_comparisonPage, QStringLiteral("Comparison"));
    m_inputsPage = MakeInputsPage();
    AddTab(m_inputsPage, QStringLiteral("Inputs"));
    m_inputsView = MakeChartView(QStringLiteral("Inputs chart"));
    AddTab(m_inputsView, QStringLiteral("Inputs chart"));
    m_saturationView = MakeChartView(QStringLiteral("Saturation chart"));
    AddTab(m_saturationView, QStringLiteral("Saturation"));

    // The tabs without a chart of their own export the time chart.
    m_charts = new TabCharts(m_tabs, m_timeView);
    m_charts->AddPage(m_whyPanel, m_whyView);
    m_charts->AddPage(m_sweepPage, m_sweepView);
    m_charts->AddPage(m_comparisonPage, m_comparisonView);
    // Each of these views is its own page, so it is registered as both.
    for (QChartView* view : {m_inputsView, m_saturationView, m_placementView})
        m_charts->AddPage(view, view);
}

// The chart stands above the verdicts, with a divider between them. Both m_comparisonView and
// m_verdicts are set here.
QWidget* LabWindow::MakeComparisonPage()
{
    auto* comparison = new QSplitter(Qt::Vertical);
    comparison->setAccessibleName(QStringLiteral("Comparison"));
    m_comparisonView = MakeChartView(QStringLiteral("Comparison chart"));
    m_verdicts = new QPlainTextEdit;
    m_verdicts->setObjectName(QStringLiteral("verdicts"));
    m_verdicts->setAccessibleName(QStringLiteral("Verdicts"));
    m_verdicts->setReadOnly(true);
    // Comes after setReadOnly, which resets these flags to selection by mouse alone; in the other
    // order the text could not be selected with the keys.
    m_verdicts->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    ShowFocusFrame(m_verdicts);
    m_verdicts->setLineWrapMode(QPlainTextEdit::NoWrap);
    comparison->addWidget(m_comparisonView);
    comparison->addWidget(m_verdicts);
    // The verdicts have no stretch of their own, so added height goes to the chart.
    comparison->setStretchFactor(0, 3);
    return comparison;
}

QWidget* LabWindow::MakeInputsPage()
{
    // What the next run adds, and under it what the shown one was measured
    // on (how the pictures were made to fit, the seed). It scrolls: the
    // pictures need more height than the charts have.
    auto* inputsPage = new QScrollArea;
    inputsPage->setObjectName(QStringLiteral("inputs"));
    inputsPage->setAccessibleName(QStringLiteral("Inputs"));
    inputsPage->setWidgetResizable(true);
    inputsPage->setFrameShape(QFrame::NoFrame);
    inputsPage->setFocusPolicy(Qt::NoFocus);  // as the kernel list
    auto* inputsBox = new QWidget;
    auto* inputsLayout = new QVBoxLayout(inputsBox);
    m_inputsPanel = new InputsPanel;
    // Set before changed is connected, so that filling in the choice cannot call UpdateActions
    // while the window is half built.
    m_inputsPanel->SetChoice(m_options);  // --inputs, --images and --saturation-sweep of `quorvex --lab`
    // Relies on the panel having made its layout in its constructor; layout() would otherwise be
    // null.
    m_inputsPanel->layout()->setContentsMargins(0, 0, 0, 0);
    connect(m_inputsPanel, &InputsPanel::changed, this, &LabWindow::UpdateActions);
    inputsLayout->addWidget(m_inputsPanel);
    m_inputsText = new QLabel;
    m_inputsText->setObjectName(QStringLiteral("measured inputs"));
    m_inputsText->setAccessibleName(QStringLiteral("Inputs measured"));
    m_inputsText->setWordWrap(true);
    m_inputsText->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_inputsText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    inputsLayout->addWidget(m_inputsText);
    // Keeps the panel and the text at the top when the page is taller than both.
    inputsLayout->addStretch(1);
    inputsPage->setWidget(inputsBox);
    return inputsPage;
}

// The view shows m_sorted, which reorders the rows of m_model without touching them. A row number
// from the view is therefore a row of the proxy, and has to be mapped to the source before it is
// used on m_model.
QTableView* LabWindow::MakeTable()
{
    m_model = new ResultsTableModel(this);
    m_sorted = new QSortFilterProxyModel(this);
    m_sorted->setSourceModel(m_model);
    // Sorts by the model's values for this role instead of the text displayed, in which "10" would
    // come before "9".
    m_sorted->setSortRole(ResultsTableModel::SortRole);
    auto* table = new QTableView;
    table->setObjectName(QStringLiteral("results"));
    table->setAccessibleName(QStringLiteral("Results"));
    table->setModel(m_sorted);
    // Tab goes on to the next control; the arrow keys move within the table.
    table->setTabKeyNavigation(false);
    ShowFocusFrame(table);
    table->setSortingEnabled(true);
    // Must follow setSortingEnabled, which sorts at once by the header's current column; column -1
    // then returns to the source's order.
    table->sortByColumn(-1, Qt::AscendingOrder);  // the lab's own order until a header is clicked
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setWordWrap(false);
    table->resizeColumnsToContents();  // before any run: the titles, with room for the sort mark
    // Connected after setModel, which gives the view a new selection model: a connection to an
    // earlier one would hear nothing. The signal comes when the current row changes, by mouse or
    // keys, and not on a move within the row.
    connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &LabWindow::SelectedKernelChanged);
    return table;
}

// m_tabNames is indexed by tab position, so tabs have to be appended through here and never
// inserted, moved or removed on their own. The plain name is kept because SetTabShown writes a
// number into the visible title.
void LabWindow::AddTab(QWidget* page, const QString& name)
{
    m_tabs->addTab(page, name);
    m_tabNames.push_back(name);
}

// Shows or hides one tab, then writes all titles anew, since the change shifts the numbers of the
// tabs after it. With Time, Instructions and Inputs shown, showing Why makes it 2 and moves
// Instructions from 2 to 3 and Inputs from 3 to 4.
void LabWindow::SetTabShown(QWidget* page, bool shown)
{
    m_tabs->setTabVisible(m_tabs->indexOf(page), shown);
    // The tabs shown are numbered 1, 2, 3... in order, and Alt with the
    // number opens each: no gap where a tab is absent.
    int number = 0;
    for (int i = 0; i < m_tabs->count(); ++i) {
        const QString& name = m_tabNames[static_cast<std::size_t>(i)];
        // A hidden tab gets its plain name back and uses up no number.
        if (!m_tabs->isTabVisible(i))
            m_tabs->setTabText(i, name);
        else if (++number <= 9)
            m_tabs->setTabText(i, QStringLiteral("&%1 %2").arg(number).arg(name));
        else
            m_tabs->setTabText(i, name);
    }
}

void LabWindow::Message(const QString& text)
{
    // Window-modal and not blocking: the window keeps its state and the event
    // loop keeps running behind the box.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Quorvex Lab"), text, QMessageBox::Ok, this);
    // Without this, each closed box would stay in memory as a child of the window until the window
    // itself goes.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAccessibleName(QStringLiteral("Message"));
    box->open();
}

// Needs the label from MakeStatusBar, so nothing may call it earlier. The new text replaces the
// old, which is why FirstSubjects reads the label before writing its second message.
void LabWindow::SetStatus(const QString& text)
{
    m_status->setText(text);
}

// Goes through QWidget::close, so the menu sends the same close event as the window's own close
// button.
void LabWindow::CloseWindow()
{
    close();
}

}  // namespace lab
