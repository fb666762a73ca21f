#pragma once
// Closing windows while the user answers a modal window. Not for program code.
//
// A message box, a file dialog or a dialog box is answered inside the command
// that opened it, and the event loop runs meanwhile. A window asked to close
// then (Exit, a close box, the window system) would take with it the document
// or frame that command is still using. So while a modal window is up, closing
// waits: it happens from the event loop once the command has returned.

#include <functional>

namespace framework {

// Open for as long as a modal window is up.
class ModalScope {
public:
    ModalScope();
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};

// Runs `close` now when no modal window is up; else from the event loop once
// the last one is answered and the command that opened it has returned.
// `close` must find out for itself whether what it closes still exists.
void CloseWhenNotModal(std::function<void()> close);

}  // namespace framework
