// Files named on the command line: awkward names, a file the user may not
// read, and names after "--" that look like options, down to the entry routine
// that makes the QApplication.

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "app_fixture.h"
#include "framework/docview/app.h"
#include "framework/docview/recent_file_list.h"
#include "res/quorvex_resources.h"
#include "tests/support/isolated_settings.h"
#include "tests/support/unprivileged.h"

using namespace apptest;
namespace fs = std::filesystem;

namespace {

// Runs a test in another working folder and comes back.
class InFolder {
public:
    explicit InFolder(const fs::path& folder) : m_previous(fs::current_path()) { fs::current_path(folder); }
    ~InFolder() { fs::current_path(m_previous); }

private:
    fs::path m_previous;
};

struct NameCase {
    const char* label;
    const char* name;  // as typed, relative to the test's folder
    bool exists;
    bool listed;  // kept in the recent-file list (only plain one-line paths are)
};

class FileNamedOnTheCommandLine : public QuorvexTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(FileNamedOnTheCommandLine, OpensItOrSaysWhyNotWhateverItsName)
{
    const NameCase& c = GetParam();
    const fs::path path = Folder() / c.name;
    if (c.exists)
        std::ofstream(path) << "contents";
    InFolder here(Folder());
    MakeApplication();
    std::vector<std::string> texts;
    WhenModal<QMessageBox> answer([&](QMessageBox& box) {
        texts.push_back(box.text().toStdString());
        box.button(QMessageBox::Ok)->click();
    });
    const bool started = Start({"--", c.name});

    if (!c.exists) {
        EXPECT_FALSE(started);
        EXPECT_EQ(MainWindowsShown(), 0);
        EXPECT_EQ(texts, std::vector<std::string>{"Cannot open \"" + path.string() + "\": No such file or directory."});
        return;
    }
    ASSERT_TRUE(started);
    EXPECT_TRUE(texts.empty());
    ASSERT_EQ(Documents().size(), 1u);
    EXPECT_EQ(Documents()[0]->GetPathName().str(), path.string());
    EXPECT_EQ(Documents()[0]->GetTitle().str(), c.name);
    EXPECT_EQ(Frames().size(), 1u);
    CRecentFileList& recent = *AfxGetApp()->GetRecentFileList();
    EXPECT_EQ(recent.GetCount() > 0 && recent[0].str() == path.string(), c.listed);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileNamedOnTheCommandLine,
    ::testing::Values(NameCase{"Spaces", "two  words.img", true, true},
                      NameCase{"SpacesMissing", "two  words.img", false, false},
                      NameCase{"Newline", "line\nbreak.img", true, false},
                      NameCase{"NewlineMissing", "line\nbreak.img", false, false},
                      NameCase{"LeadingDash", "-dash.img", true, true},
                      NameCase{"LeadingDashMissing", "-dash.img", false, false},
                      NameCase{"JustADash", "-", true, true}),
    [](const auto& info) { return std::string(info.param.label); });

using CommandLineFile = QuorvexTest;

TEST_F(CommandLineFile, WithoutReadPermissionFailsWithoutShowingTheMainWindowAndSaysWhy)
{
    const fs::path path = MakeFile("secret.img", "private");
    fs::permissions(path, fs::perms::owner_write);
    fs::permissions(Folder(), fs::perms::all);  // the child makes its screen file here
    EXPECT_UNPRIVILEGED([&] {
        MakeApplication();
        std::vector<std::string> texts;
        WhenModal<QMessageBox> answer([&](QMessageBox& box) {
            texts.push_back(box.text().toStdString());
            box.button(QMessageBox::Ok)->click();
        });
        EXPECT_FALSE(Start({path.string()}));
        EXPECT_EQ(MainWindowsShown(), 0);
        EXPECT_EQ(texts, std::vector<std::string>{"Cannot open \"" + path.string() + "\": Permission denied."});
        EXPECT_TRUE(Documents().empty());
        return true;
    });
}

// ---- The entry routine: Qt's options and the program's operands ----

std::function<void()> g_whenApplicationMade;

void CallWhenApplicationMade()
{
    if (g_whenApplicationMade)
        g_whenApplicationMade();
}
Q_COREAPP_STARTUP_FUNCTION(CallWhenApplicationMade)

struct OperandCase {
    const char* label;
    const char* name;  // a word Qt takes as one of its options
    bool exists;
};

class EntryRoutine : public QuorvexTest, public ::testing::WithParamInterface<OperandCase> {};

// The whole start as main makes it: AfxWinMain makes the QApplication, which
// takes its own options out of the command line; it may not take the file.
TEST_P(EntryRoutine, LeavesTheWordsAfterDoubleDashToTheProgram)
{
    const OperandCase& c = GetParam();
    const fs::path path = Folder() / c.name;
    if (c.exists)
        std::ofstream(path) << "contents";
    InFolder here(Folder());

    // A user who answers message boxes and, once the main window is up, notes
    // the documents and closes it.
    std::vector<std::string> texts, titles;
    bool closing = false;
    g_whenApplicationMade = [&] {
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                auto* poll = new QTimer(qApp);
                QObject::connect(poll, &QTimer::timeout, [&, poll] {
                    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                        texts.push_back(box->text().toStdString());
                        box->button(QMessageBox::Ok)->click();
                    } else if (AfxGetMainWnd() && MainWindow().isVisible() && !closing) {
                        closing = true;
                        poll->stop();
                        for (CQuorvexDoc* doc : Documents())
                            titles.push_back(doc->GetTitle().str());
                        MainWindow().close();
                    }
                });
                poll->start(5);
            },
            Qt::QueuedConnection);
    };
    std::string words[] = {"quorvex", "--", c.name};
    char* argv[] = {words[0].data(), words[1].data(), words[2].data(), nullptr};
    const int status = AfxWinMain(3, argv, &QuorvexResources());
    g_whenApplicationMade = nullptr;

    if (c.exists) {
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(texts.empty());
        EXPECT_EQ(titles, std::vector<std::string>{c.name}) << "the file's document, not a new one";
    } else {
        EXPECT_EQ(status, 1);
        EXPECT_EQ(texts, std::vector<std::string>{"Cannot open \"" + path.string() + "\": No such file or directory."});
        EXPECT_TRUE(titles.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(QtOptionNames, EntryRoutine,
                         ::testing::Values(OperandCase{"Reverse", "-reverse", true},
                                           OperandCase{"ReverseMissing", "-reverse", false},
                                           OperandCase{"Style", "-style=fusion", true},
                                           OperandCase{"WindowTitle", "-qwindowtitle", true},
                                           OperandCase{"PlainName", "-dash.img", true}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
