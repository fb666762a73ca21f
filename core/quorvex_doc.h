#pragma once
// One benchmark: two source test patterns, a result plane and the stopwatch.

#include "core/precision_timer.h"
#include "framework/docview/document.h"

class CFrameWnd;
class CMiniView;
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
    // Allocated once by the constructor; the views keep plain pointers into them.
    BYTE* m_pSrc1 = nullptr;  // the line pattern
    BYTE* m_pSrc2 = nullptr;  // the band pattern
    BYTE* m_pDest = nullptr;  // the result
    int m_nWidth;
    int m_nHeight;
    int m_nSize;  // bytes in one plane
    CPrecisionTimer m_timer;
    CMiniView* m_pSrcView1 = nullptr;  // not owned
    CMiniView* m_pSrcView2 = nullptr;  // not owned

    void AllocatePlanes();
    // A new document window with a view of the given class; null when that failed.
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
