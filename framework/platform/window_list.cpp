/*
 * Shows the captions in a modal list and turns the way the dialog was closed into a row index or
 * -1. The dialog lives on the stack and is the parent of its widgets, so they go when the function
 * returns.
 */
#include "framework/platform/window_list.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

#include "framework/platform/modal_private.h"

namespace framework {

int ChooseWindow(QWidget* parent, const QStringList& captions, int current)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Select Window"));
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("windows"));
    list->addItems(captions);
    list->setCurrentRow(current);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
    list->setFocus();

    int code;
    {
        ModalScope modal;
        code = dialog.exec();
    }
    // An accepted dialog with no current row also gives -1, because currentRow() is then -1.
    return code == QDialog::Accepted ? list->currentRow() : -1;
}

}  // namespace framework
