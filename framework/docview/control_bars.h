#pragma once
// Control bars: the toolbar and the status bar of a frame.

#include <vector>

#include "framework/docview/frame_wnd.h"

inline constexpr DWORD TBSTYLE_FLAT = 0x0800;

class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    ~CControlBar() override;

    DWORD GetBarStyle() const { return m_dwStyle; }
    // Whether the bar shows, docked or floating; showing or hiding it.
    virtual BOOL IsVisible() const;
    virtual void SetVisible(BOOL bVisible);
    // The sides the bar may dock on (CBRS_ALIGN_*); 0: it stays where it is.
    void EnableDocking(DWORD dwDockStyle);
    DWORD GetDockStyle() const { return m_dwDockStyle; }

    // Brings what the bar shows up to date: enabled buttons, lock indicators.
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget) = 0;

protected:
    CControlBar();
    // Makes the bar's window in the frame and registers the bar with it.
    BOOL CreateBar(CWnd* pParentWnd, DWORD dwStyle, UINT nID);

    DWORD m_dwStyle = 0;
    DWORD m_dwDockStyle = 0;
    CFrameWnd* m_pDockSite = nullptr;
};

class CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
public:
    CToolBar();
    ~CToolBar() override;

    BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT,
                  DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, RECT rcBorders = {0, 0, 0, 0},
                  UINT nID = AFX_IDW_TOOLBAR);
    // The buttons of toolbar resource nIDResource with the glyphs of bitmap
    // nIDResource; FALSE when either is missing or they do not fit together.
    BOOL LoadToolBar(UINT nIDResource);

    int GetCount() const { return static_cast<int>(m_ids.size()); }
    UINT GetItemID(int nIndex) const { return m_ids.at(static_cast<size_t>(nIndex)); }

    void OnUpdateCmdUI(CFrameWnd* pTarget) override;
    // Floating, the bar shows in a small window of its own.
    BOOL IsVisible() const override;
    void SetVisible(BOOL bVisible) override;

private:
    QWidget* CreateWidget(QWidget* pParent) override;

    std::vector<UINT> m_ids;
};

class CStatusBar : public CControlBar {
    DECLARE_DYNAMIC(CStatusBar)
public:
    CStatusBar();
    ~CStatusBar() override;

    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                UINT nID = AFX_IDW_STATUS_BAR);
    // One pane per id: ID_SEPARATOR is the message pane, any other id a pane
    // that shows the string of that id (the key-lock indicators).
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);

    int GetCount() const { return static_cast<int>(m_ids.size()); }
    // The text a pane shows now.
    CString GetPaneText(int nIndex) const;

    void OnUpdateCmdUI(CFrameWnd* pTarget) override;

private:
    QWidget* CreateWidget(QWidget* pParent) override;

    std::vector<UINT> m_ids;
};
