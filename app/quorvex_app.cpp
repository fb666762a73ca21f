/*
 * Sets up the application in the MFC manner: a global CQuorvexApp, a message map that routes the
 * About, New and Open commands, and an InitInstance that builds the main window. InitInstance
 * registers the document template first, then loads the frame, and only then acts on the command
 * line. Returning FALSE from it reports that start-up failed.
 */
#include "quorvex_app.h"

#include "app/about_dialog.h"
#include "app/child_frame.h"
#include "app/main_frame.h"
#include "core/quorvex_doc.h"
#include "display/mini_view.h"
#include "display/quorvex_view.h"
#include "framework/docview/command_line_info.h"
#include "framework/docview/doc_template.h"
#include "framework/objects/standard_ids.h"
#include "res/resource.h"

// The one application object.
CQuorvexApp theApp;

const AFX_MSGMAP* CQuorvexApp::GetThisMessageMap()
{
    return msgmap::Table<CQuorvexApp, CWinApp>({
        msgmap::Command(ID_APP_ABOUT, &CQuorvexApp::OnAppAbout),
        msgmap::Command(ID_FILE_NEW, &CWinApp::OnFileNew),
        msgmap::Command(ID_FILE_OPEN, &CWinApp::OnFileOpen),
    });
}

CQuorvexApp::CQuorvexApp() : CWinApp(nullptr) {}

BOOL CQuorvexApp::InitInstance()
{
    AfxEnableControlContainer(nullptr);
    Enable3dControls();
    SetRegistryKey("Local AppWizard-Generated Applications");
    LoadStdProfileSettings(4);

    // The document opens its source windows in the frame and view classes its template names.
    auto* pDocTemplate = new CQuorvexDocTemplate(IDR_IMAGE_TYPE, RUNTIME_CLASS(CChildFrame),
                                                 RUNTIME_CLASS(CQuorvexView), RUNTIME_CLASS(CMiniView),
                                                 &CMiniView::BindSource);
    // As in MFC, the template must be registered before ProcessShellCommand, which needs one to
    // create or open a document.
    AddDocTemplate(pDocTemplate);

    auto* pMainFrame = new CMainFrame;
    if (!pMainFrame->LoadFrame(IDR_MAIN, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, nullptr))
        return FALSE;
    m_pMainWnd = pMainFrame;

    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    if (!ProcessShellCommand(cmdInfo))
        return FALSE;

    // The frame is shown only after the command line has succeeded, so a failed start returns
    // before this call.
    pMainFrame->ShowWindow(m_nCmdShow);
    ::UpdateWindow(pMainFrame->m_hWnd);
    return TRUE;
}

void CQuorvexApp::OnAppAbout()
{
    CAboutDialog aboutDlg;
    aboutDlg.DoModal();
}
