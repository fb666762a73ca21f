#include "framework/docview/control_bars.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionToolBar>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <functional>

#include "framework/docview/floating_toolbar.h"
#include "framework/docview/frame_private.h"
#include "framework/objects/standard_ids.h"
#include "framework/platform/lock_keys.h"
#include "framework/resources/resources.h"
#include "framework/resources/resources_qt.h"

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

using framework::WndAccess;

namespace {

constexpr const char* kCommandId = "quorvexCommandId";
constexpr const char* kName = "quorvexName";  // what a screen reader calls the button

QMainWindow* MainWindowOf(CWnd* frame)
{
    return dynamic_cast<QMainWindow*>(WndAccess::Widget(frame));
}

// The toolbar docked, or floating in a small window of its own. Qt's own
// drag docks the bar and floats it; a bar let go away from every side moves
// into the window, and a drag of the window's grip gives the bar back to
// Qt's drag, to dock or to float again.
class ToolBarWidget : public framework::Hosted<QToolBar> {
public:
    using Hosted::Hosted;
    ~ToolBarWidget() override { delete m_window; }

    // Shown where it is now: docked, or in its window.
    bool IsShown() const { return m_inWindow && m_window ? m_window->isVisible() : isVisible(); }
    void SetShown(bool shown)
    {
        if (m_inWindow && m_window)
            m_window->setVisible(shown);
        else
            setVisible(shown);
    }
    // The buttons have changed: the window shows the new ones.
    void ButtonsChanged()
    {
        if (m_window)
            m_window->MirrorButtons(fitOut);
    }

    // Fits out a button as the bar's own are.
    std::function<void(QToolButton&)> fitOut;

protected:
    bool event(QEvent* e) override
    {
        // While it floats bare (during a drag) the bar is a window of its own,
        // where a button's prompt would stop; it goes on to the frame's status bar.
        if (e->type() == QEvent::StatusTip && isWindow() && parentWidget()) {
            QCoreApplication::sendEvent(parentWidget(), e);
            return true;
        }
        if (e->type() != QEvent::MouseButtonRelease)
            return Hosted::event(e);
        const bool handled = Hosted::event(e);
        if (isFloating() && isVisible())
            FloatInWindow();
        else if (m_window && !m_inWindow)
            m_window->hide();  // docked by a drag of the window's grip
        return handled;
    }

private:
    void FloatInWindow()
    {
        if (!m_window) {
            m_window = new framework::FloatingToolBar(*this, parentWidget());
            m_window->MirrorButtons(fitOut);
            m_window->resize(m_window->sizeHint());  // one row, as it was docked
            m_window->gripDragged = [this](QPoint pressedAt) { TakeDragBack(pressedAt); };
        }
        m_window->move(pos());
        m_inWindow = true;
        m_window->show();
        hide();
    }

    // The window stays where it is until the button comes up, the bar
    // following the pointer meanwhile: it keeps the pointer (the window
    // system gives it to the window pressed in) until the bar takes it.
    void TakeDragBack(QPoint pressedAt)
    {
        QStyleOptionToolBar option;
        initStyleOption(&option);
        const QPoint grip = style()->subElementRect(QStyle::SE_ToolBarHandle, &option, this).center();
        move(pressedAt - grip);
        m_inWindow = false;
        show();
        QMouseEvent press(QEvent::MouseButtonPress, grip, pressedAt, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(this, &press);
    }

    QPointer<framework::FloatingToolBar> m_window;
    bool m_inWindow = false;
};

// A button without a tooltip text shows no tooltip at all, rather than the
// text Qt would make up from the button's label.
class NoMadeUpTips : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::ToolTip)
            if (auto* button = qobject_cast<QToolButton*>(watched))
                if (QAction* action = button->defaultAction(); action && action->property("tip").toString().isEmpty())
                    return true;
        return QObject::eventFilter(watched, e);
    }
};

}  // namespace

CControlBar::CControlBar() = default;

CControlBar::~CControlBar()
{
    if (m_pDockSite)
        std::erase(m_pDockSite->m_controlBars, this);
}

BOOL CControlBar::IsVisible() const
{
    return IsWindowVisible();
}

void CControlBar::SetVisible(BOOL bVisible)
{
    if (QWidget* widget = WndAccess::Widget(this))
        widget->setVisible(bVisible != FALSE);
}

void CControlBar::EnableDocking(DWORD dwDockStyle)
{
    m_dwDockStyle = dwDockStyle & CBRS_ALIGN_ANY;
}

BOOL CControlBar::CreateBar(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    auto* frame = dynamic_cast<CFrameWnd*>(pParentWnd);
    if (!frame || !MainWindowOf(frame))
        return FALSE;
    m_dwStyle = dwStyle;
    m_pDockSite = frame;
    const RECT none{0, 0, 0, 0};
    // Shown by the frame once it is placed, not as a loose child before that.
    if (!CWnd::CreateEx(0, nullptr, nullptr, dwStyle & ~WS_VISIBLE, none, pParentWnd, nID))
        return FALSE;
    frame->m_controlBars.push_back(this);
    return TRUE;
}

CToolBar::CToolBar() = default;
CToolBar::~CToolBar() = default;

QWidget* CToolBar::CreateWidget(QWidget* pParent)
{
    auto* bar = new ToolBarWidget(pParent ? pParent->window() : nullptr);
    bar->setObjectName(QStringLiteral("toolbar"));
    auto* tips = new NoMadeUpTips(bar);
    bar->fitOut = [tips](QToolButton& button) {
        button.installEventFilter(tips);
        if (QAction* action = button.defaultAction())
            button.setAccessibleName(action->property(kName).toString());
    };
    return bar;
}

BOOL CToolBar::IsVisible() const
{
    auto* bar = dynamic_cast<ToolBarWidget*>(WndAccess::Widget(this));
    return bar && bar->IsShown();
}

void CToolBar::SetVisible(BOOL bVisible)
{
    if (auto* bar = dynamic_cast<ToolBarWidget*>(WndAccess::Widget(this)))
        bar->SetShown(bVisible != FALSE);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD /*dwCtrlStyle: buttons are always flat here*/, DWORD dwStyle,
                        RECT, UINT nID)
{
    if (!CreateBar(pParentWnd, dwStyle, nID))
        return FALSE;
    auto* bar = static_cast<QToolBar*>(WndAccess::Widget(this));
    bar->setWindowTitle(QStringLiteral("Toolbar"));
    bar->setMovable((dwStyle & CBRS_GRIPPER) != 0);  // the grip is the handle to drag it by
    bar->setFloatable(false);
    bar->setAllowedAreas(Qt::TopToolBarArea);
    MainWindowOf(m_pDockSite)->addToolBar(Qt::TopToolBarArea, bar);
    bar->setVisible((dwStyle & WS_VISIBLE) != 0);
    return TRUE;
}

BOOL CToolBar::LoadToolBar(UINT nIDResource)
{
    auto* bar = static_cast<QToolBar*>(WndAccess::Widget(this));
    framework::ToolBarResource resource;
    if (!bar || !framework::LoadToolBar(nIDResource, resource))
        return FALSE;
    bar->clear();
    m_ids.clear();
    bar->setIconSize(resource.glyphSize);
    CFrameWnd* frame = m_pDockSite;
    for (const framework::ToolBarButton& button : resource.buttons) {
        m_ids.push_back(button.id);
        if (button.id == ID_SEPARATOR) {
            bar->addSeparator();
            continue;
        }
        CommandText text;
        AfxLoadCommandText(button.id, text);
        auto* action = new QAction(QIcon(QPixmap::fromImage(button.glyph)), QString(), bar);
        action->setProperty(kCommandId, button.id);
        // The command's name: its tooltip text, or its prompt where it has none.
        const CString& name = text.strTip.IsEmpty() ? text.strPrompt : text.strTip;
        action->setProperty(kName, QString::fromStdString(name.str()));
        const QString tip = (m_dwStyle & CBRS_TOOLTIPS) ? QString::fromStdString(text.strTip.str()) : QString();
        action->setProperty("tip", tip);
        action->setToolTip(tip);
        if (m_dwStyle & CBRS_FLYBY)
            action->setStatusTip(QString::fromStdString(text.strPrompt.str()));
        const UINT id = button.id;
        QObject::connect(action, &QAction::triggered, bar, [frame, id] { framework::RunCommand(*frame, id); });
        bar->addAction(action);
        if (auto* w = qobject_cast<QToolButton*>(bar->widgetForAction(action)))
            static_cast<ToolBarWidget*>(bar)->fitOut(*w);
    }
    static_cast<ToolBarWidget*>(bar)->ButtonsChanged();
    OnUpdateCmdUI(frame);
    return TRUE;
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget)
{
    auto* bar = static_cast<QToolBar*>(WndAccess::Widget(this));
    if (!bar || !pTarget)
        return;
    for (QAction* action : bar->actions()) {
        const QVariant id = action->property(kCommandId);
        if (id.isValid())
            action->setEnabled(framework::IsCommandEnabled(*pTarget, id.toUInt()));
    }
}

CStatusBar::CStatusBar() = default;
CStatusBar::~CStatusBar() = default;

QWidget* CStatusBar::CreateWidget(QWidget* pParent)
{
    return new framework::Hosted<QStatusBar>(pParent ? pParent->window() : nullptr);
}

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    if (!CreateBar(pParentWnd, dwStyle, nID))
        return FALSE;
    auto* bar = static_cast<QStatusBar*>(WndAccess::Widget(this));
    MainWindowOf(m_pDockSite)->setStatusBar(bar);
    bar->setVisible((dwStyle & WS_VISIBLE) != 0);
    return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    auto* bar = static_cast<QStatusBar*>(WndAccess::Widget(this));
    if (!bar || (nIDCount > 0 && !lpIDArray) || nIDCount < 0)
        return FALSE;
    for (QLabel* old : bar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        delete old;
    m_ids.assign(lpIDArray, lpIDArray + nIDCount);
    for (size_t i = 0; i < m_ids.size(); ++i) {
        auto* pane = new QLabel(bar);
        pane->setObjectName(QStringLiteral("pane%1").arg(i));
        if (m_ids[i] == ID_SEPARATOR) {
            pane->setText(QString::fromStdString(AfxLoadString(AFX_IDS_IDLEMESSAGE).str()));
            bar->addWidget(pane, 1);
        } else {
            CString text;
            if (!AfxLoadString(m_ids[i], text))
                return FALSE;
            // Wide enough for its text whether it shows or not.
            pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(QString::fromStdString(text.str())) + 12);
            pane->setAlignment(Qt::AlignCenter);
            pane->setFrameShape(QFrame::Panel);
            pane->setFrameShadow(QFrame::Sunken);
            pane->setProperty("indicator", QString::fromStdString(text.str()));
            bar->addPermanentWidget(pane);
        }
    }
    OnUpdateCmdUI(m_pDockSite);
    return TRUE;
}

CString CStatusBar::GetPaneText(int nIndex) const
{
    auto* bar = static_cast<QStatusBar*>(WndAccess::Widget(this));
    if (!bar || nIndex < 0 || nIndex >= GetCount())
        return {};
    if (nIndex == 0 && !bar->currentMessage().isEmpty() && m_ids[0] == ID_SEPARATOR)
        return CString(bar->currentMessage().toStdString());
    auto* pane = bar->findChild<QLabel*>(QStringLiteral("pane%1").arg(nIndex));
    return pane ? CString(pane->text().toStdString()) : CString();
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd*)
{
    auto* bar = static_cast<QStatusBar*>(WndAccess::Widget(this));
    if (!bar)
        return;
    const framework::LockKeys keys = framework::ReadLockKeys();
    for (size_t i = 0; i < m_ids.size(); ++i) {
        bool on = false;
        switch (m_ids[i]) {
        case ID_INDICATOR_CAPS:
            on = keys.caps;
            break;
        case ID_INDICATOR_NUM:
            on = keys.num;
            break;
        case ID_INDICATOR_SCRL:
            on = keys.scroll;
            break;
        default:
            continue;
        }
        if (auto* pane = bar->findChild<QLabel*>(QStringLiteral("pane%1").arg(i)))
            pane->setText(on ? pane->property("indicator").toString() : QString());
    }
}
