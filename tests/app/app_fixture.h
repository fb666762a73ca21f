#pragma once
// A fixture that starts the whole program, as a user starts it from a shell,
// on an offscreen screen of a chosen size, and finds its windows and bars.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/quorvex_doc.h"
#include "framework/docview/control_bars.h"
#include "framework/docview/doc_template.h"
#include "framework/docview/mdi.h"

namespace apptest {

struct Screen {
    int width;
    int height;
    // Device pixels per logical pixel: 2 is a screen scaled by two.
    double dpr = 1;
};

// Counts the main windows that have been shown.
class MainWindowShows : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class QuorvexTest : public ::testing::Test {
public:
    QuorvexTest();
    ~QuorvexTest() override;
    void TearDown() override;

    // Starts the program with these command-line arguments; returns what its
    // InitInstance returned. With TRUE, the main window is up and exposed.
    bool Start(const std::vector<std::string>& args = {}, Screen screen = {1280, 1024});
    // The QApplication alone, for a test that prepares something before the
    // program starts; Start makes it when this has not.
    void MakeApplication(Screen screen = {1280, 1024});
    // How many times a main window has been shown since the QApplication exists.
    int MainWindowsShown() const;

    // A folder of this test's own for files, gone when the test ends.
    const std::filesystem::path& Folder() const { return m_folder; }
    std::filesystem::path MakeFile(const std::string& name, const std::string& contents = {}) const;

    static CMDIFrameWnd& MainFrame();
    static QMainWindow& MainWindow();
    static QToolBar& ToolBar();
    static QAction& Button(UINT id);
    // The button the user sees, docked or floating.
    static QToolButton& ButtonWidget(UINT id);
    // The small window the toolbar floats in; null until it first floats.
    static QWidget* FloatingToolBarWindow();
    static CStatusBar& StatusBar();
    static CDocTemplate& Template();
    // The recent-file list, newest first.
    static std::vector<std::string> RecentFiles();
    // The list as the next start of the program reads it from the settings.
    static std::vector<std::string> StoredRecentFiles();
    static std::vector<CQuorvexDoc*> Documents();
    // The document windows, in the order they were opened.
    static std::vector<CMDIChildWnd*> Frames();
    static QMdiSubWindow& SubWindow(const CFrameWnd& frame);
    // The frame of a document's result view, of its first and second source view.
    static CFrameWnd& ResultFrame(const CQuorvexDoc& doc);
    static CFrameWnd& SourceFrame(const CQuorvexDoc& doc, int which);

    static QStringList MenuTitles();
    // Opens a popup of the menu bar as the user would, so that it is brought
    // up to date; the test closes it again by triggering an item or Close().
    static QMenu& OpenMenu(const QString& title);
    static QAction* ItemOf(QMenu& menu, UINT id);
    // The item whose text starts so: the entries the menus add themselves.
    static QAction* ItemStartingWith(QMenu& menu, const QString& start);
    // Clicks an item of an open menu; a test failure when it is not there.
    static void ClickItem(QMenu& menu, QAction* item);
    static void ClickItem(QMenu& menu, UINT id) { ClickItem(menu, ItemOf(menu, id)); }
    // Opens a menu of the menu bar and clicks its item with this command.
    static void Choose(const QString& title, UINT id) { ClickItem(OpenMenu(title), id); }
    // Texts of the items a menu shows, separators left out.
    static QStringList ItemTexts(QMenu& menu);

    // Clicks a toolbar button as the user would.
    static void Click(UINT id);
    // The close box of a document window.
    static void CloseFrame(CFrameWnd& frame);

private:
    std::filesystem::path m_folder;
    bool m_started = false;
    std::unique_ptr<MainWindowShows> m_shows;
};

// Runs the event loop until done() holds; false after some seconds without.
bool WaitFor(const std::function<bool()>& done);

// Answers the next modal window of type W as soon as it is up: `answer` runs
// inside its event loop and is expected to close it.
template <class W>
class WhenModal {
public:
    explicit WhenModal(std::function<void(W&)> answer) : m_answer(std::move(answer))
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto* window = qobject_cast<W*>(QApplication::activeModalWidget());
            if (!window || !window->isVisible())
                return;
            m_poll.stop();
            ++m_answered;
            m_answer(*window);
        });
        m_poll.start(5);
    }
    int Answered() const { return m_answered; }

private:
    std::function<void(W&)> m_answer;
    QTimer m_poll;
    int m_answered = 0;
};

// Saves what a widget shows as gui-<name>.png in the folder that
// QUORVEX_TEST_SHOTS names; nothing when it is not set.
void Shot(QWidget& widget, const std::string& name);
void Shot(const QPixmap& picture, const std::string& name);

// Counts the paints of a widget that cover the whole of it.
class WholePaints : public QObject {
public:
    explicit WholePaints(QWidget& widget);
    int Count() const { return m_count; }
    void Reset() { m_count = 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_widget;
    int m_count = 0;
};

}  // namespace apptest
