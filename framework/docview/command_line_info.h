#pragma once
// What the command line asks the application to do at start-up.

#include "framework/objects/cstring.h"

class CCommandLineInfo {
public:
    enum { FileNew, FileOpen, FileNothing };

    virtual ~CCommandLineInfo() = default;

    // One argument: a flag (after '-', without it) or a file name; bLast is
    // true for the last argument.
    virtual void ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL bLast);

    int m_nShellCommand = FileNew;
    CString m_strFileName;
};
