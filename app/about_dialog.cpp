/*
 * Builds the dialog from the IDD_ABOUT resource; its message table names CDialog as base.
 */
#include "about_dialog.h"

#include "res/resource.h"

const AFX_MSGMAP* CAboutDialog::GetThisMessageMap()
{
    return msgmap::Table<CAboutDialog, CDialog>();
}

CAboutDialog::CAboutDialog() : CDialog(IDD_ABOUT, nullptr) {}
