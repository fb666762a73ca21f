#pragma once
// The lab's window (`quorvex --lab`): the kernels to time and how, a run off
// the GUI thread with its progress and a Cancel, the results as charts, a
// sortable table and the machine they were measured on; results saved,
// opened, compared with a baseline and exported.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QPointer>

#include "lab/session/engine.h"
#include "lab/report/compare.h"
#include "lab/report/results.h"

class QAction;
class QCheckBox;
class QDialog;
class QChartView;
class QLabel;
class QLayout;
class QMessageBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSortFilterProxyModel;
class QSpinBox;
class QTabWidget;
class QTableView;
class QVBoxLayout;

namespace lab {

class InputsPanel;
class InstructionsPanel;
class MachinePanel;
class ResultsTableModel;
class ReadWorker;
class RunWorker;
class TabCharts;
class WhyPanel;
struct ReadOutcome;
struct RunOutcome;
struct RunProgress;

class LabWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit LabWindow(Engine engine, LabOptions options = {}, QWidget* parent = nullptr);
    ~LabWindow() override;

    // What the menu's commands do once a file is chosen. Each says what went
    // wrong in a message box in the window and returns false; then nothing
    // shown has changed. Open Results and Compare With read the file and
    // compare on a thread of their own: they return whether the read began,
    // and the results or the message box follow when it ends (Reading()).
    bool OpenResults(const QString& path);
    bool SaveResults(const QString& path);
    bool CompareWith(const QString& path);
    // The baseline of `--lab --compare FILE`, read before the window opened:
    // its results are shown until the first run, which is compared with it.
    void StartWithBaseline(std::shared_ptr<const LabResults> baseline, const QString& path);
    bool ExportChart(const QString& path);   // .png or .svg: the chart of the current tab
    bool ExportTable(const QString& path);   // .csv, or .md for Markdown
    // A learner's routine: PATH.so with an optional symbol.
    bool AddKernel(const QString& library, const QString& symbol);

    void Run();
    void CancelRun();
    bool Measuring() const;
    bool Reading() const;

    // What the request the window was started with asks that cannot be: a
    // name in --kernels that no subject has. Empty when it can be carried out.
    const std::string& RequestProblem() const { return m_requestProblem; }

    // The request the controls make now.
    LabOptions Request() const;
    const std::shared_ptr<const LabResults>& Shown() const { return m_results; }
    const std::optional<Comparison>& ShownComparison() const { return m_comparison; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The commands that ask for a file.
    enum class FileCommand { open, save, compare, exportChart, exportTable, addKernel };

    void MakeActions();
    void MakeStatusBar();
    QWidget* MakeControls();
    QWidget* MakeKernelList();
    QLayout* MakeRunButtons();
    QWidget* MakeViews();
    void MakeChartTabs();
    QWidget* MakeComparisonPage();
    QWidget* MakeInputsPage();
    QTableView* MakeTable();
    // The kernels the lab offers, from the start's request; what went wrong is said.
    std::vector<SubjectInfo> FirstSubjects();
    // A tab of the views, by its name; SetTabShown shows or hides it and
    // numbers those shown.
    void AddTab(QWidget* page, const QString& name);
    void SetTabShown(QWidget* page, bool shown);
    void ListSubjects(const std::vector<SubjectInfo>& subjects);
    void UpdateActions();
    void ShowResults(std::shared_ptr<const LabResults> results, std::optional<Comparison> comparison);
    void ShowComparison();
    void ShowProgress(const RunProgress& progress);
    void Finished(RunOutcome outcome);
    void ReadFinished(ReadOutcome outcome);
    void SelectedKernelChanged();
    void Message(const QString& text);
    void SetStatus(const QString& text);

    // A file dialog for the command's kind of file (results, charts, ...),
    // window-modal and not blocking; the command is carried out on the file
    // chosen, and `done` called when it succeeds.
    void ChooseFile(FileCommand command, std::function<void()> done = {});
    // Add Kernel's file chosen: the symbol is asked for, then the kernel added.
    bool AddKernelFrom(const QString& library);
    void CloseWindow();
    void AskToSave();
    void RestoreWindowState();
    void KeepWindowState();
    void ShowHelp();

    Engine m_engine;
    std::string m_requestProblem;
    LabOptions m_options;  // the request beyond the controls: user kernels, sizes, inputs, ...
    std::vector<SubjectInfo> m_subjects;
    // Shared with the threads that compare, which read them while the
    // window may already show others.
    std::shared_ptr<const LabResults> m_results;
    std::shared_ptr<const LabResults> m_baseline;
    std::optional<Comparison> m_comparison;
    bool m_unsaved = false;  // the results shown were measured here and are not saved
    QPointer<QMessageBox> m_saveQuestion;
    RunWorker* m_worker = nullptr;
    ReadWorker* m_reader = nullptr;
    // The charts are made from m_results or m_comparison, which outlive them.
    TabCharts* m_charts = nullptr;

    QAction* m_run = nullptr;
    QAction* m_cancel = nullptr;
    QAction* m_addKernel = nullptr;
    QAction* m_open = nullptr;
    QAction* m_save = nullptr;
    QAction* m_compare = nullptr;
    QAction* m_exportChart = nullptr;
    QAction* m_exportTable = nullptr;
    QAction* m_close = nullptr;
    QAction* m_help = nullptr;
    QDialog* m_helpDialog = nullptr;  // made when first asked for

    QWidget* m_kernelBox = nullptr;
    QVBoxLayout* m_kernelLayout = nullptr;
    std::vector<QCheckBox*> m_kernelChecks;
    QPushButton* m_addKernelButton = nullptr;
    QSpinBox* m_threads = nullptr;
    QSpinBox* m_rounds = nullptr;
    QSpinBox* m_processes = nullptr;
    QCheckBox* m_sweep = nullptr;
    QCheckBox* m_placement = nullptr;
    QCheckBox* m_why = nullptr;
    QPushButton* m_runButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QLabel* m_runProblem = nullptr;  // why the inputs chosen cannot run

    QTabWidget* m_tabs = nullptr;
    std::vector<QString> m_tabNames;  // by index, without their numbers
    QChartView* m_timeView = nullptr;
    QChartView* m_whyView = nullptr;
    WhyPanel* m_whyPanel = nullptr;
    QChartView* m_sweepView = nullptr;
    QChartView* m_comparisonView = nullptr;
    QChartView* m_placementView = nullptr;
    QWidget* m_sweepPage = nullptr;
    QWidget* m_comparisonPage = nullptr;
    QWidget* m_inputsPage = nullptr;
    InputsPanel* m_inputsPanel = nullptr;
    QLabel* m_inputsText = nullptr;  // what the results shown were measured on
    QChartView* m_inputsView = nullptr;
    QChartView* m_saturationView = nullptr;
    QPlainTextEdit* m_verdicts = nullptr;
    InstructionsPanel* m_instructions = nullptr;
    ResultsTableModel* m_model = nullptr;
    QSortFilterProxyModel* m_sorted = nullptr;
    QTableView* m_table = nullptr;
    MachinePanel* m_machine = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
};

}  // namespace lab
