#pragma once
// The machine a run was measured on and the run's warnings, as read-only text
// one can select and copy.

#include <QPlainTextEdit>

#include "lab/report/results.h"

namespace lab {

class MachinePanel : public QPlainTextEdit {
public:
    explicit MachinePanel(QWidget* parent = nullptr);
    void ShowResults(const LabResults& results);
    void Clear();
};

// The panel's text: one "name: value" line a fact, then the warnings.
QString MachineText(const LabResults& results);

}  // namespace lab
