/*
 * Implements a main window that holds document windows in a QMdiArea, and those document windows
 * themselves. Commands reach the active child first and then the main frame. Activating a child
 * swaps the menu, and that event, executed commands and a timer all lead to OnIdleUpdate, which
 * refreshes control bars and captions. Widgets and framework objects are separate, so the helpers
 * below map from one to the other and give null when there is no match.
 */
#include "mdi.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <algorithm>

#include "app.h"
#include "control_bars.h"
#include "create_context.h"
#include "doc_template.h"
#include "document.h"
#include "frame_private.h"
#include "modal_private.h"
#include "resources_qt.h"
#include "standard_ids.h"
#include "view.h"

IMPLEMENT_DYNAMIC(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNAMIC(CMDIChildWnd, CFrameWnd)

using framework::WndAccess;

namespace {

// How often buttons, indicators and captions are brought up to date while
// nothing else happens (they are also updated after every command).
constexpr int kIdleUpdateMs = 150;

class ChildWindow : public framework::Hosted<QMdiSubWindow> {
public:
    using Hosted::Hosted;

protected:
    void closeEvent(QCloseEvent* event) override { framework::DestroyOnClose(*this, *event); }
};

// Null when the frame's widget is not a main window or its centre is not an MDI area, so each
// caller tests the result.
QMdiArea* AreaOf(const CWnd* frame)
{
    auto* window = dynamic_cast<QMainWindow*>(WndAccess::Widget(frame));
    return window ? qobject_cast<QMdiArea*>(window->centralWidget()) : nullptr;
}

CMDIChildWnd* ChildOf(QMdiSubWindow* sub)
{
    return sub ? dynamic_cast<CMDIChildWnd*>(CWnd::FromHandle(WndAccess::Handle(sub))) : nullptr;
}

// These are the commands in CMDIFrameWnd's own map; OnCmdMsg turns them down while no child is
// active.
bool IsWindowCommand(UINT nID)
{
    return nID == ID_WINDOW_NEW || nID == ID_WINDOW_CASCADE || nID == ID_WINDOW_TILE_HORZ ||
           nID == ID_WINDOW_ARRANGE;
}

// The distinct frames that show a document, in the order of its views.
std::vector<CFrameWnd*> FramesOf(CDocument* doc)
{
    std::vector<CFrameWnd*> frames;
    for (CView* view : doc->GetViews())
        if (CFrameWnd* f = AfxGetParentFrame(view); f && std::find(frames.begin(), frames.end(), f) == frames.end())
            frames.push_back(f);
    return frames;
}

}  // namespace

const AFX_MSGMAP* CMDIFrameWnd::GetThisMessageMap()
{
    return msgmap::Table<CMDIFrameWnd, CFrameWnd>({
        msgmap::Command(ID_WINDOW_NEW, &CMDIFrameWnd::OnWindowNew),
        msgmap::Command(ID_WINDOW_CASCADE, &CMDIFrameWnd::OnWindowCascade),
        msgmap::Command(ID_WINDOW_TILE_HORZ, &CMDIFrameWnd::OnWindowTile),
        msgmap::Command(ID_WINDOW_ARRANGE, &CMDIFrameWnd::OnWindowArrange),
    });
}

CMDIFrameWnd::CMDIFrameWnd() = default;
CMDIFrameWnd::~CMDIFrameWnd() = default;

QWidget* CMDIFrameWnd::CreateWidget(QWidget* pParent)
{
    auto* window = new framework::FrameWindow(pParent);
    auto* area = new QMdiArea(window);
    area->setObjectName(QStringLiteral("mdiClient"));
    window->setCentralWidget(area);
    // The window is the context object, so the connection ends with it. The owner is looked up at
    // each signal, and nothing happens if it is not a CMDIFrameWnd at that moment.
    QObject::connect(area, &QMdiArea::subWindowActivated, window, [window] {
        if (auto* frame = dynamic_cast<CMDIFrameWnd*>(window->owner))
            frame->OnActiveChildChanged();
    });
    // Parented to the window, so the timer is deleted together with it.
    auto* idle = new QTimer(window);
    QObject::connect(idle, &QTimer::timeout, window, [window] {
        if (auto* frame = dynamic_cast<CMDIFrameWnd*>(window->owner))
            frame->OnIdleUpdate();
    });
    idle->start(kIdleUpdateMs);
    return window;
}

QWidget* CMDIFrameWnd::ClientWidget() const
{
    return AreaOf(this);
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive() const
{
    QMdiArea* area = AreaOf(this);
    // The current window stays current while another application is active.
    return area ? ChildOf(area->currentSubWindow()) : nullptr;
}

std::vector<CMDIChildWnd*> CMDIFrameWnd::GetChildFrames() const
{
    std::vector<CMDIChildWnd*> children;
    if (QMdiArea* area = AreaOf(this))
        for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder))
            if (CMDIChildWnd* child = ChildOf(sub))
                children.push_back(child);
    return children;
}

CDocument* CMDIFrameWnd::GetActiveDocument()
{
    CMDIChildWnd* child = MDIGetActive();
    return child ? child->GetActiveDocument() : nullptr;
}

BOOL CMDIFrameWnd::DestroyWindow()
{
    if (!GetSafeHwnd())
        return FALSE;
    // Documents of every template are closed while the main window still exists; only then does
    // the base class destroy it.
    if (CWinApp* app = AfxGetApp())
        for (const auto& tmpl : app->GetDocTemplates())
            tmpl->CloseAllDocuments();
    return CFrameWnd::DestroyWindow();
}

// Tries the active child, then this frame's own routing. With bExecute false it only asks whether
// a handler exists, and no refresh follows.
BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, bool bExecute)
{
    CMDIChildWnd* child = MDIGetActive();
    if (child && child->OnCmdMsg(nID, bExecute))
        return TRUE;
    // The map always has handlers for these ids, so without this test they would be reported as
    // available with no child to act on.
    if (IsWindowCommand(nID) && !child)
        return FALSE;
    // Exit takes this frame with it.
    const QPointer<QWidget> window = WndAccess::Widget(this);
    const BOOL handled = CFrameWnd::OnCmdMsg(nID, bExecute);
    // The QPointer turns null if the handler destroyed the widget, and the refresh is then
    // skipped.
    if (handled && bExecute && window)
        OnIdleUpdate();
    return handled;
}

void CMDIFrameWnd::OnActiveChildChanged()
{
    if (framework::MenuController* menus = framework::MenusOf(this)) {
        CMDIChildWnd* child = MDIGetActive();
        // A child with menu id 0, or no child at all, brings back the main frame's own menu.
        menus->ShowMenu(child && child->GetMenuId() ? child->GetMenuId() : m_nIDResource);
    }
    OnIdleUpdate();
}

// Runs several times a second from the timer, so whatever is added here should stay cheap.
void CMDIFrameWnd::OnIdleUpdate()
{
    for (CControlBar* bar : m_controlBars)
        bar->OnUpdateCmdUI(this);
    if (QMdiArea* area = AreaOf(this))
        for (QMdiSubWindow* sub : area->subWindowList())
            if (CMDIChildWnd* child = ChildOf(sub))
                child->OnUpdateFrameTitle(TRUE);
    OnUpdateFrameTitle(TRUE);
}

// Opens a further frame on the active child's document, modelled on that child. It does nothing if
// there is no child, document or template.
void CMDIFrameWnd::OnWindowNew()
{
    CMDIChildWnd* active = MDIGetActive();
    CDocument* doc = active ? active->GetActiveDocument() : nullptr;
    CDocTemplate* tmpl = doc ? doc->GetDocTemplate() : nullptr;
    if (!tmpl)
        return;
    if (CFrameWnd* frame = tmpl->CreateNewFrame(doc, active))
        tmpl->InitialUpdateFrame(frame, doc, TRUE);
}

void CMDIFrameWnd::OnWindowCascade()
{
    if (QMdiArea* area = AreaOf(this))
        area->cascadeSubWindows();
}

void CMDIFrameWnd::OnWindowTile()
{
    if (QMdiArea* area = AreaOf(this))
        area->tileSubWindows();
}

void CMDIFrameWnd::OnWindowArrange()
{
    // Minimized windows in a row along the bottom of the area.
    QMdiArea* area = AreaOf(this);
    if (!area)
        return;
    int x = 0;
    for (QMdiSubWindow* sub : area->subWindowList())
        if (sub->isMinimized()) {
            // Bottom-aligned: in a viewport 600 high, a minimized window 30 high goes to y = 570.
            // Each one starts where the previous ended.
            sub->move(x, area->viewport()->height() - sub->height());
            x += sub->width();
        }
}

CMDIChildWnd::CMDIChildWnd() = default;
CMDIChildWnd::~CMDIChildWnd() = default;

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const
{
    return dynamic_cast<CMDIFrameWnd*>(AfxGetParentFrame(this));
}

// On an unsuitable parent the object deletes itself, so it must have been created with new, and
// the caller must not touch it after that FALSE.
BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    CWnd* parent = pParentWnd ? pParentWnd : AfxGetMainWnd();
    if (!dynamic_cast<CMDIFrameWnd*>(parent)) {
        delete this;  // a document window needs a main window to live in
        return FALSE;
    }
    // Set before the base call. The template's resource id takes precedence over nIDResource, and
    // OnActiveChildChanged later reads it through GetMenuId.
    m_nIDMenu = pContext && pContext->m_pNewDocTemplate ? pContext->m_pNewDocTemplate->GetResourceId()
                                                        : nIDResource;
    return CFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, parent, pContext);
}

QWidget* CMDIChildWnd::CreateWidget(QWidget* pParent)
{
    auto* sub = new ChildWindow();
    sub->setWidget(new framework::FrameClient());
    if (auto* area = qobject_cast<QMdiArea*>(pParent)) {
        // Added before sizing. An area of 1200 by 900 gives a window of 800 by 600; one of 600 by
        // 400 gives the minimum, 640 by 480, which is larger than the area.
        area->addSubWindow(sub);
        // Room for a good part of the image unless the creator sizes it.
        const QSize room = area->size();
        sub->resize(std::max(640, room.width() * 2 / 3), std::max(480, room.height() * 2 / 3));
    }
    return sub;
}

// Views belong in the inner widget, not in the sub-window, which also carries the title bar and
// border.
QWidget* CMDIChildWnd::ClientWidget() const
{
    auto* sub = dynamic_cast<QMdiSubWindow*>(WndAccess::Widget(this));
    return sub ? sub->widget() : nullptr;
}

void CMDIChildWnd::ActivateFrame(int nCmdShow)
{
    auto* sub = dynamic_cast<QMdiSubWindow*>(WndAccess::Widget(this));
    if (!sub)
        return;
    // -1 means no particular show state was asked for, so the window is just made visible; other
    // values go to ShowWindow.
    if (nCmdShow == -1)
        sub->show();
    else
        ShowWindow(nCmdShow);
    if (QMdiArea* area = sub->mdiArea())
        area->setActiveSubWindow(sub);
    sub->raise();
}

// Leaves the caption alone when there is no widget or document, when bAddToTitle is false, or when
// the style lacks FWS_ADDTOTITLE.
void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    QWidget* widget = WndAccess::Widget(this);
    CDocument* doc = GetActiveDocument();
    if (!widget || !doc || !bAddToTitle || !(m_dwStyle & FWS_ADDTOTITLE))
        return;
    std::string caption = doc->GetTitle().str();
    const std::vector<CFrameWnd*> frames = FramesOf(doc);
    if (frames.size() > 1) {
        // Frames are numbered from 1 by their place in the document's view order: the second frame
        // on "Plan" shows "Plan:2". Closing the first makes it "Plan" again at the next refresh.
        const auto at = std::find(frames.begin(), frames.end(), this) - frames.begin();
        caption += ":" + std::to_string(at + 1);
    }
    framework::SetCaption(*widget, caption);
}
