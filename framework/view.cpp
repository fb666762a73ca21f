/*
 * Ties a view to its document: updates become repaints, commands the view leaves unhandled go to
 * the document, and destruction takes the view off it.
 */
#include "view.h"

#include "document.h"

IMPLEMENT_DYNAMIC(CView, CWnd)

CView::CView() = default;

CView::~CView()
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

void CView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, LPARAM, CObject*)
{
    Invalidate(TRUE);
}

BOOL CView::OnCmdMsg(UINT nID, bool bExecute)
{
    if (CWnd::OnCmdMsg(nID, bExecute))
        return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, bExecute);
}
