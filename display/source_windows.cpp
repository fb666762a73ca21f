// A new document's two source windows, stacked in the right-hand third of the screen.

#include "app/child_frame.h"
#include "core/quorvex_doc.h"
#include "display/mini_view.h"
#include "framework/docview/doc_template.h"
#include "framework/objects/create_context.h"
#include "framework/platform/screen.h"
#include "res/resource.h"

CFrameWnd* CQuorvexDoc::CreateSourceFrame(const CRuntimeClass* pViewClass)
{
    CCreateContext context;
    context.m_pNewViewClass = pViewClass;
    context.m_pCurrentDoc = this;
    context.m_pNewDocTemplate = m_pDocTemplate;

    auto* pFrame = static_cast<CFrameWnd*>(RUNTIME_CLASS(CChildFrame)->CreateObject());
    if (!pFrame)
        return nullptr;
    // A frame whose window fails to load deletes itself.
    if (!pFrame->LoadFrame(IDR_MAIN, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context))
        return nullptr;
    m_pDocTemplate->InitialUpdateFrame(pFrame, this, TRUE);
    return pFrame;
}

BOOL CQuorvexDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;

    // Without a window the document still works; it just shows no source.
    CFrameWnd* pFrame1 = CreateSourceFrame(RUNTIME_CLASS(CMiniView));
    if (!pFrame1)
        return TRUE;
    const int cx = GetSystemMetrics(SM_CXSCREEN);
    const int cy = GetSystemMetrics(SM_CYSCREEN);
    pFrame1->SetWindowPos(&CWnd::wndTop, (2 * cx) / 3, 0, cx / 3, cy / 3, SWP_SHOWWINDOW);
    m_pSrcView1 = static_cast<CMiniView*>(pFrame1->GetActiveView());
    m_pSrcView1->m_strTitle = "Src Image 1";
    m_pSrcView1->m_pBits = m_pSrc1;
    // Shown before it was bound: paint it again now that it has its plane.
    m_pSrcView1->Invalidate();

    CFrameWnd* pFrame2 = CreateSourceFrame(RUNTIME_CLASS(CMiniView));
    if (!pFrame2)
        return TRUE;
    pFrame2->SetWindowPos(&CWnd::wndTop, (2 * cx) / 3, cy / 3, cx / 3, cy / 3, SWP_SHOWWINDOW);
    m_pSrcView2 = static_cast<CMiniView*>(pFrame2->GetActiveView());
    m_pSrcView2->m_strTitle = "Src Image 2";
    m_pSrcView2->m_pBits = m_pSrc2;
    m_pSrcView2->Invalidate();
    return TRUE;
}
