#include "framework/docview/mdi.h"

#include <QCloseEvent>
#include <QLayout>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTimer>
#include <algorithm>

#include "framework/docview/app.h"
#include "framework/docview/control_bars.h"
#include "framework/docview/doc_template.h"
#include "framework/docview/document.h"
#include "framework/docview/frame_private.h"
#include "framework/docview/view.h"
#include "framework/objects/create_context.h"
#include "framework/objects/standard_ids.h"
#include "framework/platform/modal_private.h"
#include "framework/resources/resources_qt.h"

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
    void Placed() override { framework::KeepInsideArea(*this); }
};

QMdiArea* AreaOf(const CWnd* frame)
{
    auto* window = dynamic_cast<QMainWindow*>(WndAccess::Widget(frame));
    return window ? qobject_cast<QMdiArea*>(window->centralWidget()) : nullptr;
}

CMDIChildWnd* ChildOf(QMdiSubWindow* sub)
{
    return sub ? dynamic_cast<CMDIChildWnd*>(CWnd::FromHandle(WndAccess::Handle(sub))) : nullptr;
}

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

// The room document windows have: the area inside its frame, less the scroll
// bars it shows. Before the main window is first shown its layout has not run
// yet, so it runs here (the viewport itself is sized only once it is shown).
QRect RoomOf(QMdiArea& area)
{
    if (QWidget* top = area.window(); top && !top->isVisible())
        if (QLayout* layout = top->layout())
            layout->activate();
    QSize room = area.contentsRect().size();
    if (const QScrollBar* bar = area.verticalScrollBar(); bar->isVisibleTo(&area))
        room.rwidth() -= bar->sizeHint().width();
    if (const QScrollBar* bar = area.horizontalScrollBar(); bar->isVisibleTo(&area))
        room.rheight() -= bar->sizeHint().height();
    return {QPoint(0, 0), room.expandedTo(QSize(0, 0))};
}

// The height of a document window's title bar: the step between cascaded windows.
int CaptionHeight(const QMdiSubWindow& sub)
{
    QStyleOptionTitleBar option;
    option.initFrom(&sub);
    option.titleBarFlags = sub.windowFlags();
    return std::max(1, sub.style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, &sub));
}

// The same rectangle, no larger than the room and moved wholly into it.
QRect MovedInside(QRect rect, const QRect& room)
{
    rect.setSize(rect.size().boundedTo(room.size()));
    rect.moveLeft(std::clamp(rect.left(), room.left(), room.right() + 1 - rect.width()));
    rect.moveTop(std::clamp(rect.top(), room.top(), room.bottom() + 1 - rect.height()));
    return rect;
}

// Where the program asks for a place: an edge that sticks out past the right
// or the bottom is cut back to the room while at least half the window
// remains where it was asked; otherwise the window moves in.
QRect KeptInside(QRect rect, const QRect& room)
{
    if (rect.left() >= room.left() && rect.right() > room.right() && room.right() + 1 - rect.left() >= rect.width() / 2)
        rect.setRight(room.right());
    if (rect.top() >= room.top() && rect.bottom() > room.bottom() && room.bottom() + 1 - rect.top() >= rect.height() / 2)
        rect.setBottom(room.bottom());
    return MovedInside(rect, room);
}

// The windows that take part in arranging: shown, and neither minimized nor hidden.
QList<QMdiSubWindow*> ArrangedWindows(QMdiArea& area, QMdiArea::WindowOrder order)
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* sub : area.subWindowList(order))
        if (!sub->isHidden() && !sub->isMinimized())
            windows << sub;
    return windows;
}

// A new window's place: the first step of a cascade from the top left that no
// other window starts at and where it fits whole; the top left when none does.
QPoint FreePlace(QMdiArea& area, const QMdiSubWindow& sub, QSize size, const QRect& room)
{
    const int step = CaptionHeight(sub);
    QList<QPoint> taken;
    for (QMdiSubWindow* other : ArrangedWindows(area, QMdiArea::CreationOrder))
        if (other != &sub)
            taken << other->pos();
    for (QPoint at = room.topLeft(); room.contains(QRect(at, size)); at += QPoint(step, step))
        if (!taken.contains(at))
            return at;
    return room.topLeft();
}

void ActivateNeighbour(QMdiArea* area, bool next)
{
    if (!area || !area->currentSubWindow())
        return;
    if (next)
        area->activateNextSubWindow();
    else
        area->activatePreviousSubWindow();
}

}  // namespace

namespace framework {

void KeepInsideArea(QWidget& window)
{
    auto* sub = qobject_cast<QMdiSubWindow*>(&window);
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!area || sub->isMaximized() || sub->isMinimized())
        return;
    sub->setGeometry(KeptInside(sub->geometry(), RoomOf(*area)));
}

}  // namespace framework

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
    // A window that reaches past the area (a bar docked at its side took the
    // room, or the program placed it so) can still be reached.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    window->setCentralWidget(area);
    QObject::connect(area, &QMdiArea::subWindowActivated, window, [window] {
        if (auto* frame = dynamic_cast<CMDIFrameWnd*>(window->owner))
            frame->OnActiveChildChanged();
    });
    auto* idle = new QTimer(window);
    QObject::connect(idle, &QTimer::timeout, window, [window] {
        if (auto* frame = dynamic_cast<CMDIFrameWnd*>(window->owner))
            frame->OnIdleUpdate();
    });
    idle->start(kIdleUpdateMs);

    // The keys every multiple-document window has, whatever the accelerators say.
    const auto addKey = [window](QKeySequence keys, auto act) {
        auto* shortcut = new QShortcut(keys, window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, window, act);
    };
    for (QKeySequence keys : {QKeySequence(Qt::CTRL | Qt::Key_F6), QKeySequence(Qt::CTRL | Qt::Key_Tab)})
        addKey(keys, [area] { ActivateNeighbour(area, true); });
    // Shift with Tab arrives as Backtab.
    for (QKeySequence keys :
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)})
        addKey(keys, [area] { ActivateNeighbour(area, false); });
    addKey(QKeySequence(Qt::CTRL | Qt::Key_F4), [area] {
        if (QMdiSubWindow* active = area->currentSubWindow())
            active->close();
    });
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
    if (CWinApp* app = AfxGetApp())
        for (const auto& tmpl : app->GetDocTemplates())
            tmpl->CloseAllDocuments();
    return CFrameWnd::DestroyWindow();
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, bool bExecute)
{
    CMDIChildWnd* child = MDIGetActive();
    if (child && child->OnCmdMsg(nID, bExecute))
        return TRUE;
    if (IsWindowCommand(nID) && !child)
        return FALSE;
    // Exit takes this frame with it.
    const QPointer<QWidget> window = WndAccess::Widget(this);
    const BOOL handled = CFrameWnd::OnCmdMsg(nID, bExecute);
    if (handled && bExecute && window)
        OnIdleUpdate();
    return handled;
}

void CMDIFrameWnd::OnActiveChildChanged()
{
    if (framework::MenuController* menus = framework::MenusOf(this)) {
        CMDIChildWnd* child = MDIGetActive();
        menus->ShowMenu(child && child->GetMenuId() ? child->GetMenuId() : m_nIDResource);
    }
    OnIdleUpdate();
}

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
    // Done here: the area's own cascade shrinks the windows to their title
    // bars with some styles. Bottom first and the active window last, on top;
    // each window one title bar further than the one behind it, so that every
    // title bar shows. The windows are three quarters of the area, smaller
    // where the stack would reach past it, but never too small to show some
    // of their view: then the stack reaches past and the area scrolls.
    QMdiArea* area = AreaOf(this);
    if (!area)
        return;
    QList<QMdiSubWindow*> windows = ArrangedWindows(*area, QMdiArea::StackingOrder);
    if (windows.isEmpty())
        return;
    if (QMdiSubWindow* active = area->currentSubWindow(); active && windows.removeOne(active))
        windows << active;
    for (QMdiSubWindow* sub : windows)
        if (sub->isMaximized())
            sub->showNormal();
    const QRect room = RoomOf(*area);
    int reach = 0;  // from the first window's corner to the last one's
    for (qsizetype i = 0; i + 1 < windows.size(); ++i)
        reach += CaptionHeight(*windows[i]);
    const int step = CaptionHeight(*windows.front());
    const QSize smallest = QSize(6 * step, 4 * step).expandedTo(windows.front()->minimumSizeHint());
    const QSize size = QSize(room.width() * 3 / 4, room.height() * 3 / 4)
                           .boundedTo(room.size() - QSize(reach, reach))
                           .expandedTo(smallest.boundedTo(room.size()));
    QPoint at = room.topLeft();
    for (QMdiSubWindow* sub : windows) {
        sub->setGeometry(QRect(at, size.expandedTo(sub->minimumSizeHint())));
        sub->raise();
        at += QPoint(CaptionHeight(*sub), CaptionHeight(*sub));
    }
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

BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    CWnd* parent = pParentWnd ? pParentWnd : AfxGetMainWnd();
    if (!dynamic_cast<CMDIFrameWnd*>(parent)) {
        delete this;  // a document window needs a main window to live in
        return FALSE;
    }
    m_nIDMenu = pContext && pContext->m_pNewDocTemplate ? pContext->m_pNewDocTemplate->GetResourceId()
                                                        : nIDResource;
    return CFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, parent, pContext);
}

QWidget* CMDIChildWnd::CreateWidget(QWidget* pParent)
{
    auto* sub = new ChildWindow();
    sub->setWidget(new framework::FrameClient());
    // Each document window's own menu has Close on Ctrl+F4 (and Ctrl+W): with
    // two windows or more the keys clash and do nothing. The main window
    // serves Ctrl+F4 for the active window; the menu still names the key.
    if (QMenu* menu = sub->systemMenu())
        for (QAction* action : menu->actions())
            if (action->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_F4))) {
                action->setShortcuts({});
                action->setText(action->text() + QStringLiteral("\tCtrl+F4"));
            }
    if (auto* area = qobject_cast<QMdiArea*>(pParent)) {
        area->addSubWindow(sub);
        // Two thirds of the area unless the creator sizes it, on a free step
        // of a cascade, and wholly inside, whatever the screen's scale.
        const QRect room = RoomOf(*area);
        const QSize size = QSize(room.width() * 2 / 3, room.height() * 2 / 3).expandedTo(sub->minimumSizeHint());
        sub->setGeometry(MovedInside(QRect(FreePlace(*area, *sub, size, room), size), room));
    }
    return sub;
}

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
    if (nCmdShow == -1)
        sub->show();
    else
        ShowWindow(nCmdShow);
    if (QMdiArea* area = sub->mdiArea())
        area->setActiveSubWindow(sub);
    sub->raise();
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    QWidget* widget = WndAccess::Widget(this);
    CDocument* doc = GetActiveDocument();
    if (!widget || !doc || !bAddToTitle || !(m_dwStyle & FWS_ADDTOTITLE))
        return;
    std::string caption = doc->GetTitle().str();
    const std::vector<CFrameWnd*> frames = FramesOf(doc);
    if (frames.size() > 1) {
        const auto at = std::find(frames.begin(), frames.end(), this) - frames.begin();
        caption += ":" + std::to_string(at + 1);
    }
    framework::SetCaption(*widget, caption);
}
