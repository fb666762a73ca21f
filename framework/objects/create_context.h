#pragma once
// What a frame's creation passes down to the view it makes.

#include "framework/objects/object.h"

class CDocument;
class CDocTemplate;
class CFrameWnd;
class CView;

// Handed to a window's creation (and so to its WM_CREATE handler) through
// CREATESTRUCT::lpCreateParams. Every field may stay empty.
struct CCreateContext {
    const CRuntimeClass* m_pNewViewClass = nullptr;  // the view a new frame makes
    CDocument* m_pCurrentDoc = nullptr;              // the document a new view attaches to
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};
