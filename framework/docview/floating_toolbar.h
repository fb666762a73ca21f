#pragma once
// The small window a toolbar floats in: a caption with a close box, the
// bar's grip, and its buttons in rows that follow the window's shape. Not
// for program code.

#include <QPointer>
#include <QWidget>
#include <functional>

class QToolBar;
class QToolButton;

namespace framework {

class FlowLayout;

class FloatingToolBar : public QWidget {
public:
    // A window of `owner`'s (the main window) for the buttons of `bar`.
    FloatingToolBar(QToolBar& bar, QWidget* owner);
    ~FloatingToolBar() override;

    // Makes a button for each of the bar's buttons again; `made` fits each
    // out as the bar's own are.
    void MirrorButtons(const std::function<void(QToolButton&)>& made);
    // Where the grip is, in the window.
    QRect GripRect() const;

    // Called once a drag of the grip is under way, with where it began:
    // the bar takes the drag over; the window then passes it the pointer's
    // moves until the button is let go.
    std::function<void(QPoint pressedAt)> gripDragged;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void PassToBar(QMouseEvent& e);
    int WidthForHeight(int height) const;

    QToolBar& m_bar;
    FlowLayout* m_flow;
    bool m_pressed = false;
    bool m_handedOver = false;
    bool m_shaping = false;  // the window resizes itself to its rows
    QPoint m_pressedAt;  // global
};

}  // namespace framework
