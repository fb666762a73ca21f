#pragma once
// A layout that sets its items side by side and starts a new row where the
// next one would pass the right edge. A separator shows only between two
// items of one row: a row rather breaks at a separator. Not for program code.

#include <QLayout>
#include <vector>

namespace framework {

class FlowLayout : public QLayout {
public:
    using QLayout::QLayout;
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    void AddSeparator(QWidget* separator);
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // All the items in one row.
    QSize sizeHint() const override;
    // The widest item alone.
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in rect (when apply) and returns the height they take.
    int Arrange(const QRect& rect, bool apply) const;
    int Gap() const;

    struct Entry {
        QLayoutItem* item;
        bool separator;
    };
    std::vector<Entry> m_items;
};

}  // namespace framework
