/*
 * Routes messages to the installed presenter, or to standard error when the slot is empty. A
 * presenter runs inside a ModalScope, so that closes wait until the user has answered; the printed
 * fallback waits for no one and opens none.
 */
#include "framework/platform/message_box.h"

#include <cstdio>
#include <utility>

#include "framework/platform/modal_private.h"

namespace {

// Standard error stands in for the box; a question takes its default button.
int PrintMessage(const std::string& text, UINT nType)
{
    std::fprintf(stderr, "quorvex: %s\n", text.c_str());
    // The low four bits hold the button type: MB_YESNO | MB_DEFBUTTON2 (0x104) masks to 4 and
    // answers IDNO.
    if ((nType & 0xF) == MB_YESNO)
        return (nType & MB_DEFBUTTON2) ? IDNO : IDYES;
    return IDOK;
}

framework::MessageBoxPresenter& Presenter()
{
    static framework::MessageBoxPresenter presenter;
    return presenter;
}

}  // namespace

namespace framework {
MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter)
{
    return std::exchange(Presenter(), std::move(presenter));
}

void ReportError(const std::string& text)
{
    if (const auto& presenter = Presenter()) {
        // Printed first, so that the text is out before the box waits.
        std::fprintf(stderr, "quorvex: %s\n", text.c_str());
        ModalScope modal;
        presenter(text, MB_OK | MB_ICONEXCLAMATION);
    } else {
        PrintMessage(text, MB_OK);
    }
}
}  // namespace framework

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT /*nIDHelp*/)
{
    const std::string text = lpszText ? lpszText : "";
    if (const auto& presenter = Presenter()) {
        framework::ModalScope modal;
        return presenter(text, nType);
    }
    return PrintMessage(text, nType);
}
