#pragma once
// The results as a table model: a row a kernel, with what the text table
// shows. Numeric columns answer SortRole with a number, so that a view sorts
// 10 ms after 9 ms and not before it.

#include <QAbstractTableModel>

#include "lab/report/results.h"

namespace lab {

class ResultsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { kernel, status, median, minimum, mad, interval, vsBasic, vsFloor, gbps, counters, unreliable, detail, columns };
    static constexpr int SortRole = Qt::UserRole;

    explicit ResultsTableModel(QObject* parent = nullptr);
    void SetResults(const LabResults& results);
    void Clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QVariant Display(const KernelResult& k, int column) const;
    QVariant SortKey(const KernelResult& k, int column) const;

    std::vector<KernelResult> m_kernels;
    std::string m_countersNote;
};

// "0.182 cycles/px, 0.50 IPC, ..." or empty when nothing was counted.
QString CountersText(const KernelResult& k);

}  // namespace lab
