/*
 * Formats into a small stack buffer first and uses the string's own storage only for results of
 * 128 bytes or more.
 */
#include "framework/objects/cstring.h"

#include <cstdarg>
#include <cstdio>

void CString::Format(LPCTSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    // The first vsnprintf uses up args, so the second pass needs its own copy.
    va_list again;
    va_copy(again, args);
    char small[128];
    const int n = std::vsnprintf(small, sizeof small, pszFormat, args);
    va_end(args);
    if (n < 0) {
        m_str.clear();
    } else if (static_cast<size_t>(n) < sizeof small) {
        m_str.assign(small, static_cast<size_t>(n));
    } else {
        m_str.resize(static_cast<size_t>(n));
        std::vsnprintf(m_str.data(), m_str.size() + 1, pszFormat, again);
    }
    va_end(again);
}
