/*
 * Implements window objects on top of Qt widgets, where a window handle is the widget's own
 * pointer. CreateEx lets PreCreateWindow adjust the request, builds the widget, links it back to
 * the object and runs the WM_CREATE handling before anything is shown. Destruction can start from
 * either side: deleting the widget reports to the object through its link, while deleting the
 * object first cuts that link. Callers pass device pixels, which are converted at each move,
 * resize and measurement.
 */
#include "framework/windows/wnd.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include "framework/windows/wnd_private.h"

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

using framework::WndAccess;

// These two are compared by address in SetWindowPos and have no window of their own.
const CWnd CWnd::wndTop;
const CWnd CWnd::wndBottom;

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    // The object goes first: its window goes with it, but no PostNcDestroy
    // reaches an object that is already being destroyed.
    if (QWidget* widget = WndAccess::Widget(this)) {
        if (auto* link = dynamic_cast<framework::WindowLink*>(widget))
            link->owner = nullptr;
        m_hWnd = nullptr;
        // Qt deletes the child widgets along with this one; those that belong to other window
        // objects still report to them, so the children's PostNcDestroy does run.
        delete widget;
    }
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    // The cast goes sideways from QWidget to WindowLink, so it needs a living widget. A null
    // handle or a plain widget without a link gives null.
    auto* link = dynamic_cast<framework::WindowLink*>(reinterpret_cast<QWidget*>(hWnd));
    return link ? link->owner : nullptr;
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, CCreateContext* pContext)
{
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    if (m_hWnd)
        return FALSE;
    CREATESTRUCT cs;
    cs.lpCreateParams = lpParam;
    cs.nID = nID;
    cs.hwndParent = pParentWnd ? pParentWnd->m_hWnd : nullptr;
    cs.x = rect.left;
    cs.y = rect.top;
    // Unsigned, so that a default left edge with a zero right edge gives a
    // default width, as it does in a default rectangle.
    cs.cx = static_cast<int>(static_cast<DWORD>(rect.right) - static_cast<DWORD>(rect.left));
    // Worked through for the width: left 0x80000000 and right 0 wrap to 0x80000000, which is
    // CW_USEDEFAULT again, while 10 and 110 give 100.
    cs.cy = static_cast<int>(static_cast<DWORD>(rect.bottom) - static_cast<DWORD>(rect.top));
    cs.style = dwStyle;
    cs.lpszName = lpszWindowName;
    cs.lpszClass = lpszClassName;
    cs.dwExStyle = dwExStyle;

    if (!PreCreateWindow(cs)) {
        // No widget exists yet that could report its end, so PostNcDestroy is called by hand. The
        // object may delete itself there, hence the immediate return.
        PostNcDestroy();
        return FALSE;
    }

    QWidget* parent = nullptr;
    // A parent with an object takes the child into its client area; any other handle is used
    // directly as the parent widget.
    if (cs.hwndParent) {
        CWnd* parentWnd = FromHandle(cs.hwndParent);
        parent = parentWnd ? WndAccess::Client(parentWnd) : reinterpret_cast<QWidget*>(cs.hwndParent);
    }
    QWidget* widget = CreateWidget(parent);
    // From here on the widget's destruction reaches this object; without the link m_hWnd would be
    // left pointing at a deleted widget.
    if (auto* link = dynamic_cast<framework::WindowLink*>(widget))
        link->owner = this;
    m_hWnd = WndAccess::Handle(widget);
    m_nID = cs.nID;

    if (!parent)
        widget->setAttribute(Qt::WA_DeleteOnClose);  // closing a top-level window destroys it
    if (cs.lpszName)
        widget->setWindowTitle(QString::fromUtf8(cs.lpszName));
    // CW_USEDEFAULT in x leaves y unused as well, and in cx it leaves cy unused.
    if (cs.x != CW_USEDEFAULT)
        widget->move(framework::FromDevice(cs.x, widget), framework::FromDevice(cs.y, widget));
    if (cs.cx != CW_USEDEFAULT)
        widget->resize(framework::FromDevice(cs.cx, widget), framework::FromDevice(cs.cy, widget));

    // A WM_CREATE entry in the message map replaces the default OnCreate, which accepts the window
    // by returning 0.
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(WM_CREATE);
    const int created = entry ? CallCreateHandler(*entry, &cs) : OnCreate(&cs);
    if (created == -1) {
        // Deleting the widget runs PostNcDestroy, in which the object may delete itself, so no
        // member is touched after this call.
        DestroyWindow();
        return FALSE;
    }

    if (cs.style & WS_VISIBLE)
        widget->show();
    else if (parent)
        widget->hide();  // else it would appear with its parent
    return TRUE;
}

int CWnd::OnCreate(LPCREATESTRUCT)
{
    return 0;
}

BOOL CWnd::DestroyWindow()
{
    QWidget* widget = WndAccess::Widget(this);
    if (!widget)
        return FALSE;
    // The widget's destruction tells this object, which may delete itself:
    // nothing here touches it afterwards.
    delete widget;
    return TRUE;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&)
{
    return TRUE;
}

void CWnd::PostNcDestroy() {}

QWidget* CWnd::CreateWidget(QWidget* pParent)
{
    return new framework::Hosted<QWidget>(pParent);
}

QWidget* CWnd::ClientWidget() const
{
    return WndAccess::Widget(this);
}

void CWnd::Invalidate(BOOL)
{
    // The client area is always erased to its background before it is painted.
    if (QWidget* client = WndAccess::Client(this))
        client->update();
}

void CWnd::UpdateWindow()
{
    QWidget* client = WndAccess::Client(this);
    if (!client || !client->isVisible())
        return;
    // Pending repaints are gathered on the top-level window; delivering them
    // now paints exactly what is marked.
    QCoreApplication::sendPostedEvents(client->window(), QEvent::UpdateRequest);
}

BOOL UpdateWindow(HWND hWnd)
{
    CWnd* wnd = CWnd::FromHandle(hWnd);
    if (!wnd)
        return FALSE;
    wnd->UpdateWindow();
    return TRUE;
}

// SW_SHOW, SW_SHOWNA and SW_SHOWNOACTIVATE all end in the default case as a plain show.
BOOL CWnd::ShowWindow(int nCmdShow)
{
    QWidget* widget = WndAccess::Widget(this);
    if (!widget)
        return FALSE;
    const BOOL wasVisible = widget->isVisible() ? TRUE : FALSE;
    switch (nCmdShow) {
    case SW_HIDE:
        widget->hide();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        widget->showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        widget->showMaximized();
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        widget->showNormal();
        break;
    default:
        widget->show();
        break;
    }
    return wasVisible;
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    QWidget* widget = WndAccess::Widget(this);
    if (!widget)
        return FALSE;
    if (!(nFlags & SWP_NOMOVE))
        widget->move(framework::FromDevice(x, widget), framework::FromDevice(y, widget));
    if (!(nFlags & SWP_NOSIZE)) {
        // Outer size: a top-level window's decoration is part of it.
        const QSize decoration = widget->frameGeometry().size() - widget->size();
        // With a frame of 820 x 630 around a widget of 800 x 600 the decoration is 20 x 30, so a
        // requested width of 500 at ratio 1 leaves 480. The lower bound of 0 covers requests
        // smaller than the decoration.
        widget->resize(std::max(0, framework::FromDevice(cx, widget) - decoration.width()),
                       std::max(0, framework::FromDevice(cy, widget) - decoration.height()));
    }
    // Placed runs after both the move and the resize, so that a window kind with placement rules
    // judges the final geometry.
    if (!(nFlags & SWP_NOMOVE) || !(nFlags & SWP_NOSIZE))
        if (auto* link = dynamic_cast<framework::WindowLink*>(widget))
            link->Placed();
    // A null pWndInsertAfter leaves the sibling order alone. Qt's stackUnder works between
    // siblings.
    if (!(nFlags & SWP_NOZORDER) && pWndInsertAfter) {
        if (pWndInsertAfter == &wndTop)
            widget->raise();
        else if (pWndInsertAfter == &wndBottom)
            widget->lower();
        else if (QWidget* above = WndAccess::Widget(pWndInsertAfter))
            widget->stackUnder(above);
    }
    if (nFlags & SWP_SHOWWINDOW)
        widget->show();
    else if (nFlags & SWP_HIDEWINDOW)
        widget->hide();
    return TRUE;
}

BOOL CWnd::IsWindowVisible() const
{
    const QWidget* widget = WndAccess::Widget(this);
    return widget && widget->isVisible() ? TRUE : FALSE;
}

CWnd* CWnd::GetParent() const
{
    const QWidget* widget = WndAccess::Widget(this);
    // Widgets without a window object, such as a plain client area between two windows, are
    // stepped over.
    for (QWidget* p = widget ? widget->parentWidget() : nullptr; p; p = p->parentWidget())
        if (CWnd* wnd = FromHandle(WndAccess::Handle(p)))
            return wnd;
    return nullptr;
}

void CWnd::GetClientRect(LPRECT lpRect) const
{
    // Without a window the result is an empty rectangle. Otherwise the size is scaled to device
    // pixels: a client 800 wide at ratio 1.5 gives 1200.
    const QWidget* client = WndAccess::Client(this);
    if (!client) {
        *lpRect = {0, 0, 0, 0};
        return;
    }
    *lpRect = {0, 0, framework::ToDevice(client->width(), client), framework::ToDevice(client->height(), client)};
}
