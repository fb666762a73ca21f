#pragma once
// The lab window's Help menu: its own help text, built into the program as a
// Qt resource (the installed program also has the man page quorvex(1), but a
// terminal to show it in is not the window's to choose), and its About box.

class QDialog;
class QMessageBox;
class QString;
class QWidget;

namespace lab {

// The help text, Markdown.
QString LabHelpText();
// A window of its own beside the lab's, not modal: it can be read while the
// lab is used. The caller owns it (a child of `parent`).
QDialog* MakeLabHelp(QWidget* parent);
// The name, the version of this build and what the lab is; window-modal,
// deleted when closed.
QMessageBox* OpenLabAbout(QWidget* parent);

}  // namespace lab
