/*
 * Puts Qt dialogs behind the two presenter slots that AfxMessageBox, ReportError and
 * AfxPromptForFileName call through. Installing fills both slots; removing empties them, after
 * which messages go to standard error and file prompts return FALSE. Both dialogs take the active
 * window as parent and block until the user answers.
 */
#include "framework/platform/gui_presenters.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "framework/platform/file_dialog.h"
#include "framework/platform/message_box.h"

namespace framework {

namespace {

QMessageBox::Icon IconFor(UINT nType)
{
    // The icon sits in bits 4 to 7, so MB_YESNO | MB_ICONQUESTION (0x24) masks to 0x20 and the
    // button type does not disturb the match.
    switch (nType & 0xF0) {
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    default:
        return QMessageBox::Information;
    }
}

int ShowMessageBox(const std::string& text, UINT nType)
{
    QMessageBox box(IconFor(nType), QApplication::applicationName(), QString::fromStdString(text),
                    QMessageBox::NoButton, QApplication::activeWindow());
    if ((nType & 0xF) == MB_YESNO) {
        QPushButton* yes = box.addButton(QMessageBox::Yes);
        QPushButton* no = box.addButton(QMessageBox::No);
        box.setDefaultButton((nType & MB_DEFBUTTON2) ? no : yes);
        // Escape or the close box counts as No: clickedButton() then gives this button.
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes ? IDYES : IDNO;
    }
    box.setDefaultButton(box.addButton(QMessageBox::Ok));
    box.exec();
    return IDOK;
}

bool AskFileName(CString& fileName, bool open)
{
    QWidget* parent = QApplication::activeWindow();
    const QString suggestion = QString::fromStdString(fileName.str());
    const QString filter = QStringLiteral("All Files (*)");
    // The save dialog accepts an existing file without asking, so a true result does not mean that
    // the user agreed to overwrite it.
    const QString chosen = open ? QFileDialog::getOpenFileName(parent, QStringLiteral("Open"), suggestion, filter)
                                : QFileDialog::getSaveFileName(parent, QStringLiteral("Save As"), suggestion,
                                                               filter, nullptr,
                                                               QFileDialog::DontConfirmOverwrite);
    // Qt returns an empty name on cancel; fileName then keeps the suggestion.
    if (chosen.isEmpty())
        return false;
    // A name that is not UTF-8 is shown with its bad bytes replaced; taken as
    // it was suggested, it is still the file it stood for.
    if (chosen != suggestion)
        fileName = chosen.toStdString().c_str();
    return true;
}

}  // namespace

void InstallGuiPresenters()
{
    SetMessageBoxPresenter(&ShowMessageBox);
    SetFileDialogPresenter(&AskFileName);
}

void RemoveGuiPresenters()
{
    SetMessageBoxPresenter({});
    SetFileDialogPresenter({});
}

}  // namespace framework
