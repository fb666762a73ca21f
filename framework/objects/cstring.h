/*
 * Wraps a std::string in a class that converts implicitly from and to C strings. Construction,
 * assignment and comparison take a null pointer as empty text.
 */
#pragma once
// A text value; UTF-8 bytes.

#include <string>
#include <string_view>

#include "framework/objects/types.h"

class CString {
public:
    CString() = default;
    CString(LPCTSTR psz) : m_str(psz ? psz : "") {}
    CString(std::string s) : m_str(std::move(s)) {}
    CString(std::string_view s) : m_str(s) {}

    CString& operator=(LPCTSTR psz)
    {
        m_str = psz ? psz : "";
        return *this;
    }

    // Replaces the text with the printf-style formatting of the arguments.
    void Format(LPCTSTR pszFormat, ...) __attribute__((format(printf, 2, 3)));

    // Counts bytes, not characters: "é" in UTF-8 has length 2.
    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    // The pointer refers to this object's storage, so it must not be used after the text changes
    // or the object is gone.
    operator LPCTSTR() const { return m_str.c_str(); }
    const std::string& str() const { return m_str; }

    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CString& a, LPCTSTR b) { return a.m_str == (b ? b : ""); }

private:
    std::string m_str;
};
