#pragma once
// Documents: the data behind one or more views.

#include <vector>

#include "cmd_target.h"
#include "cstring.h"

class CDocTemplate;
class CView;

class CDocument : public CCmdTarget {
    DECLARE_DYNAMIC(CDocument)
public:
    ~CDocument() override;

    void AddView(CView* pView);
    void RemoveView(CView* pView);
    const std::vector<CView*>& GetViews() const { return m_viewList; }

    // Tells every view but the sender that the document changed; each view's
    // OnUpdate decides what to redraw. With no views it does nothing.
    void UpdateAllViews(CView* pSender, LPARAM lHint = 0, CObject* pHint = nullptr);

    // Prepares a new, empty document; FALSE when that fails.
    virtual BOOL OnNewDocument();
    virtual void DeleteContents();
    virtual BOOL IsModified();
    virtual void SetModifiedFlag(BOOL bModified = TRUE);

    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(LPCTSTR lpszTitle);
    const CString& GetPathName() const { return m_strPathName; }
    virtual void SetPathName(LPCTSTR lpszPathName);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    DECLARE_MESSAGE_MAP()

protected:
    CDocument();

    CString m_strTitle;
    CString m_strPathName;
    CDocTemplate* m_pDocTemplate = nullptr;  // the template that made this document
    BOOL m_bModified = FALSE;
    std::vector<CView*> m_viewList;  // not owned

    friend class CDocTemplate;
};
