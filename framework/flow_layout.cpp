/*
 * Lays items out left to right at their hinted sizes and wraps to a new row when the width runs
 * out. Arrange does the work both for measuring, through heightForWidth, and for placing, through
 * setGeometry, so the two agree on where rows break. The layout owns its items until takeAt hands
 * one to the caller.
 */
#include "flow_layout.h"

#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace framework {

FlowLayout::~FlowLayout()
{
    for (QLayoutItem* item : m_items)
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.push_back(item);
    invalidate();
}

int FlowLayout::count() const
{
    return static_cast<int>(m_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? m_items[static_cast<size_t>(index)] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = m_items[static_cast<size_t>(index)];
    m_items.erase(m_items.begin() + index);
    invalidate();
    return item;
}

int FlowLayout::Gap() const
{
    // A negative spacing means none was set, so the parent's style decides; without a parent the
    // gap is 0.
    if (spacing() >= 0)
        return spacing();
    const QWidget* w = parentWidget();
    return w ? w->style()->pixelMetric(QStyle::PM_ToolBarItemSpacing, nullptr, w) : 0;
}

int FlowLayout::heightForWidth(int width) const
{
    return Arrange(QRect(0, 0, width, 0), false);
}

// The preferred size is one unwrapped row: widths and gaps add up, and the tallest item sets the
// height.
QSize FlowLayout::sizeHint() const
{
    QSize row(0, 0);
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize size = item->sizeHint();
        row.rwidth() += (row.width() ? Gap() : 0) + size.width();
        row.rheight() = std::max(row.height(), size.height());
    }
    const QMargins m = contentsMargins();
    return row + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::minimumSize() const
{
    QSize widest(0, 0);
    for (const QLayoutItem* item : m_items)
        if (!item->isEmpty())
            widest = widest.expandedTo(item->sizeHint());
    const QMargins m = contentsMargins();
    return widest + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    Arrange(rect, true);
}

int FlowLayout::Arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int gap = Gap();
    int x = area.left();
    int y = area.top();
    int rowHeight = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // QRect::right() is left + width - 1, hence the -1 below: in an area 100 wide starting at
        // 0, an item 40 wide at x = 60 ends at 99 and still fits.
        const QSize size = item->sizeHint();
        // A row holds at least one item, however narrow the room.
        if (x > area.left() && x + size.width() - 1 > area.right()) {
            x = area.left();
            y += rowHeight + gap;
            rowHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + gap;
        rowHeight = std::max(rowHeight, size.height());
    }
    // y started below the top margin, so subtracting rect.top() counts that margin in, and only
    // the bottom one is added.
    return y + rowHeight - rect.top() + contentsMargins().bottom();
}

}  // namespace framework
