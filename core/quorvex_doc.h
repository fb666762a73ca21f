#pragma once
// One benchmark: two source test patterns, a result plane and the stopwatch.

#include "core/precision_timer.h"
#include "framework/docview/doc_template.h"
#include "framework/docview/document.h"

class CFrameWnd;
class CMiniView;
class CView;
struct CRuntimeClass;

class CQuorvexDoc : public CDocument {
    DECLARE_DYNCREATE(CQuorvexDoc)
public:
    CQuorvexDoc();
    ~CQuorvexDoc() override;

    // The document has no stored form: nothing is written or read.
    void Serialize(CArchive& ar) override;
    // A new document also opens windows on its two source planes.
    BOOL OnNewDocument() override;

    // Gray planes, m_nWidth x m_nHeight bytes each, row 0 first, rows packed.
    // Allocated by the constructor; the views keep plain pointers into them.
    BYTE* m_pSrc1 = nullptr;  // the line pattern
    BYTE* m_pSrc2 = nullptr;  // the band pattern
    BYTE* m_pDest = nullptr;  // the result
    int m_nWidth;
    int m_nHeight;
    int m_nSize;  // bytes in one plane
    CPrecisionTimer m_timer;
    CMiniView* m_pSrcView1 = nullptr;  // not owned
    CMiniView* m_pSrcView2 = nullptr;  // not owned

    // New planes for m_nWidth x m_nHeight, the patterns drawn and the result
    // cleared; the old planes are freed once the new ones exist.
    void AllocatePlanes();
    // A new document window, in the frame class the template names, with a view
    // of the given class; null when that failed.
    CFrameWnd* CreateSourceFrame(const CRuntimeClass* pViewClass);

protected:
    // The benchmark commands, reached through the message map.
    void OnRunBasic();
    void OnRunOptimise();
    void OnClearScreen();
    void OnRunAsm();
    void OnRunMmx();
    void OnCheckSse();

    DECLARE_MESSAGE_MAP()
};

// The template the application registers for the document. Besides the frame
// and result view classes it names the view of a source window and how such a
// view takes its caption and plane: those classes live in the layers above the
// document, which sees them only through its template.
class CQuorvexDocTemplate : public CMultiDocTemplate {
    DECLARE_DYNAMIC(CQuorvexDocTemplate)
public:
    // Gives the source view in pView its caption and plane; the view, as the source view class.
    using SourceViewBinder = CMiniView* (*)(CView* pView, LPCTSTR lpszTitle, BYTE* pBits);

    CQuorvexDocTemplate(UINT nIDResource, const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass,
                        const CRuntimeClass* pSourceViewClass, SourceViewBinder pfnBindSourceView);

    const CRuntimeClass* const m_pSourceViewClass;
    const SourceViewBinder m_pfnBindSourceView;
};
