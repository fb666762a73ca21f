/*
 * Passes a request for a file name to whichever presenter is installed, holding a ModalScope open
 * meanwhile so that window closes asked for during the dialog wait until it has been answered.
 */
#include "framework/platform/file_dialog.h"

#include <utility>

#include "framework/platform/modal_private.h"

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
    if (!presenter)
        return FALSE;
    framework::ModalScope modal;
    return presenter(fileName, bOpen != FALSE) ? TRUE : FALSE;
}
