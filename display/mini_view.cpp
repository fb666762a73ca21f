/*
 * Draws a borrowed plane of gray pixels with a caption over it. A view starts without a plane;
 * BindSource, or the document writing the two public fields itself, supplies it later, and until
 * then OnDraw paints nothing. The image size is read from the document at each paint, the scroll
 * range only in OnInitialUpdate.
 */
#include "mini_view.h"

#include "core/quorvex_doc.h"
#include "display/gray_dib.h"
#include "framework/drawing/dc.h"

IMPLEMENT_DYNCREATE(CMiniView, CScrollView)

const AFX_MSGMAP* CMiniView::GetThisMessageMap()
{
    return msgmap::Table<CMiniView, CScrollView>();
}

CMiniView::CMiniView() : m_pBmi(NewGrayDibHeader()), m_pBits(nullptr) {}

CMiniView::~CMiniView()
{
    DeleteGrayDibHeader(m_pBmi);
}

CMiniView* CMiniView::BindSource(CView* pView, LPCTSTR lpszTitle, BYTE* pBits)
{
    auto* pMini = static_cast<CMiniView*>(pView);
    pMini->m_strTitle = lpszTitle;
    pMini->m_pBits = pBits;
    pMini->Invalidate();
    return pMini;
}

void CMiniView::OnInitialUpdate()
{
    // The plane and caption come from the document afterwards.
    CView::OnInitialUpdate();
    const auto* pDoc = static_cast<const CQuorvexDoc*>(m_pDocument);
    SetScrollSizes(MM_TEXT, SIZE{pDoc->m_nWidth, pDoc->m_nHeight}, sizeDefault, sizeDefault);
}

void CMiniView::OnDraw(CDC* pDC)
{
    const auto* pDoc = static_cast<const CQuorvexDoc*>(m_pDocument);
    if (!m_pBits || !pDoc)
        return;
    m_pBmi->bmiHeader.biWidth = pDoc->m_nWidth;
    // A negative height marks the rows as top-down: 480 rows give -480, and the first row in
    // memory lands at the top.
    m_pBmi->bmiHeader.biHeight = -pDoc->m_nHeight;
    SetDIBitsToDevice(pDC->m_hDC, 0, 0, static_cast<DWORD>(pDoc->m_nWidth), static_cast<DWORD>(pDoc->m_nHeight),
                      0, 0, 0, static_cast<UINT>(pDoc->m_nHeight), m_pBits, m_pBmi, DIB_RGB_COLORS);
    pDC->TextOut(10, 10, m_strTitle, m_strTitle.GetLength());
}
