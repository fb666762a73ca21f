#pragma once
// A view shows part of a document in a window.

#include "wnd.h"

class CDC;
class CDocument;

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }

    // Called once after the view is attached to its document and before it is
    // first shown. The default treats it as a full update.
    virtual void OnInitialUpdate();
    // The document changed. The default marks the whole view for repainting.
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
    virtual void OnDraw(CDC* pDC) = 0;

    // A view offers a command to itself, then to its document.
    BOOL OnCmdMsg(UINT nID, bool bExecute = true) override;

protected:
    CView();

    CDocument* m_pDocument = nullptr;  // set by CDocument::AddView
    friend class CDocument;
};
