#pragma once
// The list of every document window that the Window menu offers past its
// first nine entries. Not for program code.

#include <QStringList>

class QWidget;

namespace framework {

// Shows the windows' captions in a small modal dialog over `parent`, with
// `current` chosen; returns the index the user picked (OK, Enter or a double
// click), or -1 for Cancel.
int ChooseWindow(QWidget* parent, const QStringList& captions, int current);

}  // namespace framework
