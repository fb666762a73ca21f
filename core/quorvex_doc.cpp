#include "quorvex_doc.h"

#include <cstring>
#include <memory>

#include "core/portable_kernels.h"
#include "core/processor.h"
#include "core/test_patterns.h"
#include "framework/docview/frame_wnd.h"
#include "framework/platform/message_box.h"
#include "framework/platform/screen.h"
#include "res/resource.h"

IMPLEMENT_DYNCREATE(CQuorvexDoc, CDocument)
IMPLEMENT_DYNAMIC(CQuorvexDocTemplate, CMultiDocTemplate)

CQuorvexDocTemplate::CQuorvexDocTemplate(UINT nIDResource, const CRuntimeClass* pFrameClass,
                                         const CRuntimeClass* pViewClass, const CRuntimeClass* pSourceViewClass,
                                         SourceViewBinder pfnBindSourceView)
    : CMultiDocTemplate(nIDResource, RUNTIME_CLASS(CQuorvexDoc), pFrameClass, pViewClass),
      m_pSourceViewClass(pSourceViewClass), m_pfnBindSourceView(pfnBindSourceView)
{
}

const AFX_MSGMAP* CQuorvexDoc::GetThisMessageMap()
{
    return msgmap::Table<CQuorvexDoc, CDocument>({
        msgmap::Command(ID_RUN_BASIC, &CQuorvexDoc::OnRunBasic),
        msgmap::Command(ID_RUN_MMX, &CQuorvexDoc::OnRunMmx),
        msgmap::Command(ID_RUN_OPTIMISE, &CQuorvexDoc::OnRunOptimise),
        msgmap::Command(ID_CLEAR_SCREEN, &CQuorvexDoc::OnClearScreen),
        msgmap::Command(ID_CHECK_SSE, &CQuorvexDoc::OnCheckSse),
        msgmap::Command(ID_RUN_ASM, &CQuorvexDoc::OnRunAsm),
    });
}

CQuorvexDoc::CQuorvexDoc()
{
    m_nWidth = 1024;
    m_nHeight = 1024;
    AllocatePlanes();
}

CQuorvexDoc::~CQuorvexDoc()
{
    delete[] m_pDest;
    delete[] m_pSrc1;
    delete[] m_pSrc2;
}

void CQuorvexDoc::AllocatePlanes()
{
    m_nSize = m_nWidth * m_nHeight;
    const auto size = static_cast<size_t>(m_nSize);

    // Held until all three exist, so a failed allocation leaks none of them
    // and leaves the old planes in place.
    std::unique_ptr<BYTE[]> dest(new BYTE[size]);
    std::unique_ptr<BYTE[]> src1(new BYTE[size]);
    std::unique_ptr<BYTE[]> src2(new BYTE[size]);
    delete[] m_pDest;
    delete[] m_pSrc1;
    delete[] m_pSrc2;
    m_pDest = dest.release();
    m_pSrc1 = src1.release();
    m_pSrc2 = src2.release();

    std::memset(m_pDest, 0, size);
    DrawTestPatterns(m_pSrc1, m_pSrc2, m_nWidth, m_nHeight);
}

void CQuorvexDoc::Serialize(CArchive&) {}

// The source windows: two more document windows, stacked in the right-hand
// third of the screen, in the frame and view classes the template names.

CFrameWnd* CQuorvexDoc::CreateSourceFrame(const CRuntimeClass* pViewClass)
{
    if (!dynamic_cast<const CQuorvexDocTemplate*>(m_pDocTemplate))
        return nullptr;
    CFrameWnd* pFrame = m_pDocTemplate->CreateFrameWithView(this, nullptr, pViewClass, IDR_MAIN);
    if (pFrame)
        m_pDocTemplate->InitialUpdateFrame(pFrame, this, TRUE);
    return pFrame;
}

BOOL CQuorvexDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;

    // Without a window the document still works; it just shows no source.
    const auto* pTemplate = dynamic_cast<const CQuorvexDocTemplate*>(m_pDocTemplate);
    if (!pTemplate || !pTemplate->m_pSourceViewClass || !pTemplate->m_pfnBindSourceView)
        return TRUE;
    CFrameWnd* pFrame1 = CreateSourceFrame(pTemplate->m_pSourceViewClass);
    if (!pFrame1)
        return TRUE;
    const int cx = GetSystemMetrics(SM_CXSCREEN);
    const int cy = GetSystemMetrics(SM_CYSCREEN);
    pFrame1->SetWindowPos(&CWnd::wndTop, (2 * cx) / 3, 0, cx / 3, cy / 3, SWP_SHOWWINDOW);
    // Shown before it was bound: binding paints it again with its plane.
    m_pSrcView1 = pTemplate->m_pfnBindSourceView(pFrame1->GetActiveView(), "Src Image 1", m_pSrc1);

    CFrameWnd* pFrame2 = CreateSourceFrame(pTemplate->m_pSourceViewClass);
    if (!pFrame2)
        return TRUE;
    pFrame2->SetWindowPos(&CWnd::wndTop, (2 * cx) / 3, cy / 3, cx / 3, cy / 3, SWP_SHOWWINDOW);
    m_pSrcView2 = pTemplate->m_pfnBindSourceView(pFrame2->GetActiveView(), "Src Image 2", m_pSrc2);
    return TRUE;
}

// Each Run command: Start, [copy of the first source], kernel, Stop, then the
// views redraw outside the timed span.

void CQuorvexDoc::OnRunBasic()
{
    m_timer.Start();
    RunBasicKernel(*this);  // every byte is written, so no copy comes first
    m_timer.Stop();
    UpdateAllViews(nullptr, 0, nullptr);
}

void CQuorvexDoc::OnRunOptimise()
{
    m_timer.Start();
    RunOptimiseKernel(*this);  // the copy of the first source is part of it
    m_timer.Stop();
    UpdateAllViews(nullptr, 0, nullptr);
}

void CQuorvexDoc::OnClearScreen()
{
    std::memset(m_pDest, 0, static_cast<size_t>(m_nSize));
    UpdateAllViews(nullptr, 0, nullptr);
}

void CQuorvexDoc::OnRunMmx()
{
    m_timer.Start();
    std::memcpy(m_pDest, m_pSrc1, static_cast<size_t>(m_nSize));
    AddSaturateMmx(m_pDest, m_pSrc2, m_nWidth, m_nHeight);
    m_timer.Stop();
    UpdateAllViews(nullptr, 0, nullptr);
}

void CQuorvexDoc::OnRunAsm()
{
    m_timer.Start();
    std::memcpy(m_pDest, m_pSrc1, static_cast<size_t>(m_nSize));
    AddSaturateAsm(m_pDest, m_pSrc2, m_nWidth, m_nHeight);
    m_timer.Stop();
    UpdateAllViews(nullptr, 0, nullptr);
}

void CQuorvexDoc::OnCheckSse()
{
    AfxMessageBox(IsSseAvailable() ? "SSE Present" : "SSE is not available", MB_OK, 0);
}
