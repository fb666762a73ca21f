/*
 * Runs the whole program inside a test process and works it through its real widgets. Start makes
 * the QApplication on an offscreen screen and then calls the framework's start-up; TearDown undoes
 * both in reverse. The lookups go from the framework's main frame down to the Qt widgets behind
 * it, so they need a program that has started. A lookup that returns a reference throws in several
 * places when nothing matches, while the menu item lookups return null and leave the failure to
 * ClickItem.
 */
#include "app_fixture.h"

#include <QMenuBar>
#include <QPaintEvent>
#include <QTest>
#include <cstdlib>
#include <fstream>

#include "display/mini_view.h"
#include "display/quorvex_view.h"
#include "framework/docview/app.h"
#include "framework/docview/app_start.h"
#include "framework/docview/frame_private.h"
#include "framework/docview/recent_file_list.h"
#include "framework/windows/wnd_private.h"
#include "res/quorvex_resources.h"

using framework::WndAccess;

namespace apptest {

namespace {

// Held at file scope with its arguments because QApplication keeps references to argc and argv for
// as long as it lives.
std::unique_ptr<QApplication> g_qapp;
int g_qappArgc = 1;
char g_qappName[] = "quorvex";
char* g_qappArgv[] = {g_qappName, nullptr};

std::filesystem::path MakeFolder()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "quorvex-gui-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in tmpl itself, so tmpl is the folder's path
    // afterwards.
    if (!::mkdtemp(tmpl.data()))
        return {};
    return tmpl;
}

// The offscreen platform takes its screens from a file that it reads while
// the QApplication is made.
void ChooseScreen(const std::filesystem::path& folder, Screen screen)
{
    // The unnamed stream closes at the end of the next statement, so the file is complete before
    // the platform plugin is pointed at it.
    const std::filesystem::path config = folder / "screen.json";
    std::ofstream(config) << "{\"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, \"width\": " << screen.width
                          << ", \"height\": " << screen.height
                          << ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": " << screen.dpr << "}]}\n";
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config.string()).c_str());
}

}  // namespace

bool MainWindowShows::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sits on the application and so sees the events of its widgets too. isWindow()
    // leaves out a QMainWindow embedded in another widget, and the qobject_cast before it makes
    // the static_cast valid.
    if (event->type() == QEvent::Show && qobject_cast<QMainWindow*>(watched) &&
        static_cast<QWidget*>(watched)->isWindow())
        ++count;
    return QObject::eventFilter(watched, event);
}

QuorvexTest::QuorvexTest() : m_folder(MakeFolder()) {}

QuorvexTest::~QuorvexTest()
{
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_folder, ec);
}

void QuorvexTest::TearDown()
{
    // EndApplication needs the QApplication still alive, so that goes last. A test that only
    // called MakeApplication, or whose start failed, skips this step.
    if (m_started)
        framework::EndApplication();
    m_started = false;
    m_shows.reset();
    g_qapp.reset();
}

void QuorvexTest::MakeApplication(Screen screen)
{
    // The first call decides the screen: when a test has called this itself, the screen later
    // passed to Start has no effect.
    if (g_qapp)
        return;
    ChooseScreen(m_folder, screen);
    // Dialogs drawn by Qt are widgets in this process, so WhenModal can find and answer them.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    g_qapp = std::make_unique<QApplication>(g_qappArgc, g_qappArgv);
    m_shows = std::make_unique<MainWindowShows>();
    // Installed before the program starts, so that main windows shown during start-up are counted
    // too.
    g_qapp->installEventFilter(m_shows.get());
}

int QuorvexTest::MainWindowsShown() const
{
    return m_shows ? m_shows->count : 0;
}

bool QuorvexTest::Start(const std::vector<std::string>& args, Screen screen)
{
    if (m_started || !AfxGetApp()) {
        ADD_FAILURE() << "the program starts once per process";
        return false;
    }
    MakeApplication(screen);

    std::vector<std::string> words{"quorvex"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers go into the strings of words, so they are taken only after its last insertion,
    // which could move them. With args {"a.txt"}, argc is 2 and argv holds "quorvex", "a.txt" and
    // the closing null.
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    if (!framework::StartApplication(static_cast<int>(words.size()), argv.data(), &QuorvexResources()))
        return false;
    m_started = true;
    // A window that is not exposed in time fails the test, but Start still returns true.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&MainWindow()));
    return true;
}

std::filesystem::path QuorvexTest::MakeFile(const std::string& name, const std::string& contents) const
{
    const std::filesystem::path path = m_folder / name;
    // Binary mode writes the contents byte for byte, and the stream is closed before the path is
    // returned, so the program can open the file at once.
    std::ofstream(path, std::ios::binary) << contents;
    return path;
}

CMDIFrameWnd& QuorvexTest::MainFrame()
{
    auto* frame = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    if (!frame)
        throw std::logic_error("the program has no main window");
    return *frame;
}

QMainWindow& QuorvexTest::MainWindow()
{
    return *static_cast<QMainWindow*>(WndAccess::Widget(&MainFrame()));
}

QToolBar& QuorvexTest::ToolBar()
{
    return *static_cast<QToolBar*>(WndAccess::Widget(MainFrame().GetControlBar(AFX_IDW_TOOLBAR)));
}

QAction& QuorvexTest::Button(UINT id)
{
    // A property that is not set reads as 0, so separators are ruled out explicitly.
    for (QAction* action : ToolBar().actions())
        if (action->property("quorvexCommandId").toUInt() == id && !action->isSeparator())
            return *action;
    throw std::logic_error("no toolbar button " + std::to_string(id));
}

QToolButton& QuorvexTest::ButtonWidget(UINT id)
{
    // While the toolbar floats, the button is in the window it floats in.
    if (QWidget* window = FloatingToolBarWindow(); window && window->isVisible())
        for (QToolButton* button : window->findChildren<QToolButton*>())
            if (button->defaultAction() == &Button(id))
                return *button;
    // Reached when the toolbar is docked, and also when its floating window exists but is hidden.
    return *qobject_cast<QToolButton*>(ToolBar().widgetForAction(&Button(id)));
}

QWidget* QuorvexTest::FloatingToolBarWindow()
{
    return MainWindow().findChild<QWidget*>(QStringLiteral("floatingToolbar"));
}

CStatusBar& QuorvexTest::StatusBar()
{
    return *dynamic_cast<CStatusBar*>(MainFrame().GetControlBar(AFX_IDW_STATUS_BAR));
}

CDocTemplate& QuorvexTest::Template()
{
    return *AfxGetApp()->GetDocTemplates().front();
}

std::vector<std::string> QuorvexTest::RecentFiles()
{
    std::vector<std::string> files;
    const CRecentFileList& list = *AfxGetApp()->GetRecentFileList();
    for (int i = 0; i < list.GetCount(); ++i)
        files.push_back(list[i].str());
    return files;
}

std::vector<std::string> QuorvexTest::StoredRecentFiles()
{
    // A separate list filled from the settings, so it shows what has been stored and not what the
    // running program holds in memory.
    CRecentFileList list(4);
    list.ReadList();
    std::vector<std::string> files;
    for (int i = 0; i < list.GetCount(); ++i)
        files.push_back(list[i].str());
    return files;
}

std::vector<CQuorvexDoc*> QuorvexTest::Documents()
{
    std::vector<CQuorvexDoc*> docs;
    // A document of another class would appear here as null.
    for (CDocument* doc : Template().GetDocuments())
        docs.push_back(dynamic_cast<CQuorvexDoc*>(doc));
    return docs;
}

std::vector<CMDIChildWnd*> QuorvexTest::Frames()
{
    return MainFrame().GetChildFrames();
}

QMdiSubWindow& QuorvexTest::SubWindow(const CFrameWnd& frame)
{
    return *static_cast<QMdiSubWindow*>(WndAccess::Widget(&frame));
}

CFrameWnd& QuorvexTest::ResultFrame(const CQuorvexDoc& doc)
{
    for (CView* view : doc.GetViews())
        if (dynamic_cast<CQuorvexView*>(view))
            return *AfxGetParentFrame(view);
    throw std::logic_error("the document has no result window");
}

CFrameWnd& QuorvexTest::SourceFrame(const CQuorvexDoc& doc, int which)
{
    // Any value other than 1 means the second view.
    CMiniView* view = which == 1 ? doc.m_pSrcView1 : doc.m_pSrcView2;
    if (!view)
        throw std::logic_error("the document has no such source window");
    return *AfxGetParentFrame(view);
}

QStringList QuorvexTest::MenuTitles()
{
    QStringList titles;
    for (QAction* action : MainWindow().menuBar()->actions())
        titles << action->text();
    return titles;
}

QMenu& QuorvexTest::OpenMenu(const QString& title)
{
    // Titles are compared with their mnemonic mark, as in "&File".
    for (QAction* action : MainWindow().menuBar()->actions())
        if (action->text() == title && action->menu()) {
            QMenuBar* bar = MainWindow().menuBar();
            // A menu bar that has just replaced another shows once it is laid out.
            EXPECT_TRUE(WaitFor([&] { return bar->isVisible() && !bar->actionGeometry(action).isEmpty(); }));
            // A real click makes the menu open the way it does for a user. The waits around it
            // record a failure without stopping, so the menu is returned even if it did not open.
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(action).center());
            QMenu& menu = *action->menu();
            EXPECT_TRUE(WaitFor([&] { return menu.isVisible(); })) << title.toStdString();
            return menu;
        }
    throw std::logic_error("no menu " + title.toStdString());
}

QAction* QuorvexTest::ItemOf(QMenu& menu, UINT id)
{
    // The isValid() test keeps an item without a command id from matching id 0.
    for (QAction* action : menu.actions())
        if (action->isVisible() && action->property("quorvexCommandId").isValid() &&
            action->property("quorvexCommandId").toUInt() == id)
            return action;
    return nullptr;
}

QAction* QuorvexTest::ItemStartingWith(QMenu& menu, const QString& start)
{
    for (QAction* action : menu.actions())
        if (action->isVisible() && action->text().startsWith(start))
            return action;
    return nullptr;
}

void QuorvexTest::ClickItem(QMenu& menu, QAction* item)
{
    if (!item) {
        ADD_FAILURE() << "no such item in " << menu.title().toStdString();
        return;
    }
    // The item's place is in the menu's own coordinates, so the menu must be open and laid out.
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(item).center());
}

QStringList QuorvexTest::ItemTexts(QMenu& menu)
{
    QStringList texts;
    // Texts come with mnemonic and shortcut, for example "&New\tCtrl+N".
    for (QAction* action : menu.actions())
        if (action->isVisible() && !action->isSeparator())
            texts << action->text();
    return texts;
}

void QuorvexTest::Click(UINT id)
{
    QToolButton& button = ButtonWidget(id);
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
}

void QuorvexTest::CloseFrame(CFrameWnd& frame)
{
    // Goes through the window's close event, so the program can react as it does to the user.
    SubWindow(frame).close();
}

bool WaitFor(const std::function<bool()>& done)
{
    // The limit is in milliseconds, so a condition that never holds costs ten seconds.
    return QTest::qWaitFor(done, 10000);
}

void Shot(const QPixmap& picture, const std::string& name)
{
    const char* folder = std::getenv("QUORVEX_TEST_SHOTS");
    // An empty variable counts as not set. Otherwise the name "toolbar-floating" gives
    // gui-toolbar-floating.png in that folder.
    if (!folder || !*folder)
        return;
    const std::string path = std::string(folder) + "/gui-" + name + ".png";
    EXPECT_TRUE(picture.save(QString::fromStdString(path))) << path;
}

void Shot(QWidget& widget, const std::string& name)
{
    // The widget is rendered before the other overload looks at the variable, so this paints even
    // when nothing is saved.
    Shot(widget.grab(), name);
}

WholePaints::WholePaints(QWidget& widget) : m_widget(&widget)
{
    widget.installEventFilter(this);
}

bool WholePaints::eventFilter(QObject* watched, QEvent* event)
{
    // Subtracts the painted region from the widget's rectangle; nothing left means a whole paint.
    // For a 100x50 widget, a paint of the top 100x25 leaves the lower half and is not counted,
    // while one event whose region holds both halves is.
    if (watched == m_widget && event->type() == QEvent::Paint &&
        (QRegion(m_widget->rect()) - static_cast<QPaintEvent*>(event)->region()).isEmpty())
        ++m_count;
    return QObject::eventFilter(watched, event);
}

}  // namespace apptest
