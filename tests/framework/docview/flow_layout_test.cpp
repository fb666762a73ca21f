// The layout of the floating toolbar's buttons, on random items, margins,
// spacings and widths: rows filled in order as far as they go, separators
// only between two items of a row, and the height it reports is the height
// it takes.

#include <gtest/gtest.h>

#include <QWidget>
#include <random>
#include <vector>

#include "framework/docview/flow_layout.h"

namespace {

class Box : public QWidget {
public:
    Box(QSize hint, QWidget* parent) : QWidget(parent), m_hint(hint) {}
    QSize sizeHint() const override { return m_hint; }

private:
    QSize m_hint;
};

struct Item {
    Box* box;
    bool separator;
};

}  // namespace

TEST(FlowLayout, FillsRowsInOrderAsFarAsTheyGoAndBreaksThemAtSeparators)
{
    std::mt19937 random(20261222);
    const auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        QWidget host;
        auto* flow = new framework::FlowLayout(&host);
        const QMargins margins(between(0, 12), between(0, 6), between(0, 8), between(0, 6));
        const int gap = between(0, 6);
        flow->setContentsMargins(margins);
        flow->setSpacing(gap);
        std::vector<Item> items;
        int oneRow = 0;
        for (int i = between(1, 20); i > 0; --i) {
            const bool separator = between(0, 4) == 0;
            auto* box = new Box(separator ? QSize(between(2, 8), 30) : QSize(between(8, 60), between(8, 40)), &host);
            if (separator)
                flow->AddSeparator(box);
            else
                flow->addWidget(box);
            items.push_back({box, separator});
            oneRow += box->sizeHint().width() + gap;
        }
        const int width = between(1, oneRow + margins.left() + margins.right() + 20);
        const int height = flow->heightForWidth(width);
        flow->setGeometry(QRect(0, 0, width, height));
        const int left = margins.left();
        const int right = width - 1 - margins.right();  // the last column items may take

        int bottom = margins.top() - 1;
        const Item* previous = nullptr;   // the last item shown, separators apart
        const Item* lastShown = nullptr;  // the last thing shown, separators too
        std::vector<const Item*> hiddenSince;  // separators left out since `previous`
        for (const Item& item : items) {
            const QRect at = item.box->geometry();
            if (item.separator) {
                if (at.isEmpty()) {
                    hiddenSince.push_back(&item);
                    continue;
                }
                // Shown: right after what is shown before it on its row, with
                // nothing left out in between.
                ASSERT_NE(previous, nullptr);
                EXPECT_TRUE(hiddenSince.empty());
                EXPECT_EQ(at.top(), previous->box->y());
                EXPECT_EQ(at.left(), lastShown->box->geometry().right() + 1 + gap);
                lastShown = &item;
                continue;
            }
            ASSERT_FALSE(at.isEmpty());
            bottom = std::max(bottom, at.bottom());
            if (!previous) {
                EXPECT_EQ(at.topLeft(), QPoint(left, margins.top()));
            } else if (at.top() == previous->box->y()) {
                // Beside what comes before it, a gap apart, and inside the right edge.
                EXPECT_EQ(at.left(), lastShown->box->geometry().right() + 1 + gap);
                EXPECT_LE(at.right(), right);
                EXPECT_TRUE(hiddenSince.empty()) << "a separator left out inside a row";
            } else {
                // The row before does not end in a separator.
                EXPECT_EQ(lastShown, previous);
                // A new row, below the previous one, because this item did not
                // fit after it, with the separators in between.
                EXPECT_EQ(at.left(), left);
                int row = 0;
                for (const Item& other : items)
                    if (!other.separator && other.box->y() == previous->box->y())
                        row = std::max(row, other.box->geometry().bottom());
                EXPECT_EQ(at.top(), row + 1 + gap);
                int end = previous->box->geometry().right() + 1 + gap;
                for (const Item* mark : hiddenSince)
                    end += mark->box->sizeHint().width() + gap;
                EXPECT_GT(end + at.width() - 1, right) << "it would have fitted on the row before";
            }
            previous = lastShown = &item;
            hiddenSince.clear();
        }
        EXPECT_EQ(height, bottom + 1 + margins.bottom());
    }
}
