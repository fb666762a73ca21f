#pragma once
// A byte stream that a document stores itself into or loads itself from.

#include <iosfwd>

#include "framework/objects/types.h"

class CArchive {
public:
    enum Mode { store = 0, load = 1 };

    CArchive(std::iostream& stream, UINT nMode) : m_stream(stream), m_nMode(nMode) {}
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    BOOL IsLoading() const { return (m_nMode & load) != 0; }

    void Write(const void* lpBuf, UINT nMax);
    UINT Read(void* lpBuf, UINT nMax);  // returns the bytes read

private:
    std::iostream& m_stream;
    UINT m_nMode;
};
