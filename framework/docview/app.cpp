#include "framework/docview/app.h"

#include <QApplication>
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "framework/docview/app_start.h"
#include "framework/docview/command_line_info.h"
#include "framework/docview/doc_template.h"
#include "framework/docview/document.h"
#include "framework/docview/frame_wnd.h"
#include "framework/docview/recent_file_list.h"
#include "framework/docview/view.h"
#include "framework/objects/standard_ids.h"
#include "framework/platform/file_dialog.h"
#include "framework/platform/gui_presenters.h"
#include "framework/platform/modal_private.h"
#include "framework/platform/qt_messages.h"
#include "framework/platform/qt_translations.h"
#include "framework/platform/settings.h"
#include "framework/resources/resources.h"
#include "framework/system/file_access.h"
#include "framework/system/system_memory.h"
#include "framework/system/toolkit_options.h"
#include "framework/windows/wnd.h"
#include "framework/windows/wnd_private.h"

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

namespace {

CWinApp* g_app = nullptr;

}  // namespace

const AFX_MSGMAP* CWinApp::GetThisMessageMap()
{
    return msgmap::Table<CWinApp, CCmdTarget>({
        msgmap::Command(ID_APP_EXIT, &CWinApp::OnAppExit),
    });
}

void CCommandLineInfo::ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL)
{
    if (bFlag || !m_strFileName.IsEmpty())
        return;
    m_strFileName = pszParam;
    m_nShellCommand = FileOpen;
}

CWinApp::CWinApp(LPCTSTR lpszAppName) : m_pszAppName(lpszAppName), m_nCmdShow(SW_SHOWNORMAL)
{
    g_app = this;
}

CWinApp::~CWinApp()
{
    if (g_app == this)
        g_app = nullptr;
}

CWinApp* AfxGetApp()
{
    return g_app;
}

CWnd* AfxGetMainWnd()
{
    return g_app ? g_app->m_pMainWnd : nullptr;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::Run()
{
    if (m_pMainWnd && m_pMainWnd->GetSafeHwnd())
        QApplication::exec();
    return ExitInstance();
}

int CWinApp::ExitInstance()
{
    if (m_pRecentFileList)
        m_pRecentFileList->WriteList();
    return 0;
}

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey)
{
    m_strRegistryKey = lpszRegistryKey;
    framework::SetSettingsNames(m_strRegistryKey.str(), m_pszAppName ? m_pszAppName : "");
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU)
{
    m_pRecentFileList = std::make_unique<CRecentFileList>(static_cast<int>(nMaxMRU));
    m_pRecentFileList->ReadList();
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate)
{
    m_templates.emplace_back(pTemplate);
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo)
{
    bool operandsOnly = false;
    for (size_t i = 0; i < m_arguments.size(); ++i) {
        const std::string& arg = m_arguments[i];
        const BOOL last = i + 1 == m_arguments.size();
        if (!operandsOnly && arg == "--") {
            operandsOnly = true;
            continue;
        }
        const bool flag = !operandsOnly && arg.size() > 1 && arg[0] == '-';
        rCmdInfo.ParseParam(flag ? arg.c_str() + 1 : arg.c_str(), flag, last);
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo)
{
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        if (!OnCmdMsg(ID_FILE_NEW))
            OnFileNew();
        return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(rCmdInfo.m_strFileName) != nullptr;
    default:
        return TRUE;
    }
}

CDocument* CWinApp::OpenDocumentFile(LPCTSTR lpszFileName)
{
    if (m_templates.empty() || !lpszFileName)
        return nullptr;
    // The same name in the recent-file list and among the open documents.
    const std::string path = framework::AbsolutePath(lpszFileName);
    for (const auto& tmpl : m_templates) {
        for (CDocument* doc : tmpl->GetDocuments()) {
            if (doc->GetPathName().str() != path || doc->GetViews().empty())
                continue;
            if (CFrameWnd* frame = AfxGetParentFrame(doc->GetViews().front()))
                frame->ActivateFrame();
            return doc;
        }
    }
    return m_templates.front()->OpenDocumentFile(path.c_str());
}

void CWinApp::AddToRecentFileList(LPCTSTR lpszPathName)
{
    if (!m_pRecentFileList)
        return;
    m_pRecentFileList->Add(lpszPathName);
    m_pRecentFileList->WriteList();
}

BOOL CWinApp::OnCmdMsg(UINT nID, bool bExecute)
{
    if (CCmdTarget::OnCmdMsg(nID, bExecute))
        return TRUE;
    if (nID < ID_FILE_MRU_FIRST || nID > ID_FILE_MRU_LAST || !m_pRecentFileList ||
        static_cast<int>(nID - ID_FILE_MRU_FIRST) >= m_pRecentFileList->GetCount())
        return FALSE;
    if (bExecute)
        OnOpenRecentFile(nID);
    return TRUE;
}

void CWinApp::OnFileNew()
{
    if (!m_templates.empty())
        m_templates.front()->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen()
{
    CString name;
    if (AfxPromptForFileName(name, TRUE))
        OpenDocumentFile(name);
}

void CWinApp::OnAppExit()
{
    // As the close box does: the main window goes once the command has
    // returned, not from under the menu and the frame that are still running it.
    if (QWidget* main = framework::WndAccess::Widget(m_pMainWnd))
        main->close();
}

BOOL CWinApp::OnOpenRecentFile(UINT nID)
{
    const int index = static_cast<int>(nID - ID_FILE_MRU_FIRST);
    if (!m_pRecentFileList || index < 0 || index >= m_pRecentFileList->GetCount())
        return FALSE;
    const CString path = (*m_pRecentFileList)[index];
    if (!OpenDocumentFile(path)) {
        // Gone or unreadable since: the message has been shown; the entry goes.
        for (int i = 0; i < m_pRecentFileList->GetCount(); ++i)
            if ((*m_pRecentFileList)[i] == path) {
                m_pRecentFileList->Remove(i);
                break;
            }
        m_pRecentFileList->WriteList();
    }
    return TRUE;
}

namespace framework {

namespace {

// What remains once the application has finished: its main window (with every
// document) goes, and the stand-in message box and file dialog come back.
void CloseDown(CWinApp& app)
{
    if (app.m_pMainWnd)
        app.m_pMainWnd->DestroyWindow();
    RemoveGuiPresenters();
}

}  // namespace

BOOL StartApplication(int argc, char** argv, const ResourceModule* pResources)
{
    MapLargeBlocks();
    AfxSetResourceHandle(pResources);
    CWinApp* app = AfxGetApp();
    if (!app || !qApp)
        return FALSE;
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    FilterQtMessages();
    InstallQtTranslations();
    if (!app->m_pszAppName) {
        app->m_strAppName = AfxLoadString(AFX_IDS_APP_TITLE);
        if (app->m_strAppName.IsEmpty())
            app->m_strAppName = "Application";
        app->m_pszAppName = app->m_strAppName;
    }
    QApplication::setApplicationName(QString::fromUtf8(app->m_pszAppName));
    app->m_arguments.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
    InstallGuiPresenters();

    if (!app->InitInstance()) {
        app->ExitInstance();
        CloseDown(*app);
        return FALSE;
    }
    return TRUE;
}

int EndApplication()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return 0;
    const int status = app->ExitInstance();
    CloseDown(*app);
    return status;
}

}  // namespace framework

int AfxWinMain(int argc, char** argv, const ResourceModule* pResources)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return 1;
    // Set before the application object of Qt exists, as Qt asks.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // Qt takes its own options out of the words it is given; the words from
    // "--" on are the program's operands, which Qt must leave alone even when
    // one is called "-reverse" or "-style".
    char** const end = argv + argc;
    char** const operands = std::find_if(argv + (argc > 0 ? 1 : 0), end,
                                         [](const char* word) { return std::strcmp(word, "--") == 0; });
    std::vector<char*> qtWords(argv, operands);
    qtWords.push_back(nullptr);
    static int s_argc;  // QApplication keeps a reference to it, and to the words
    s_argc = static_cast<int>(operands - argv);
    // Qt connects to the window system here and aborts when it cannot; the
    // program says why and ends with status 1 instead. Qt's own connection is
    // the only one: a trial connection closed before it could reset an X
    // server that has no other client (Xvfb) under Qt's feet.
    std::optional<framework::WindowSystemStart> starting(std::in_place);
    QApplication qapp(s_argc, qtWords.data());
    starting.reset();
    // The program's words are the rest, whichever of its options this
    // platform of Qt's has used: "-display :1" with no X is still Qt's.
    std::vector<char*> words{argv[0]};
    const int before = static_cast<int>(operands - argv);
    for (int i = 1; i < before; ++i) {
        if (const int taken = framework::ToolkitOptionAt(before, argv, i).words; taken > 0)
            i += taken - 1;
        else
            words.push_back(argv[i]);
    }
    words.insert(words.end(), operands, end);
    words.push_back(nullptr);
    if (!framework::StartApplication(static_cast<int>(words.size() - 1), words.data(), pResources))
        return 1;
    const int status = app->Run();  // ends with ExitInstance
    framework::CloseDown(*app);
    return status;
}
