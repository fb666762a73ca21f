// gui_session: the whole program driven through a scripted session, for the
// memory checkers. It starts the application as the program does, on the
// offscreen platform unless the environment names another, gives every
// benchmark command from each of the first document's three windows, Clear
// Screen and Check SSE, opens a second document and another window, closes
// windows one way and another, paints after every step, and ends the program.
// Exits 0 when every step did what a user would see it do, 1 otherwise; under
// valgrind or the sanitizers any memory fault fails it as well.

#include <QApplication>
#include <QEvent>
#include <cstdio>
#include <string>
#include <vector>

#include "app/quorvex_app.h"
#include "core/quorvex_doc.h"
#include "framework/docview/doc_template.h"
#include "framework/docview/mdi.h"
#include "framework/docview/view.h"
#include "framework/objects/standard_ids.h"
#include "framework/platform/message_box.h"
#include "framework/resources/resources.h"
#include "framework/windows/wnd_private.h"
#include "res/quorvex_resources.h"
#include "res/resource.h"

namespace {

int g_failures = 0;

void Expect(bool ok, const std::string& what)
{
    if (!ok) {
        ++g_failures;
        std::fprintf(stderr, "gui_session: FAILED: %s\n", what.c_str());
    }
}

// Counts the paints of every widget, to show the steps really painted.
class PaintCounter : public QObject {
public:
    long paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

PaintCounter* g_paints = nullptr;

// What the event loop would do next: queued closes, deferred deletes and the
// pending repaints. Returns the number of paints that took.
long Paint()
{
    const long before = g_paints->paints;
    for (int round = 0; round < 3; ++round) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return g_paints->paints - before;
}

CMDIFrameWnd* MainFrame()
{
    return static_cast<CMDIFrameWnd*>(theApp.m_pMainWnd);
}

const std::vector<CDocument*>& Documents()
{
    return theApp.GetDocTemplates().front()->GetDocuments();
}

// The frames showing a document, in the order they were opened.
std::vector<CMDIChildWnd*> FramesOf(const CDocument* doc)
{
    std::vector<CMDIChildWnd*> frames;
    for (CMDIChildWnd* frame : MainFrame()->GetChildFrames())
        if (frame->GetActiveDocument() == doc)
            frames.push_back(frame);
    return frames;
}

bool ResultIsSaturatedSum(const CQuorvexDoc& doc)
{
    for (int i = 0; i < doc.m_nSize; ++i) {
        const int sum = doc.m_pSrc1[i] + doc.m_pSrc2[i];
        if (doc.m_pDest[i] != (sum > 255 ? 255 : sum))
            return false;
    }
    return true;
}

bool ResultIsBlank(const CQuorvexDoc& doc)
{
    for (int i = 0; i < doc.m_nSize; ++i)
        if (doc.m_pDest[i] != 0)
            return false;
    return true;
}

// Makes the frame the active document window, as a click on it does.
void Activate(CMDIChildWnd* frame, const std::string& name)
{
    frame->ActivateFrame();
    Expect(MainFrame()->MDIGetActive() == frame, name + " is the active window");
}

// Routes a command as its toolbar button or menu item does.
void Command(UINT id, const std::string& name)
{
    Expect(MainFrame()->OnCmdMsg(id, true), name + " is handled");
}

// The close button of a document window: the frame destroys its window
// once the event loop runs.
void CloseByButton(CMDIChildWnd* frame)
{
    framework::WndAccess::Widget(frame)->close();
    Paint();
}

struct RunCommand {
    UINT id;
    const char* name;
};

constexpr RunCommand kRunCommands[] = {
    {ID_RUN_BASIC, "Run Basic"},
    {ID_RUN_OPTIMISE, "Run Optimise"},
    {ID_RUN_ASM, "Run Asm"},
    {ID_RUN_MMX, "Run MMX"},
};

// Every Run command from each of the first document's three windows, each
// after Clear Screen, then Clear Screen and Check SSE.
void RunFromEachWindow(CQuorvexDoc* doc, const std::vector<CMDIChildWnd*>& first)
{
    const char* windowNames[] = {"the result window", "Src Image 1", "Src Image 2"};
    for (int w = 0; w < 3; ++w) {
        const std::string where = std::string(" from ") + windowNames[w];
        Activate(first[w], windowNames[w]);
        for (const RunCommand& run : kRunCommands) {
            Command(ID_CLEAR_SCREEN, "Clear Screen" + where);
            Expect(ResultIsBlank(*doc), std::string("Clear Screen before ") + run.name + where + " blanks the result");
            Command(run.id, run.name + where);
            Expect(ResultIsSaturatedSum(*doc), run.name + where + " gives the saturated sum");
            Expect(Paint() > 0, run.name + where + " repaints");
        }
    }

    Command(ID_CLEAR_SCREEN, "Clear Screen");
    Expect(ResultIsBlank(*doc), "Clear Screen blanks the result");
    Expect(Paint() > 0, "Clear Screen repaints");

    std::vector<std::string> messages;
    const auto previous = framework::SetMessageBoxPresenter([&](const std::string& text, UINT) {
        messages.push_back(text);
        return IDOK;
    });
    Command(ID_CHECK_SSE, "Check SSE");
    framework::SetMessageBoxPresenter(previous);
    Expect(messages.size() == 1 && (messages[0] == "SSE Present" || messages[0] == "SSE is not available"),
           "Check SSE answers in one message box");
    Paint();
}

// A second document with its three windows, and one more window on it that
// runs Run MMX: the added window, or null when a step failed.
CMDIChildWnd* OpenSecondDocument(CQuorvexDoc* doc)
{
    Command(ID_FILE_NEW, "File New");
    Expect(Documents().size() == 2, "File New opens a second document");
    if (Documents().size() != 2)
        return nullptr;
    auto* second = static_cast<CQuorvexDoc*>(Documents().back());
    Expect(FramesOf(second).size() == 3, "the second document opens in three windows");
    Expect(Paint() > 0, "the second document's windows paint");
    Activate(FramesOf(second).front(), "the second document's result window");
    Command(ID_WINDOW_NEW, "Window New");
    const std::vector<CMDIChildWnd*> secondFrames = FramesOf(second);
    Expect(secondFrames.size() == 4, "Window New adds a fourth window to the second document");
    Expect(Paint() > 0, "the new window paints");
    if (secondFrames.size() != 4)
        return nullptr;
    CMDIChildWnd* added = secondFrames.back();
    Activate(added, "the new window");
    Command(ID_RUN_MMX, "Run MMX from the new window");
    Expect(ResultIsSaturatedSum(*second), "Run MMX from the new window gives the saturated sum");
    Expect(ResultIsBlank(*doc), "a command on the second document leaves the first alone");
    Expect(Paint() > 0, "Run MMX from the new window repaints");
    return added;
}

// The windows close in every way there is, then File New starts again.
void CloseEverything(CQuorvexDoc* doc, const std::vector<CMDIChildWnd*>& first, CMDIChildWnd* added)
{
    auto* second = static_cast<CQuorvexDoc*>(Documents().back());
    // The first document's source windows go, one by its close button and one
    // destroyed outright; its result window keeps working.
    CloseByButton(first[1]);
    Expect(FramesOf(doc).size() == 2, "the close button closes Src Image 1");
    first[2]->DestroyWindow();
    Paint();
    Expect(FramesOf(doc).size() == 1, "Src Image 2 is gone");
    Activate(first[0], "the first document's result window");
    Command(ID_RUN_ASM, "Run Asm with the source windows closed");
    Expect(ResultIsSaturatedSum(*doc), "Run Asm with the source windows closed gives the saturated sum");
    Expect(Paint() > 0, "Run Asm with the source windows closed repaints");

    // The second document: its added window by the close button, then the
    // whole document by File Close from one of its source windows.
    CloseByButton(added);
    Expect(FramesOf(second).size() == 3, "the close button closes the added window");
    Activate(FramesOf(second).back(), "the second document's Src Image 2");
    Command(ID_FILE_CLOSE, "File Close");
    Paint();
    Expect(Documents().size() == 1 && Documents().front() == doc, "File Close closes the second document");
    Expect(MainFrame()->GetChildFrames().size() == 1, "one window is left");

    // The first document closes with its last window; a new one takes its place.
    CloseByButton(first[0]);
    Expect(Documents().empty(), "the first document closes with its last window");
    Expect(MainFrame()->GetChildFrames().empty(), "no window is left");
    Expect(!MainFrame()->OnCmdMsg(ID_RUN_BASIC, true), "Run Basic finds no document to run on");
    Command(ID_FILE_NEW, "File New with no document open");
    Expect(Documents().size() == 1 && MainFrame()->GetChildFrames().size() == 3,
           "File New opens a document in three windows again");
    Command(ID_RUN_BASIC, "Run Basic on the new document");
    Expect(Paint() > 0, "the new document's windows paint");
}

void Session()
{
    const std::vector<CMDIChildWnd*> first = MainFrame()->GetChildFrames();
    Expect(first.size() == 3, "the program starts with three document windows");
    Expect(Documents().size() == 1, "the program starts with one document");
    if (first.size() != 3 || Documents().size() != 1)
        return;
    auto* doc = static_cast<CQuorvexDoc*>(Documents().front());
    Expect(Paint() > 0, "the first windows paint");

    RunFromEachWindow(doc, first);
    if (CMDIChildWnd* added = OpenSecondDocument(doc))
        CloseEverything(doc, first, added);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PaintCounter paints;
    g_paints = &paints;
    app.installEventFilter(&paints);

    AfxSetResourceHandle(&QuorvexResources());
    theApp.m_pszAppName = "Quorvex";
    if (!theApp.InitInstance()) {
        std::fputs("gui_session: the program did not start\n", stderr);
        return 1;
    }
    Session();

    // The end of the program, with a document still open.
    MainFrame()->DestroyWindow();
    Paint();
    Expect(theApp.m_pMainWnd == nullptr, "the main window is gone");
    app.removeEventFilter(&paints);
    if (g_failures == 0)
        std::fputs("gui_session: every step passed\n", stderr);
    return g_failures == 0 ? 0 : 1;
}
