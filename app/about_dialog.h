#pragma once
// The About box.

#include "framework/dialog.h"

class CAboutDialog : public CDialog {
public:
    CAboutDialog();

    DECLARE_MESSAGE_MAP()
};
