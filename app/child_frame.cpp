/*
 * Makes the document frame creatable through its class record and leaves the window's creation
 * settings to CMDIChildWnd.
 */
#include "child_frame.h"

IMPLEMENT_DYNCREATE(CChildFrame, CMDIChildWnd)

const AFX_MSGMAP* CChildFrame::GetThisMessageMap()
{
    return msgmap::Table<CChildFrame, CMDIChildWnd>();
}

CChildFrame::CChildFrame() = default;
CChildFrame::~CChildFrame() = default;

BOOL CChildFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    return CMDIChildWnd::PreCreateWindow(cs) ? TRUE : FALSE;
}
