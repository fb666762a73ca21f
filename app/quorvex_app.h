#pragma once
// The application: start-up, the document template and the About command.

#include "framework/docview/app.h"

class CQuorvexApp : public CWinApp {
public:
    CQuorvexApp();

    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()

protected:
    void OnAppAbout();
};

extern CQuorvexApp theApp;
