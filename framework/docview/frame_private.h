#pragma once
// The widgets frames are made of. Not for program code.

#include <QMainWindow>
#include <QWidget>
#include <memory>

#include "framework/docview/frame_wnd.h"
#include "framework/windows/wnd_private.h"

class QCloseEvent;
class QMenu;
class QMenuBar;
class QShortcut;

namespace framework {

// A frame's client area: it keeps its child windows (the views) filling it.
class FrameClient : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;
    bool event(QEvent* event) override;

private:
    void FitChildren();
};


// Closing a frame's window destroys it, and the frame object with it, once the
// event that asked for it has been handled.
void DestroyOnClose(QWidget& window, QCloseEvent& event);

// A document window that is moved or sized stays wholly inside the main
// window's area: it is cut or moved in where it would stick out. Anything
// else is left alone.
void KeepInsideArea(QWidget& window);

// Sets a window's caption; unchanged text is left alone so no repaint follows.
void SetCaption(QWidget& window, const std::string& caption);

// Sends a command along the frame's route; used by menus, toolbar buttons
// and keys alike. Returns whether some target handled it.
bool RunCommand(CFrameWnd& frame, UINT nID);
// Whether some target on the frame's route handles the command.
bool IsCommandEnabled(CFrameWnd& frame, UINT nID);

// The menu bar and the accelerator keys of a top-level frame, built from the
// resources of a menu id.
class MenuController {
public:
    MenuController(CFrameWnd& frame, QMainWindow& window);
    ~MenuController();

    // Shows the menu with this id (nothing when there is none); a no-op when
    // it is already the one shown.
    void ShowMenu(UINT nIDMenu);
    UINT CurrentMenu() const { return m_menuId; }
    void LoadAccelerators(UINT nIDResource);

private:
    void PrepareMenu(class QMenu* menu);
    // The recent files in place of the placeholder item, grayed while there are none.
    void ListRecentFiles(QMenu* menu, class QAction* placeholder);
    // The open document windows at the end of the Window menu, the active one checked.
    void ListWindows(QMenu* menu);

    CFrameWnd& m_frame;
    QMainWindow& m_window;
    UINT m_menuId = 0;
    std::vector<std::unique_ptr<QShortcut>> m_shortcuts;
};

// A top-level frame's window, with its menus.
class FrameWindow : public Hosted<QMainWindow> {
public:
    explicit FrameWindow(QWidget* parent);
    ~FrameWindow() override;

    std::unique_ptr<MenuController> menus;

    // None: the bars are shown and hidden from the View menu, not from a
    // menu that Qt would add to them.
    QMenu* createPopupMenu() override { return nullptr; }

protected:
    void closeEvent(QCloseEvent* event) override;
};

MenuController* MenusOf(const CFrameWnd* frame);

}  // namespace framework
