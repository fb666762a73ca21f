#pragma once
// Multiple-document frames: one main window holding the document windows.

#include <vector>

#include "framework/docview/frame_wnd.h"

class CMDIChildWnd;

class CMDIFrameWnd : public CFrameWnd {
    DECLARE_DYNAMIC(CMDIFrameWnd)
public:
    CMDIFrameWnd();
    ~CMDIFrameWnd() override;

    // The active document window, or null.
    CMDIChildWnd* MDIGetActive() const;
    // The document windows, in the order they were opened.
    std::vector<CMDIChildWnd*> GetChildFrames() const;
    CDocument* GetActiveDocument() override;

    // Closes every document first, then the main window.
    BOOL DestroyWindow() override;

    // Commands go to the active document window first (its view, then its
    // document), then to this frame, then to the application.
    BOOL OnCmdMsg(UINT nID, bool bExecute = true) override;

    // Menu, caption and bars follow the active document window.
    void OnActiveChildChanged();
    // Brings buttons, indicators and captions up to date.
    void OnIdleUpdate();

    DECLARE_MESSAGE_MAP()

protected:
    bool DocumentTitleFirst() const override { return false; }
    void OnWindowNew();
    void OnWindowCascade();
    void OnWindowTile();
    void OnWindowArrange();

private:
    QWidget* CreateWidget(QWidget* pParent) override;
    QWidget* ClientWidget() const override;
};

class CMDIChildWnd : public CFrameWnd {
    DECLARE_DYNAMIC(CMDIChildWnd)
public:
    CMDIChildWnd();
    ~CMDIChildWnd() override;

    // A document window inside the main window (pParentWnd, or the
    // application's main window when null). While it is active the main
    // window shows the menu of its document template.
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
    void ActivateFrame(int nCmdShow = -1) override;
    // "Title", or "Title:n" while the document has several windows.
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    CMDIFrameWnd* GetMDIFrame() const;
    UINT GetMenuId() const { return m_nIDMenu; }

private:
    QWidget* CreateWidget(QWidget* pParent) override;
    QWidget* ClientWidget() const override;

    UINT m_nIDMenu = 0;
};
