/*
 * Paints the result plane through a gray header that the view creates and frees itself.
 * OnInitialUpdate takes the plane's address from the document and sets the scroll range; OnDraw
 * reads the size and the elapsed time afresh, so a changed time shows at the next paint.
 */
#include "quorvex_view.h"

#include "core/quorvex_doc.h"
#include "display/gray_dib.h"
#include "framework/drawing/dc.h"
#include "framework/objects/cstring.h"

IMPLEMENT_DYNCREATE(CQuorvexView, CScrollView)

const AFX_MSGMAP* CQuorvexView::GetThisMessageMap()
{
    return msgmap::Table<CQuorvexView, CScrollView>();
}

CQuorvexView::CQuorvexView() : m_pBits(nullptr), m_pBmi(NewGrayDibHeader()) {}

CQuorvexView::~CQuorvexView()
{
    DeleteGrayDibHeader(m_pBmi);
}

BOOL CQuorvexView::PreCreateWindow(CREATESTRUCT& cs)
{
    return CView::PreCreateWindow(cs);
}

void CQuorvexView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    const auto* pDoc = static_cast<const CQuorvexDoc*>(m_pDocument);
    // Only the address is kept, so pixels written to the same buffer later need a repaint but no
    // new binding.
    m_pBits = pDoc->m_pDest;
    SetScrollSizes(MM_TEXT, SIZE{pDoc->m_nWidth, pDoc->m_nHeight}, sizeDefault, sizeDefault);
}

void CQuorvexView::OnDraw(CDC* pDC)
{
    const auto* pDoc = static_cast<const CQuorvexDoc*>(m_pDocument);
    // Unbound, or cut loose from a document that is gone: nothing to show.
    if (!m_pBits || !pDoc)
        return;
    m_pBmi->bmiHeader.biWidth = pDoc->m_nWidth;
    m_pBmi->bmiHeader.biHeight = -pDoc->m_nHeight;  // top-down, as the plane is stored
    SetDIBitsToDevice(pDC->m_hDC, 0, 0, static_cast<DWORD>(pDoc->m_nWidth), static_cast<DWORD>(pDoc->m_nHeight),
                      0, 0, 0, static_cast<UINT>(pDoc->m_nHeight), m_pBits, m_pBmi, DIB_RGB_COLORS);
    CString strTime;
    // An elapsed value of 0.0125 is shown as "Time = 12.500ms".
    strTime.Format("Time = %.3fms", pDoc->m_timer.m_dElapsed * 1000.0);
    pDC->TextOut(10, 10, strTime, strTime.GetLength());
}
