#pragma once
// The message box and the file dialog on screen, in place of their headless
// stand-ins, while the user interface runs.

namespace framework {
void InstallGuiPresenters();
void RemoveGuiPresenters();
}  // namespace framework
