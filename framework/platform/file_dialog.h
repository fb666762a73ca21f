#pragma once
// Asking the user for a file name.

#include <functional>

#include "framework/objects/cstring.h"

// Asks for a file to open (bOpen) or to save to; fileName comes in as the
// suggestion and goes out as the choice. FALSE when the user cancels or no
// one can be asked.
BOOL AfxPromptForFileName(CString& fileName, BOOL bOpen);

namespace framework {

// Who asks: the windowing layer installs its dialog, tests a script. Returns
// the previous one; an empty one means nobody can be asked.
using FileDialogPresenter = std::function<bool(CString& fileName, bool open)>;
FileDialogPresenter SetFileDialogPresenter(FileDialogPresenter presenter);

}  // namespace framework
