#pragma once
// Device contexts: what a window draws with.

#include "framework/drawing/gdi.h"

class CDC {
public:
    CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC() = default;

    // The output handle that drawing functions such as SetDIBitsToDevice take;
    // null while the context is attached to nothing.
    HDC m_hDC = nullptr;

    // Attaching neither takes over nor changes the output it stands for.
    BOOL Attach(HDC hDC);
    HDC Detach();
    HDC GetSafeHdc() const { return m_hDC; }

    // Writes nCount bytes of UTF-8 text with the top-left corner of its cell at
    // (x, y), in the context's defaults: the system font, black text on an
    // opaque white background. FALSE when nothing could be written.
    BOOL TextOut(int x, int y, LPCTSTR lpszString, int nCount);

    // Where logical (0, 0) lies, in device pixels. Returns the previous origin.
    POINT SetViewportOrg(int x, int y);
    POINT GetViewportOrg() const { return m_ptViewportOrg; }

private:
    POINT m_ptViewportOrg{0, 0};
};
