// The benchmark commands as the user gives them: from the toolbar, with any
// of a document's windows active; what the buttons allow; the SSE report and
// the About box, which change nothing.

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <numeric>

#include "app_fixture.h"
#include "display/mini_view.h"
#include "display/quorvex_view.h"
#include "framework/objects/standard_ids.h"
#include "gui_support.h"
#include "res/resource.h"

using namespace apptest;

namespace {

// ID_CHECK_SSE belongs here although it leaves every document as it is: like the run and clear
// buttons, it is expected to be enabled only while a document window is open.
constexpr UINT kBenchmarkButtons[] = {ID_RUN_BASIC,    ID_RUN_OPTIMISE, ID_RUN_ASM,
                                      ID_RUN_MMX,      ID_CLEAR_SCREEN, ID_CHECK_SSE};
// Expected to be disabled with a document open and without one alike.
constexpr UINT kUnservedButtons[] = {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_FILE_PRINT};

// The views of a document's three windows: result, first source, second source.
std::vector<CView*> ViewsOf(const CQuorvexDoc& doc)
{
    // The order matches CommandCase::window: 0 is the result, 1 and 2 the sources. It needs a
    // document that still has all three windows.
    return {QuorvexTest::ResultFrame(doc).GetActiveView(), doc.m_pSrcView1, doc.m_pSrcView2};
}

// A click into a window's view, which makes the window the active one.
void ClickInto(CFrameWnd& frame)
{
    // The click goes to the client widget of the frame's view, not to the frame, so it lands in
    // the picture rather than on a title bar or border.
    QWidget* client = gui::ClientOf(*frame.GetActiveView());
    QTest::mouseClick(client, Qt::LeftButton, {}, client->rect().center());
}

// The sum is made in int, so it cannot wrap before it is capped: 200 + 100 gives 300 and the byte
// must be 255, while 60 + 40 must stay 100. Every run command is held to this one result,
// whichever routine computes it.
bool IsSaturatedSum(const CQuorvexDoc& doc)
{
    for (int i = 0; i < doc.m_nSize; ++i)
        if (doc.m_pDest[i] != std::min(255, doc.m_pSrc1[i] + doc.m_pSrc2[i]))
            return false;
    return true;
}

// True for a document that was never run as well as for one that was cleared, so a test of
// clearing has to run a benchmark first.
bool IsCleared(const CQuorvexDoc& doc)
{
    return std::all_of(doc.m_pDest, doc.m_pDest + doc.m_nSize, [](BYTE b) { return b == 0; });
}

// Everything a command could change about the documents and their windows.
struct Snapshot {
    size_t documents = 0;
    size_t frames = 0;
    // Copies of the bytes, three planes for each document in the order first source, second
    // source, result. A command that writes into the document's own buffers cannot change a
    // snapshot already taken.
    std::vector<std::vector<BYTE>> planes;
    std::vector<double> times;

    static Snapshot Take()
    {
        Snapshot s;
        s.frames = QuorvexTest::Frames().size();
        for (CQuorvexDoc* doc : QuorvexTest::Documents()) {
            ++s.documents;
            for (const BYTE* plane : {doc->m_pSrc1, doc->m_pSrc2, doc->m_pDest})
                s.planes.emplace_back(plane, plane + doc->m_nSize);
            // Running a benchmark again gives the same bytes, so the elapsed time is what would
            // show an unwanted second run.
            s.times.push_back(doc->m_timer.m_dElapsed);
        }
        return s;
    }
    // Compares member by member, the times exactly and without tolerance: equal means that no
    // benchmark was timed in between.
    bool operator==(const Snapshot&) const = default;
};

class Buttons : public QuorvexTest {};

}  // namespace

// The same expectations are checked in three states: the document made at the start, no document
// at all, and a document made afterwards with File New.
TEST_F(Buttons, BenchmarkButtonsWorkExactlyWhileADocumentWindowIsOpen)
{
    ASSERT_TRUE(Start());
    const auto expect = [](bool withDocument) {
        // The buttons may follow the windows a little later, so the ones that change state are
        // waited for; those that should never change are checked at once.
        for (UINT id : kBenchmarkButtons)
            EXPECT_TRUE(WaitFor([&] { return Button(id).isEnabled() == withDocument; })) << id;
        EXPECT_TRUE(WaitFor([&] { return Button(ID_FILE_SAVE).isEnabled() == withDocument; }));
        for (UINT id : {ID_FILE_NEW, ID_FILE_OPEN, ID_APP_ABOUT})
            EXPECT_TRUE(Button(id).isEnabled()) << id;
        for (UINT id : kUnservedButtons)
            EXPECT_FALSE(Button(id).isEnabled()) << id;
    };
    expect(true);

    // The document goes with the last of its windows.
    for (CMDIChildWnd* frame : Frames())
        CloseFrame(*frame);
    ASSERT_TRUE(WaitFor([] { return Documents().empty(); }));
    expect(false);

    Click(ID_FILE_NEW);
    ASSERT_EQ(Documents().size(), 1u);
    expect(true);
}

struct CommandCase {
    const char* label;
    UINT id;
    int window;  // of the first document: 0 result, 1 and 2 the sources
};

class CommandFromAWindow : public QuorvexTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandFromAWindow, ActsOnThatWindowsDocumentAndRepaintsAllItsWindows)
{
    ASSERT_TRUE(Start());
    CQuorvexDoc& first = *Documents().at(0);
    // A second document shows whether a command goes to the active window's document or merely to
    // the newest one.
    Click(ID_FILE_NEW);
    ASSERT_EQ(Documents().size(), 2u);
    CQuorvexDoc& second = *Documents().at(1);
    // The second document's source windows lie over the first's, which a
    // covered window cannot show: side by side, every window can.
    Choose("&Window", ID_WINDOW_TILE_HORZ);

    const CommandCase& c = GetParam();
    // A new document's result is already all zero, so without a run beforehand this case would
    // pass even if the command did nothing.
    if (c.id == ID_CLEAR_SCREEN) {
        // Something to clear; the time it took stays.
        ClickInto(ResultFrame(first));
        Click(ID_RUN_BASIC);
        ASSERT_TRUE(IsSaturatedSum(first));
    }
    // Read after the run above, so that the clear case compares with a real time and not with the
    // initial 0.
    const double timeBefore = first.m_timer.m_dElapsed;

    CFrameWnd& frame = c.window == 0 ? ResultFrame(first) : SourceFrame(first, c.window);
    ClickInto(frame);
    // The button press must not come before the activation, or the command could go to the window
    // that was active earlier.
    ASSERT_TRUE(WaitFor([&] { return MainFrame().MDIGetActive() == &frame; }));
    ASSERT_TRUE(WaitFor([&] { return Button(c.id).isEnabled(); }));

    // Whatever the window changes asked for is painted first.
    QCoreApplication::processEvents();
    // The counters are set up only after pending paints are done, so that each paint they count
    // comes from the command.
    std::vector<std::unique_ptr<WholePaints>> paints;
    for (CView* view : ViewsOf(first))
        paints.push_back(std::make_unique<WholePaints>(*gui::ClientOf(*view)));
    Click(c.id);

    if (c.id == ID_CLEAR_SCREEN) {
        EXPECT_TRUE(IsCleared(first));
        EXPECT_EQ(first.m_timer.m_dElapsed, timeBefore);
    } else {
        EXPECT_TRUE(IsSaturatedSum(first));
        EXPECT_GT(first.m_timer.m_dElapsed, 0.0);
    }
    // The other document is untouched.
    EXPECT_TRUE(IsCleared(second));
    EXPECT_EQ(second.m_timer.m_dElapsed, 0.0);

    // The source windows must repaint too, although their bytes are the same as before.
    for (size_t i = 0; i < paints.size(); ++i)
        EXPECT_TRUE(WaitFor([&] { return paints[i]->Count() > 0; })) << "window " << i;
    // The result window shows the new result.
    CView& result = *ResultFrame(first).GetActiveView();
    const int expected = c.id == ID_CLEAR_SCREEN ? 0 : 100;  // row 100, a column between the lines
    // Memory is already correct here; this checks the pixels on the screen, which may follow a
    // moment later.
    EXPECT_TRUE(WaitFor([&] { return gui::Gray(gui::OnScreen(result), 205, 100) == expected; }));
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandFromAWindow,
                         ::testing::Values(CommandCase{"BasicFromResult", ID_RUN_BASIC, 0},
                                           CommandCase{"OptimiseFromFirstSource", ID_RUN_OPTIMISE, 1},
                                           CommandCase{"AsmFromSecondSource", ID_RUN_ASM, 2},
                                           CommandCase{"MmxFromSecondSource", ID_RUN_MMX, 2},
                                           CommandCase{"ClearFromFirstSource", ID_CLEAR_SCREEN, 1}),
                         [](const auto& info) { return std::string(info.param.label); });

class CheckSse : public QuorvexTest {};

TEST_F(CheckSse, ReportsSseInAnOkBoxAndChangesNothing)
{
    ASSERT_TRUE(Start());
    // The run leaves a nonzero result and time, so a command that wrongly cleared or reset them
    // would be noticed.
    Click(ID_RUN_MMX);
    CView& result = *ResultFrame(*Documents().at(0)).GetActiveView();
    ASSERT_TRUE(WaitFor([&] { return gui::Gray(gui::OnScreen(result), 205, 100) == 100; }));
    Shot(MainWindow(), "run-mmx");
    const Snapshot before = Snapshot::Take();

    std::string text;
    QMessageBox::StandardButtons buttons;
    // The handler has to be in place before the click, because the click returns only once the box
    // has been answered.
    WhenModal<QMessageBox> answer([&](QMessageBox& box) {
        text = box.text().toStdString();
        buttons = box.standardButtons();
        Shot(box, "sse");
        box.button(QMessageBox::Ok)->click();
    });
    Click(ID_CHECK_SSE);
    ASSERT_EQ(answer.Answered(), 1);
    EXPECT_EQ(text, "SSE Present");  // every x86-64 processor has it
    EXPECT_EQ(buttons, QMessageBox::Ok);
    EXPECT_TRUE(Snapshot::Take() == before);
}

struct AboutCase {
    const char* label;
    bool withDocument;
    bool fromMenu;
    // How the user leaves the box. It runs last in the handler, after everything has been read
    // from the dialog.
    std::function<void(QDialog&)> close;
};

class AboutBox : public QuorvexTest, public ::testing::WithParamInterface<AboutCase> {};

TEST_P(AboutBox, IsModalShowsNameAndVersionAndChangesNothing)
{
    ASSERT_TRUE(Start());
    // Closing every window also takes away the documents, so the About box is tried with nothing
    // for a command to act on.
    if (!GetParam().withDocument) {
        for (CMDIChildWnd* frame : Frames())
            CloseFrame(*frame);
        ASSERT_TRUE(WaitFor([] { return Frames().empty(); }));
    } else {
        Click(ID_RUN_ASM);
    }
    const Snapshot before = Snapshot::Take();

    bool modal = false;
    std::string title;
    QStringList texts;
    QStringList cutOff;  // texts that do not fit their label
    QString okText;
    WhenModal<QDialog> answer([&](QDialog& dialog) {
        modal = dialog.isModal() && dialog.windowModality() == Qt::ApplicationModal;
        title = dialog.windowTitle().toStdString();
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            texts << label->text();
            const QRect room = label->contentsRect();
            // Lays the text out at the label's width with practically unlimited height. A text
            // that needs two lines, 32 pixels high, in a label 20 pixels high counts as cut off;
            // the width is exceeded only when a single word is too long to wrap.
            const QRect needed = label->fontMetrics().boundingRect(
                QRect(0, 0, room.width(), 100000), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, label->text());
            if (!label->text().isEmpty() && (needed.width() > room.width() || needed.height() > room.height() ||
                                             !dialog.rect().contains(label->geometry())))
                cutOff << label->text();
        }
        const auto buttons = dialog.findChildren<QPushButton*>();
        // With no button or more than one, okText stays empty and the check for "OK" below fails.
        if (buttons.size() == 1)
            okText = buttons[0]->text();
        Shot(dialog, "about");
        GetParam().close(dialog);
    });
    if (GetParam().fromMenu)
        Choose("&Help", ID_APP_ABOUT);
    else
        Click(ID_APP_ABOUT);
    // Waits until the box is really gone, so that the snapshot below is compared after the command
    // has ended.
    ASSERT_TRUE(WaitFor([&] { return answer.Answered() == 1 && !QApplication::activeModalWidget(); }));
    EXPECT_TRUE(modal);
    EXPECT_EQ(title, "About Quorvex");
    EXPECT_TRUE(texts.contains("Quorvex Version 1.0")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("Copyright (C) 2026 Quorvex developers")) << texts.join('|').toStdString();
    EXPECT_TRUE(cutOff.isEmpty()) << cutOff.join('|').toStdString();
    EXPECT_EQ(okText, "OK");
    EXPECT_TRUE(Snapshot::Take() == before);
}

INSTANTIATE_TEST_SUITE_P(
    OpenedAndClosed, AboutBox,
    ::testing::Values(
        AboutCase{"ToolbarThenOk", true, false,
                  [](QDialog& d) { d.findChild<QPushButton*>()->click(); }},
        AboutCase{"MenuThenEnter", true, true, [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Return); }},
        AboutCase{"ToolbarThenEscape", true, false, [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        AboutCase{"NoDocumentMenuThenCloseBox", false, true, [](QDialog& d) { d.close(); }}),
    [](const auto& info) { return std::string(info.param.label); });

using EditKeys = QuorvexTest;

TEST_F(EditKeys, HaveNoEffectSinceNothingServesTheEditCommands)
{
    ASSERT_TRUE(Start());
    Click(ID_RUN_OPTIMISE);
    const Snapshot before = Snapshot::Take();
    // Closes and counts whatever a key might open, so an unexpected box fails the test instead of
    // holding it up.
    WhenModal<QWidget> anything([](QWidget& w) { w.close(); });
    // Two keys for each command, in the order undo, cut, copy, paste.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_Z, Qt::ControlModifier},     {Qt::Key_Backspace, Qt::AltModifier},
        {Qt::Key_X, Qt::ControlModifier},     {Qt::Key_Delete, Qt::ShiftModifier},
        {Qt::Key_C, Qt::ControlModifier},     {Qt::Key_Insert, Qt::ControlModifier},
        {Qt::Key_V, Qt::ControlModifier},     {Qt::Key_Insert, Qt::ShiftModifier},
    };
    for (const auto& [key, modifiers] : keys)
        QTest::keyClick(&MainWindow(), key, modifiers);
    EXPECT_EQ(anything.Answered(), 0);
    EXPECT_TRUE(Snapshot::Take() == before);
    EXPECT_EQ(MainFrame().MDIGetActive(), &ResultFrame(*Documents().at(0)));
}
