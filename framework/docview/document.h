#pragma once
// Documents: the data behind one or more views.

#include <vector>

#include "framework/objects/cmd_target.h"
#include "framework/objects/cstring.h"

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
    // Loads the document from a file through Serialize. A file that cannot be
    // opened is reported to the user and gives FALSE.
    virtual BOOL OnOpenDocument(LPCTSTR lpszPathName);
    // Stores the document through Serialize, replacing the file only once the
    // whole new contents are on disk. Failures are reported and give FALSE.
    virtual BOOL OnSaveDocument(LPCTSTR lpszPathName);
    // Save (a null path asks for one, as Save As). Before a file that is not
    // empty is replaced the user is asked, No being the default.
    BOOL DoSave(LPCTSTR lpszPathName, BOOL bReplace = TRUE);
    BOOL DoFileSave();
    virtual void DeleteContents();
    // Closes every window of the document, then the document itself; a
    // document the framework made deletes itself here.
    virtual void OnCloseDocument();
    virtual BOOL IsModified();
    virtual void SetModifiedFlag(BOOL bModified = TRUE);

    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(LPCTSTR lpszTitle);
    const CString& GetPathName() const { return m_strPathName; }
    // Also names the document after the file and, with bAddToMRU, puts the
    // file first in the application's recent-file list.
    virtual void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    DECLARE_MESSAGE_MAP()

protected:
    CDocument();

    void OnFileSave();
    void OnFileSaveAs();
    void OnFileClose();

    CString m_strTitle;
    CString m_strPathName;
    CDocTemplate* m_pDocTemplate = nullptr;  // the template that made this document
    BOOL m_bModified = FALSE;
    BOOL m_bAutoDelete = FALSE;  // set for documents the framework made: they go with their last view
    bool m_bClosing = false;
    std::vector<CView*> m_viewList;  // not owned

    friend class CDocTemplate;
};
