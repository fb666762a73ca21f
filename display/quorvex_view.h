#pragma once
// The result view: the document's result plane with the last run's time over it.

#include "framework/docview/scroll_view.h"

struct BITMAPINFO;

class CQuorvexView : public CScrollView {
    DECLARE_DYNCREATE(CQuorvexView)
public:
    CQuorvexView();
    ~CQuorvexView() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnInitialUpdate() override;
    void OnDraw(CDC* pDC) override;

    DECLARE_MESSAGE_MAP()

protected:
    BYTE* m_pBits;        // the document's result plane once bound; not owned
    BITMAPINFO* m_pBmi;   // this view's own gray header
};
