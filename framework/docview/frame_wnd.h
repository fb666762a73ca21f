#pragma once
// Frame windows: the window around one or more views, with a title, a menu,
// accelerators and control bars.

#include <vector>

#include "framework/objects/cstring.h"
#include "framework/objects/standard_ids.h"
#include "framework/windows/wnd.h"

class CControlBar;
class CDocument;
class CView;
struct CCreateContext;

// The frame adds the active document's title to its caption.
inline constexpr DWORD FWS_ADDTOTITLE = 0x00008000;

// Child window ids the frames give their parts.
inline constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;

// Where control bars may dock, and which of their edges gets a border.
inline constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
inline constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
inline constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
inline constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
inline constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
inline constexpr DWORD CBRS_BORDER_LEFT = 0x0100;
inline constexpr DWORD CBRS_BORDER_TOP = 0x0200;
inline constexpr DWORD CBRS_BORDER_RIGHT = 0x0400;
inline constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
inline constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
inline constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;
inline constexpr DWORD CBRS_GRIPPER = 0x00400000;
inline constexpr DWORD CBRS_TOOLTIPS = 0x0010;
inline constexpr DWORD CBRS_FLYBY = 0x0020;
inline constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0004;

class CFrameWnd : public CWnd {
    DECLARE_DYNAMIC(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // Makes the frame's window with the title, menu, accelerators and icon of
    // the resource id; with a creation context that names a view class, the
    // frame also makes one such view on the context's document. FALSE when
    // the window could not be made; the frame object has then deleted itself.
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);

    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* pViewNew);
    virtual CDocument* GetActiveDocument();

    // Gives every view of the frame its initial update; with bMakeVisible the
    // frame is then shown and activated.
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    // Shows the frame and brings it to the front as the active one.
    virtual void ActivateFrame(int nCmdShow = -1);

    // Docking: the sides this frame accepts bars on, and docking a bar there
    // (a dock-bar id of 0 takes the bar's own alignment).
    void EnableDocking(DWORD dwDockStyle);
    void DockControlBar(CControlBar* pBar, UINT nDockBarID = 0, const RECT* lpRect = nullptr);
    // The frame's control bar with this child id, or null.
    CControlBar* GetControlBar(UINT nID) const;
    void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay = FALSE);

    // The frame's caption from its title and, with FWS_ADDTOTITLE, the
    // document's: "Document - Title", or "Title - Document" for a frame that
    // holds document windows.
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    const CString& GetTitle() const { return m_strTitle; }
    void SetTitle(LPCTSTR lpszTitle) { m_strTitle = lpszTitle; }
    UINT GetResourceId() const { return m_nIDResource; }

    // A frame offers a command to its active view (and through it to the
    // document), then to itself, then, as a top-level frame, to the application.
    BOOL OnCmdMsg(UINT nID, bool bExecute = true) override;
    // Whether a command shows checked in a menu (the bar toggles do).
    virtual BOOL IsCommandChecked(UINT nID);

    DECLARE_MESSAGE_MAP()

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    int OnCreate(LPCREATESTRUCT lpcs);
    // Makes the frame's inside: the view of the context, if any.
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
    void PostNcDestroy() override;

    virtual bool DocumentTitleFirst() const { return true; }

    void OnViewToolBar();
    void OnViewStatusBar();

    UINT m_nIDResource = 0;
    DWORD m_dwStyle = 0;
    DWORD m_dwDockStyle = 0;
    CString m_strTitle;
    CView* m_pViewActive = nullptr;
    std::vector<CControlBar*> m_controlBars;  // not owned

    friend class CControlBar;

private:
    QWidget* CreateWidget(QWidget* pParent) override;
    QWidget* ClientWidget() const override;
};

// The frame a window lies in, or null.
CFrameWnd* AfxGetParentFrame(const CWnd* pWnd);
