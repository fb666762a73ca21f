#pragma once
// Window objects. An object exists before its window and can outlive none of it:
// the framework deletes frame and view objects when their windows go.

#include "cmd_target.h"

class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd();
    ~CWnd() override;

    // Marks the whole window for repainting; does nothing while it has no window.
    virtual void Invalidate(BOOL bErase = TRUE);
};
