#pragma once
// Painting a view. Not for program code.

class CView;
class QWidget;

namespace framework {

// Runs one paint of a view on the widget that shows it: a device context in
// device pixels, OnPrepareDC, then OnDraw.
void PaintView(CView& view, QWidget& surface);

// Gives a view's client area the background a view is erased to.
void SetViewBackground(QWidget& surface);

}  // namespace framework
