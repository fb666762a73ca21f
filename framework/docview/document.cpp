#include "framework/docview/document.h"

#include <algorithm>

#include "framework/docview/app.h"
#include "framework/docview/doc_template.h"
#include "framework/docview/frame_wnd.h"
#include "framework/docview/view.h"
#include "framework/objects/standard_ids.h"
#include "framework/system/system_memory.h"

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

const AFX_MSGMAP* CDocument::GetThisMessageMap()
{
    return msgmap::Table<CDocument, CCmdTarget>({
        msgmap::Command(ID_FILE_CLOSE, &CDocument::OnFileClose),
        msgmap::Command(ID_FILE_SAVE, &CDocument::OnFileSave),
        msgmap::Command(ID_FILE_SAVE_AS, &CDocument::OnFileSaveAs),
    });
}

CDocument::CDocument() = default;

CDocument::~CDocument()
{
    // Views never outlive their document; if one still points here, cut it loose.
    for (CView* view : m_viewList)
        view->m_pDocument = nullptr;
}

void CDocument::AddView(CView* pView)
{
    if (std::find(m_viewList.begin(), m_viewList.end(), pView) != m_viewList.end())
        return;
    m_viewList.push_back(pView);
    pView->m_pDocument = this;
}

void CDocument::RemoveView(CView* pView)
{
    const auto before = m_viewList.size();
    std::erase(m_viewList, pView);
    if (pView->m_pDocument == this)
        pView->m_pDocument = nullptr;
    // The document lives as long as any of its windows, whichever goes last.
    if (m_viewList.empty() && before != 0 && m_bAutoDelete && !m_bClosing)
        OnCloseDocument();
}

void CDocument::OnCloseDocument()
{
    if (m_bClosing)
        return;
    m_bClosing = true;
    const std::vector<CView*> views = m_viewList;
    for (CView* view : views) {
        // A view may already have gone with an earlier frame of this document.
        if (std::find(m_viewList.begin(), m_viewList.end(), view) == m_viewList.end())
            continue;
        if (CFrameWnd* frame = AfxGetParentFrame(view))
            frame->DestroyWindow();
        else
            view->DestroyWindow();
    }
    DeleteContents();
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
    m_bClosing = false;
    if (m_bAutoDelete)
        delete this;
    framework::ReturnFreePages();
}

void CDocument::OnFileClose()
{
    OnCloseDocument();
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint)
{
    // A copy, so a view may leave the list while it is told.
    const std::vector<CView*> views = m_viewList;
    for (CView* view : views)
        if (view != pSender)
            view->OnUpdate(pSender, lHint, pHint);
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::DeleteContents() {}

BOOL CDocument::IsModified()
{
    return m_bModified;
}

void CDocument::SetModifiedFlag(BOOL bModified)
{
    m_bModified = bModified;
}

void CDocument::SetTitle(LPCTSTR lpszTitle)
{
    m_strTitle = lpszTitle;
}

void CDocument::SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU)
{
    m_strPathName = lpszPathName;
    // A document from a file is called by the file's name.
    const std::string& path = m_strPathName.str();
    if (path.empty())
        return;
    SetTitle(path.substr(path.rfind('/') + 1).c_str());
    if (bAddToMRU)
        if (CWinApp* app = AfxGetApp())
            app->AddToRecentFileList(m_strPathName);
}
