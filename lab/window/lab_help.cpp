/*
 * Supplies what the lab window's Help menu opens: a dialog that renders the built-in Markdown
 * text, and an About box. MakeLabHelp takes its text from LabHelpText, which registers the linked
 * resource before it opens the file in it. The help dialog outlasts being closed and can be shown
 * again, while the About box deletes itself.
 */
#include "lab/window/lab_help.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "quorvex_version.h"

// A resource of a static library is linked only when something names it,
// and it is named from outside any namespace.
static void LinkHelpResource()
{
    Q_INIT_RESOURCE(lab_help);
}

namespace lab {

QString LabHelpText()
{
    LinkHelpResource();
    QFile file(QStringLiteral(":/lab/lab_help.md"));
    // An unreadable resource gives an empty string, so the dialog opens blank instead of failing.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QDialog* MakeLabHelp(QWidget* parent)
{
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("lab help"));
    dialog->setWindowTitle(QStringLiteral("Quorvex Lab Help"));
    dialog->setAccessibleName(QStringLiteral("Quorvex Lab Help"));
    auto* layout = new QVBoxLayout(dialog);
    auto* text = new QTextBrowser;
    text->setObjectName(QStringLiteral("help text"));
    text->setAccessibleName(QStringLiteral("Help text"));
    // A click on a link leaves the browser on the help text: it neither loads another document nor
    // starts an outside program.
    text->setOpenLinks(false);
    text->setMarkdown(LabHelpText());
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Close)->setAccessibleName(QStringLiteral("Close"));
    // Close has the reject role, so it arrives as rejected; reject() hides the dialog without
    // deleting it.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // About 70 columns of text by 30 lines in the font the text is shown in.
    const QFontMetrics metrics(text->font());
    dialog->resize(metrics.averageCharWidth() * 76, metrics.lineSpacing() * 34);
    return dialog;
}

QMessageBox* OpenLabAbout(QWidget* parent)
{
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("about"));
    box->setAccessibleName(QStringLiteral("About Quorvex Lab"));
    box->setWindowTitle(QStringLiteral("About Quorvex Lab"));
    box->setIcon(QMessageBox::Information);
    box->setText(QStringLiteral("Quorvex Lab %1").arg(QStringLiteral(QUORVEX_VERSION)));
    box->setInformativeText(QStringLiteral(
        "The measurement lab of Quorvex: the program's four ways of adding two 8-bit gray images with saturation, "
        "timed beside modern routines, each checked before it is timed.\n\n"
        "Free software under the MIT licence."));
    box->setStandardButtons(QMessageBox::Ok);
    // Returns at once. The pointer handed back is good only until the user closes the box.
    box->open();
    return box;
}

}  // namespace lab
