#pragma once
// Messages to the user.

#include <functional>
#include <string>

#include "framework/objects/types.h"

// Shows a message and waits until the user answers; returns the button chosen
// (IDOK for MB_OK). Without a display the text goes to standard error.
int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);

namespace framework {

// Who shows message boxes: the windowing layer installs a modal box, tests a
// recorder. Returns the previous presenter; an empty one restores the default.
using MessageBoxPresenter = std::function<int(const std::string& text, UINT nType)>;
MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter);

// Tells the user that something failed: on standard error always, and in a
// message box where one can be shown.
void ReportError(const std::string& text);

}  // namespace framework
