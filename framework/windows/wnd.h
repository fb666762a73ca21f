#pragma once
// Window objects.
//
// An object exists before its window: Create makes the window, and the object
// outlives it. When the window is destroyed (DestroyWindow, or with its parent)
// the framework calls PostNcDestroy, in which views and frames delete
// themselves; the program never deletes them. Deleting an object whose window
// still exists destroys the window first, without PostNcDestroy.
//
// Geometry is in device pixels, the unit views draw in.
//
// Hooks for derived window classes:
//   - PreCreateWindow may change the creation structure or refuse the window;
//   - a WM_CREATE entry in the message map runs once the window exists and can
//     refuse it with -1 (the window is then destroyed again);
//   - PostNcDestroy runs last, after the window is gone;
//   - the framework's own window kinds also choose the widget their window is
//     made of, and which part of it is the client area (see the private part).

#include "framework/drawing/gdi.h"
#include "framework/objects/cmd_target.h"
#include "framework/objects/window_styles.h"

class QWidget;
struct CCreateContext;

// A window's handle; null while the object has no window.
struct HWND__;
using HWND = HWND__*;
using LPVOID = void*;


// A position or size that the window system chooses.
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;

// SetWindowPos flags.
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;

// What a window is created from; PreCreateWindow sees it before the window
// exists, a WM_CREATE handler right after.
struct CREATESTRUCT {
    LPVOID lpCreateParams = nullptr;  // a CCreateContext for frames and views
    UINT nID = 0;                     // child window id
    HWND hwndParent = nullptr;        // null for a top-level window
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    DWORD style = 0;
    LPCTSTR lpszName = nullptr;       // window title
    LPCTSTR lpszClass = nullptr;      // kept for derived classes; the window kind is the object's
    DWORD dwExStyle = 0;
};

namespace framework {
struct WndAccess;
}

class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd();
    ~CWnd() override;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }
    // The object of a window that this framework made; null for any other handle.
    static CWnd* FromHandle(HWND hWnd);

    // Places for SetWindowPos: the top and the bottom of the sibling order.
    static const CWnd wndTop;
    static const CWnd wndBottom;

    // Makes the window, as a child of pParentWnd's client area or, without a
    // parent, as a top-level window. rect is in the parent's client
    // coordinates; CW_USEDEFAULT in rect.left leaves the position to the window
    // system, a width of CW_USEDEFAULT the size. On failure the window does not
    // exist and PostNcDestroy has run.
    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr);
    BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                  const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
    // Destroys the window and its child windows; FALSE when there is none.
    virtual BOOL DestroyWindow();

    // May adjust the creation structure; FALSE refuses the window.
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);

    // Marks the whole client area for repainting; it is painted when the event
    // loop next runs, or at once by UpdateWindow.
    void Invalidate(BOOL bErase = TRUE);
    // Paints now whatever is marked for repainting.
    void UpdateWindow();
    // Returns nonzero when the window was visible before.
    BOOL ShowWindow(int nCmdShow);
    // Moves and sizes the window (outer size, borders and caption included) in
    // its parent's client coordinates, places it in the sibling order after
    // pWndInsertAfter (&wndTop: on top), and shows or hides it, as nFlags says.
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    BOOL IsWindowVisible() const;
    // The object of the nearest window this one lies in; null for a top-level window.
    CWnd* GetParent() const;
    // The client area, origin (0, 0); scroll bars are not part of it.
    void GetClientRect(LPRECT lpRect) const;
    UINT GetDlgCtrlID() const { return m_nID; }

protected:
    // Runs after the window and its children are gone. Windows embedded in
    // other objects keep the default, which does nothing.
    virtual void PostNcDestroy();
    // The default WM_CREATE handling, for handlers that pass a message on.
    int OnCreate(LPCREATESTRUCT lpCreateStruct);

private:
    // The widget this kind of window is made of, owned by the object from
    // creation until the window is destroyed.
    virtual QWidget* CreateWidget(QWidget* pParent);
    // The part of the widget that is the client area: where the window paints,
    // where child windows go and what GetClientRect measures.
    virtual QWidget* ClientWidget() const;

    UINT m_nID = 0;

    friend struct framework::WndAccess;
};

// Paints the window now if anything of it is marked for repainting.
BOOL UpdateWindow(HWND hWnd);
