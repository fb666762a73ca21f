#pragma once
// A source view: one of the document's source planes with a caption over it.

#include "framework/docview/scroll_view.h"
#include "framework/objects/cstring.h"

struct BITMAPINFO;

class CMiniView : public CScrollView {
    DECLARE_DYNCREATE(CMiniView)
public:
    CMiniView();
    ~CMiniView() override;

    // The document's binder of its source views (CQuorvexDocTemplate): gives the
    // CMiniView in pView its caption and plane and paints it again.
    static CMiniView* BindSource(CView* pView, LPCTSTR lpszTitle, BYTE* pBits);

    void OnInitialUpdate() override;
    void OnDraw(CDC* pDC) override;

    DECLARE_MESSAGE_MAP()

protected:
    BITMAPINFO* m_pBmi;  // this view's own gray header

public:
    // Set by the document once the view's window is up.
    CString m_strTitle;
    BYTE* m_pBits;  // the source plane shown; not owned
};
