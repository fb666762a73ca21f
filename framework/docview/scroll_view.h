#pragma once
// A view whose drawing is larger than its window: scroll bars move over it.

#include "framework/docview/view.h"

class CScrollView : public CView {
    DECLARE_DYNAMIC(CScrollView)
public:
    // Stands for "the framework's choice" of a page or line step: a page is
    // the visible part of the window, a line a tenth of a page.
    static const SIZE sizeDefault;

    // The size of the scrollable area in logical units, and how far a page and
    // a line step move. MM_TEXT is the only mapping mode. A window smaller than
    // the area in either direction gets the scroll bars it needs.
    void SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage = sizeDefault,
                        const SIZE& sizeLine = sizeDefault);
    SIZE GetTotalSize() const { return m_totalLog; }
    // The logical point shown at the client area's top-left corner.
    POINT GetScrollPosition() const;
    // Scrolls so that pt is at the top-left corner, as far as the area allows.
    void ScrollToPosition(POINT pt);

    // Moves the origin so that logical (0, 0) is the top-left corner of the
    // scrollable area: drawing scrolls with it.
    void OnPrepareDC(CDC* pDC) override;

    DECLARE_MESSAGE_MAP()

protected:
    CScrollView();

private:
    QWidget* CreateWidget(QWidget* pParent) override;
    QWidget* ClientWidget() const override;
    void ApplySizes();

    int m_nMapMode = 0;  // 0 until SetScrollSizes
    SIZE m_totalLog{0, 0};
    SIZE m_pageLog{0, 0};  // 0 in a direction: the default step
    SIZE m_lineLog{0, 0};
};
