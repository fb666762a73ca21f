#pragma once
// Helpers for tests that look at windows: what a window shows, and waiting for it.

#include <QAbstractScrollArea>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <functional>

#include "framework/drawing/dc.h"
#include "framework/drawing/dc_private.h"
#include "framework/windows/wnd.h"
#include "framework/windows/wnd_private.h"

namespace gui {

inline QWidget* WidgetOf(const CWnd& wnd)
{
    return framework::WndAccess::Widget(&wnd);
}

inline QWidget* ClientOf(const CWnd& wnd)
{
    return framework::WndAccess::Client(&wnd);
}

// The client area as it paints now, one pixel per device pixel.
inline QImage Render(const CWnd& wnd)
{
    return ClientOf(wnd)->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// What the window system has on screen for the client area: only what the
// window really painted, with nothing repainted for the asking.
inline QImage OnScreen(const CWnd& wnd)
{
    QWidget* client = ClientOf(wnd);
    QWidget* top = client->window();
    const QPoint at = client->mapTo(top, QPoint(0, 0));
    QScreen* screen = top->windowHandle()->screen();
    return screen->grabWindow(top->winId(), at.x(), at.y(), client->width(), client->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

inline bool ShowAndWait(CWnd& wnd)
{
    QWidget* top = WidgetOf(wnd)->window();
    top->show();
    return QTest::qWaitForWindowExposed(top);
}

inline bool WaitFor(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, 5000);
}

inline int Gray(const QImage& image, int x, int y)
{
    const QRgb c = image.pixel(x, y);
    // A gray pixel has three equal channels; anything else reads as -1.
    return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) ? qRed(c) : -1;
}

inline QAbstractScrollArea* ScrollAreaOf(const CWnd& wnd)
{
    return qobject_cast<QAbstractScrollArea*>(WidgetOf(wnd));
}

// Paints with a device context on an image, as a window's paint would:
// white background, logical units in device pixels, origin moved by `origin`.
template <class Draw>
QImage Drawn(QSize size, QPoint origin, Draw draw)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    framework::SetLogicalOrigin(painter, 0, 0);
    CDC dc;
    dc.Attach(framework::HandleOf(&painter));
    dc.SetViewportOrg(origin.x(), origin.y());
    draw(dc);
    dc.Detach();
    return image;
}

}  // namespace gui
