// The lab window's files: results saved, opened, compared with and
// exported, a file that is not a run refused, a large one read off the GUI
// thread; the question before results not saved are closed, and what the
// window keeps between starts.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include <sys/stat.h>

#include "lab/report/compare.h"
#include "lab/report/json.h"
#include "lab/report/text_formats.h"
#include "lab/window/chart_file.h"
#include "lab/window/inputs_panel.h"
#include "lab/window/lab_window.h"
#include "lab/report/sample_results.h"
#include "lab_window_fixture.h"

namespace {

using namespace lab_window_test;

// Results measured and not saved are asked about before the window closes:
// Save (the default) saves them through the file dialog, Discard closes,
// Cancel, Esc or a cancelled file dialog keep the window open.
TEST(LabWindowClose, ResultsNotSavedAreAskedAboutFirst)
{
    NoSettingsKept noSettings;
    QTemporaryDir dir;
    // An invalid QTemporaryDir would give paths outside a folder of the test's own, so the test
    // stops here instead of going on to save files.
    ASSERT_TRUE(dir.isValid());
    enum class Answer { save, saveCancelled, discard, cancel, escape };
    const struct {
        const char* name;
        Answer answer;
        bool closed, saved;
    } cases[] = {
        {"save", Answer::save, true, true},
        {"save, the file dialog cancelled", Answer::saveCancelled, false, false},
        {"discard", Answer::discard, true, false},
        {"cancel", Answer::cancel, false, false},
        {"escape", Answer::escape, false, false},
    };
    // Each case gets a new lab and a new window, so the run count starts again and no answer
    // carries over. `fake` is declared before the window that uses its engine and is therefore
    // destroyed after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLab fake;
        LabWindow window(fake.Engine());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.Run();
        // Both halves are needed: the count shows that the lab was run, and `Measuring()` that the
        // window has finished with that run. The question below is about finished results.
        ASSERT_TRUE(Eventually([&] { return fake.runs == 1 && !window.Measuring(); }));
        // The file is named after the case, so a file saved by "save" cannot be taken for one left
        // by a later case that must save nothing.
        const QString path = dir.filePath(QString::fromUtf8(c.name) + QStringLiteral(".json"));
        // The key press has to return with the question still open. A box shown with a blocking
        // `exec()` would hold the test at this line, since the answer is only given further down.
        QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
        QMessageBox* box = Shown<QMessageBox>(window, "save question");
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), QStringLiteral("The results of this run are not saved.\nSave them before closing?"));
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Save));
        EXPECT_TRUE(window.isVisible()) << "nothing is closed before the answer";
        switch (c.answer) {
        // Both answers press Save and reach the same file dialog; they part only there. Cancelling
        // that dialog has to count as cancelling the close, not as discarding the results.
        case Answer::save:
        case Answer::saveCancelled: {
            box->button(QMessageBox::Save)->click();
            QFileDialog* dialog = Shown<QFileDialog>(window, "Save Results");
            ASSERT_TRUE(dialog);
            if (c.answer == Answer::save) {
                ChooseFile(*dialog, path);
            } else {
                dialog->reject();
            }
            break;
        }
        case Answer::discard: box->button(QMessageBox::Discard)->click(); break;
        case Answer::cancel: box->button(QMessageBox::Cancel)->click(); break;
        case Answer::escape: QTest::keyClick(box, Qt::Key_Escape); break;
        }
        // A closed window can be waited for directly. One that stays open was visible all along,
        // so waiting for that would prove nothing; the sign that the answer has been dealt with is
        // that the question and the file dialog no longer exist as children.
        if (c.closed) {
            EXPECT_TRUE(Eventually([&] { return !window.isVisible(); }));
        } else {
            EXPECT_TRUE(Eventually([&] { return !window.findChild<QMessageBox*>() && !window.findChild<QFileDialog*>(); }));
        }
        // A close that was merely put off would come after the dialogs are gone. These 50 ms of
        // events let it happen before the window's visibility is checked.
        QTest::qWait(50);
        EXPECT_EQ(window.isVisible(), !c.closed);
        EXPECT_EQ(QFile::exists(path), c.saved);
        if (c.saved) {
            // The file must hold results: an empty file left by a save that failed midway would
            // pass the check that it exists.
            EXPECT_NE(ReadAll(path).find("\"kernels\""), std::string::npos);
        }
    }
}

// Results saved, opened from a file or none at all: the window just closes.
TEST(LabWindowClose, ResultsSavedOrOpenedCloseWithoutAQuestion)
{
    NoSettingsKept noSettings;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString saved = dir.filePath(QStringLiteral("saved.json"));
    for (const char* how : {"none", "saved", "opened", "opened after a run"}) {
        SCOPED_TRACE(how);
        FakeLab fake;
        LabWindow window(fake.Engine());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The lab is run for "saved" and "opened after a run" only. In the latter the measured
        // results are never saved, but the opened file takes their place, so nothing is left to
        // ask about.
        if (std::string(how) != "none" && std::string(how) != "opened") {
            window.Run();
            ASSERT_TRUE(Eventually([&] { return fake.runs == 1 && !window.Measuring(); }));
        }
        if (std::string(how) == "saved") {
            ASSERT_TRUE(window.SaveResults(saved));
        }
        // The prefix covers both "opened" and "opened after a run". The file is written anew for
        // each, so neither depends on the "saved" case having come first.
        if (std::string(how).starts_with("opened")) {
            WriteAll(saved, lab::ToJson(fake.results));
            ASSERT_TRUE(Opened(window, saved));
        }
        // Nothing is waited for here: with no question to ask, `close()` must hide the window
        // before it returns. A question would leave the window visible and a message box among its
        // children.
        window.close();
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(window.findChild<QMessageBox*>());
    }
}

// A second window starts as the first was left: its size, its dividers,
// the tab shown, and the folder of each kind of file dialog.
TEST(LabWindowSettings, ASecondWindowStartsAsTheFirstWasLeft)
{
    NoSettingsKept noSettings;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Three separate folders, one for each kind of file, so that a folder remembered for the wrong
    // kind shows up as a wrong path.
    for (const char* folder : {"runs", "pictures", "tables"})
        ASSERT_TRUE(QDir(dir.path()).mkpath(QString::fromUtf8(folder)));
    const QString runs = dir.filePath(QStringLiteral("runs")), pictures = dir.filePath(QStringLiteral("pictures")),
                  tables = dir.filePath(QStringLiteral("tables"));
    // The text is matched with its "&" and dots as the menu has them. A command that is not found
    // triggers nothing, and the failure then shows where its dialog is waited for.
    const auto trigger = [](LabWindow& w, const char* command) {
        for (QAction* a : w.findChildren<QAction*>())
            if (a->text() == QString::fromUtf8(command))
                a->trigger();
    };
    FakeLab fake;
    WriteAll(runs + QStringLiteral("/run.json"), lab::ToJson(fake.results));
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    ASSERT_TRUE(picture.save(pictures + QStringLiteral("/a.png")));
    // The cast on the last return is required: a lambda without a stated return type must deduce
    // the same type from each return, and a bare `nullptr` is of another type than `QSplitter*`.
    const auto splitter = [](LabWindow& w, const char* name) {
        for (QSplitter* s : w.findChildren<QSplitter*>())
            if (s->accessibleName() == QString::fromUtf8(name))
                return s;
        return static_cast<QSplitter*>(nullptr);
    };
    const auto tab = [](LabWindow& w) {
        auto* tabs = w.findChild<QTabWidget*>(QStringLiteral("charts"));
        return TabName(tabs->tabText(tabs->currentIndex()));
    };
    // These outlive the first window, which is gone by the time the second one is compared with
    // them.
    QList<int> lab, views;
    {
        // The block ends the first window's life before the second is built, so whatever the
        // second knows must come from what was kept and not from a window still alive.
        LabWindow first(fake.Engine());
        first.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
        // A size other than the 1280 by 800 of a first start, or the check on the second window
        // could pass with nothing kept. It is set before the dividers because resizing a splitter
        // shares its space out again.
        first.resize(1000, 700);
        // QSplitter treats these numbers as proportions when they do not add up to the space it
        // has. That is why the resulting sizes are read back later and the second window is not
        // held to 300 and 700.
        splitter(first, "Lab")->setSizes({300, 700});
        splitter(first, "Results views")->setSizes({250, 400});
        auto* tabs = first.findChild<QTabWidget*>(QStringLiteral("charts"));
        tabs->setCurrentIndex(TabIndex(tabs, "Instructions"));
        ASSERT_TRUE(first.findChild<lab::InputsPanel*>()->ChoosePicture(0, pictures + QStringLiteral("/a.png")));
        // A table exported to one folder, then a run opened from another.
        first.Run();
        ASSERT_TRUE(Eventually([&] { return fake.runs == 1 && !first.Measuring(); }));
        trigger(first, "Export &Table...");
        QFileDialog* exported = Shown<QFileDialog>(first, "Export Table");
        ASSERT_TRUE(exported);
        ChooseFile(*exported, tables + QStringLiteral("/table.csv"));
        // The table is written after the dialog has been accepted, so the file itself is waited
        // for before the next command is given.
        ASSERT_TRUE(Eventually([&] { return QFile::exists(tables + QStringLiteral("/table.csv")); }));
        trigger(first, "&Open Results...");
        QFileDialog* open = Shown<QFileDialog>(first, "Open Results");
        ASSERT_TRUE(open);
        ChooseFile(*open, runs + QStringLiteral("/run.json"));
        ASSERT_TRUE(Eventually([&] { return first.Shown() && !first.Reading(); }));
        QTest::qWait(20);
        // Read as late as possible, after the run and both dialogs: any change they made to the
        // layout is part of how the window is left.
        lab = splitter(first, "Lab")->sizes();
        views = splitter(first, "Results views")->sizes();
        // The results now shown came from a file, so closing asks nothing. Had the measured run
        // still been shown unsaved, the question would keep the window open and the next check
        // would fail.
        first.close();
        ASSERT_FALSE(first.isVisible());
    }
    LabWindow second(fake.Engine());
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    EXPECT_EQ(second.size(), QSize(1000, 700));
    EXPECT_EQ(splitter(second, "Lab")->sizes(), lab);
    EXPECT_EQ(splitter(second, "Results views")->sizes(), views);
    EXPECT_EQ(tab(second), QStringLiteral("Instructions"));
    EXPECT_EQ(second.findChild<lab::InputsPanel*>()->Folder(), pictures);
    // Each kind of file in its own folder, not only in the one a file dialog was last in.
    ASSERT_TRUE(Opened(second, runs + QStringLiteral("/run.json")));
    // The last file handled was in `runs`, so a single folder shared by all dialogs would send
    // Export Table there too. It must open in `tables`, where the first window exported.
    for (const auto& [command, folder] : {std::pair{"Export &Table...", tables}, std::pair{"&Open Results...", runs}}) {
        trigger(second, command);
        QFileDialog* dialog = nullptr;
        ASSERT_TRUE(Eventually([&] { return (dialog = second.findChild<QFileDialog*>()) && dialog->isVisible(); }));
        EXPECT_EQ(dialog->directory().absolutePath(), folder) << command;
        dialog->reject();
        // The rejected dialog must be gone before the next command, or `findChild` could return it
        // in place of the new one.
        ASSERT_TRUE(Eventually([&] { return !second.findChild<QFileDialog*>(); }));
    }
}

// What is kept that is not ours (values of another kind, a tab that is
// gone, a folder in the file's place) never stops the window from starting:
// it starts as on a first start.
TEST(LabWindowSettings, WhatCannotBeUsedIsPassedOver)
{
    const struct {
        const char* name;
        const char* file;  // the settings file's text; null: a folder in its place
    } cases[] = {
        {"values of another kind", "[window]\ngeometry=not a geometry\ntab=@Variant(\\0\\0\\0\\x7f)\n"
                                    "[splitters]\nLab=@ByteArray(\\xff\\xff\\xff)\n"
                                    "[folders]\nresults=/no/such/folder\npictures=42\n"},
        {"a tab that is not there", "[window]\ntab=Sweep\n"},
        {"bytes that are no settings", "\x01\x02[[[\n=\n\xff\xfe\n"},
        {"a folder in its place", nullptr},
        {"a named pipe in its place", "fifo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NoSettingsKept noSettings;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(LabSettingsPath()).path()));
        // "fifo" is a mark for a named pipe and not text to be written. The null test comes first
        // because a std::string cannot be built from a null pointer.
        const bool fifo = c.file && std::string(c.file) == "fifo";
        // Opening a pipe for reading blocks until something opens it for writing, and nothing here
        // does. A window that simply opened it would hang the test and not fail a check.
        if (fifo)
            ASSERT_EQ(::mkfifo(QFile::encodeName(LabSettingsPath()).constData(), 0600), 0);  // would hold up a reader
        else if (c.file)
            WriteAll(LabSettingsPath(), c.file);
        else
            ASSERT_TRUE(QDir().mkpath(LabSettingsPath()));
        FakeLab fake;
        LabWindow window(fake.Engine());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The size of a first start. It also shows that the unusable geometry of the first case
        // was dropped and not partly applied.
        EXPECT_EQ(window.size(), QSize(1280, 800));
        auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("charts"));
        EXPECT_EQ(tabs->tabText(tabs->currentIndex()), QStringLiteral("&1 Time"));
        for (QAction* a : window.findChildren<QAction*>())
            if (a->text() == QStringLiteral("&Open Results..."))
                a->trigger();
        QFileDialog* dialog = Shown<QFileDialog>(window, "Open Results");
        ASSERT_TRUE(dialog);
        // Only the first case names this folder. It does not exist, so the dialog has to open
        // somewhere else.
        EXPECT_NE(dialog->directory().absolutePath(), QStringLiteral("/no/such/folder"));
        dialog->reject();
        window.close();
        EXPECT_FALSE(window.isVisible());
        // Checked after the close, since that is when a window may write its settings: the folder
        // or pipe in the way must not have been replaced by a file.
        if (!c.file) {
            EXPECT_TRUE(QFileInfo(LabSettingsPath()).isDir()) << "left as it was";
        }
        if (fifo) {
            EXPECT_FALSE(QFileInfo(LabSettingsPath()).isFile()) << "left as it was";
        }
    }
}

// Saves a run and opens it in a second window with a lab of its own, then compares both the
// results held and the cells shown. The second lab is never run, so what that window shows can
// only come from the file.
TEST_F(LabWindowTest, SavedResultsOpenAsTheyWereWithTheirSamples)
{
    RunToEnd();
    ASSERT_TRUE(window.SaveResults(Path("run.json")));
    EXPECT_TRUE(lab::FromJson(ReadAll(Path("run.json"))).results.samplesIncluded);

    FakeLab other;
    LabWindow second(other.Engine());
    ASSERT_TRUE(Opened(second, Path("run.json")));
    ASSERT_TRUE(second.Shown());
    // The saved file says that its samples are included, as checked above. The flag is set on the
    // copy so that the comparison turns on the results themselves.
    LabResults expected = fake.results;
    expected.samplesIncluded = true;
    std::string why;
    EXPECT_TRUE(lab_sample::SameResults(*second.Shown(), expected, why)) << why;
    EXPECT_EQ(Cells(second), Cells(window));
}

// Each bad file is tried with both Open and Compare. The expected reason is taken from `FromJson`
// on the same text, so the message must pass on what the parser says, while the table and the
// absence of a comparison stay as they were.
TEST_F(LabWindowTest, AFileThatIsNotAWholeRunOfOursIsRefusedAndNothingChanges)
{
    RunToEnd();
    ASSERT_TRUE(window.SaveResults(Path("good.json")));
    const std::string good = ReadAll(Path("good.json"));
    std::string otherVersion = good;
    // The key is built from the current schema version so that it is found in whatever `ToJson`
    // writes today. The 7 put in its place must differ from that version; if the two ever met, the
    // text would be valid and the check for a non-empty reason would stop the test.
    const std::string key = "\"schema_version\": " + std::to_string(lab::kResultsSchemaVersion);
    ASSERT_NE(otherVersion.find(key), std::string::npos);
    otherVersion.replace(otherVersion.find(key), key.size(), "\"schema_version\": 7");
    struct Case {
        const char* name;
        std::string text;
    };
    const std::string samples = "\"samples\": [\n";
    // The insertion below relies on this text being found, line break included, so a change in how
    // the JSON is laid out stops the test here. Inserted right after the bracket, -1 becomes the
    // first sample, which is why the error names `samples[0]`.
    ASSERT_NE(good.find(samples), std::string::npos);
    std::string negative = good;
    negative.insert(negative.find(samples) + samples.size(), "-1, ");
    const Case cases[] = {
        {"other.json", "{\"format\": \"someone-else\", \"rows\": []}"},
        {"version.json", otherVersion},
        {"truncated.json", good.substr(0, good.size() / 2)},
        {"empty.json", ""},
        {"negative.json", negative},
    };
    std::vector<QStringList> before = Cells(window);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(Path(c.name), c.text);
        const std::string reason = lab::FromJson(c.text).error;
        ASSERT_FALSE(reason.empty());
        EXPECT_FALSE(Opened(window, Path(c.name)));
        // The box is closed as its text is read, so the one read after the next file belongs to
        // that file.
        const QString message = TextOfMessageBoxAndClose(window);
        EXPECT_TRUE(message.contains(Path(c.name))) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromStdString(reason))) << message.toStdString();
        EXPECT_EQ(Cells(window), before);
        EXPECT_FALSE(Compared(window, Path(c.name)));
        TextOfMessageBoxAndClose(window);
        EXPECT_FALSE(window.ShownComparison());
    }
    ASSERT_NE(lab::FromJson(negative).error.find("samples[0] is -1, not a time"), std::string::npos);
    // Nothing ever writes to this pipe, so it has to be refused for its type: reading it would
    // wait without end.
    ASSERT_EQ(::mkfifo(Path("pipe.json").toLocal8Bit().constData(), 0600), 0);
    const struct {
        const char* name;
        const char* reason;
    } unreadable[] = {{"missing.json", "No such file or directory"}, {"pipe.json", "not a regular file"}};
    for (const auto& c : unreadable) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Opened(window, Path(c.name)));
        EXPECT_EQ(TextOfMessageBoxAndClose(window), QStringLiteral("Cannot open \"%1\": %2.").arg(Path(c.name), c.reason));
        EXPECT_EQ(Cells(window), before);
    }
}

// Open Results and Compare With read a file and rank its samples on a thread
// of their own: the window's events go on meanwhile, and nothing that would
// change what is shown (a run, another file) can begin before it ends.
TEST_F(LabWindowTest, AFileIsReadAndComparedOffTheGuiThread)
{
    RunToEnd();
    WriteAll(Path("large.json"), WithManySamples(fake.results, 3'000'000));
    // Opening comes first on purpose. It makes the large file the results shown, so the second
    // pass compares three million samples with as many.
    for (const bool compare : {false, true}) {
        SCOPED_TRACE(compare ? "Compare With" : "Open Results");
        ASSERT_TRUE(compare ? window.CompareWith(Path("large.json")) : window.OpenResults(Path("large.json")));
        EXPECT_TRUE(window.Reading());
        bool ranWhileReading = false;
        // A zero timer fires on the next turn of the event loop, which comes inside `qWaitFor`
        // below. It records whether the read was still going on then; a read done on the GUI
        // thread would be over before any event was handled.
        QTimer::singleShot(0, &window, [&] { ranWhileReading = window.Reading(); });
        EXPECT_FALSE(Named<QPushButton>("Run")->isEnabled());
        EXPECT_FALSE(window.OpenResults(Path("large.json"))) << "one file at a time";
        // The limit is raised to a minute because a file of this size may take longer than the
        // five seconds `qWaitFor` allows by default.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Reading(); }, 60000));
        EXPECT_TRUE(ranWhileReading);
        EXPECT_TRUE(Named<QPushButton>("Run")->isEnabled());
        if (compare) {
            ASSERT_TRUE(window.ShownComparison());
            EXPECT_EQ(StatusText(window), QStringLiteral("Compared with %1.").arg(Path("large.json")));
        } else {
            ASSERT_TRUE(window.Shown());
            // The count tells the opened file from the run made at the start, which was shown
            // until the read ended.
            EXPECT_GT(window.Shown()->kernels[0].inputs[0].timing.samples.size(), 3'000'000u);
        }
    }
}

// A window closed while a file is read stops the read rather than waiting it
// out, and shows nothing of it.
TEST_F(LabWindowTest, ClosingWhileAFileIsReadStopsTheRead)
{
    // No run is made first, for two reasons: there are no unsaved results to raise a question at
    // the close, and `Shown()` is empty, so anything found in it at the end would have come from
    // the read.
    WriteAll(Path("large.json"), WithManySamples(fake.results, 3'000'000));
    ASSERT_TRUE(window.OpenResults(Path("large.json")));
    window.close();
    // Checked before any events are handled: the read has to be over by the time `close()`
    // returns.
    EXPECT_FALSE(window.Reading());
    // A result already posted to the window would be delivered by these two calls. Without them
    // the last check could pass while the result was still waiting in the queue.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.Shown()) << "the read was cancelled, not waited out";
}

// `--lab --compare FILE`: the baseline's own results are shown at once, with
// no comparison (with itself it could only say "same"); the first run is
// compared with it, and the lab is not asked to read the file again.
TEST_F(LabWindowTest, ABaselineFromTheCommandLineIsShownAndTheFirstRunComparedWithIt)
{
    LabResults saved = fake.results;
    saved.samplesIncluded = true;
    // Doubled times set the baseline apart from what the lab measures, so the samples checked
    // below can only be the baseline's.
    for (KernelResult& k : saved.kernels)
        for (double& s : k.timing.samples)
            s *= 2;
    const auto baseline = std::make_shared<const LabResults>(saved);
    FakeLab other;
    lab::LabOptions options;
    // This test writes no file of that name. The baseline reaches the window as an object, and the
    // path serves as its name in the status line.
    options.compare = Path("baseline.json").toStdString();
    LabWindow second(other.Engine(), options);
    second.show();
    second.StartWithBaseline(baseline, Path("baseline.json"));
    ASSERT_TRUE(second.Shown());
    EXPECT_EQ(second.Shown()->kernels.size(), saved.kernels.size());
    EXPECT_EQ(second.Shown()->kernels[0].timing.samples, saved.kernels[0].timing.samples);
    EXPECT_FALSE(second.ShownComparison());
    EXPECT_TRUE(StatusText(second).contains(Path("baseline.json")));

    second.Run();
    ASSERT_TRUE(Eventually([&] { return other.runs == 1 && !second.Measuring(); }));
    ASSERT_TRUE(second.ShownComparison());
    // The new run is the first argument and the baseline the second; swapped, the verdicts would
    // be reversed. The comparisons are checked through their formatted text.
    EXPECT_EQ(lab::FormatComparison(*second.ShownComparison()), lab::FormatComparison(lab::Compare(other.results, saved)));
    EXPECT_TRUE(other.lastRequest.compare.empty()) << "the window holds the baseline";
}

// Checks a comparison from both sides: against a baseline twice as slow, then with a run slower
// than that baseline. A sample of 10 gives a baseline of 20, so the first verdict is "faster"; the
// next run gives 30 against the same 20, so it turns to "slower".
TEST_F(LabWindowTest, ABaselineShowsTheComparisonAndItsVerdicts)
{
    RunToEnd();
    LabResults baseline = fake.results;
    baseline.samplesIncluded = true;
    for (KernelResult& k : baseline.kernels)
        for (double& s : k.timing.samples)
            s *= 2;  // the baseline took twice as long: every kernel is faster now
    WriteAll(Path("baseline.json"), lab::ToJson(baseline));
    ASSERT_TRUE(Compared(window, Path("baseline.json")));
    ASSERT_TRUE(window.ShownComparison());
    const lab::Comparison expected = lab::Compare(*window.Shown(), baseline);
    // With no kernels to compare, the texts below could match while saying nothing.
    ASSERT_FALSE(expected.kernels.empty());
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("charts"));
    EXPECT_EQ(TabName(tabs->tabText(tabs->currentIndex())), QStringLiteral("Comparison"));
    // A tab of a QTabWidget can be hidden, so being current is not taken as proof that the reader
    // can see it.
    EXPECT_TRUE(tabs->isTabVisible(tabs->currentIndex()));
    const QString verdicts = window.findChild<QPlainTextEdit*>(QStringLiteral("verdicts"))->toPlainText();
    EXPECT_EQ(verdicts.toStdString(), lab::FormatComparison(expected));
    EXPECT_TRUE(verdicts.contains("faster"));

    // The next run is compared with the same baseline, as it ends.
    for (KernelResult& k : fake.results.kernels)
        for (double& s : k.timing.samples)
            s *= 3;  // now slower than the baseline
    // The lab's results are changed before this run and the baseline is not given again: the
    // window must have kept it from the first comparison.
    RunToEnd();
    ASSERT_TRUE(window.ShownComparison());
    EXPECT_EQ(lab::FormatComparison(*window.ShownComparison()), lab::FormatComparison(lab::Compare(fake.results, baseline)));
    EXPECT_TRUE(window.findChild<QPlainTextEdit*>(QStringLiteral("verdicts"))->toPlainText().contains("slower"));
}

// The file's extension picks the format of a table: .csv and .md are written, .gif is refused with
// a message naming the two. Each failed export must return false, say so in a box and leave
// nothing at the path.
TEST_F(LabWindowTest, ChartsAndTablesExportAndABadPlaceLeavesNoFile)
{
    RunToEnd();
    ASSERT_TRUE(window.ExportTable(Path("table.csv")));
    EXPECT_EQ(ReadAll(Path("table.csv")), lab::FormatCsv(*window.Shown()));
    ASSERT_TRUE(window.ExportTable(Path("table.md")));
    EXPECT_EQ(ReadAll(Path("table.md")), lab::FormatMarkdown(*window.Shown()));

    // The folder is never created, and the export must not create it either.
    const QString nowhere = Path("missing-folder/x.csv");
    EXPECT_FALSE(window.ExportTable(nowhere));
    EXPECT_TRUE(TextOfMessageBoxAndClose(window).contains(nowhere));
    EXPECT_FALSE(window.ExportTable(Path("table.gif")));
    EXPECT_TRUE(TextOfMessageBoxAndClose(window).contains(".csv or .md"));
    EXPECT_FALSE(QFile::exists(nowhere) || QFile::exists(Path("table.gif")));

    // This comes before the skip below, so a chart sent to a bad place is checked even in a build
    // that cannot write charts.
    EXPECT_FALSE(window.ExportChart(Path("missing-folder/chart.png")));
    EXPECT_TRUE(TextOfMessageBoxAndClose(window).contains(Path("missing-folder/chart.png")));
    EXPECT_FALSE(QFile::exists(Path("missing-folder/chart.png")));

    std::string why;
    QChart probe;
    // A small empty chart finds out whether this build can write charts at all. Without that
    // ability the rest is skipped with the reason given, so a failure of the window's own export
    // is not confused with it.
    if (!lab::WriteChartFile(&probe, Path("probe.png").toStdString(), QSize(40, 30), why))
        GTEST_SKIP() << "charts are not written to files in this build: " << why;
    ASSERT_TRUE(window.ExportChart(Path("chart.png")));
    const QImage image(Path("chart.png"));
    // The picture is read back from disk. A file that cannot be decoded gives a null image of size
    // 0 by 0, so this one check covers both the content and the size.
    EXPECT_EQ(image.size(), QSize(1200, 700));
}

}  // namespace
