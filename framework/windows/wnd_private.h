#pragma once
// How window objects and their widgets find each other. Not for program code.

#include <QWidget>
#include <cmath>

#include "framework/windows/wnd.h"

namespace framework {

// The link from a widget back to the object whose window it is.
class WindowLink {
public:
    CWnd* owner = nullptr;

    // The window was moved or sized through SetWindowPos. A kind of window
    // with rules of its own for where it may lie keeps them here.
    virtual void Placed() {}

protected:
    ~WindowLink() = default;
};

struct WndAccess {
    static QWidget* Widget(const CWnd* wnd)
    {
        return wnd ? reinterpret_cast<QWidget*>(wnd->m_hWnd) : nullptr;
    }
    static QWidget* Client(const CWnd* wnd)
    {
        return wnd && wnd->m_hWnd ? wnd->ClientWidget() : nullptr;
    }
    static HWND Handle(QWidget* widget) { return reinterpret_cast<HWND>(widget); }
    // The widget has begun its destruction: the object loses its window.
    static void WindowGone(CWnd* wnd)
    {
        wnd->m_hWnd = nullptr;
        wnd->PostNcDestroy();
    }
};

// A widget that is a window of a CWnd. Telling the object happens first in
// the widget's destruction, before its child windows go.
template <class Base>
class Hosted : public Base, public WindowLink {
public:
    using Base::Base;
    ~Hosted() override
    {
        if (CWnd* wnd = owner) {
            owner = nullptr;
            WndAccess::WindowGone(wnd);
        }
    }
};

// Window geometry is in device pixels; widgets measure in device-independent ones.
inline int ToDevice(int dips, const QWidget* widget)
{
    return static_cast<int>(std::lround(dips * widget->devicePixelRatioF()));
}

inline int FromDevice(int pixels, const QWidget* widget)
{
    return static_cast<int>(std::lround(pixels / widget->devicePixelRatioF()));
}

}  // namespace framework
