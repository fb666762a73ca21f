/*
 * Keeps one process-wide callback that answers file-name prompts. Setting a presenter returns the
 * previous one, so a caller can restore it; with none set, a prompt returns FALSE.
 */
#include "file_dialog.h"

#include <utility>

namespace {
framework::FileDialogPresenter& Presenter()
{
    static framework::FileDialogPresenter presenter;
    return presenter;
}
}  // namespace

namespace framework {
FileDialogPresenter SetFileDialogPresenter(FileDialogPresenter presenter)
{
    return std::exchange(Presenter(), std::move(presenter));
}
}  // namespace framework

BOOL AfxPromptForFileName(CString& fileName, BOOL bOpen)
{
    const auto& presenter = Presenter();
    return presenter && presenter(fileName, bOpen != FALSE) ? TRUE : FALSE;
}
