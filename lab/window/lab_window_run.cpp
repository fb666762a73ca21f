// The lab window's runs: the kernels listed and the request the controls
// make, a run's progress and end, and the results shown.

#include "lab/window/lab_window.h"

#include <algorithm>

#include <QAction>
#include <QChartView>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "lab/kernels/user_kernel.h"
#include "lab/session/subject_names.h"
#include "lab/window/charts.h"
#include "lab/window/inputs_panel.h"
#include "lab/window/instructions_panel.h"
#include "lab/window/lab_window_text.h"
#include "lab/window/machine_panel.h"
#include "lab/window/read_worker.h"
#include "lab/window/results_table.h"
#include "lab/window/run_worker.h"
#include "lab/window/tab_charts.h"
#include "lab/window/why_panel.h"

namespace lab {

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
    for (QWidget* next : std::initializer_list<QWidget*>{m_addKernelButton, m_threads, m_rounds, m_processes, m_sweep,
                                                          m_placement, m_why, m_runButton, m_cancelButton, m_tabs,
                                                          m_machine, m_table}) {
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
    request.processes = m_processes->value();
    request.sweep = m_sweep->isChecked();
    request.placement = m_placement->isChecked();
    request.why = m_why->isChecked();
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
    // The stage may count something of its own ("worker 2 of 5", "sweep
    // 256x256 (5 of 9)"): the rounds are named, so that the two counts read
    // apart. "worker 2 of 5: avx2, round 7 of 10".
    QStringList parts;
    if (!p.subject.empty())
        parts << Q(p.subject);
    if (p.total > 0)
        parts << QStringLiteral("round %1 of %2").arg(p.done).arg(p.total);
    QString text = Q(p.stage);
    if (!parts.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(": ")) + parts.join(QStringLiteral(", "));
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
    m_charts->ShowWhenSeen(m_timeView, [this] { return MakeTimeChart(*m_results); });
    m_whyPanel->ShowResults(m_results.get());
    const bool why = std::any_of(results.kernels.begin(), results.kernels.end(),
                                 [](const KernelResult& k) { return k.why.has_value(); });
    if (why)
        m_charts->ShowWhenSeen(m_whyView, [this] {
            QChart* chart = MakeWhyChart(*m_results);
            m_whyPanel->Watch(chart);
            return chart;
        });
    else
        m_charts->Forget(m_whyView);
    SetTabShown(m_whyPanel, why);
    const bool sweep = !results.sweep.empty();
    if (sweep)
        m_charts->ShowWhenSeen(m_sweepView, [this] { return MakeSweepChart(*m_results); });
    SetTabShown(m_sweepPage, sweep);
    const bool placement = !results.placement.empty();
    if (placement)
        m_charts->ShowWhenSeen(m_placementView, [this] { return MakePlacementChart(*m_results); });
    SetTabShown(m_placementView, placement);
    QStringList inputs;
    for (const InputInfo& input : results.inputs)
        inputs << QStringLiteral("%1: %2").arg(Q(input.name), Q(input.description));
    if (!inputs.isEmpty())
        inputs.prepend(QStringLiteral("The results shown were measured on:"));
    m_inputsText->setText(inputs.join(QLatin1Char('\n')));
    const bool byInput = results.inputs.size() > 1;
    if (byInput)
        m_charts->ShowWhenSeen(m_inputsView, [this] { return MakeInputsChart(*m_results); });
    else
        m_charts->Forget(m_inputsView);
    SetTabShown(m_inputsView, byInput);
    const bool saturation = !results.saturation.empty();
    if (saturation)
        m_charts->ShowWhenSeen(m_saturationView, [this] { return MakeSaturationChart(*m_results); });
    else
        m_charts->Forget(m_saturationView);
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
        m_charts->Forget(m_comparisonView);
        SetTabShown(m_comparisonPage, false);
        m_verdicts->clear();
        return;
    }
    m_charts->ShowWhenSeen(m_comparisonView, [this] { return MakeComparisonChart(*m_comparison); });
    m_verdicts->setPlainText(Q(FormatComparison(*m_comparison)));
    SetTabShown(m_comparisonPage, true);
}

void LabWindow::SelectedKernelChanged()
{
    const QModelIndex current = m_table->currentIndex();
    if (!current.isValid() || !m_results)
        return;
    const QModelIndex source = m_sorted->mapToSource(current);
    const auto row = static_cast<std::size_t>(source.row());
    if (row >= m_results->kernels.size())
        return;
    m_instructions->ShowSubject(m_results->kernels[row].name, m_results->kernels[row].routine);
    m_whyPanel->SelectKernel(m_results->kernels[row].name);
}

bool LabWindow::AddKernel(const QString& library, const QString& symbol)
{
    LabOptions candidate = m_options;
    candidate.userKernels.push_back(KernelRequest(library.toStdString(), symbol.toStdString()));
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

}  // namespace lab
