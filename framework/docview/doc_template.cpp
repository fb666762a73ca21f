/*
 * Creates documents with their frames and views from runtime classes and keeps the list of
 * documents that belong to a template. Opening runs in a fixed order: make and register the
 * document, build a frame with a view on it, fill the document from nothing or from a file, then
 * give the views their first update. The list and each document's back pointer to its template
 * change together, so a document that closes can take itself off the list.
 */
#include "framework/docview/doc_template.h"

#include <algorithm>
#include <new>

#include "framework/docview/document.h"
#include "framework/docview/frame_wnd.h"
#include "framework/docview/view.h"
#include "framework/objects/create_context.h"
#include "framework/platform/message_box.h"
#include "framework/resources/resources.h"

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                           const CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass)
{
    // Loaded once and kept whole; GetDocString cuts single fields out of it on request.
    AfxLoadString(nIDResource, m_strDocStrings);
}

CDocTemplate::~CDocTemplate()
{
    // Documents may outlive the template; with the pointer cleared, their OnCloseDocument skips
    // RemoveDocument instead of calling into a destroyed object.
    for (CDocument* doc : m_docList)
        doc->m_pDocTemplate = nullptr;
}

BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const
{
    // The enum value is the zero-based field number: for "A\nB\nC", docName (1) gives "B".
    return AfxExtractSubString(rString, m_strDocStrings, static_cast<int>(index), '\n');
}

CDocument* CDocTemplate::CreateNewDocument()
{
    CObject* object = m_pDocClass ? m_pDocClass->CreateObject() : nullptr;
    auto* doc = dynamic_cast<CDocument*>(object);
    // Null here means no class, a failed creation or an object that is not a CDocument; the last
    // must still be deleted.
    if (!doc) {
        delete object;
        return nullptr;
    }
    // From here the document deletes itself on closing, which also happens when its last view
    // leaves.
    doc->m_bAutoDelete = TRUE;
    AddDocument(doc);
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther)
{
    return CreateFrameWithView(pDoc, pOther, m_pViewClass, m_nIDResource);
}

CFrameWnd* CDocTemplate::CreateFrameWithView(CDocument* pDoc, CFrameWnd* pOther, const CRuntimeClass* pViewClass,
                                            UINT nIDResource)
{
    // Carries the document and the view class through LoadFrame to the code that makes the view.
    CCreateContext context;
    context.m_pCurrentFrame = pOther;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = pViewClass;
    context.m_pNewDocTemplate = this;

    CObject* object = m_pFrameClass ? m_pFrameClass->CreateObject() : nullptr;
    auto* frame = dynamic_cast<CFrameWnd*>(object);
    if (!frame) {
        delete object;
        return nullptr;
    }
    // A frame whose window fails to load has already deleted itself.
    if (!frame->LoadFrame(nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context))
        return nullptr;
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible)
{
    pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

void CDocTemplate::AddDocument(CDocument* pDoc)
{
    // Adding a document twice keeps one entry, so CloseAllDocuments meets it once.
    if (std::find(m_docList.begin(), m_docList.end(), pDoc) == m_docList.end())
        m_docList.push_back(pDoc);
    pDoc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc)
{
    std::erase(m_docList, pDoc);
    // A document that now belongs to another template keeps that link.
    if (pDoc->m_pDocTemplate == this)
        pDoc->m_pDocTemplate = nullptr;
}

void CDocTemplate::CloseAllDocuments()
{
    // OnCloseDocument calls RemoveDocument, which erases from m_docList; looping over a copy keeps
    // the iterators valid.
    const std::vector<CDocument*> docs = m_docList;
    for (CDocument* doc : docs)
        doc->OnCloseDocument();
}

CMultiDocTemplate::CMultiDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                                     const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass)
{
}

CDocument* CMultiDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible)
{
    CDocument* doc = nullptr;
    try {
        doc = CreateNewDocument();
    } catch (const std::bad_alloc&) {
        framework::ReportError("There is not enough memory to make a new document.");
        return nullptr;
    }
    if (!doc) {
        framework::ReportError("Cannot make a new document.");
        return nullptr;
    }

    CFrameWnd* frame = nullptr;
    try {
        frame = CreateNewFrame(doc, nullptr);
    } catch (const std::bad_alloc&) {
        // Running out of memory is handled like any other failure to make the frame.
        frame = nullptr;
    }
    if (!frame) {
        // No view holds the document yet, so it goes here.
        if (!doc->GetViews().empty())
            doc->OnCloseDocument();
        else {
            // The document's destructor does not leave the template's list, so it must be taken
            // off before the delete.
            RemoveDocument(doc);
            delete doc;
        }
        framework::ReportError("Cannot make a window for the document.");
        return nullptr;
    }

    if (!lpszPathName) {
        // The title is set before OnNewDocument, so a document that fails there still uses up a
        // number.
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            doc->OnCloseDocument();
            return nullptr;
        }
    } else {
        if (!doc->OnOpenDocument(lpszPathName)) {
            doc->OnCloseDocument();
            return nullptr;
        }
        doc->SetPathName(lpszPathName);
    }
    // Comes last so that the views' first update finds the contents already in place.
    InitialUpdateFrame(frame, doc, bMakeVisible);
    return doc;
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* pDocument)
{
    CString base;
    if (!GetDocString(base, docName) || base.IsEmpty())
        base = "Untitled";
    // Counts up before use and never back: with base "Sheet" the titles run "Sheet1", "Sheet2",
    // even after the first is closed.
    pDocument->SetTitle((base.str() + std::to_string(++m_nUntitledCount)).c_str());
}
