#pragma once
// A frame in the highlight colour around a text view or table while it has
// the keyboard focus. Fusion marks a read-only text view's focus only with its
// caret and a table's with a dotted cell, both easily missed: with this a Tab
// stop on one is seen.

class QAbstractScrollArea;

namespace lab {

void ShowFocusFrame(QAbstractScrollArea* view);

}  // namespace lab
