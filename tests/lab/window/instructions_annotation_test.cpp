// The Instructions panel annotates the hot loop with the model's figures,
// shades the chain that limits it apart, and says in its header what the
// model predicts; a model that failed, or does not fit the listing's lines,
// leaves the listing as it is. The models here are planted: they run on the
// panel's thread for the model, and can be held there until released.

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lab/inspect/routine.h"
#include "lab/kernels/placed_loops.h"
#include "lab/window/instructions_panel.h"
#include "tests/lab/window/instructions_listing.h"

namespace {

// The lab's two loops, each at an offset of its own in its line: what the
// planted model tells them apart by.
lab::CodeSpan CodeOf(const std::string& subject)
{
    static const std::map<std::string, std::pair<LoopKind, int>> loops = {{"byte at 48", {LoopKind::Byte, 48}},
                                                                         {"mmx at 16", {LoopKind::Mmx, 16}}};
    const auto it = loops.find(subject);
    if (it == loops.end())
        return {};
    const auto routine = lab::RoutineAt(reinterpret_cast<const void*>(LoopAt(it->second.first, it->second.second)));
    return routine ? lab::CodeSpan{routine->start, routine->size, routine->name} : lab::CodeSpan{};
}

// The units of instruction i % 4, and how the panel writes them: numbered
// units of a kind together, groups named with two digits as they are.
const std::vector<std::string> kUnits[] = {{"Zn4FP45"},
                                           {"Zn4ALU0", "Zn4ALU1", "Zn4ALU2", "Zn4ALU3"},
                                           {"Zn4AGU0", "Zn4LSU", "Zn4Load"},
                                           {"Zn4FP0", "Zn4FP2", "Zn4FP45", "Zn4FP47"}};
const char* const kUnitsWritten[] = {"Zn4FP45", "Zn4ALU0-3", "Zn4AGU0 Zn4LSU Zn4Load", "Zn4FP0,2 Zn4FP45 Zn4FP47"};

// A model whose figures say which loop they are of: instruction i of the
// loop at offset k in its line has a latency of k + i.
lab::LoopModel FiguresOf(const lab::Disassembly& d)
{
    const int offset = d.loop->lineOffset;
    lab::LoopModel m;
    m.version = "19.1.7";
    m.processor = "znver5";
    m.model = "znver4";
    m.fallback = "LLVM 19.1.7 has no scheduling model of its own for znver5 and uses its znver4 model";
    m.cyclesPerIteration = 1 + offset / 100.0;
    for (std::size_t i = 0; i <= d.loop->last - d.loop->first; ++i) {
        lab::ModelledInstruction in;
        in.latency = offset + static_cast<int>(i);
        in.throughput = 0.25 * static_cast<double>(i + 1);
        for (const std::string& unit : kUnits[i % 4])
            in.resources.push_back({unit, 1, 0.5});
        m.instructions.push_back(in);
    }
    m.limit.kind = lab::LoopLimit::Kind::chain;
    m.limit.chain = {1, 3, 4};
    m.limit.cycles = m.cyclesPerIteration;
    m.limit.phrase = "a chain of 3 dependent instructions, " + std::to_string(offset) + " cycles";
    return m;
}

// The planted model: FiguresOf, changed by `change`; a loop whose offset is
// held waits in it until released.
struct Planted {
    std::function<void(lab::LoopModel&)> change;
    std::mutex mutex;
    std::condition_variable released;
    std::set<int> held;
    std::vector<int> asked;  // the offsets of the loops it was asked for, in order
    std::set<std::thread::id> threads;

    lab::LoopModel operator()(const lab::Disassembly& d)
    {
        std::unique_lock lock(mutex);
        asked.push_back(d.loop->lineOffset);
        threads.insert(std::this_thread::get_id());
        released.wait(lock, [&] { return !held.count(d.loop->lineOffset); });
        lab::LoopModel m = FiguresOf(d);
        if (change)
            change(m);
        return m;
    }
    void Release(int offset)
    {
        std::lock_guard lock(mutex);
        held.erase(offset);
        released.notify_all();
    }
    std::size_t Asked()
    {
        std::lock_guard lock(mutex);
        return asked.size();
    }
};

class InstructionsAnnotationTest : public testing::Test {
protected:
    void Open(bool withModel = true)
    {
        lab::Engine engine;
        engine.code = CodeOf;
        if (withModel)
            engine.model = [planted = planted](const lab::Disassembly& d) { return (*planted)(d); };
        panel = std::make_unique<lab::InstructionsPanel>(engine);
        panel->resize(1300, 600);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        header = FindNamed<QLabel>("Hot loop");
        legend = FindNamed<QLabel>("Shades");
        listing = FindNamed<QPlainTextEdit>("Instructions");
        ASSERT_TRUE(header && legend && listing);
    }
    void TearDown() override
    {
        {  // a model still held would keep the panel's thread from ending
            std::lock_guard lock(planted->mutex);
            planted->held.clear();
            planted->released.notify_all();
        }
        panel.reset();
    }

    template <typename W>
    W* FindNamed(const QString& name)
    {
        return testing_support::FindNamed<W>(panel.get(), name);
    }

    // The listing's lines of the loop (marked "> ").
    std::vector<int> LoopLines() const { return testing_support::LoopLines(listing); }
    QString Line(int i) const { return listing->document()->findBlockByNumber(i).text(); }
    // The shade of each line shaded, by its line.
    std::map<int, std::string> Shades() const
    {
        std::map<int, std::string> shades;
        for (const QTextEdit::ExtraSelection& s : listing->extraSelections())
            shades[s.cursor.blockNumber()] = s.format.background().color().name(QColor::HexArgb).toStdString();
        return shades;
    }
    bool Annotated() const { return header->text().contains(QStringLiteral("Predicted by")); }
    bool WaitForModel()
    {
        return QTest::qWaitFor([&] { return !header->text().contains(QStringLiteral("is being made")); });
    }

    std::shared_ptr<Planted> planted = std::make_shared<Planted>();
    std::unique_ptr<lab::InstructionsPanel> panel;
    QLabel* header = nullptr;
    QLabel* legend = nullptr;
    QPlainTextEdit* listing = nullptr;
};

// Each of the loop's lines gets its instruction's latency, throughput and
// units in aligned columns; the chain's lines are shaded apart from the rest
// of the loop's when the loop is limited by a chain; the header gives the
// prediction, the limit and the processor model.
TEST_F(InstructionsAnnotationTest, AnnotatesTheLoopAndShadesTheChain)
{
    const struct {
        const char* limit;
        std::function<void(lab::LoopModel&)> change;
        std::set<int> chain;  // indices into the loop
        const char* also;     // a line more of the header
    } cases[] = {
        {"a chain of 3 dependent instructions, 48 cycles", nullptr, {1, 3, 4}, ""},
        {"Zn4FP45 (2 units), busy 1.50 cycles an iteration",
         [](lab::LoopModel& m) {
             m.limit.kind = lab::LoopLimit::Kind::resource;
             m.limit.phrase = "Zn4FP45 (2 units), busy 1.50 cycles an iteration";
         },
         {},
         ""},
        // LLVM's decoder read as many instructions as the listing has lines.
        {"a chain of 3 dependent instructions, 48 cycles", [](lab::LoopModel& m) { m.decodedByLlvm = true; }, {1, 3, 4},
         "\nThe model was given the loop as LLVM's own decoder read its bytes (Capstone does not know some of them)."},
    };
    Open();
    for (const auto& c : cases) {
        planted->change = c.change;
        panel->ShowSubject("byte at 48");
        const QString plain = listing->toPlainText();
        ASSERT_TRUE(WaitForModel()) << header->text().toStdString();
        const QString text = header->text();
        for (const char* says : {"Predicted by llvm-mca (LLVM 19.1.7) with its znver4 model: 1.48 cycles an iteration",
                                 "LLVM 19.1.7 has no scheduling model of its own for znver5 and uses its znver4 model"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(says))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("limited by ") + QString::fromUtf8(c.limit))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.also))) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("decoder")), *c.also != '\0') << text.toStdString();

        const std::vector<int> loop = LoopLines();
        ASSERT_EQ(loop.size(), 9u);
        static const QRegularExpression annotation(QStringLiteral("^(.*\\S)( {2,})lat +(\\d+)  rthr +([\\d.]+)  (.+)$"));
        qsizetype column = -1;
        for (std::size_t i = 0; i < loop.size(); ++i) {
            const QRegularExpressionMatch m = annotation.match(Line(loop[i]));
            ASSERT_TRUE(m.hasMatch()) << Line(loop[i]).toStdString();
            EXPECT_EQ(m.captured(3).toInt(), 48 + static_cast<int>(i));
            EXPECT_EQ(m.captured(4).toStdString(), QString::number(0.25 * static_cast<double>(i + 1), 'f', 2).toStdString());
            EXPECT_EQ(m.captured(5).toStdString(), kUnitsWritten[i % 4]);
            if (column < 0)
                column = m.capturedStart(3) - 4;
            EXPECT_EQ(Line(loop[i]).indexOf(QStringLiteral("lat ")), column) << "in one column: " << i;
            EXPECT_EQ(m.captured(1).toStdString(), plain.split('\n')[loop[i]].toStdString()) << "the line itself is kept";
        }
        // The lines outside the loop are as they were.
        const QStringList before = plain.split('\n'), after = listing->toPlainText().split('\n');
        ASSERT_EQ(before.size(), after.size());
        for (int i = 0; i < before.size(); ++i)
            EXPECT_TRUE((i >= loop.front() && i <= loop.back()) || after[i] == before[i]) << after[i].toStdString();

        const std::map<int, std::string> shades = Shades();
        ASSERT_EQ(shades.size(), loop.size());
        const std::string loopShade = shades.at(loop[0]);
        for (std::size_t i = 0; i < loop.size(); ++i)
            EXPECT_EQ(shades.at(loop[i]) != loopShade, c.chain.count(static_cast<int>(i)) == 1) << i;
        EXPECT_TRUE(legend->isVisible());
        EXPECT_TRUE(legend->text().contains(QStringLiteral("the hot loop")));
        EXPECT_EQ(legend->text().contains(QStringLiteral("the chain of dependent instructions")), !c.chain.empty());
    }
    EXPECT_FALSE(planted->threads.count(std::this_thread::get_id())) << "the model ran on the GUI thread";
}

// On screen the chain's lines, the loop's other lines and the rest differ,
// and the legend's swatches are the colours the lines are drawn in.
TEST_F(InstructionsAnnotationTest, TheLegendsShadesAreTheLinesOwn)
{
    Open();
    panel->ShowSubject("byte at 48");
    ASSERT_TRUE(WaitForModel());
    ASSERT_TRUE(QTest::qWaitFor([&] { return legend->isVisible() && legend->height() >= legend->heightForWidth(legend->width()); }));
    const QImage shot = panel->grab().toImage();
    if (const QByteArray folder = qgetenv("QUORVEX_TEST_SHOTS"); !folder.isEmpty())
        shot.save(QString::fromLocal8Bit(folder) + QStringLiteral("/instructions_panel_annotated.png"));
    const QImage view = listing->viewport()->grab().toImage();
    const auto backgroundAt = [&](int line) {
        const QRect r = listing->cursorRect(QTextCursor(listing->document()->findBlockByNumber(line)));
        return view.pixelColor(view.width() - 4, r.center().y());
    };
    const std::vector<int> loop = LoopLines();
    ASSERT_GT(loop.front(), 0);
    const QColor plain = backgroundAt(loop.front() - 1), loopShade = backgroundAt(loop[0]), chain = backgroundAt(loop[1]);
    EXPECT_NE(plain, loopShade);
    EXPECT_NE(plain, chain);
    EXPECT_NE(loopShade, chain);
    EXPECT_EQ(backgroundAt(loop[3]), chain);
    EXPECT_EQ(backgroundAt(loop[2]), loopShade);
    // The swatches in the legend's order: the loop's, then the chain's.
    QStringList swatches;
    static const QRegularExpression colour(QStringLiteral("background-color:(#[0-9a-f]{6})"));
    for (const QRegularExpressionMatch& m : colour.globalMatch(legend->text()))
        swatches << m.captured(1);
    EXPECT_EQ(swatches.join(' ').toStdString(), (loopShade.name() + ' ' + chain.name()).toStdString());
}

// No model, one that failed, and one that does not fit the listing's lines
// (LLVM's decoder read the bytes into other instructions) leave the listing
// and its shade as they were, the header saying why in a line.
TEST_F(InstructionsAnnotationTest, LeavesTheListingWithoutAModelThatFits)
{
    const struct {
        const char* name;
        bool withModel;
        std::function<void(lab::LoopModel&)> change;
        const char* says;  // the header's last line; none: no word of a model
    } cases[] = {
        {"failed", true,
         [](lab::LoopModel& m) {
             m = {};
             m.why = "llvm-mca-19: not found (the package llvm-19 has it)";
             m.analyserFailed = true;
         },
         "No model of the loop: llvm-mca-19: not found (the package llvm-19 has it)"},
        {"other instructions", true,
         [](lab::LoopModel& m) {
             m.decodedByLlvm = true;
             m.instructions.push_back(m.instructions.back());
         },
         "LLVM's own decoder read the loop's bytes (Capstone does not know some of them) as 10 instructions, "
         "not the listing's 9 lines: the lines are not annotated."},
        {"no model", false, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        planted->change = c.change;
        Open(c.withModel);
        panel->ShowSubject("byte at 48");
        const QString plain = listing->toPlainText();
        const std::map<int, std::string> shades = Shades();
        ASSERT_TRUE(WaitForModel()) << c.name;
        if (c.says) {
            EXPECT_EQ(header->text().split('\n').back().toStdString(), c.says) << c.name;
        } else {
            EXPECT_FALSE(header->text().contains(QStringLiteral("model"), Qt::CaseInsensitive))
                << header->text().toStdString();
        }
        EXPECT_EQ(listing->toPlainText().toStdString(), plain.toStdString()) << c.name;
        EXPECT_FALSE(plain.contains(QStringLiteral("rthr")));
        EXPECT_EQ(Shades(), shades) << c.name;
        std::set<std::string> colours;
        for (const auto& [line, shade] : Shades())
            colours.insert(shade);
        EXPECT_EQ(colours.size(), 1u) << c.name << ": the loop's shade alone";
        EXPECT_FALSE(legend->isVisible()) << c.name;
    }
}

// A model still being made for one subject when another is shown is
// dropped: the second's annotation is shown, never the first's.
TEST_F(InstructionsAnnotationTest, AModelOfASubjectNoLongerShownIsDropped)
{
    Open();
    planted->held = {16, 48};
    panel->ShowSubject("mmx at 16");
    ASSERT_TRUE(QTest::qWaitFor([&] { return planted->Asked() == 1; }));
    panel->ShowSubject("byte at 48");
    EXPECT_TRUE(header->text().contains(QStringLiteral("is being made"))) << header->text().toStdString();
    const auto nothingOfTheFirst = [&] {
        return !header->text().contains(QStringLiteral("1.16 cycles")) &&
               !listing->toPlainText().contains(QStringLiteral("lat 16"));
    };
    planted->Release(16);
    // The second's model is asked for once the first's has come back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return planted->Asked() == 2; }));
    EXPECT_TRUE(nothingOfTheFirst()) << header->text().toStdString();
    EXPECT_FALSE(Annotated());
    planted->Release(48);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Annotated(); }));
    EXPECT_TRUE(header->text().contains(QStringLiteral("1.48 cycles an iteration"))) << header->text().toStdString();
    EXPECT_TRUE(nothingOfTheFirst());
    EXPECT_TRUE(Line(LoopLines().front()).contains(QRegularExpression(QStringLiteral("lat 48  rthr"))));
    EXPECT_EQ(planted->asked, (std::vector<int>{16, 48}));
}

}  // namespace
