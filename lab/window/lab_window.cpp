#include "lab/window/lab_window.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "lab/session/subject_names.h"
#include "lab/report/json.h"
#include "lab/common/safe_write.h"
#include "lab/report/text_formats.h"
#include "lab/window/chart_file.h"
#include "lab/window/charts.h"
#include "lab/window/focus_frame.h"
#include "lab/window/inputs_panel.h"
#include "lab/window/instructions_panel.h"
#include "lab/window/lab_help.h"
#include "lab/window/lab_settings.h"
#include "lab/window/machine_panel.h"
#include "lab/window/read_worker.h"
#include "lab/window/results_table.h"
#include "lab/window/run_worker.h"

namespace lab {

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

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

LabWindow::LabWindow(Engine engine, LabOptions options, QWidget* parent)
    : QMainWindow(parent), m_engine(std::move(engine)), m_options(std::move(options))
{
    setWindowTitle(QStringLiteral("Quorvex Lab"));
    setAccessibleName(QStringLiteral("Quorvex Lab"));
    m_worker = new RunWorker([this](const RunProgress& p) { ShowProgress(p); },
                             [this](RunOutcome outcome) { Finished(std::move(outcome)); }, this);
    m_reader = new ReadWorker([this](ReadOutcome outcome) { ReadFinished(std::move(outcome)); }, this);
    MakeActions();

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setAccessibleName(QStringLiteral("Lab"));
    splitter->addWidget(MakeControls());
    splitter->addWidget(MakeViews());
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);

    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setAccessibleName(QStringLiteral("Progress"));
    m_progress->setTextVisible(true);
    m_progress->setMinimumWidth(360);
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_progress->setFormat(QStringLiteral("Idle"));
    m_status = new QLabel(QStringLiteral("Choose the kernels and press Run (Ctrl+R)."));
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setAccessibleName(QStringLiteral("Status"));
    statusBar()->addWidget(m_status, 1);
    statusBar()->addPermanentWidget(m_progress);

    std::vector<SubjectInfo> subjects;
    try {
        if (m_engine.subjects)
            subjects = m_engine.subjects(m_options);
    } catch (const LabFailure& failure) {
        // A --kernel from the command line that does not load: start without it.
        m_options.userKernels.clear();
        SetStatus(Q(failure.message));
        try {
            subjects = m_engine.subjects(m_options);
        } catch (const LabFailure&) {
        }
    }
    if (!subjects.empty())
        m_requestProblem = UnknownKernel(subjects, m_options.kernels);
    if (!m_requestProblem.empty())
        SetStatus(Q(m_requestProblem));
    ListSubjects(subjects);
    UpdateActions();
    RestoreWindowState();
}

LabWindow::~LabWindow()
{
    m_reader->CancelAndWait();
    m_worker->CancelAndWait();
}

void LabWindow::MakeActions()
{
    const auto make = [this](const char* text, const QKeySequence& keys, void (LabWindow::*slot)()) {
        auto* action = new QAction(QString::fromUtf8(text), this);
        action->setShortcut(keys);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    m_open = make("&Open Results...", QKeySequence::Open, &LabWindow::OpenResultsChosen);
    m_save = make("&Save Results...", QKeySequence::Save, &LabWindow::SaveResultsChosen);
    m_compare = make("Co&mpare With...", QKeySequence(Qt::CTRL | Qt::Key_M), &LabWindow::CompareWithChosen);
    m_exportChart = make("E&xport Chart...", QKeySequence(Qt::CTRL | Qt::Key_E), &LabWindow::ExportChartChosen);
    m_exportTable = make("Export &Table...", QKeySequence(Qt::CTRL | Qt::Key_T), &LabWindow::ExportTableChosen);
    m_close = make("&Close", QKeySequence(Qt::CTRL | Qt::Key_W), &LabWindow::CloseWindow);
    m_run = make("&Run", QKeySequence(Qt::CTRL | Qt::Key_R), &LabWindow::Run);
    m_cancel = make("&Cancel", QKeySequence(Qt::Key_Escape), &LabWindow::CancelRun);
    m_addKernel = make("&Add Kernel...", QKeySequence(Qt::CTRL | Qt::Key_K), &LabWindow::AddKernelChosen);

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

void LabWindow::ShowHelp()
{
    if (!m_helpDialog)
        m_helpDialog = MakeLabHelp(this);
    m_helpDialog->show();
    m_helpDialog->raise();
    m_helpDialog->activateWindow();
}

QWidget* LabWindow::MakeControls()
{
    auto* controls = new QWidget;
    auto* layout = new QVBoxLayout(controls);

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
    m_kernelLayout->addStretch(1);
    scroll->setWidget(m_kernelBox);
    kernelsLayout->addWidget(scroll);
    m_addKernelButton = new QPushButton(QStringLiteral("A&dd Kernel..."));
    m_addKernelButton->setAccessibleName(QStringLiteral("Add Kernel"));
    m_addKernelButton->setToolTip(QStringLiteral("Time a routine of your own from a shared library (Ctrl+K)"));
    connect(m_addKernelButton, &QPushButton::clicked, this, &LabWindow::AddKernelChosen);
    kernelsLayout->addWidget(m_addKernelButton);
    layout->addWidget(kernels, 1);

    auto* form = new QFormLayout;
    m_threads = new QSpinBox;
    m_threads->setRange(0, 1024);
    m_threads->setSpecialValueText(QStringLiteral("one per core"));
    m_threads->setValue(m_options.threads);
    m_threads->setAccessibleName(QStringLiteral("Threads"));
    m_threads->setToolTip(QStringLiteral("Threads of the threaded kernels; 0: one per core"));
    m_rounds = new QSpinBox;
    // 0 is the lab's own default, which it shares out over the inputs.
    m_rounds->setRange(0, 1'000'000);
    m_rounds->setSpecialValueText(QStringLiteral("default"));
    m_rounds->setValue(std::max(0, m_options.rounds));
    m_rounds->setAccessibleName(QStringLiteral("Repetitions"));
    m_rounds->setToolTip(QStringLiteral("Timed rounds on each input; default: 40 on one input, 24 on each of two"));
    auto* threadsLabel = new QLabel(QStringLiteral("T&hreads:"));
    threadsLabel->setBuddy(m_threads);
    auto* roundsLabel = new QLabel(QStringLiteral("R&epetitions:"));
    roundsLabel->setBuddy(m_rounds);
    form->addRow(threadsLabel, m_threads);
    form->addRow(roundsLabel, m_rounds);
    layout->addLayout(form);

    m_sweep = new QCheckBox(QStringLiteral("S&weep plane sizes"));
    m_sweep->setChecked(m_options.sweep);
    m_sweep->setAccessibleName(QStringLiteral("Sweep"));
    m_placement = new QCheckBox(QStringLiteral("&Placement of the loops"));
    m_placement->setChecked(m_options.placement);
    m_placement->setAccessibleName(QStringLiteral("Placement"));
    layout->addWidget(m_sweep);
    layout->addWidget(m_placement);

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
    layout->addLayout(buttons);
    // Why Run is off when the inputs chosen cannot run; beside Run, where it is looked for.
    m_runProblem = new QLabel;
    m_runProblem->setObjectName(QStringLiteral("run problem"));
    m_runProblem->setAccessibleName(QStringLiteral("Why Run is off"));
    m_runProblem->setWordWrap(true);
    m_runProblem->setStyleSheet(QStringLiteral("color: #b00020"));
    m_runProblem->hide();
    layout->addWidget(m_runProblem);
    controls->setMinimumWidth(230);
    controls->setMaximumWidth(320);
    return controls;
}

QWidget* LabWindow::MakeViews()
{
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("charts"));
    m_tabs->setAccessibleName(QStringLiteral("Charts"));
    if (auto* bar = m_tabs->findChild<QTabBar*>())
        bar->setAccessibleName(QStringLiteral("Chart tabs"));

    m_timeView = MakeChartView(QStringLiteral("Time chart"));
    AddTab(m_timeView, QStringLiteral("Time"));

    m_sweepView = MakeChartView(QStringLiteral("Sweep chart"));
    m_sweepPage = m_sweepView;
    AddTab(m_sweepPage, QStringLiteral("Sweep"));

    // A tab of its own: beside the instructions its offsets and labels had no room.
    m_placementView = MakeChartView(QStringLiteral("Placement chart"));
    AddTab(m_placementView, QStringLiteral("Placement"));

    m_instructions = new InstructionsPanel(m_engine);
    m_instructions->setAccessibleName(QStringLiteral("Instructions"));
    AddTab(m_instructions, QStringLiteral("Instructions"));

    auto* comparison = new QSplitter(Qt::Vertical);
    comparison->setAccessibleName(QStringLiteral("Comparison"));
    m_comparisonView = MakeChartView(QStringLiteral("Comparison chart"));
    m_verdicts = new QPlainTextEdit;
    m_verdicts->setObjectName(QStringLiteral("verdicts"));
    m_verdicts->setAccessibleName(QStringLiteral("Verdicts"));
    m_verdicts->setReadOnly(true);
    m_verdicts->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    ShowFocusFrame(m_verdicts);
    m_verdicts->setLineWrapMode(QPlainTextEdit::NoWrap);
    comparison->addWidget(m_comparisonView);
    comparison->addWidget(m_verdicts);
    comparison->setStretchFactor(0, 3);
    m_comparisonPage = comparison;
    AddTab(m_comparisonPage, QStringLiteral("Comparison"));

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
    m_inputsPanel->SetChoice(m_options);  // --inputs, --images and --saturation-sweep of `quorvex --lab`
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
    inputsLayout->addStretch(1);
    inputsPage->setWidget(inputsBox);
    m_inputsPage = inputsPage;
    AddTab(m_inputsPage, QStringLiteral("Inputs"));

    m_inputsView = MakeChartView(QStringLiteral("Inputs chart"));
    AddTab(m_inputsView, QStringLiteral("Inputs chart"));
    m_saturationView = MakeChartView(QStringLiteral("Saturation chart"));
    AddTab(m_saturationView, QStringLiteral("Saturation"));

    // A chart given to a view while its tab is hidden has its legend laid
    // out but not drawn (Qt Charts); shown anew it is drawn.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        QWidget* page = m_tabs->widget(index);
        if (!page)
            return;
        MakeChartsInSight();
        QList<QChartView*> views = page->findChildren<QChartView*>();
        if (auto* view = qobject_cast<QChartView*>(page))
            views << view;
        for (QChartView* view : views)
            if (QChart* chart = view->chart(); chart && chart->legend()->isVisible()) {
                chart->legend()->hide();
                chart->legend()->show();
            }
    });

    for (QWidget* page : std::initializer_list<QWidget*>{m_sweepPage, m_placementView, m_comparisonPage, m_inputsView, m_saturationView})
        SetTabShown(page, false);

    m_model = new ResultsTableModel(this);
    m_sorted = new QSortFilterProxyModel(this);
    m_sorted->setSourceModel(m_model);
    m_sorted->setSortRole(ResultsTableModel::SortRole);
    m_table = new QTableView;
    m_table->setObjectName(QStringLiteral("results"));
    m_table->setAccessibleName(QStringLiteral("Results"));
    m_table->setModel(m_sorted);
    // Tab goes on to the next control; the arrow keys move within the table.
    m_table->setTabKeyNavigation(false);
    ShowFocusFrame(m_table);
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(-1, Qt::AscendingOrder);  // the lab's own order until a header is clicked
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setAlternatingRowColors(true);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setWordWrap(false);
    m_table->resizeColumnsToContents();  // before any run: the titles, with room for the sort mark
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &LabWindow::SelectedKernelChanged);

    m_machine = new MachinePanel;
    m_machine->setObjectName(QStringLiteral("machine"));

    auto* top = new QSplitter(Qt::Horizontal);
    top->setAccessibleName(QStringLiteral("Charts and machine"));
    top->addWidget(m_tabs);
    top->addWidget(m_machine);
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

void LabWindow::AddTab(QWidget* page, const QString& name)
{
    m_tabs->addTab(page, name);
    m_tabNames.push_back(name);
}

void LabWindow::SetTabShown(QWidget* page, bool shown)
{
    m_tabs->setTabVisible(m_tabs->indexOf(page), shown);
    // The tabs shown are numbered 1, 2, 3... in order, and Alt with the
    // number opens each: no gap where a tab is absent.
    int number = 0;
    for (int i = 0; i < m_tabs->count(); ++i) {
        const QString& name = m_tabNames[static_cast<std::size_t>(i)];
        if (!m_tabs->isTabVisible(i))
            m_tabs->setTabText(i, name);
        else if (++number <= 9)
            m_tabs->setTabText(i, QStringLiteral("&%1 %2").arg(number).arg(name));
        else
            m_tabs->setTabText(i, name);
    }
}

void LabWindow::ListSubjects(const std::vector<SubjectInfo>& subjects)
{
    // Keep what was chosen for the subjects still listed.
    std::vector<std::string> unchecked;
    for (QCheckBox* box : m_kernelChecks)
        if (!box->isChecked() && box->isEnabled())
            unchecked.push_back(box->property("subject").toString().toStdString());
    for (QCheckBox* box : m_kernelChecks)
        delete box;
    m_kernelChecks.clear();
    m_subjects = subjects;
    const bool chosen = !m_options.kernels.empty();
    for (const SubjectInfo& s : subjects) {
        auto* box = new QCheckBox(Q(s.name));
        box->setProperty("subject", Q(s.name));
        box->setAccessibleName(Q(s.name));
        // Named as --kernels names them: "Run MMX" is "run-mmx".
        const bool wanted = !chosen || std::any_of(m_options.kernels.begin(), m_options.kernels.end(),
                                                   [&s](const std::string& k) { return ListName(k) == ListName(s.name); });
        box->setChecked(s.available && wanted &&
                        std::find(unchecked.begin(), unchecked.end(), s.name) == unchecked.end());
        box->setEnabled(s.available);
        box->setToolTip(s.available ? Q(s.title) : Q(s.why));
        if (!s.available)
            box->setAccessibleDescription(Q(s.why));
        connect(box, &QCheckBox::toggled, this, &LabWindow::UpdateActions);
        m_kernelLayout->insertWidget(m_kernelLayout->count() - 1, box);
        m_kernelChecks.push_back(box);
    }
    // The choice now lives in the boxes.
    m_options.kernels.clear();
    QWidget* previous = m_kernelChecks.empty() ? nullptr : m_kernelChecks.front();
    for (QCheckBox* box : m_kernelChecks) {
        if (box != previous)
            setTabOrder(previous, box);
        previous = box;
    }
    for (QWidget* next : std::initializer_list<QWidget*>{m_addKernelButton, m_threads, m_rounds, m_sweep, m_placement,
                                                          m_runButton, m_cancelButton, m_tabs, m_machine, m_table}) {
        if (previous)
            setTabOrder(previous, next);
        previous = next;
    }
}

LabOptions LabWindow::Request() const
{
    LabOptions request = m_options;
    request.compare.clear();  // the window holds its baseline and compares with it itself
    request.threads = m_threads->value();
    request.rounds = m_rounds->value();
    request.sweep = m_sweep->isChecked();
    request.placement = m_placement->isChecked();
    m_inputsPanel->Apply(request);
    request.kernels.clear();
    bool all = true;
    for (QCheckBox* box : m_kernelChecks) {
        if (box->isChecked())
            request.kernels.push_back(box->property("subject").toString().toStdString());
        else if (box->isEnabled())
            all = false;
    }
    // Every one there is: ask for all, so that the lab lists those it skips.
    if (all)
        request.kernels.clear();
    // A routine of one's own is always timed when it is loaded: one unticked
    // is left out of the request. They are listed in the order they were added.
    request.userKernels.clear();
    std::size_t user = 0;
    for (std::size_t i = 0; i < m_subjects.size() && i < m_kernelChecks.size(); ++i) {
        if (m_subjects[i].kind != KernelResult::Kind::user)
            continue;
        if (user < m_options.userKernels.size() && m_kernelChecks[i]->isChecked())
            request.userKernels.push_back(m_options.userKernels[user]);
        ++user;
    }
    return request;
}

void LabWindow::UpdateActions()
{
    // The request is read when Run is pressed, so the controls stay usable
    // during a run: what they say then is the next run's request. (Disabling
    // and enabling them all would also repaint them twice a run.)
    const bool measuring = Measuring();
    const bool any = std::any_of(m_kernelChecks.begin(), m_kernelChecks.end(),
                                 [](QCheckBox* box) { return box->isChecked(); });
    const QString problem = m_inputsPanel->Problem();
    m_runProblem->setText(problem.isEmpty() ? QString() : QStringLiteral("Cannot run: %1.").arg(problem));
    m_runProblem->setVisible(!problem.isEmpty());
    m_cancel->setEnabled(measuring);
    m_cancelButton->setEnabled(measuring);
    m_addKernel->setEnabled(!measuring);
    m_addKernelButton->setEnabled(!measuring);
    // A file is read while nothing else changes the results or the
    // baseline: no run begins or ends meanwhile, and no other file is read.
    const bool reading = Reading();
    m_run->setEnabled(!measuring && !reading && any && problem.isEmpty());
    m_runButton->setEnabled(!measuring && !reading && any && problem.isEmpty());
    m_open->setEnabled(!measuring && !reading);
    m_save->setEnabled(m_results != nullptr);
    m_compare->setEnabled(m_results && !measuring && !reading);
    m_exportChart->setEnabled(m_results != nullptr);
    m_exportTable->setEnabled(m_results != nullptr);
}

bool LabWindow::Measuring() const
{
    return m_worker->Running();
}

bool LabWindow::Reading() const
{
    return m_reader->Running();
}

void LabWindow::Run()
{
    if (Measuring() || Reading() || !m_engine.measure || !m_inputsPanel->Problem().isEmpty())
        return;
    const LabOptions request = Request();
    if (!m_worker->Start(m_engine, request, m_baseline))
        return;
    m_progress->setRange(0, 0);
    m_progress->setFormat(QStringLiteral("Starting"));
    SetStatus(QStringLiteral("Measuring... (Esc cancels)"));
    UpdateActions();
    m_cancelButton->setFocus();
}

void LabWindow::CancelRun()
{
    if (!Measuring())
        return;
    m_worker->Cancel();
    SetStatus(QStringLiteral("Cancelling..."));
}

void LabWindow::ShowProgress(const RunProgress& p)
{
    if (!Measuring())
        return;
    if (p.total > 0) {
        m_progress->setRange(0, p.total);
        m_progress->setValue(std::min(p.done, p.total));
    } else {
        m_progress->setRange(0, 0);
    }
    QString text = Q(p.stage);
    if (!p.subject.empty())
        text += QStringLiteral(": ") + Q(p.subject);
    if (p.total > 0)
        text += QStringLiteral(" (%1 of %2)").arg(p.done).arg(p.total);
    m_progress->setFormat(text);
}

void LabWindow::Finished(RunOutcome outcome)
{
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    if (outcome.failure) {
        m_progress->setFormat(QStringLiteral("Failed"));
        SetStatus(Q(outcome.failure->message));
        Message(Q(outcome.failure->message));
    } else if (outcome.cancelled || !outcome.results) {
        // What was measured so far is no whole run: the last one stays.
        m_progress->setFormat(QStringLiteral("Cancelled"));
        SetStatus(m_results ? QStringLiteral("Cancelled; the results shown are those of before.")
                            : QStringLiteral("Cancelled."));
    } else {
        m_progress->setValue(1);
        m_progress->setFormat(QStringLiteral("Done"));
        ShowResults(std::make_shared<const LabResults>(std::move(*outcome.results)), std::move(outcome.comparison));
        m_unsaved = true;
        m_inputsPanel->ShowResult();
        const auto any = [this](KernelResult::Status status) {
            return std::any_of(m_results->kernels.begin(), m_results->kernels.end(),
                               [status](const KernelResult& k) { return k.status == status; });
        };
        QString done = any(KernelResult::Status::wrong) ? QStringLiteral("Done: some kernel is WRONG.")
                       : !m_results->AllCorrect()       ? QStringLiteral("Done: some kernel crashed or hung.")
                                                        : QStringLiteral("Done.");
        if (!m_results->resultNotWritten.empty())
            done += QStringLiteral(" The sum of the pictures was not shown: %1.").arg(Q(m_results->resultNotWritten));
        SetStatus(done);
    }
    UpdateActions();
}

void LabWindow::ShowChart(QChartView* view, QChart* chart)
{
    QChart* old = view->chart();
    view->setChart(chart);
    delete old;  // the view gives up a chart it no longer shows
}

void LabWindow::ShowChartWhenSeen(QChartView* view, std::function<QChart*()> make)
{
    ForgetChart(view);
    QWidget* page = m_tabs->currentWidget();
    if (page && page->isAncestorOf(view))  // a page is its own ancestor too
        ShowChart(view, make());
    else
        m_pendingCharts.push_back({view, std::move(make)});
}

void LabWindow::ForgetChart(QChartView* view)
{
    std::erase_if(m_pendingCharts, [view](const PendingChart& p) { return p.view == view; });
}

void LabWindow::MakeChartsInSight()
{
    QWidget* page = m_tabs->currentWidget();
    if (!page)
        return;
    std::vector<PendingChart> pending;
    pending.swap(m_pendingCharts);
    for (PendingChart& p : pending) {
        if (page->isAncestorOf(p.view))
            ShowChart(p.view, p.make());
        else
            m_pendingCharts.push_back(std::move(p));
    }
}

void LabWindow::MakeChartNow(const QChart* shown)
{
    // The time chart is also the one behind the Instructions tab, which has
    // no chart of its own: it may be waiting though its view is not in sight.
    const auto p = std::find_if(m_pendingCharts.begin(), m_pendingCharts.end(),
                                [shown](const PendingChart& p) { return p.view->chart() == shown; });
    if (p == m_pendingCharts.end())
        return;
    PendingChart now = std::move(*p);
    m_pendingCharts.erase(p);
    ShowChart(now.view, now.make());
}

void LabWindow::ShowResults(std::shared_ptr<const LabResults> shown, std::optional<Comparison> comparison)
{
    m_results = std::move(shown);
    const LabResults& results = *m_results;
    m_model->SetResults(results);
    m_table->resizeColumnsToContents();
    // A long note or detail would push the figures out of sight; its tooltip
    // has it whole. The title stays whole.
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_table->setColumnWidth(c, std::min(m_table->columnWidth(c),
                                            std::max(240, m_table->horizontalHeader()->sectionSizeHint(c))));
    m_machine->ShowResults(results);
    ShowChartWhenSeen(m_timeView, [this] { return MakeTimeChart(*m_results); });
    const bool sweep = !results.sweep.empty();
    if (sweep)
        ShowChartWhenSeen(m_sweepView, [this] { return MakeSweepChart(*m_results); });
    SetTabShown(m_sweepPage, sweep);
    const bool placement = !results.placement.empty();
    if (placement)
        ShowChartWhenSeen(m_placementView, [this] { return MakePlacementChart(*m_results); });
    SetTabShown(m_placementView, placement);
    QStringList inputs;
    for (const InputInfo& input : results.inputs)
        inputs << QStringLiteral("%1: %2").arg(Q(input.name), Q(input.description));
    if (!inputs.isEmpty())
        inputs.prepend(QStringLiteral("The results shown were measured on:"));
    m_inputsText->setText(inputs.join(QLatin1Char('\n')));
    const bool byInput = results.inputs.size() > 1;
    if (byInput)
        ShowChartWhenSeen(m_inputsView, [this] { return MakeInputsChart(*m_results); });
    else
        ForgetChart(m_inputsView);
    SetTabShown(m_inputsView, byInput);
    const bool saturation = !results.saturation.empty();
    if (saturation)
        ShowChartWhenSeen(m_saturationView, [this] { return MakeSaturationChart(*m_results); });
    else
        ForgetChart(m_saturationView);
    SetTabShown(m_saturationView, saturation);
    m_comparison = std::move(comparison);
    ShowComparison();
    if (!results.kernels.empty())
        m_table->selectRow(0);
    SelectedKernelChanged();  // row 0 may have been selected before: its code is the new results'
    UpdateActions();
}

void LabWindow::ShowComparison()
{
    if (!m_comparison) {
        ForgetChart(m_comparisonView);
        SetTabShown(m_comparisonPage, false);
        m_verdicts->clear();
        return;
    }
    ShowChartWhenSeen(m_comparisonView, [this] { return MakeComparisonChart(*m_comparison); });
    m_verdicts->setPlainText(Q(FormatComparison(*m_comparison)));
    SetTabShown(m_comparisonPage, true);
}

QChart* LabWindow::CurrentChart() const
{
    QWidget* page = m_tabs->currentWidget();
    if (page == m_sweepPage)
        return m_sweepView->chart();
    if (page == m_comparisonPage)
        return m_comparisonView->chart();
    if (page == m_inputsView)
        return m_inputsView->chart();
    if (page == m_saturationView)
        return m_saturationView->chart();
    if (page == m_placementView)
        return m_placementView->chart();
    return m_timeView->chart();
}

void LabWindow::SelectedKernelChanged()
{
    const QModelIndex current = m_table->currentIndex();
    if (!current.isValid() || !m_results)
        return;
    const QModelIndex source = m_sorted->mapToSource(current);
    const auto row = static_cast<std::size_t>(source.row());
    if (row < m_results->kernels.size())
        m_instructions->ShowSubject(m_results->kernels[row].name, m_results->kernels[row].routine);
}

void LabWindow::Message(const QString& text)
{
    // Window-modal and not blocking: the window keeps its state and the event
    // loop keeps running behind the box.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Quorvex Lab"), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAccessibleName(QStringLiteral("Message"));
    box->open();
}

void LabWindow::SetStatus(const QString& text)
{
    m_status->setText(text);
}

bool LabWindow::OpenResults(const QString& path)
{
    if (Measuring() || !m_reader->Start(ReadOutcome::Role::open, path, m_baseline))
        return false;
    SetStatus(QStringLiteral("Reading %1...").arg(path));
    UpdateActions();
    return true;
}

bool LabWindow::SaveResults(const QString& path)
{
    if (!m_results)
        return false;
    LabResults saved = *m_results;
    saved.samplesIncluded = true;  // a baseline for Compare With needs them
    std::string why;
    if (!WriteFileSafely(path.toStdString(), ToJson(saved), why)) {
        Message(QStringLiteral("Cannot save the results: %1.").arg(Q(why)));
        return false;
    }
    m_unsaved = false;
    SetStatus(QStringLiteral("Saved %1.").arg(path));
    return true;
}

bool LabWindow::CompareWith(const QString& path)
{
    if (!m_results) {
        Message(QStringLiteral("Run or open results first, then compare them."));
        return false;
    }
    if (Measuring() || !m_reader->Start(ReadOutcome::Role::baseline, path, m_results))
        return false;
    SetStatus(QStringLiteral("Reading %1...").arg(path));
    UpdateActions();
    return true;
}

void LabWindow::ReadFinished(ReadOutcome outcome)
{
    UpdateActions();
    if (outcome.cancelled)
        return;
    const bool open = outcome.role == ReadOutcome::Role::open;
    if (!outcome.read) {
        const QString what = open ? QStringLiteral("Cannot open \"%1\": %2.") : QStringLiteral("Cannot compare with \"%1\": %2.");
        const QString text = what.arg(outcome.path, Q(outcome.error));
        SetStatus(text);
        Message(text);
        return;
    }
    if (open) {
        ShowResults(std::move(outcome.read), std::move(outcome.comparison));
        m_unsaved = false;
        SetStatus(QStringLiteral("Opened %1.").arg(outcome.path));
        return;
    }
    m_baseline = std::move(outcome.read);
    m_comparison = std::move(outcome.comparison);
    ShowComparison();
    m_tabs->setCurrentWidget(m_comparisonPage);
    SetStatus(QStringLiteral("Compared with %1.").arg(outcome.path));
}

void LabWindow::StartWithBaseline(std::shared_ptr<const LabResults> baseline, const QString& path)
{
    // Compared with itself it would say only "same": its own results are
    // shown, and the comparison comes with the first run.
    m_baseline = baseline;
    ShowResults(std::move(baseline), std::nullopt);
    SetStatus(QStringLiteral("Showing the baseline %1; Run (Ctrl+R) compares this run with it.").arg(path));
}

bool LabWindow::ExportChart(const QString& path)
{
    MakeChartNow(CurrentChart());
    std::string why;
    if (!WriteChartFile(CurrentChart(), path.toStdString(), QSize(m_options.chartWidth, m_options.chartHeight), why)) {
        Message(QStringLiteral("Cannot export the chart: %1.").arg(Q(why)));
        return false;
    }
    SetStatus(QStringLiteral("Exported the chart to %1.").arg(path));
    return true;
}

bool LabWindow::ExportTable(const QString& path)
{
    if (!m_results)
        return false;
    const QString suffix = QFileInfo(path).suffix().toLower();
    std::string text;
    if (suffix == QLatin1String("csv"))
        text = FormatCsv(*m_results);
    else if (suffix == QLatin1String("md") || suffix == QLatin1String("markdown"))
        text = FormatMarkdown(*m_results);
    else {
        Message(QStringLiteral("Cannot export the table to \"%1\": use .csv or .md.").arg(path));
        return false;
    }
    std::string why;
    if (!WriteFileSafely(path.toStdString(), text, why)) {
        Message(QStringLiteral("Cannot export the table: %1.").arg(Q(why)));
        return false;
    }
    SetStatus(QStringLiteral("Exported the table to %1.").arg(path));
    return true;
}

bool LabWindow::AddKernel(const QString& library, const QString& symbol)
{
    LabOptions candidate = m_options;
    candidate.userKernels.push_back(library.toStdString() +
                                    (symbol.isEmpty() ? std::string() : ":" + symbol.toStdString()));
    std::vector<SubjectInfo> subjects;
    try {
        // The lab loads it in a process of its own, with a time limit: a
        // library that crashes or hangs as it loads cannot take the window with it.
        subjects = m_engine.subjects(candidate);
    } catch (const LabFailure& failure) {
        Message(Q(failure.message));
        return false;
    }
    // One that crashed, hung or exited as it loaded is not added, and the message says how.
    const auto added = std::find_if(subjects.rbegin(), subjects.rend(),
                                    [](const SubjectInfo& s) { return s.kind == KernelResult::Kind::user; });
    if (added != subjects.rend() && !added->available) {
        Message(QStringLiteral("Cannot use %1: %2.").arg(Q(candidate.userKernels.back()), Q(added->why)));
        return false;
    }
    m_options.userKernels = candidate.userKernels;
    ListSubjects(subjects);
    UpdateActions();
    SetStatus(QStringLiteral("Added %1.").arg(Q(m_options.userKernels.back())));
    return true;
}

void LabWindow::ChooseFile(const QString& folder, const QString& title, const QString& filter, const QString& name,
                           std::function<void(const QString&)> chosen)
{
    // Window-modal and not blocking, as the window's other boxes; it opens in
    // the folder last chosen from for this kind of file, this start or before.
    QString start;
    if (const auto settings = OpenLabSettings()) {
        const QString kept = settings->value(QStringLiteral("folders/") + folder).toString();
        if (!kept.isEmpty() && QFileInfo(kept).isDir())
            start = kept;
    }
    auto* dialog = new QFileDialog(this, title, start, filter);
    dialog->setObjectName(title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const bool save = !name.isEmpty();
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save)
        dialog->selectFile(name);
    connect(dialog, &QFileDialog::fileSelected, this, [folder, chosen = std::move(chosen)](const QString& path) {
        if (const auto settings = OpenLabSettings())
            settings->setValue(QStringLiteral("folders/") + folder, QFileInfo(path).absolutePath());
        chosen(path);
    });
    dialog->open();
}

void LabWindow::OpenResultsChosen()
{
    ChooseFile(QStringLiteral("results"), QStringLiteral("Open Results"), QStringLiteral("Results (*.json);;All files (*)"),
               {}, [this](const QString& path) { OpenResults(path); });
}

void LabWindow::SaveResultsChosen()
{
    SaveResultsThen({});
}

void LabWindow::SaveResultsThen(std::function<void()> saved)
{
    if (!m_results)
        return;
    ChooseFile(QStringLiteral("results"), QStringLiteral("Save Results"), QStringLiteral("Results (*.json)"),
               QStringLiteral("results.json"), [this, saved = std::move(saved)](const QString& path) {
                   if (SaveResults(path) && saved)
                       saved();
               });
}

void LabWindow::CompareWithChosen()
{
    ChooseFile(QStringLiteral("results"), QStringLiteral("Compare With"), QStringLiteral("Results (*.json);;All files (*)"),
               {}, [this](const QString& path) { CompareWith(path); });
}

void LabWindow::ExportChartChosen()
{
    ChooseFile(QStringLiteral("charts"), QStringLiteral("Export Chart"), QStringLiteral("SVG (*.svg);;PNG (*.png)"),
               QStringLiteral("chart.svg"), [this](const QString& path) { ExportChart(path); });
}

void LabWindow::ExportTableChosen()
{
    ChooseFile(QStringLiteral("tables"), QStringLiteral("Export Table"), QStringLiteral("CSV (*.csv);;Markdown (*.md)"),
               QStringLiteral("results.csv"), [this](const QString& path) { ExportTable(path); });
}

void LabWindow::AddKernelChosen()
{
    if (Measuring())
        return;
    ChooseFile(QStringLiteral("kernels"), QStringLiteral("Add Kernel"),
               QStringLiteral("Shared libraries (*.so *.so.*);;All files (*)"), {}, [this](const QString& library) {
                   if (Measuring())
                       return;
                   bool ok = false;
                   const QString symbol = QInputDialog::getText(this, QStringLiteral("Add Kernel"),
                                                                QStringLiteral("&Symbol (empty: saturating_add):"),
                                                                QLineEdit::Normal, {}, &ok);
                   if (ok)
                       AddKernel(library, symbol.trimmed());
               });
}

void LabWindow::CloseWindow()
{
    close();
}

void LabWindow::AskToSave()
{
    if (m_saveQuestion)
        return;
    // Save is the default, Esc cancels: the question of every desktop
    // program closing a document with changes.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Quorvex Lab"),
                                QStringLiteral("The results of this run are not saved.\nSave them before closing?"),
                                QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box->setObjectName(QStringLiteral("save question"));
    box->setAccessibleName(QStringLiteral("Save question"));
    box->setDefaultButton(QMessageBox::Save);
    box->setEscapeButton(QMessageBox::Cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::buttonClicked, this, [this, box](QAbstractButton* button) {
        switch (box->standardButton(button)) {
        case QMessageBox::Save:
            // Cancelling the file dialog, or a save that fails, keeps the window open.
            QTimer::singleShot(0, this, [this] { SaveResultsThen([this] { close(); }); });
            break;
        case QMessageBox::Discard:
            m_unsaved = false;
            QTimer::singleShot(0, this, &QWidget::close);
            break;
        default:
            break;
        }
    });
    m_saveQuestion = box;
    box->open();
}

void LabWindow::RestoreWindowState()
{
    const auto settings = OpenLabSettings();
    // A value that is not one of ours (an older layout, a hand edit) is passed over.
    if (!settings || !restoreGeometry(settings->value(QStringLiteral("window/geometry")).toByteArray()))
        resize(1280, 800);
    if (!settings)
        return;
    for (QSplitter* splitter : findChildren<QSplitter*>())
        splitter->restoreState(settings->value(QStringLiteral("splitters/") + splitter->accessibleName()).toByteArray());
    const QString tab = settings->value(QStringLiteral("window/tab")).toString();
    for (int i = 0; i < m_tabs->count(); ++i)
        if (m_tabNames[static_cast<std::size_t>(i)] == tab && m_tabs->isTabVisible(i))
            m_tabs->setCurrentIndex(i);
    const QString pictures = settings->value(QStringLiteral("folders/pictures")).toString();
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        m_inputsPanel->SetFolder(pictures);
}

void LabWindow::KeepWindowState()
{
    const auto settings = OpenLabSettings();
    if (!settings)
        return;
    settings->setValue(QStringLiteral("window/geometry"), saveGeometry());
    for (QSplitter* splitter : findChildren<QSplitter*>())
        settings->setValue(QStringLiteral("splitters/") + splitter->accessibleName(), splitter->saveState());
    settings->setValue(QStringLiteral("window/tab"), m_tabNames[static_cast<std::size_t>(m_tabs->currentIndex())]);
    if (!m_inputsPanel->Folder().isEmpty())
        settings->setValue(QStringLiteral("folders/pictures"), m_inputsPanel->Folder());
}

void LabWindow::closeEvent(QCloseEvent* event)
{
    // Results measured here and not saved are asked about; those opened from
    // a file or already saved are not.
    if (m_unsaved && m_results) {
        event->ignore();
        AskToSave();
        return;
    }
    // The measuring thread sees the flag at its next sample, the reading
    // thread within a few thousand values of the file.
    m_reader->CancelAndWait();
    m_worker->CancelAndWait();
    KeepWindowState();
    event->accept();
}

}  // namespace lab
