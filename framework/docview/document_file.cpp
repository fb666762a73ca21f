// The document's file commands: open, save and save as.

#include <cstdio>
#include <ext/stdio_filebuf.h>
#include <istream>
#include <sstream>
#include <unistd.h>

#include "framework/docview/document.h"
#include "framework/objects/archive.h"
#include "framework/platform/file_dialog.h"
#include "framework/platform/message_box.h"
#include "framework/system/file_access.h"

BOOL CDocument::OnOpenDocument(LPCTSTR lpszPathName)
{
    std::string reason;
    // A null path becomes an empty string, since std::string cannot be built from null.
    const std::string path = lpszPathName ? lpszPathName : "";
    const int fd = framework::OpenForReading(path, reason);
    if (fd < 0) {
        framework::ReportError(framework::FileErrorText("open", path, reason));
        return FALSE;
    }
    __gnu_cxx::stdio_filebuf<char> buffer(fd, std::ios::in);  // closes fd when it goes
    std::iostream stream(&buffer);
    CArchive ar(stream, CArchive::load);
    // The old contents go only once the file is open, so a failed open leaves the document as it
    // was.
    DeleteContents();
    Serialize(ar);
    // Clears any modified mark set while loading.
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCTSTR lpszPathName)
{
    // The document is written to memory first, so the file is not touched until Serialize has
    // finished.
    std::stringstream contents;
    {
        // The inner block ends the archive's life before the contents are read below.
        CArchive ar(contents, CArchive::store);
        Serialize(ar);
    }
    std::string reason;
    const std::string path = lpszPathName ? lpszPathName : "";
    if (!framework::ReplaceFileContents(path, contents.str(), reason)) {
        framework::ReportError(framework::FileErrorText("save", path, reason));
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::DoSave(LPCTSTR lpszPathName, BOOL bReplace)
{
    CString path = lpszPathName ? lpszPathName : "";
    if (path.IsEmpty()) {
        // The dialog starts from the current path, or from the title for a document that has none.
        path = m_strPathName.IsEmpty() ? m_strTitle : m_strPathName;
        if (!AfxPromptForFileName(path, FALSE))
            return FALSE;
    }
    // Through a symbolic link the file it points to is replaced: the
    // question names that file.
    const std::string replaced = framework::LinkTarget(path.str());
    // This holds for a plain Save too: saving over the document's own non-empty file also asks.
    if (framework::IsNonEmptyFile(replaced)) {
        const std::string question = "\"" + replaced + "\" is not empty.\nReplace it with this document?";
        if (AfxMessageBox(question.c_str(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
            return FALSE;
    }
    if (!OnSaveDocument(path))
        return FALSE;
    // With bReplace FALSE the document keeps its old path and title, and the new file stays out of
    // the recent-file list.
    if (bReplace)
        SetPathName(path);
    return TRUE;
}

BOOL CDocument::DoFileSave()
{
    // A document without a path passes null, which makes DoSave ask for a name.
    return DoSave(m_strPathName.IsEmpty() ? nullptr : static_cast<LPCTSTR>(m_strPathName));
}

void CDocument::OnFileSave()
{
    DoFileSave();
}

void CDocument::OnFileSaveAs()
{
    // Null forces the dialog even when a path is known; the document then takes the chosen path.
    DoSave(nullptr);
}
