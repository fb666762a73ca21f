#pragma once
// What the Instructions panel's tests read of it: a child by its accessible
// name, and the listing's lines of the hot loop (marked "> ").

#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

namespace testing_support {

template <typename W>
W* FindNamed(QWidget* parent, const QString& name)
{
    for (W* w : parent->findChildren<W*>())
        if (w->accessibleName() == name)
            return w;
    return nullptr;
}

inline std::vector<int> LoopLines(const QPlainTextEdit* listing)
{
    std::vector<int> lines;
    const QStringList text = listing->toPlainText().split('\n');
    for (int i = 0; i < text.size(); ++i)
        if (text[i].startsWith(QStringLiteral("> ")))
            lines.push_back(i);
    return lines;
}

}  // namespace testing_support
