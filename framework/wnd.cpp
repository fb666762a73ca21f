/*
 * A window object without a window, whose Invalidate therefore does nothing.
 */
#include "wnd.h"

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

CWnd::CWnd() = default;
CWnd::~CWnd() = default;

void CWnd::Invalidate(BOOL) {}
