#include "lab/window/machine_panel.h"

#include <algorithm>

#include "lab/window/focus_frame.h"

namespace lab {

namespace {

QString Bytes(std::size_t bytes)
{
    if (bytes == 0)
        return QStringLiteral("unknown");
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
    return QStringLiteral("%1 KiB").arg(bytes / 1024);
}

QString Text(const std::string& text)
{
    return text.empty() ? QStringLiteral("unknown") : QString::fromStdString(text);
}

// The worker processes a run was spread over, one line each: the clock it
// found before and after its rounds and the load, and why a failed one
// failed, first, as it gave none of the samples.
void AddWorkers(const std::vector<WorkerRun>& workers, QStringList& lines)
{
    if (workers.empty())
        return;
    const auto failed = std::count_if(workers.begin(), workers.end(), [](const WorkerRun& w) { return !w.ok; });
    lines << QStringLiteral("Processes: %1 worker%2%3")
                 .arg(workers.size())
                 .arg(workers.size() == 1 ? QString() : QStringLiteral("s"))
                 .arg(failed ? QStringLiteral(", %1 failed").arg(failed) : QString());
    for (std::size_t i = 0; i < workers.size(); ++i) {
        const WorkerRun& w = workers[i];
        const QString figures = QStringLiteral("%1 MHz before, %2 after, load %3, %4 rounds")
                                    .arg(w.clockMHzBefore, 0, 'f', 0)
                                    .arg(w.clockMHzAfter, 0, 'f', 0)
                                    .arg(w.loadAverage, 0, 'f', 2)
                                    .arg(w.rounds);
        const QString failure = w.failure.empty() ? QStringLiteral("no reason given") : QString::fromStdString(w.failure);
        lines << QStringLiteral("Worker %1: %2").arg(i + 1).arg(w.ok ? figures : QStringLiteral("failed, ") + failure + "; " + figures);
    }
}

// What the run took of the core beside its clock, where it took it: its
// throughput, and with --why what a mispredicted branch costs it and what
// the model of the loops took it for.
template <class Line>
void AddYardsticks(const MachineState& m, const Line& line)
{
    const auto adds = [](double perCycle) {
        return perCycle > 0 ? QString::number(perCycle, 'f', 2) : QStringLiteral("not taken");
    };
    if (m.throughputBefore > 0 || m.throughputAfter > 0)
        line("Throughput", QStringLiteral("%1 additions a cycle before, %2 after")
                               .arg(adds(m.throughputBefore), adds(m.throughputAfter)));
    // How it was found says the figure first ("17.5 cycles a miss: ..."), or why there is none.
    if (!m.mispredictHow.empty())
        line("Branch miss", QString::fromStdString(m.mispredictHow));
    else if (m.mispredictPenalty > 0)
        line("Branch miss", QStringLiteral("%1 cycles a miss").arg(m.mispredictPenalty, 0, 'f', 1));
    if (!m.modelProcessor.empty())
        line("Loop model", QString::fromStdString(m.modelProcessor) + QStringLiteral(" (llvm-mca's processor)"));
}

}  // namespace

QString MachineText(const LabResults& results)
{
    const MachineState& m = results.machine;
    QStringList lines;
    const auto line = [&lines](const char* name, const QString& value) {
        lines << QStringLiteral("%1: %2").arg(QString::fromUtf8(name), value);
    };
    line("Processor", Text(m.processor));
    line("Cores", QStringLiteral("%1 online, %2 this run may use").arg(m.cores).arg(m.allowedCores));
    line("Caches", QStringLiteral("L1d %1, L2 %2, L3 %3").arg(Bytes(m.l1d), Bytes(m.l2), Bytes(m.l3)));
    line("Governor", Text(m.governor) + QStringLiteral(", boost ") + Text(m.boost));
    line("Clock", QStringLiteral("%1 MHz before, %2 MHz after%3")
                      .arg(m.clockMHzBefore, 0, 'f', 0)
                      .arg(m.clockMHzAfter, 0, 'f', 0)
                      .arg(m.clockDrifted ? QStringLiteral(" (drifted)") : QString()));
    AddYardsticks(m, line);
    line("Load", QString::number(m.loadAverage, 'f', 2));
    line("Pinned", m.pinnedCpu < 0 ? QStringLiteral("no") : QStringLiteral("to core %1").arg(m.pinnedCpu));
    line("Kernel", Text(m.kernel));
    line("Compiler", Text(m.compiler));
    line("Build", Text(m.buildType) + (m.sanitizer ? QStringLiteral(" with sanitizers") : QString()));
    line("Flags", Text(m.flags));
    line("Date", Text(m.date));
    line("Version", Text(m.version));
    line("Planes", QStringLiteral("%1 x %2, %3 rounds").arg(results.width).arg(results.height).arg(results.rounds));
    if (!results.countersNote.empty())
        line("Counters", QString::fromStdString(results.countersNote));
    AddWorkers(results.workers, lines);
    lines << QString() << (results.warnings.empty() ? QStringLiteral("No warnings.") : QStringLiteral("Warnings:"));
    for (const std::string& warning : results.warnings)
        lines << QStringLiteral("- ") + QString::fromStdString(warning);
    return lines.join(QLatin1Char('\n'));
}

MachinePanel::MachinePanel(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    // Read with the keys too: a caret to move and select with, and Ctrl+C.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    ShowFocusFrame(this);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setAccessibleName(QStringLiteral("Machine"));
    setMinimumWidth(260);
    setPlaceholderText(QStringLiteral("The machine and the warnings of a run appear here."));
}

void MachinePanel::ShowResults(const LabResults& results)
{
    // The same machine again: keep the text laid out, and what the user selected in it.
    const QString text = MachineText(results);
    if (text != toPlainText())
        setPlainText(text);
}

void MachinePanel::Clear()
{
    clear();
}

}  // namespace lab
