#pragma once
// Document templates bind a document class to the frame and view classes that
// show it, and make, open and keep track of its documents.

#include <vector>

#include "framework/objects/cmd_target.h"
#include "framework/objects/cstring.h"

class CDocument;
class CFrameWnd;

class CDocTemplate : public CCmdTarget {
    DECLARE_DYNAMIC(CDocTemplate)
public:
    // The fields of the document string, in their order.
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };

    ~CDocTemplate() override;

    BOOL GetDocString(CString& rString, DocStringIndex index) const;

    // A new document of the template's class, registered with the template.
    virtual CDocument* CreateNewDocument();
    // A new frame with a new view on pDoc; null when making it failed.
    virtual CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther);
    // The same in the template's frame class with a view of another class,
    // its menu, icon and title from the resource nIDResource: another kind
    // of window on the same document.
    CFrameWnd* CreateFrameWithView(CDocument* pDoc, CFrameWnd* pOther, const CRuntimeClass* pViewClass,
                                   UINT nIDResource);
    // Gives the frame's views their initial update and shows the frame.
    virtual void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE);
    // A new document (null path) or one read from a file, in a new frame;
    // null when that failed, which has been reported to the user.
    virtual CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) = 0;
    virtual void SetDefaultTitle(CDocument* pDocument) = 0;

    virtual void AddDocument(CDocument* pDoc);
    virtual void RemoveDocument(CDocument* pDoc);
    const std::vector<CDocument*>& GetDocuments() const { return m_docList; }
    // Closes every document of the template.
    void CloseAllDocuments();

    UINT GetResourceId() const { return m_nIDResource; }

protected:
    CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                 const CRuntimeClass* pViewClass);

    UINT m_nIDResource;
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;
    CString m_strDocStrings;
    std::vector<CDocument*> m_docList;  // not owned: documents delete themselves
};

// Any number of documents at once, each in frames of its own.
class CMultiDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CMultiDocTemplate)
public:
    CMultiDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                      const CRuntimeClass* pViewClass);

    CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
    // "Name1", "Name2", ... from the document string's base name.
    void SetDefaultTitle(CDocument* pDocument) override;

private:
    int m_nUntitledCount = 0;
};
