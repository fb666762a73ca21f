#pragma once
// The charts of the window's tabs, each made when it is first in sight: a
// chart for a tab out of sight waits, and is made when its tab is shown, or
// at once when it is asked for (to export it). Each waiting chart is made
// from what the window shows when it is made.

#include <functional>
#include <vector>

#include <QObject>

class QChart;
class QChartView;
class QTabWidget;
class QWidget;

namespace lab {

class TabCharts : public QObject {
public:
    // `tabs` owns this; `fallback` is the chart of a tab that has none of its own.
    TabCharts(QTabWidget* tabs, QChartView* fallback);

    // `page` is the tab that shows `view`'s chart (the view itself, or a page that holds it).
    void AddPage(QWidget* page, QChartView* view);
    // The chart `make` makes in `view`: now if its tab is in sight, or when
    // it is first shown. The chart before it is deleted as the new one is shown.
    void ShowWhenSeen(QChartView* view, std::function<QChart*()> make);
    // A chart waiting for `view` is not made.
    void Forget(QChartView* view);
    // The chart of the tab in front (or the fallback's), made now if it waits.
    QChart* Current();

private:
    struct Pending {
        QChartView* view;
        std::function<QChart*()> make;
    };
    static void Show(QChartView* view, QChart* chart);
    void MakeInSight();
    void TabShown(int index);

    QTabWidget* m_tabs;
    QChartView* m_fallback;
    std::vector<std::pair<QWidget*, QChartView*>> m_pages;
    std::vector<Pending> m_pending;
};

}  // namespace lab
