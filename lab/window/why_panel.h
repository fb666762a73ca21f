#pragma once
// The Why tab: the chart of why each kernel takes its time, and under it the
// sentence of the kernel selected in the table, or of the one pointed at in
// the chart while the mouse is on its bar or marks.

#include <string>

#include <QString>
#include <QWidget>

#include "lab/report/results.h"

class QChart;
class QChartView;
class QLabel;

namespace lab {

class WhyPanel : public QWidget {
public:
    // `view` shows the chart; the panel holds it above the sentence.
    explicit WhyPanel(QChartView* view, QWidget* parent = nullptr);

    // The results whose sentences are shown; they outlive what is shown of them.
    void ShowResults(const LabResults* results);
    // The kernel selected in the table.
    void SelectKernel(const std::string& name);
    // Pointing at a kernel's bar, segment or mark in `chart` shows its sentence.
    void Watch(QChart* chart);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Point(const QString& kernel);  // empty: nothing pointed at
    void ShowSentence();

    QChartView* m_view;
    QLabel* m_sentence;
    const LabResults* m_results = nullptr;
    QString m_selected, m_pointed;
};

}  // namespace lab
