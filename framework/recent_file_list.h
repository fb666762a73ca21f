#pragma once
// The most recently used files, newest first, kept in the per-user settings.

#include <string>
#include <vector>

#include "cstring.h"

class CRecentFileList {
public:
    explicit CRecentFileList(int nSize);

    int GetSize() const { return m_nSize; }
    int GetCount() const { return static_cast<int>(m_files.size()); }
    const CString& operator[](int nIndex) const { return m_files.at(static_cast<size_t>(nIndex)); }

    // Puts a file first; a file already listed moves up, the oldest drops off.
    void Add(LPCTSTR lpszPathName);
    void Remove(int nIndex);

    void ReadList();
    void WriteList() const;

private:
    int m_nSize;
    std::vector<CString> m_files;
};
