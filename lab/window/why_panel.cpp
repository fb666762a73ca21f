/*
 * Keeps one sentence in step with two sources: the kernel selected and the kernel pointed at.
 * Watch turns the hover signals of a chart's series into kernel names, Point stores the name, and
 * ShowSentence looks it up in the current results and fills the label. A pointed name wins while
 * it is not empty, so leaving a bar brings the selected kernel's sentence back. Watch is needed
 * for each new chart, since it connects to that chart's own series.
 */
#include "lab/window/why_panel.h"

#include <cmath>

#include <QAbstractBarSeries>
#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QXYSeries>

namespace lab {

WhyPanel::WhyPanel(QChartView* view, QWidget* parent) : QWidget(parent), m_view(view)
{
    setAccessibleName(QStringLiteral("Why"));
    m_sentence = new QLabel;
    m_sentence->setObjectName(QStringLiteral("why sentence"));
    m_sentence->setAccessibleName(QStringLiteral("Why it takes its time"));
    m_sentence->setWordWrap(true);
    m_sentence->setTextFormat(Qt::PlainText);  // a kernel of one's own may have any name
    m_sentence->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_sentence->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_sentence->setMargin(6);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view, 1);
    layout->addWidget(m_sentence);
    // The mouse gone from the chart points at nothing: a scatter series does
    // not always say when the mouse leaves a point.
    view->viewport()->installEventFilter(this);
    ShowSentence();
}

void WhyPanel::ShowResults(const LabResults* results)
{
    m_results = results;
    // The selected name stays and is looked up again in the new results; what was pointed at is
    // dropped.
    m_pointed.clear();
    ShowSentence();
}

void WhyPanel::SelectKernel(const std::string& name)
{
    m_selected = QString::fromStdString(name);
    ShowSentence();
}

void WhyPanel::Watch(QChart* chart)
{
    QBarCategoryAxis* categories = nullptr;
    for (QAbstractAxis* axis : chart->axes(Qt::Vertical))
        if (auto* c = qobject_cast<QBarCategoryAxis*>(axis))
            categories = c;
    // A chart that holds only a note has no categories, so there are no names to point at.
    if (!categories)
        return;
    // Every part of a kernel's row stands at its category's height.
    const auto at = [categories](double y) {
        // Categories stand at whole numbers and a row reaches less than half a unit to either
        // side: the end of a memory tick at 2.42 rounds to 2. Outside the range the name is empty,
        // which counts as pointing at nothing.
        const long index = std::lround(y);
        return index >= 0 && index < categories->count() ? categories->at(static_cast<int>(index)) : QString();
    };
    for (QAbstractSeries* series : chart->series()) {
        // A bar set reports the bar's index itself; the other series report a point, whose y is
        // rounded to one.
        if (auto* bars = qobject_cast<QAbstractBarSeries*>(series)) {
            for (QBarSet* set : bars->barSets())
                connect(set, &QBarSet::hovered, this,
                        [this, at](bool entered, int index) { Point(entered ? at(index) : QString()); });
        } else if (auto* xy = qobject_cast<QXYSeries*>(series)) {
            connect(xy, &QXYSeries::hovered, this,
                    [this, at](QPointF point, bool entered) { Point(entered ? at(point.y()) : QString()); });
        } else if (auto* area = qobject_cast<QAreaSeries*>(series)) {
            connect(area, &QAreaSeries::hovered, this,
                    [this, at](QPointF point, bool entered) { Point(entered ? at(point.y()) : QString()); });
        }
    }
}

bool WhyPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Leave && watched == m_view->viewport())
        Point({});
    return QWidget::eventFilter(watched, event);
}

void WhyPanel::Point(const QString& kernel)
{
    m_pointed = kernel;
    ShowSentence();
}

void WhyPanel::ShowSentence()
{
    const QString name = m_pointed.isEmpty() ? m_selected : m_pointed;
    const KernelResult* kernel = nullptr;
    // The search runs to the end, so of kernels that share a name the last one's sentence is
    // shown.
    if (m_results && !name.isEmpty())
        for (const KernelResult& k : m_results->kernels)
            if (QString::fromStdString(k.name) == name)
                kernel = &k;
    if (!kernel)
        m_sentence->setText(QStringLiteral("Select a kernel in the table, or point at its bar, to read why it takes its time."));
    else if (!kernel->why || kernel->why->words.empty())
        m_sentence->setText(name + QStringLiteral(": not explained."));
    else
        m_sentence->setText(name + QStringLiteral(": ") + QString::fromStdString(kernel->why->words));
}

}  // namespace lab
