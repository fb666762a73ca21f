// The lab window's files: the commands of the File menu and Add Kernel, the
// file dialogs they open, the question before results not saved are closed,
// and what the window keeps between starts.

#include "lab/window/lab_window.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>

#include "lab/report/run_files.h"
#include "lab/window/chart_file.h"
#include "lab/window/inputs_panel.h"
#include "lab/window/lab_settings.h"
#include "lab/window/lab_window_text.h"
#include "lab/window/read_worker.h"
#include "lab/window/run_worker.h"
#include "lab/window/tab_charts.h"

namespace lab {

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
    std::string why;
    if (!WriteRunFile(*m_results, path.toStdString(), why)) {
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
    std::string why;
    if (!WriteChartFile(m_charts->Current(), path.toStdString(), QSize(m_options.chartWidth, m_options.chartHeight), why)) {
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
    const std::optional<TableFormat> format = TableFormatOf(path.toStdString());
    if (!format) {
        Message(QStringLiteral("Cannot export the table to \"%1\": use .csv or .md.").arg(path));
        return false;
    }
    std::string why;
    if (!WriteTableFile(*m_results, *format, path.toStdString(), why)) {
        Message(QStringLiteral("Cannot export the table: %1.").arg(Q(why)));
        return false;
    }
    SetStatus(QStringLiteral("Exported the table to %1.").arg(path));
    return true;
}

void LabWindow::ChooseFile(FileCommand command, std::function<void()> done)
{
    // What each command asks, in the order of FileCommand: the folder kept
    // for its kind of file, the dialog's title and filter, the name it
    // suggests (one that writes suggests one; one that reads does not), and
    // what is done with the file chosen.
    static constexpr struct {
        const char* folder;
        const char* title;
        const char* filter;
        const char* name;
        bool (LabWindow::*chosen)(const QString&);
    } kAsks[] = {
        {"results", "Open Results", "Results (*.json);;All files (*)", "", &LabWindow::OpenResults},
        {"results", "Save Results", "Results (*.json)", "results.json", &LabWindow::SaveResults},
        {"results", "Compare With", "Results (*.json);;All files (*)", "", &LabWindow::CompareWith},
        {"charts", "Export Chart", "SVG (*.svg);;PNG (*.png)", "chart.svg", &LabWindow::ExportChart},
        {"tables", "Export Table", "CSV (*.csv);;Markdown (*.md)", "results.csv", &LabWindow::ExportTable},
        {"kernels", "Add Kernel", "Shared libraries (*.so *.so.*);;All files (*)", "", &LabWindow::AddKernelFrom},
    };
    if ((command == FileCommand::save && !m_results) || (command == FileCommand::addKernel && Measuring()))
        return;
    const auto& asks = kAsks[static_cast<int>(command)];
    const QString folder = QString::fromUtf8(asks.folder), title = QString::fromUtf8(asks.title),
                  name = QString::fromUtf8(asks.name);
    // Window-modal and not blocking, as the window's other boxes; it opens in
    // the folder last chosen from for this kind of file, this start or before.
    QString start;
    if (const auto settings = OpenLabSettings()) {
        const QString kept = settings->value(QStringLiteral("folders/") + folder).toString();
        if (!kept.isEmpty() && QFileInfo(kept).isDir())
            start = kept;
    }
    auto* dialog = new QFileDialog(this, title, start, QString::fromUtf8(asks.filter));
    dialog->setObjectName(title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const bool save = !name.isEmpty();
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save)
        dialog->selectFile(name);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this, chosen = asks.chosen, folder, done = std::move(done)](const QString& path) {
                if (const auto settings = OpenLabSettings())
                    settings->setValue(QStringLiteral("folders/") + folder, QFileInfo(path).absolutePath());
                if ((this->*chosen)(path) && done)
                    done();
            });
    dialog->open();
}

bool LabWindow::AddKernelFrom(const QString& library)
{
    if (Measuring())
        return false;
    bool ok = false;
    const QString symbol = QInputDialog::getText(this, QStringLiteral("Add Kernel"),
                                                 QStringLiteral("&Symbol (empty: saturating_add):"), QLineEdit::Normal, {}, &ok);
    return ok && AddKernel(library, symbol.trimmed());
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
            QTimer::singleShot(0, this, [this] { ChooseFile(FileCommand::save, [this] { close(); }); });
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
