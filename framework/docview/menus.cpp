// The menu bar and accelerator keys of a top-level frame.

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QShortcut>
#include <QStyleOption>
#include <algorithm>

#include "framework/docview/app.h"
#include "framework/docview/frame_private.h"
#include "framework/docview/mdi.h"
#include "framework/docview/recent_file_list.h"
#include "framework/objects/standard_ids.h"
#include "framework/platform/window_list.h"
#include "framework/resources/resources.h"
#include "framework/resources/resources_qt.h"

namespace framework {

namespace {

constexpr const char* kCommandId = "quorvexCommandId";
constexpr const char* kAdded = "quorvexAdded";  // entries the menu adds while it opens
constexpr int kMaxShownPath = 60;
constexpr size_t kListedWindows = 9;  // one for each digit; the rest are under More Windows

QString Text(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A recent file as the File menu lists it: "&1 /home/me/x.img", with a long
// path shortened in its middle and '&' kept literal.
QString RecentEntry(int index, const std::string& path)
{
    QString shown = QString::fromStdString(path);
    if (shown.size() > kMaxShownPath)
        shown = shown.left(12) + QStringLiteral("...") + shown.right(kMaxShownPath - 15);
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return QStringLiteral("&%1 %2").arg(index + 1).arg(shown);
}

// Greyed items are highlighted by the pointer and the arrow keys like any
// other item, and so show their prompt too: most styles pass over them, and
// an item passed over never prompts.
class GreyedItemsActive : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_Menu_AllowActiveAndDisabled)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    // Styles that pass over greyed items draw no highlight on them: a light
    // one shows where the arrow keys stand, the text staying grey.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_MenuItem && (option->state & State_Selected) && !(option->state & State_Enabled)) {
            QColor light = option->palette.color(QPalette::Active, QPalette::Highlight);
            light.setAlpha(64);
            painter->fillRect(option->rect, light);
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

void AddItems(CFrameWnd& frame, QMenu* menu, std::span<const MenuItem> items)
{
    for (const MenuItem& item : items) {
        if (item.IsSeparator()) {
            menu->addSeparator();
        } else if (item.IsPopup()) {
            AddItems(frame, menu->addMenu(Text(item.Label())), item.items);
        } else {
            // Qt shows what follows the tab as the item's key, as the resource writes it.
            auto* action = menu->addAction(Text(item.text ? item.text : ""));
            action->setProperty(kCommandId, item.id);
            CommandText text;
            if (AfxLoadCommandText(item.id, text))
                action->setStatusTip(QString::fromStdString(text.strPrompt.str()));
            action->setEnabled(!item.IsGrayed());
            const UINT id = item.id;
            QObject::connect(action, &QAction::triggered, menu, [&frame, id] { RunCommand(frame, id); });
        }
    }
}

}  // namespace

MenuController::MenuController(CFrameWnd& frame, QMainWindow& window) : m_frame(frame), m_window(window) {}

MenuController::~MenuController() = default;

void MenuController::ShowMenu(UINT nIDMenu)
{
    if (nIDMenu == m_menuId && m_window.menuWidget())
        return;
    const MenuResource* resource = AfxLoadMenu(nIDMenu);
    if (!resource)
        return;
    auto* bar = new QMenuBar(&m_window);
    for (const MenuItem& popup : resource->popups) {
        QMenu* menu = bar->addMenu(Text(popup.Label()));
        AddItems(m_frame, menu, popup.items);
        QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] { PrepareMenu(menu); });
    }
    // Made after the menus, so that it goes after them with the bar.
    auto* style = new GreyedItemsActive(QApplication::style()->name());
    style->setParent(bar);
    for (QMenu* menu : bar->findChildren<QMenu*>())
        menu->setStyle(style);
    m_window.setMenuBar(bar);  // the old bar goes
    m_menuId = nIDMenu;
}

void MenuController::PrepareMenu(QMenu* menu)
{
    for (QAction* action : menu->actions())
        if (action->property(kAdded).toBool())
            delete action;

    bool windowMenu = false;
    for (QAction* action : menu->actions()) {
        const QVariant id = action->property(kCommandId);
        if (!id.isValid())
            continue;
        const UINT nID = id.toUInt();
        if (nID == ID_WINDOW_NEW || nID == ID_WINDOW_CASCADE)
            windowMenu = true;
        if (nID == ID_FILE_MRU_FILE1) {
            ListRecentFiles(menu, action);
            continue;
        }
        action->setEnabled(IsCommandEnabled(m_frame, nID));
        if (nID == ID_VIEW_TOOLBAR || nID == ID_VIEW_STATUS_BAR) {
            action->setCheckable(true);
            action->setChecked(m_frame.IsCommandChecked(nID));
        }
    }
    if (windowMenu)
        ListWindows(menu);
}

void MenuController::ListRecentFiles(QMenu* menu, QAction* placeholder)
{
    CRecentFileList* recent = AfxGetApp() ? AfxGetApp()->GetRecentFileList() : nullptr;
    // The placeholder stands, grayed, until there are files to list in its place.
    const int count = recent ? recent->GetCount() : 0;
    placeholder->setVisible(count == 0);
    placeholder->setEnabled(false);
    for (int i = 0; i < count; ++i) {
        auto* entry = new QAction(RecentEntry(i, (*recent)[i].str()), menu);
        entry->setProperty(kAdded, true);
        CommandText text;
        AfxLoadCommandText(ID_FILE_MRU_FILE1 + static_cast<UINT>(i), text);
        entry->setStatusTip(QString::fromStdString(text.strPrompt.str()));
        const UINT entryId = ID_FILE_MRU_FILE1 + static_cast<UINT>(i);
        QObject::connect(entry, &QAction::triggered, menu, [this, entryId] { RunCommand(m_frame, entryId); });
        menu->insertAction(placeholder, entry);
    }
}

void MenuController::ListWindows(QMenu* menu)
{
    auto* mdi = dynamic_cast<CMDIFrameWnd*>(&m_frame);
    if (!mdi)
        return;
    const std::vector<CMDIChildWnd*> children = mdi->GetChildFrames();
    if (!children.empty())
        menu->addSeparator()->setProperty(kAdded, true);
    const QString prompt = QString::fromStdString(AfxLoadString(AFX_IDS_MDICHILD).str());
    // The window may have closed while the menu or the list was open.
    const auto activate = [mdi](CMDIChildWnd* child) {
        for (CMDIChildWnd* c : mdi->GetChildFrames())
            if (c == child)
                c->ActivateFrame();
    };
    // The first nine; an active window past them takes the ninth place.
    const auto shown = static_cast<std::ptrdiff_t>(std::min(children.size(), kListedWindows));
    std::vector<CMDIChildWnd*> listed(children.begin(), children.begin() + shown);
    if (CMDIChildWnd* active = mdi->MDIGetActive();
        active && !listed.empty() && std::find(listed.begin(), listed.end(), active) == listed.end())
        listed.back() = active;
    for (size_t i = 0; i < listed.size(); ++i) {
        CMDIChildWnd* child = listed[i];
        QWidget* widget = WndAccess::Widget(child);
        auto* entry = menu->addAction(
            QStringLiteral("&%1 %2").arg(i + 1).arg(widget ? widget->windowTitle() : QString()));
        entry->setProperty(kAdded, true);
        entry->setCheckable(true);
        entry->setChecked(child == mdi->MDIGetActive());
        entry->setStatusTip(prompt);
        QObject::connect(entry, &QAction::triggered, menu, [activate, child] { activate(child); });
    }
    if (children.size() > kListedWindows) {
        auto* more = menu->addAction(QStringLiteral("&More Windows..."));
        more->setProperty(kAdded, true);
        more->setStatusTip(prompt);
        QObject::connect(more, &QAction::triggered, menu, [this, mdi, activate] {
            const std::vector<CMDIChildWnd*> all = mdi->GetChildFrames();
            QStringList captions;
            int current = 0;
            for (size_t i = 0; i < all.size(); ++i) {
                QWidget* widget = WndAccess::Widget(all[i]);
                captions << (widget ? widget->windowTitle() : QString());
                if (all[i] == mdi->MDIGetActive())
                    current = static_cast<int>(i);
            }
            const int chosen = ChooseWindow(&m_window, captions, current);
            if (chosen >= 0)
                activate(all[static_cast<size_t>(chosen)]);
        });
    }
}

void MenuController::LoadAccelerators(UINT nIDResource)
{
    m_shortcuts.clear();
    for (const KeyBinding& binding : LoadKeyBindings(nIDResource)) {
        if (binding.keys.isEmpty())
            continue;
        auto shortcut = std::make_unique<QShortcut>(binding.keys, &m_window);
        shortcut->setContext(Qt::WindowShortcut);
        const UINT id = binding.id;
        QObject::connect(shortcut.get(), &QShortcut::activated, &m_window, [this, id] { RunCommand(m_frame, id); });
        m_shortcuts.push_back(std::move(shortcut));
    }
}

}  // namespace framework
