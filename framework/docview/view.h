#pragma once
// A view shows part of a document in a window.

#include "framework/windows/wnd.h"

class CDC;
class CDocument;

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    // Called once after the view is attached to its document and before it is
    // first shown. The default treats it as a full update.
    virtual void OnInitialUpdate();
    // The document changed. The default marks the whole view for repainting,
    // so it is painted again once the event loop runs.
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
    // Sets up the device context before each OnDraw; scrolling views move the
    // origin here.
    virtual void OnPrepareDC(CDC* pDC);
    // Paints the view; called for every paint, with a prepared device context.
    virtual void OnDraw(CDC* pDC) = 0;

    // A view offers a command to itself, then to its document.
    BOOL OnCmdMsg(UINT nID, bool bExecute = true) override;

    DECLARE_MESSAGE_MAP()

protected:
    CView();

    // The framework deletes a view when its window is gone.
    void PostNcDestroy() override;
    // Attaches the view to the document of the creation context, if it names one.
    int OnCreate(LPCREATESTRUCT lpCreateStruct);

    CDocument* m_pDocument = nullptr;  // set by CDocument::AddView
    friend class CDocument;

private:
    QWidget* CreateWidget(QWidget* pParent) override;
};
