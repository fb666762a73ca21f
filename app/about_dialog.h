#pragma once
// The About box.

#include "framework/dialogs/dialog.h"

class CAboutDialog : public CDialog {
public:
    CAboutDialog();

    DECLARE_MESSAGE_MAP()
};
