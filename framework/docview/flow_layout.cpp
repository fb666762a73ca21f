/*
 * Breaks a run of widgets into rows that fit a given width. Arrange does the walking for two
 * callers: heightForWidth uses it to measure without moving anything, setGeometry to place the
 * items, so both follow the same breaking rules. Each entry carries a flag that marks separators,
 * which Arrange may leave out. Adding or taking an entry ends in invalidate, so that Qt drops the
 * sizes it has cached.
 */
#include "framework/docview/flow_layout.h"

#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace framework {

FlowLayout::~FlowLayout()
{
    // Frees the layout items, not the widgets they wrap: those belong to their parent widget.
    for (const Entry& entry : m_items)
        delete entry.item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.push_back({item, false});
    invalidate();
}

void FlowLayout::AddSeparator(QWidget* separator)
{
    // Does by hand what addWidget does, because addItem would record the entry as an ordinary
    // item.
    addChildWidget(separator);
    m_items.push_back({new QWidgetItem(separator), true});
    invalidate();
}

int FlowLayout::count() const
{
    return static_cast<int>(m_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? m_items[static_cast<size_t>(index)].item : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    // From here on the item is the caller's to delete; erasing the entry keeps the destructor from
    // freeing it again.
    QLayoutItem* item = m_items[static_cast<size_t>(index)].item;
    m_items.erase(m_items.begin() + index);
    invalidate();
    return item;
}

int FlowLayout::Gap() const
{
    if (spacing() >= 0)
        return spacing();
    const QWidget* w = parentWidget();
    return w ? w->style()->pixelMetric(QStyle::PM_ToolBarItemSpacing, nullptr, w) : 0;
}

int FlowLayout::heightForWidth(int width) const
{
    return Arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::sizeHint() const
{
    QSize row(0, 0);
    for (const Entry& entry : m_items) {
        if (entry.item->isEmpty())
            continue;
        const QSize size = entry.item->sizeHint();
        // Two buttons 20 wide around a separator 6 wide, with a gap of 2, give 20 + 2 + 6 + 2 + 20
        // = 50.
        row.rwidth() += (row.width() ? Gap() : 0) + size.width();
        row.rheight() = std::max(row.height(), size.height());
    }
    const QMargins m = contentsMargins();
    return row + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::minimumSize() const
{
    QSize widest(0, 0);
    // Separators don't count, since Arrange can leave them out at any width.
    for (const Entry& entry : m_items)
        if (!entry.item->isEmpty() && !entry.separator)
            widest = widest.expandedTo(entry.item->sizeHint());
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
    bool breakHere = false;
    for (size_t i = 0; i < m_items.size(); ++i) {
        QLayoutItem* item = m_items[i].item;
        if (item->isEmpty())
            continue;
        const QSize size = item->sizeHint();
        if (m_items[i].separator) {
            // Shown only with the next item beside it on this row (and any
            // separators in between); else the row ends here.
            int after = 0;
            bool itemFollows = false;
            for (size_t j = i + 1; j < m_items.size() && !itemFollows; ++j) {
                if (m_items[j].item->isEmpty())
                    continue;
                after += gap + m_items[j].item->sizeHint().width();
                itemFollows = !m_items[j].separator;
            }
            // QRect::right() is left + width - 1, hence the - 1. With x = 22, a separator 6 wide,
            // a gap of 2 and a next button of 20, the last pixel is 22 + 6 + 22 - 1 = 49, so the
            // area must be at least 50 wide.
            const bool shown =
                !breakHere && itemFollows && x > area.left() && x + size.width() + after - 1 <= area.right();
            // An empty rectangle rather than hide(): a hidden widget makes its item empty, and
            // later passes would skip the separator.
            if (apply)
                item->setGeometry(shown ? QRect(QPoint(x, y), size) : QRect());
            if (shown)
                x += size.width() + gap;
            else
                breakHere = x > area.left();
            continue;
        }
        // A row holds at least one item, however narrow the room.
        if (x > area.left() && (breakHere || x + size.width() - 1 > area.right())) {
            x = area.left();
            y += rowHeight + gap;
            rowHeight = 0;
        }
        breakHere = false;
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + gap;
        rowHeight = std::max(rowHeight, size.height());
    }
    return y + rowHeight - rect.top() + contentsMargins().bottom();
}

}  // namespace framework
