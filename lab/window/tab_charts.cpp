#include "lab/window/tab_charts.h"

#include <algorithm>

#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QTabWidget>

namespace lab {

TabCharts::TabCharts(QTabWidget* tabs, QChartView* fallback) : QObject(tabs), m_tabs(tabs), m_fallback(fallback)
{
    connect(m_tabs, &QTabWidget::currentChanged, this, &TabCharts::TabShown);
}

void TabCharts::AddPage(QWidget* page, QChartView* view)
{
    m_pages.emplace_back(page, view);
}

void TabCharts::Show(QChartView* view, QChart* chart)
{
    QChart* old = view->chart();
    view->setChart(chart);
    delete old;  // the view gives up a chart it no longer shows
}

void TabCharts::ShowWhenSeen(QChartView* view, std::function<QChart*()> make)
{
    Forget(view);
    QWidget* page = m_tabs->currentWidget();
    if (page && page->isAncestorOf(view))  // a page is its own ancestor too
        Show(view, make());
    else
        m_pending.push_back({view, std::move(make)});
}

void TabCharts::Forget(QChartView* view)
{
    std::erase_if(m_pending, [view](const Pending& p) { return p.view == view; });
}

void TabCharts::MakeInSight()
{
    QWidget* page = m_tabs->currentWidget();
    if (!page)
        return;
    std::vector<Pending> pending;
    pending.swap(m_pending);
    for (Pending& p : pending) {
        if (page->isAncestorOf(p.view))
            Show(p.view, p.make());
        else
            m_pending.push_back(std::move(p));
    }
}

QChart* TabCharts::Current()
{
    QWidget* page = m_tabs->currentWidget();
    const auto shown = std::find_if(m_pages.begin(), m_pages.end(), [page](const auto& p) { return p.first == page; });
    QChartView* view = shown == m_pages.end() ? m_fallback : shown->second;
    // The fallback is also the chart behind the tabs that have none of their
    // own: it may be waiting though its view is not in sight.
    const auto waiting = std::find_if(m_pending.begin(), m_pending.end(), [view](const Pending& p) { return p.view == view; });
    if (waiting != m_pending.end()) {
        Pending now = std::move(*waiting);
        m_pending.erase(waiting);
        Show(now.view, now.make());
    }
    return view->chart();
}

void TabCharts::TabShown(int index)
{
    QWidget* page = m_tabs->widget(index);
    if (!page)
        return;
    MakeInSight();
    // A chart given to a view while its tab is hidden has its legend laid
    // out but not drawn (Qt Charts); shown anew it is drawn.
    QList<QChartView*> views = page->findChildren<QChartView*>();
    if (auto* view = qobject_cast<QChartView*>(page))
        views << view;
    for (QChartView* view : views)
        if (QChart* chart = view->chart(); chart && chart->legend()->isVisible()) {
            chart->legend()->hide();
            chart->legend()->show();
        }
}

}  // namespace lab
