/*
 * Keeps a bounded list of distinct absolute paths, newest at the front, and moves it to and from
 * one settings section. Paths from callers and from the settings pass the same check, and a path's
 * position in the list is the number in its key.
 */
#include "recent_file_list.h"

#include <algorithm>

#include "settings.h"

namespace {

constexpr const char* kSection = "Recent File List";
constexpr size_t kMaxPathLength = 4096;

// Keys count from 1: n = 3 gives File1, File2, File3, and n = 0 gives none.
std::vector<std::string> Keys(int n)
{
    std::vector<std::string> keys;
    for (int i = 1; i <= n; ++i)
        keys.push_back("File" + std::to_string(i));
    return keys;
}

// Only a plain absolute path is taken from the settings; anything else there
// is dropped without a word.
bool IsUsablePath(const std::string& s)
{
    // The explicit length 3 keeps the NUL in the set; a bare literal would end before it.
    return !s.empty() && s.front() == '/' && s.size() <= kMaxPathLength &&
           s.find_first_of(std::string("\n\r\0", 3)) == std::string::npos;
}

}  // namespace

CRecentFileList::CRecentFileList(int nSize) : m_nSize(std::max(0, nSize)) {}

void CRecentFileList::Add(LPCTSTR lpszPathName)
{
    const std::string path = lpszPathName ? lpszPathName : "";
    if (m_nSize == 0 || !IsUsablePath(path))
        return;
    // Erasing before inserting means a repeat pushes nothing out: at size 3, adding b to a, b, c
    // gives b, a, c, while adding d gives d, a, b.
    std::erase_if(m_files, [&](const CString& f) { return f.str() == path; });
    m_files.insert(m_files.begin(), CString(path));
    if (m_files.size() > static_cast<size_t>(m_nSize))
        m_files.resize(static_cast<size_t>(m_nSize));
}

void CRecentFileList::Remove(int nIndex)
{
    if (nIndex >= 0 && nIndex < GetCount())
        m_files.erase(m_files.begin() + nIndex);
}

void CRecentFileList::ReadList()
{
    m_files.clear();
    for (const std::string& value : framework::ReadSettingsList(kSection, Keys(m_nSize)))
        if (IsUsablePath(value) &&
            std::none_of(m_files.begin(), m_files.end(), [&](const CString& f) { return f.str() == value; }))
            m_files.emplace_back(value);
}

void CRecentFileList::WriteList() const
{
    std::vector<std::string> values;
    for (const CString& f : m_files)
        values.push_back(f.str());
    framework::WriteSettingsList(kSection, Keys(m_nSize), values);
}
