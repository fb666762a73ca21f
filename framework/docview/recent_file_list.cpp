/*
 * Keeps a bounded list of file paths, newest first, and carries it to and from the settings. Add
 * and Remove change the list in memory and log each change; WriteList replays that log, oldest
 * first, on the values the settings update hands it, then adopts the merged result. ReadList
 * starts afresh and drops changes not yet written.
 */
#include "framework/docview/recent_file_list.h"

#include <algorithm>

#include "framework/platform/settings.h"

namespace {

constexpr const char* kSection = "Recent File List";
constexpr size_t kMaxPathLength = 4096;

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
    // The explicit length 3 keeps the NUL in the set; built from the bare literal, the string
    // would end before it.
    return !s.empty() && s.front() == '/' && s.size() <= kMaxPathLength &&
           s.find_first_of(std::string("\n\r\0", 3)) == std::string::npos;
}

// The usable paths of the stored values, each once, in their order.
std::vector<std::string> Usable(const std::vector<std::string>& values)
{
    std::vector<std::string> files;
    for (const std::string& value : values)
        if (IsUsablePath(value) && std::find(files.begin(), files.end(), value) == files.end())
            files.push_back(value);
    return files;
}

}  // namespace

CRecentFileList::CRecentFileList(int nSize) : m_nSize(std::max(0, nSize)) {}

void CRecentFileList::Apply(const Change& change, std::vector<std::string>& files) const
{
    // Erasing first keeps a path from appearing twice: adding b to a, b, c gives b, a, c.
    std::erase(files, change.path);
    if (change.added)
        files.insert(files.begin(), change.path);
    if (files.size() > static_cast<size_t>(m_nSize))
        files.resize(static_cast<size_t>(m_nSize));
}

void CRecentFileList::Add(LPCTSTR lpszPathName)
{
    const std::string path = lpszPathName ? lpszPathName : "";
    if (m_nSize == 0 || !IsUsablePath(path))
        return;
    std::erase_if(m_files, [&](const CString& f) { return f.str() == path; });
    m_files.insert(m_files.begin(), CString(path));
    if (m_files.size() > static_cast<size_t>(m_nSize))
        m_files.resize(static_cast<size_t>(m_nSize));
    m_changes.push_back({true, path});
}

void CRecentFileList::Remove(int nIndex)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    // Logged before the erase, since the path is read from the entry about to go.
    m_changes.push_back({false, m_files[static_cast<size_t>(nIndex)].str()});
    m_files.erase(m_files.begin() + nIndex);
}

void CRecentFileList::ReadList()
{
    m_files.clear();
    m_changes.clear();
    for (const std::string& file : Usable(framework::ReadSettingsList(kSection, Keys(m_nSize))))
        m_files.emplace_back(file);
}

void CRecentFileList::WriteList()
{
    if (m_changes.empty())
        return;
    std::vector<std::string> merged;
    const bool stored = framework::UpdateSettingsList(kSection, Keys(m_nSize), [&](std::vector<std::string>& values) {
        merged = Usable(values);
        for (const Change& change : m_changes)
            Apply(change, merged);
        values = merged;
        // Padded with empty strings to one value per key: two files at size four give two paths
        // and two blanks, which Usable drops when read back.
        values.resize(static_cast<size_t>(m_nSize));
    });
    // The log stays, so a later WriteList tries the same changes again.
    if (!stored)
        return;
    m_changes.clear();
    m_files.assign(merged.begin(), merged.end());
}
