/*
 * Holds a copy of a run's kernels and answers a view's questions about them, cell by cell. data()
 * sends the display role to Display, which makes text, and the sort role to SortKey, which gives
 * raw numbers where the column has them. Both lean on one test of whether a kernel has usable
 * timings, so that a failed one shows blanks and not zeros. The order of the Column enumerators
 * ties headers, alignment and cells together.
 */
#include "lab/window/results_table.h"

#include <QFont>

#include "lab/report/table.h"

namespace lab {

namespace {

// A kernel needs both a correct status and at least one sample before its summary means anything.
bool Timed(const KernelResult& k)
{
    return k.status == KernelResult::Status::correct && k.timing.summary.count > 0;
}

QString Milliseconds(double seconds)
{
    // Times are kept in seconds: 0.0125 is shown as "12.500".
    return QString::number(seconds * 1e3, 'f', 3);
}

}  // namespace

QString CountersText(const KernelResult& k)
{
    QStringList figures;
    // Each counter is optional, and one without a value is left out entirely, so the joined text
    // has no gaps or stray commas.
    const auto add = [&figures](const std::optional<double>& value, const char* unit, int digits) {
        if (value)
            figures << QStringLiteral("%1 %2").arg(*value, 0, 'f', digits).arg(QString::fromUtf8(unit));
    };
    add(k.cyclesPerPixel, "cycles/px", 3);
    add(k.instructionsPerPixel, "instr/px", 3);
    add(k.ipc, "IPC", 2);
    add(k.branchMissesPerPixel, "br-miss/px", 4);
    add(k.l1dMissesPerPixel, "L1d-miss/px", 4);
    return figures.join(QStringLiteral(", "));
}

ResultsTableModel::ResultsTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void ResultsTableModel::SetResults(const LabResults& results)
{
    // The reset brackets the swap, since the row count may change and views must drop the indexes
    // they hold.
    beginResetModel();
    m_kernels = results.kernels;
    m_countersNote = results.countersNote;
    endResetModel();
}

void ResultsTableModel::Clear()
{
    beginResetModel();
    m_kernels.clear();
    m_countersNote.clear();
    endResetModel();
}

int ResultsTableModel::rowCount(const QModelIndex& parent) const
{
    // A table has no children: a valid parent is a cell, and answering with rows there would make
    // it look like a tree.
    return parent.isValid() ? 0 : static_cast<int>(m_kernels.size());
}

int ResultsTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Column::columns;
}

QVariant ResultsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // One name for each Column enumerator, in the same order. A column added to the enum needs its
    // name here, or the bounds check below lets through an index past the end.
    static const char* const names[] = {"Kernel", "Status", "Median (ms)", "Min (ms)", "MAD (ms)", "95% interval (ms)",
                                        "vs Run Basic", "vs floor", "GB/s", "Counters", "Unreliable", "Detail"};
    return section >= 0 && section < Column::columns ? QString::fromUtf8(names[section]) : QVariant();
}

QVariant ResultsTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const KernelResult& k = m_kernels[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return Display(k, index.column());
    case SortRole:
        return SortKey(k, index.column());
    case Qt::ToolTipRole:
        // The kernel's tooltip explains how it works, under its title if it has one; other columns
        // repeat their text, which helps where a cell is cut off.
        if (index.column() == Column::kernel)
            return QString::fromStdString(k.title.empty() ? k.how : k.title + "\n" + k.how);
        return Display(k, index.column());
    case Qt::TextAlignmentRole:
        // Relies on the figure columns being contiguous in the enum, from median to gbps.
        if (index.column() >= Column::median && index.column() <= Column::gbps)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::FontRole:
        if (k.fastest && index.column() == Column::kernel) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    default:
        return {};
    }
}

QVariant ResultsTableModel::Display(const KernelResult& k, int column) const
{
    const Summary& s = k.timing.summary;
    switch (column) {
    case Column::kernel:
        return QString::fromStdString(k.name) + (k.fastest ? QStringLiteral(" (fastest)") : QString());
    case Column::status:
        return QString::fromUtf8(StatusName(k.status));
    case Column::median:
        return Timed(k) ? Milliseconds(s.median) : QString();
    case Column::minimum:
        return Timed(k) ? Milliseconds(s.min) : QString();
    case Column::mad:
        return Timed(k) ? Milliseconds(s.mad) : QString();
    case Column::interval:
        return Timed(k) ? Milliseconds(s.ciLow) + QStringLiteral(" to ") + Milliseconds(s.ciHigh) : QString();
    case Column::vsBasic:
        return k.vsBasic ? QString::fromStdString(FormatRatio(*k.vsBasic, RatioSigns::typographic)) : QString();
    case Column::vsFloor:
        return k.vsFloor ? QString::fromStdString(FormatRatio(*k.vsFloor, RatioSigns::typographic)) : QString();
    case Column::gbps:
        return Timed(k) ? QString::number(k.gigabytesPerSecond, 'f', 2) : QString();
    case Column::counters: {
        if (!Timed(k))
            return QString();
        const QString counted = CountersText(k);
        if (!counted.isEmpty())
            return counted;
        // With no figures, the run's own note on the counters stands in, if there is one.
        return m_countersNote.empty() ? QStringLiteral("not counted") : QString::fromStdString(m_countersNote);
    }
    case Column::unreliable:
        return k.timing.unreliable ? QStringLiteral("yes: ") + QString::fromStdString(k.timing.why) : QString();
    case Column::detail:
        return QString::fromStdString(k.detail);
    default:
        return {};
    }
}

QVariant ResultsTableModel::SortKey(const KernelResult& k, int column) const
{
    const Summary& s = k.timing.summary;
    const bool timed = Timed(k);
    // Rows without a figure answer nothing, which sorts after every number.
    switch (column) {
    case Column::status:
        // Sorts by the enumerator's value, not alphabetically by the name shown.
        return static_cast<int>(k.status);
    case Column::median:
        return timed ? QVariant(s.median) : QVariant();
    case Column::minimum:
        return timed ? QVariant(s.min) : QVariant();
    case Column::mad:
        return timed ? QVariant(s.mad) : QVariant();
    case Column::interval:
        // An interval sorts by its width, not by where it starts: 9.8 to 10.4 ms gives 0.0006 s,
        // ahead of 5 to 6 ms with 0.001 s.
        return timed ? QVariant(s.ciHigh - s.ciLow) : QVariant();
    case Column::vsBasic:
        return k.vsBasic ? QVariant(k.vsBasic->value) : QVariant();
    case Column::vsFloor:
        return k.vsFloor ? QVariant(k.vsFloor->value) : QVariant();
    case Column::gbps:
        return timed ? QVariant(k.gigabytesPerSecond) : QVariant();
    case Column::counters:
        // Of the several counters in the cell, cycles per pixel alone decides the order.
        return k.cyclesPerPixel ? QVariant(*k.cyclesPerPixel) : QVariant();
    default:
        // The remaining columns hold words, so the text shown is also the key.
        return Display(k, column);
    }
}

}  // namespace lab
