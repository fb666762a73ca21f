#include "document.h"

#include <algorithm>

#include "view.h"

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

const AFX_MSGMAP* CDocument::GetThisMessageMap()
{
    return msgmap::Table<CDocument, CCmdTarget>();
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
    std::erase(m_viewList, pView);
    if (pView->m_pDocument == this)
        pView->m_pDocument = nullptr;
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

void CDocument::SetPathName(LPCTSTR lpszPathName)
{
    m_strPathName = lpszPathName;
    // A document from a file is called by the file's name.
    const std::string& path = m_strPathName.str();
    if (!path.empty())
        SetTitle(path.substr(path.rfind('/') + 1).c_str());
}
