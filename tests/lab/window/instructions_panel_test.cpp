// The Instructions panel lists a subject's code with the hot loop marked and
// says where that loop lies in its line, or why there is nothing to list.

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lab/inspect/routine.h"
#include "lab/kernels/placed_loops.h"
#include "lab/window/instructions_panel.h"
#include "tests/lab/window/instructions_listing.h"

namespace {

// An engine whose code is a table: the lab's loops built at chosen offsets,
// and the spans that have nothing to list.
lab::Engine FakeEngine()
{
    lab::Engine engine;
    engine.code = [](const std::string& subject) -> lab::CodeSpan {
        static const std::map<std::string, std::pair<LoopKind, int>> loops = {
            {"byte at 0", {LoopKind::Byte, 0}},   {"byte at 48", {LoopKind::Byte, 48}},
            {"byte at 63", {LoopKind::Byte, 63}}, {"mmx at 16", {LoopKind::Mmx, 16}},
        };
        if (subject == "copy")
            return {nullptr, 0, "memcpy of the C library"};
        if (subject == "no length")
            return {reinterpret_cast<const void*>(LoopAt(LoopKind::Byte, 0)), 0, ""};
        if (subject == "no name") {  // as the call-frame table of a stripped program gives it
            const auto routine = lab::RoutineAt(reinterpret_cast<const void*>(LoopAt(LoopKind::Byte, 48)));
            return routine ? lab::CodeSpan{routine->start, routine->size, ""} : lab::CodeSpan{};
        }
        const auto it = loops.find(subject);
        if (it == loops.end())
            return {};
        const auto routine = lab::RoutineAt(reinterpret_cast<const void*>(LoopAt(it->second.first, it->second.second)));
        return routine ? lab::CodeSpan{routine->start, routine->size, routine->name} : lab::CodeSpan{};
    };
    return engine;
}

class InstructionsPanelTest : public testing::Test {
protected:
    void SetUp() override
    {
        panel = std::make_unique<lab::InstructionsPanel>(FakeEngine());
        panel->resize(900, 600);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        header = FindNamed<QLabel>("Hot loop");
        listing = FindNamed<QPlainTextEdit>("Instructions");
        ASSERT_TRUE(header && listing);
    }

    template <typename W>
    W* FindNamed(const QString& name)
    {
        return testing_support::FindNamed<W>(panel.get(), name);
    }

    std::vector<int> MarkedLines() const { return testing_support::LoopLines(listing); }

    std::vector<int> ShadedLines() const
    {
        std::vector<int> lines;
        for (const QTextEdit::ExtraSelection& s : listing->extraSelections())
            lines.push_back(s.cursor.blockNumber());
        return lines;
    }

    std::unique_ptr<lab::InstructionsPanel> panel;
    QLabel* header = nullptr;
    QPlainTextEdit* listing = nullptr;
};

TEST_F(InstructionsPanelTest, ListsTheLoopAndSaysWhereItIsInItsLine)
{
    const struct {
        const char* subject;
        const char* says;
        std::size_t loopInstructions;
    } cases[] = {
        {"byte at 0", "offset 0 in its 64-byte line (starts a line)", 9},
        {"byte at 48", "offset 48 in its 64-byte line", 9},
        {"byte at 63", "offset 63 in its 64-byte line: the loop's first instruction straddles a line", 9},
        {"mmx at 16", "offset 16 in its 64-byte line", 8},
    };
    for (const auto& c : cases) {
        panel->ShowSubject(c.subject);
        const QString text = header->text();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << c.subject << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("ByteLoop<")) || text.contains(QStringLiteral("MmxLoop<"))) << text.toStdString();
        const std::vector<int> marked = MarkedLines();
        ASSERT_EQ(marked.size(), c.loopInstructions) << c.subject;
        EXPECT_EQ(marked.back() - marked.front() + 1, static_cast<int>(marked.size())) << "one run of lines";
        EXPECT_EQ(ShadedLines(), marked) << c.subject;
        // The loop's first line has its address and offset as the header gives them.
        const QString first = listing->document()->findBlockByNumber(marked.front()).text();
        const int offset = QString::fromUtf8(c.says).section(' ', 1, 1).toInt();
        EXPECT_TRUE(first.contains(QStringLiteral("+%1").arg(offset, 2, 10, QLatin1Char('0')))) << first.toStdString();
    }
    EXPECT_TRUE(listing->isReadOnly());
}

// The listing reads in columns: every character of it is as wide as every
// other in the font the listing is drawn in, whatever fonts are installed
// and whatever the font says of itself (Noto Sans Mono is not fixed-pitch to
// Qt, and fontconfig may give a proportional family for monospace).
TEST_F(InstructionsPanelTest, EveryCharacterOfTheListingIsEquallyWide)
{
    panel->ShowSubject("mmx at 16");
    const QString text = listing->toPlainText();
    ASSERT_FALSE(text.isEmpty());
    const QFontMetrics metrics(listing->font());
    std::map<int, QString> byWidth;
    for (const QChar c : text)
        if (c != QLatin1Char('\n') && !byWidth[metrics.horizontalAdvance(c)].contains(c))
            byWidth[metrics.horizontalAdvance(c)] += c;
    std::string widths;
    for (const auto& [width, chars] : byWidth)
        widths += std::to_string(width) + " px: " + chars.toStdString() + "\n";
    EXPECT_EQ(byWidth.size(), 1u) << QFontInfo(listing->font()).family().toStdString() << "\n" << widths;
}

TEST_F(InstructionsPanelTest, SaysWhyThereIsNothingToList)
{
    const struct {
        const char* subject;
        const char* says;
    } cases[] = {
        {"copy", "copy has no code of its own in this program: it runs memcpy of the C library."},
        {"nothing", "nothing: this build has no machine code to show for it."},
        {"no length", "no length: neither a symbol nor the call-frame table gives the length of its routine at 0x"},
    };
    for (const auto& c : cases) {
        panel->ShowSubject("byte at 48");  // what was shown before goes
        panel->ShowSubject(c.subject);
        EXPECT_TRUE(header->text().startsWith(QString::fromUtf8(c.says))) << header->text().toStdString();
        EXPECT_EQ(listing->toPlainText(), QString());
        EXPECT_TRUE(listing->extraSelections().isEmpty()) << c.subject;
    }
}

// A routine known by its extent alone is listed under its address.
TEST_F(InstructionsPanelTest, ListsARoutineWithNoNameUnderItsAddress)
{
    const auto routine = lab::RoutineAt(reinterpret_cast<const void*>(LoopAt(LoopKind::Byte, 48)));
    ASSERT_TRUE(routine);
    panel->ShowSubject("no name");
    const QString text = header->text();
    const QString expected = QStringLiteral("no name: the routine at 0x%1 (the program keeps no name for it), %2 bytes\n")
                                 .arg(reinterpret_cast<quintptr>(routine->start), 0, 16)
                                 .arg(routine->size);
    EXPECT_TRUE(text.startsWith(expected)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("offset 48 in its 64-byte line"))) << text.toStdString();
    EXPECT_EQ(MarkedLines().size(), 9u);
}

// The loop's lines are shaded where a reader sees them, and in view.
TEST_F(InstructionsPanelTest, ShadesTheLoopOnScreen)
{
    panel->ShowSubject("byte at 48");
    const std::vector<int> marked = MarkedLines();
    ASSERT_FALSE(marked.empty());
    // The header grows to its two lines once the layout has run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return header->height() >= header->heightForWidth(header->width()); }));
    const QImage shot = panel->grab().toImage();
    if (const QByteArray folder = qgetenv("QUORVEX_TEST_SHOTS"); !folder.isEmpty())
        shot.save(QString::fromLocal8Bit(folder) + QStringLiteral("/instructions_panel.png"));
    QWidget* viewport = listing->viewport();
    const QImage view = viewport->grab().toImage();
    const auto backgroundAt = [&](int line) {
        const QRect r = listing->cursorRect(QTextCursor(listing->document()->findBlockByNumber(line)));
        return view.pixelColor(view.width() - 4, r.center().y());
    };
    ASSERT_GT(marked.front(), 0);
    const QColor plain = backgroundAt(marked.front() - 1), shaded = backgroundAt(marked.front());
    EXPECT_NE(plain, shaded);
    EXPECT_EQ(backgroundAt(marked.back()), shaded);
    EXPECT_EQ(backgroundAt(marked.back() + 1), plain);
}

// A panel too short for the whole routine starts with the loop in view.
TEST_F(InstructionsPanelTest, ScrollsToTheLoop)
{
    panel->resize(900, 160);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listing->viewport()->height() < 140; }));
    panel->ShowSubject("byte at 48");
    ASSERT_TRUE(QTest::qWaitFor([&] { return header->height() >= header->heightForWidth(header->width()); }));
    const std::vector<int> marked = MarkedLines();
    ASSERT_FALSE(marked.empty());
    const QRect loopTop = listing->cursorRect(QTextCursor(listing->document()->findBlockByNumber(marked.front())));
    EXPECT_TRUE(listing->viewport()->rect().contains(loopTop.center())) << loopTop.y();
    EXPECT_GT(listing->verticalScrollBar()->value(), 0);
}

}  // namespace
