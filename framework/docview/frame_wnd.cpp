/*
 * Implements the frame window, from creation through command routing to its end. LoadFrame creates
 * the window, OnCreate takes the creation context from there to OnCreateClient, and CreateView
 * makes the view inside the client area. The active view, m_pViewActive, is what the caption, the
 * initial update and the command route start from. Commands go through OnCmdMsg, which either asks
 * whether a target exists or executes, depending on its flag. Closing is deferred: the close event
 * is ignored, DestroyWindow runs later, and PostNcDestroy deletes the frame object.
 */
#include "framework/docview/frame_wnd.h"

#include <QChildEvent>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>
#include <utility>

#include "framework/docview/app.h"
#include "framework/docview/control_bars.h"
#include "framework/docview/document.h"
#include "framework/docview/frame_private.h"
#include "framework/docview/view.h"
#include "framework/objects/create_context.h"
#include "framework/objects/standard_ids.h"
#include "framework/platform/modal_private.h"
#include "framework/resources/resources.h"
#include "framework/resources/resources_qt.h"

IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)

namespace framework {

void FrameClient::FitChildren()
{
    // Children that are windows of their own, such as dialogs, keep their geometry, and children
    // that aren't widgets are passed over.
    for (QObject* child : children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow())
            w->setGeometry(rect());
}

void FrameClient::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FitChildren();
}

void FrameClient::childEvent(QChildEvent* event)
{
    QWidget::childEvent(event);
    // Qt reports a child while it may still be under construction, so the fitting waits for a
    // posted event, which arrives once control is back in the event loop.
    if (event->added())
        QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

bool FrameClient::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest)
        FitChildren();
    return QWidget::event(event);
}

FrameWindow::FrameWindow(QWidget* parent) : Hosted<QMainWindow>(parent) {}

FrameWindow::~FrameWindow()
{
    // Nothing that the children signal while they go may reach the frame.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
}

void DestroyOnClose(QWidget& window, QCloseEvent& event)
{
    // Once the event that asked for it is handled, and never from under a
    // modal window whose command still uses the frame.
    event.ignore();
    // If the window is destroyed before the queued call runs, Qt drops the call. The QPointer
    // covers the further wait inside CloseWhenNotModal, where the window may also go away.
    QMetaObject::invokeMethod(
        &window,
        [guard = QPointer<QWidget>(&window)] {
            CloseWhenNotModal([guard] {
                if (CWnd* wnd = guard ? CWnd::FromHandle(WndAccess::Handle(guard.data())) : nullptr)
                    wnd->DestroyWindow();
            });
        },
        Qt::QueuedConnection);
}

void SetCaption(QWidget& window, const std::string& caption)
{
    const QString text = QString::fromStdString(caption);
    if (window.windowTitle() != text)
        window.setWindowTitle(text);
}

void FrameWindow::closeEvent(QCloseEvent* event)
{
    DestroyOnClose(*this, *event);
}

// Null for a frame whose widget is not a FrameWindow, and also before LoadFrame has made the
// controller, so callers must check.
MenuController* MenusOf(const CFrameWnd* frame)
{
    auto* window = dynamic_cast<FrameWindow*>(WndAccess::Widget(frame));
    return window ? window->menus.get() : nullptr;
}

bool RunCommand(CFrameWnd& frame, UINT nID)
{
    // Asks first without executing, so the result tells whether a target was found; what the
    // executing call returns is not used.
    if (!frame.OnCmdMsg(nID, false))
        return false;
    frame.OnCmdMsg(nID, true);
    return true;
}

bool IsCommandEnabled(CFrameWnd& frame, UINT nID)
{
    return frame.OnCmdMsg(nID, false) != FALSE;
}

}  // namespace framework

using framework::WndAccess;

const AFX_MSGMAP* CFrameWnd::GetThisMessageMap()
{
    return msgmap::Table<CFrameWnd, CWnd>({
        msgmap::Create(&CFrameWnd::OnCreate),
        msgmap::Command(ID_VIEW_TOOLBAR, &CFrameWnd::OnViewToolBar),
        msgmap::Command(ID_VIEW_STATUS_BAR, &CFrameWnd::OnViewStatusBar),
    });
}

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd() = default;

CFrameWnd* AfxGetParentFrame(const CWnd* pWnd)
{
    // The search starts at the parent, so a frame is never its own parent frame. OnCmdMsg relies
    // on this: a null result marks a top-level frame.
    for (CWnd* p = pWnd ? pWnd->GetParent() : nullptr; p; p = p->GetParent())
        if (auto* frame = dynamic_cast<CFrameWnd*>(p))
            return frame;
    return nullptr;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    // Both are stored before Create, because creation already runs OnCreate. m_dwStyle keeps the
    // full style, as OnUpdateFrameTitle tests FWS_ADDTOTITLE in it later.
    m_nIDResource = nIDResource;
    m_dwStyle = dwDefaultStyle;
    // The first field of the resource's string is the frame's title.
    CString full;
    AfxLoadString(nIDResource, full);
    AfxExtractSubString(m_strTitle, full, 0, '\n');

    // On failure the frame object is already deleted, so nothing after this call may touch a
    // member unless it succeeded.
    const RECT rectDefault{CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};
    // The window's visibility is the frame's to decide once it is complete.
    if (!Create(nullptr, m_strTitle, dwDefaultStyle & ~WS_VISIBLE, rectDefault, pParentWnd, 0, pContext))
        return FALSE;

    if (QWidget* widget = WndAccess::Widget(this)) {
        if (widget->isWindow())
            if (const QScreen* screen = widget->screen()) {
                // A main window that the window system sizes: most of the screen,
                // leaving room for the window manager's frame and panels.
                const QRect room = screen->availableGeometry();
                // On a screen with 1920 x 1040 available this gives 1904 x 1000.
                widget->resize(room.size() - QSize(16, 40));
                widget->move(room.topLeft());
            }
        const QIcon icon = framework::LoadIcon(nIDResource);
        if (!icon.isNull())
            widget->setWindowIcon(icon);
        if (auto* window = dynamic_cast<framework::FrameWindow*>(widget)) {
            // The controller has to exist before ShowMenu and LoadAccelerators, and it needs the
            // finished window. Frames with another kind of widget get no menu here.
            window->menus = std::make_unique<framework::MenuController>(*this, *window);
            window->menus->ShowMenu(nIDResource);
            window->menus->LoadAccelerators(nIDResource);
        }
    }
    OnUpdateFrameTitle(TRUE);
    return TRUE;
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    return CWnd::PreCreateWindow(cs);
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    // A result of -1 makes the creation fail, whether the base class or the client area is the
    // cause.
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    // The cast is unchecked: lpCreateParams must be null or point to a CCreateContext.
    auto* context = static_cast<CCreateContext*>(lpcs->lpCreateParams);
    return OnCreateClient(lpcs, context) ? 0 : -1;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    // Without a view class there is nothing to make, and the empty frame still counts as a
    // success.
    if (pContext && pContext->m_pNewViewClass)
        return CreateView(pContext) != nullptr;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID)
{
    // The context must be non-null and name a view class, which OnCreateClient checks before it
    // calls. An object that is not a window is deleted here, since nothing else owns it yet.
    CObject* object = pContext->m_pNewViewClass->CreateObject();
    auto* view = dynamic_cast<CWnd*>(object);
    if (!view) {
        delete object;
        return nullptr;
    }
    // An empty rectangle will do, because FrameClient stretches its children over its whole area.
    const RECT none{0, 0, 0, 0};
    // A view whose window fails has deleted itself.
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, none, this, nID, pContext))
        return nullptr;
    // The first CView made becomes the active one and later ones don't replace it. A window that
    // is not a CView is still created and returned.
    if (!m_pViewActive)
        if (auto* v = dynamic_cast<CView*>(view))
            m_pViewActive = v;
    return view;
}

void CFrameWnd::SetActiveView(CView* pViewNew)
{
    // Only the pointer changes; the caption is not rebuilt here. With null, GetActiveDocument
    // returns null and OnCmdMsg starts at the frame itself.
    m_pViewActive = pViewNew;
}

CDocument* CFrameWnd::GetActiveDocument()
{
    return m_pViewActive ? m_pViewActive->GetDocument() : nullptr;
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible)
{
    // Without an active view, the first view in the client area that shows pDoc is taken, or
    // simply the first view when pDoc is null.
    if (!m_pViewActive) {
        if (QWidget* client = WndAccess::Client(this))
            for (QObject* child : client->children())
                if (auto* view = dynamic_cast<CView*>(CWnd::FromHandle(WndAccess::Handle(qobject_cast<QWidget*>(child)))))
                    if (!pDoc || view->GetDocument() == pDoc) {
                        m_pViewActive = view;
                        break;
                    }
    }
    // Every view of this frame that shows the document gets its first update.
    if (pDoc) {
        // Works on a copy of the list, so a view that changes the document's list during its
        // update does not disturb the loop. Views of the same document in other frames are
        // skipped.
        const std::vector<CView*> views = pDoc->GetViews();
        for (CView* view : views)
            if (AfxGetParentFrame(view) == this)
                view->OnInitialUpdate();
    } else if (m_pViewActive) {
        m_pViewActive->OnInitialUpdate();
    }
    // The caption is set before the frame is shown, so it appears with the right text.
    OnUpdateFrameTitle(TRUE);
    if (bMakeVisible)
        ActivateFrame();
}

void CFrameWnd::ActivateFrame(int nCmdShow)
{
    QWidget* widget = WndAccess::Widget(this);
    if (!widget)
        return;
    // -1 leaves the window state as it is and just shows the widget; other values are left to
    // ShowWindow.
    if (nCmdShow == -1)
        widget->show();
    else
        ShowWindow(nCmdShow);
    widget->raise();
    widget->activateWindow();
}

void CFrameWnd::EnableDocking(DWORD dwDockStyle)
{
    m_dwDockStyle = dwDockStyle;
}

void CFrameWnd::DockControlBar(CControlBar* pBar, UINT, const RECT*)
{
    auto* window = dynamic_cast<QMainWindow*>(WndAccess::Widget(this));
    auto* toolBar = pBar ? dynamic_cast<QToolBar*>(WndAccess::Widget(pBar)) : nullptr;
    if (!window || !toolBar)
        return;
    // The bar's sides, in the order its own alignment is looked up.
    static constexpr std::pair<DWORD, Qt::ToolBarArea> sides[] = {
        {CBRS_ALIGN_TOP, Qt::TopToolBarArea},
        {CBRS_ALIGN_BOTTOM, Qt::BottomToolBarArea},
        {CBRS_ALIGN_LEFT, Qt::LeftToolBarArea},
        {CBRS_ALIGN_RIGHT, Qt::RightToolBarArea},
    };
    const DWORD style = pBar->GetBarStyle();
    // Only the sides both the frame and the bar accept.
    const DWORD both = m_dwDockStyle & pBar->GetDockStyle();
    Qt::ToolBarArea area = Qt::TopToolBarArea;
    bool aligned = false;
    Qt::ToolBarAreas allowed;
    for (const auto& [bit, side] : sides) {
        // The first match in the table wins: a bar with both the top and left bits starts at the
        // top. Without an alignment bit it stays at the top default.
        if ((style & bit) && !aligned) {
            area = side;
            aligned = true;
        }
        if (both & bit)
            allowed |= side;
    }
    // With no side in common the bar is pinned where it starts: that side is the only one allowed,
    // and it can be neither moved nor floated.
    toolBar->setAllowedAreas(allowed ? allowed : Qt::ToolBarAreas(area));
    toolBar->setMovable(allowed != Qt::ToolBarAreas());
    toolBar->setFloatable(allowed != Qt::ToolBarAreas());
    // A bar let go over a side docks there at once, so that the bar knows as
    // the button comes up whether it stays afloat.
    window->setAnimated(false);
    window->addToolBar(area, toolBar);
}

CControlBar* CFrameWnd::GetControlBar(UINT nID) const
{
    // A bar whose window does not exist is passed over even when its id matches, so callers can
    // use the result as a live bar.
    for (CControlBar* bar : m_controlBars)
        if (bar->GetDlgCtrlID() == nID && bar->GetSafeHwnd())
            return bar;
    return nullptr;
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL)
{
    if (pBar)
        pBar->SetVisible(bShow);
}

void CFrameWnd::OnViewToolBar()
{
    if (CControlBar* bar = GetControlBar(AFX_IDW_TOOLBAR))
        ShowControlBar(bar, !bar->IsVisible());
}

void CFrameWnd::OnViewStatusBar()
{
    if (CControlBar* bar = GetControlBar(AFX_IDW_STATUS_BAR))
        ShowControlBar(bar, !bar->IsVisible());
}

BOOL CFrameWnd::IsCommandChecked(UINT nID)
{
    if (nID == ID_VIEW_TOOLBAR || nID == ID_VIEW_STATUS_BAR) {
        // A missing bar counts as unchecked.
        CControlBar* bar = GetControlBar(nID == ID_VIEW_TOOLBAR ? AFX_IDW_TOOLBAR : AFX_IDW_STATUS_BAR);
        return bar && bar->IsVisible();
    }
    return FALSE;
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    QWidget* widget = WndAccess::Widget(this);
    if (!widget)
        return;
    std::string caption = m_strTitle.str();
    // With the title "Editor" and a document "Notes" the caption is "Notes - Editor", or "Editor -
    // Notes" when DocumentTitleFirst is false. An untitled frame shows just "Notes", and a
    // document with an empty title leaves the frame's title alone.
    if (bAddToTitle && (m_dwStyle & FWS_ADDTOTITLE))
        if (CDocument* doc = GetActiveDocument(); doc && !doc->GetTitle().IsEmpty())
            caption = caption.empty()        ? doc->GetTitle().str()
                      : DocumentTitleFirst() ? doc->GetTitle().str() + " - " + caption
                                             : caption + " - " + doc->GetTitle().str();
    framework::SetCaption(*widget, caption);
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, bool bExecute)
{
    // The first target that returns TRUE ends the route, so a view or its document can take a
    // command before the frame sees it. The same order holds for asking and for executing, which
    // RunCommand depends on.
    if (m_pViewActive && m_pViewActive->OnCmdMsg(nID, bExecute))
        return TRUE;
    // A bar toggle is for the frame that has the bar (its child id is the
    // command's id): a document window passes it on to the main window.
    const bool barToggle = nID == ID_VIEW_TOOLBAR || nID == ID_VIEW_STATUS_BAR;
    if ((!barToggle || GetControlBar(nID)) && CWnd::OnCmdMsg(nID, bExecute))
        return TRUE;
    // Only a top-level frame passes commands on to the application.
    if (!AfxGetParentFrame(this))
        if (CWinApp* app = AfxGetApp())
            return app->OnCmdMsg(nID, bExecute);
    return FALSE;
}

void CFrameWnd::PostNcDestroy()
{
    // The application's pointer is cleared before the object goes, so it does not dangle while the
    // event loop winds down. Only the main window's end quits the program.
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
        QCoreApplication::quit();
    }
    // This must stay the last statement, as no member may be used after it. It also means that
    // frames have to be allocated with new.
    delete this;
}

QWidget* CFrameWnd::CreateWidget(QWidget* pParent)
{
    auto* window = new framework::FrameWindow(pParent);
    // QMainWindow takes ownership of its central widget, so the client area is destroyed with the
    // window.
    window->setCentralWidget(new framework::FrameClient(window));
    return window;
}

QWidget* CFrameWnd::ClientWidget() const
{
    auto* window = dynamic_cast<QMainWindow*>(WndAccess::Widget(this));
    // A frame whose widget is not a QMainWindow is its own client area.
    return window ? window->centralWidget() : WndAccess::Widget(this);
}
