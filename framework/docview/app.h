#pragma once
// The application object and the program's entry routine.
//
// A program defines exactly one object of a class derived from CWinApp, at
// namespace scope. AfxWinMain finds it, calls InitInstance and, if that
// succeeds, runs the event loop until the main window closes.

#include <memory>
#include <string>
#include <vector>

#include "framework/objects/cmd_target.h"
#include "framework/objects/cstring.h"

class CCommandLineInfo;
class CDocTemplate;
class CDocument;
class CRecentFileList;
class CWnd;
struct ResourceModule;

namespace framework {
// The start of AfxWinMain (app_start.h); it names the application.
BOOL StartApplication(int argc, char** argv, const ResourceModule* pResources);
}

class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    // A null name is taken from the application-title string at start-up.
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    // Runs the event loop; returns the exit status.
    virtual int Run();
    virtual int ExitInstance();

    // Names the per-user settings store: company, then the application's name.
    void SetRegistryKey(LPCTSTR lpszRegistryKey);
    // Reads the standard settings: a recent-file list of at most nMaxMRU files.
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    // The application owns its templates from here on.
    void AddDocTemplate(CDocTemplate* pTemplate);
    const std::vector<std::unique_ptr<CDocTemplate>>& GetDocTemplates() const { return m_templates; }

    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    // Carries out what the command line asks: a new document or the named
    // file. FALSE when that failed (already reported to the user).
    BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);

    // Opens a file as a document; if it is open already its window comes to
    // the front. Null when the file cannot be opened (reported to the user).
    virtual CDocument* OpenDocumentFile(LPCTSTR lpszFileName);
    virtual void AddToRecentFileList(LPCTSTR lpszPathName);
    CRecentFileList* GetRecentFileList() const { return m_pRecentFileList.get(); }

    // Kept for programs that call them; there is nothing to switch on here.
    BOOL Enable3dControls() { return TRUE; }

    // The application offers a command to its own map, then to the
    // framework's handlers of the recent-file entries.
    BOOL OnCmdMsg(UINT nID, bool bExecute = true) override;

    // The framework's handlers that a program binds in its message map.
    void OnFileNew();
    void OnFileOpen();
    void OnAppExit();
    BOOL OnOpenRecentFile(UINT nID);

    LPCTSTR m_pszAppName = nullptr;
    CWnd* m_pMainWnd = nullptr;
    int m_nCmdShow;  // how the main window is first shown
    std::vector<std::string> m_arguments;  // the command line after the program's name

    DECLARE_MESSAGE_MAP()

private:
    CString m_strAppName;
    CString m_strRegistryKey;
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
    std::unique_ptr<CRecentFileList> m_pRecentFileList;

    friend BOOL framework::StartApplication(int, char**, const ResourceModule*);
};

// The program's application object; null before it is constructed and after
// it is destroyed.
CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();

// Makes the user interface, then runs the application object with the
// command line given: InitInstance, the event loop, ExitInstance. The
// resources are the program's. Returns the exit status: non-zero when
// InitInstance failed.
int AfxWinMain(int argc, char** argv, const ResourceModule* pResources);

// Kept for programs that call it; windows here host no foreign controls.
inline void AfxEnableControlContainer(void* = nullptr) {}
