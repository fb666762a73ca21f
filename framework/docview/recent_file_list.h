#pragma once
// The most recently used files, newest first, kept in the per-user settings.
// Several programs may run at once over the same settings: each keeps what it
// changed since it last stored the list, and storing merges those changes
// into the list on disk as it is then.

#include <string>
#include <vector>

#include "framework/objects/cstring.h"

class CRecentFileList {
public:
    explicit CRecentFileList(int nSize);

    int GetSize() const { return m_nSize; }
    int GetCount() const { return static_cast<int>(m_files.size()); }
    // A name is bytes, as the system gave it; it need not be UTF-8.
    const CString& operator[](int nIndex) const { return m_files.at(static_cast<size_t>(nIndex)); }

    // Puts a file first; a file already listed moves up, the oldest drops off.
    void Add(LPCTSTR lpszPathName);
    void Remove(int nIndex);

    // Reads the list as stored; what was changed and not stored is dropped.
    void ReadList();
    // Stores the changes made since the list was last read or stored into the
    // list as stored now, and takes that list as its own. Where the settings
    // cannot be written, the list stays as it is for this run.
    void WriteList();

private:
    struct Change {
        bool added;  // else removed
        std::string path;
    };
    // Applies a change to a list, newest first, at most m_nSize long.
    void Apply(const Change& change, std::vector<std::string>& files) const;

    int m_nSize;
    std::vector<CString> m_files;
    std::vector<Change> m_changes;  // not yet stored, oldest first
};
