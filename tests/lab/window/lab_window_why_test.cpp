// The explanation of the times in the window: the box that asks for it, the
// Why tab shown when the results have one, the sentence of the kernel
// selected or pointed at, the machine panel's yardsticks and the controls'
// mnemonics.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChartView>
#include <QCheckBox>
#include <QGroupBox>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QMap>
#include <QTableView>

#include <algorithm>

#include "lab/report/json.h"
#include "lab/report/sample_results.h"
#include "lab/window/machine_panel.h"
#include "lab_window_fixture.h"

namespace {

using namespace lab_window_test;

// The sample run with an explanation of each verdict, as the fake lab gives it.
LabResults Explained()
{
    LabResults r = lab_sample::ExplainedResults();
    r.samplesIncluded = false;
    return r;
}

TEST_F(LabWindowTest, TheExplainBoxAsksForTheExplanation)
{
    QCheckBox* box = Named<QCheckBox>("Explain");
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(window.Request().why);
    box->setChecked(true);
    EXPECT_TRUE(window.Request().why);
    RunToEnd();
    EXPECT_TRUE(fake.lastRequest.why);
    box->setChecked(false);
    RunToEnd();
    EXPECT_FALSE(fake.lastRequest.why);

    // `quorvex --lab --why` presets it.
    lab::LabOptions options;
    options.why = true;
    LabWindow preset(fake.Engine(), options);
    bool checked = false;
    for (QCheckBox* b : preset.findChildren<QCheckBox*>())
        if (b->accessibleName() == QStringLiteral("Explain"))
            checked = b->isChecked();
    EXPECT_TRUE(checked);
    EXPECT_TRUE(preset.Request().why);
}

// The tab comes with results that have an explanation, and goes with results
// that have none, run or opened; its chart is of the results shown.
TEST_F(LabWindowTest, TheWhyTabIsShownExactlyWhenTheResultsAreExplained)
{
    EXPECT_FALSE(VisibleTabs().contains("Why")) << "before any run";
    LabResults none = Explained();
    for (KernelResult& k : none.kernels)
        k.why.reset();
    const struct {
        const char* what;
        LabResults results;
        bool shown;
    } cases[] = {{"explained", Explained(), true}, {"not explained", none, false}, {"again", Explained(), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake.results = c.results;
        RunToEnd();
        EXPECT_EQ(VisibleTabs().contains("Why"), c.shown);
        WriteAll(Path("results.json"), lab::ToJson(c.results));
        ASSERT_TRUE(Opened(window, Path("results.json")));
        EXPECT_EQ(VisibleTabs().contains("Why"), c.shown) << "opened from a file";
    }
    ShowTab(QStringLiteral("Why"));
    QChart* chart = window.findChild<QChartView*>(QStringLiteral("Why chart"))->chart();
    ASSERT_TRUE(chart);
    const auto bars = chart->series().isEmpty() ? nullptr : qobject_cast<QHorizontalBarSeries*>(chart->series().front());
    ASSERT_TRUE(bars);
    EXPECT_EQ(bars->barSets().front()->count(), 5) << "a bar for each kernel explained in cycles";
}

// Under the chart, the sentence of the kernel selected in the table; while
// the mouse is on a kernel's bar, that kernel's; off it, the selected one's again.
TEST_F(LabWindowTest, TheSentenceIsTheSelectedOrThePointedKernels)
{
    fake.results = Explained();
    RunToEnd();
    ShowTab(QStringLiteral("Why"));
    auto* sentence = window.findChild<QLabel*>(QStringLiteral("why sentence"));
    ASSERT_TRUE(sentence);
    EXPECT_TRUE(sentence->wordWrap());
    const auto select = [&](const QString& kernel) {
        QTableView* table = Table(window);
        for (int row = 0; row < table->model()->rowCount(); ++row)
            if (const QString shown = table->model()->index(row, 0).data().toString();
                shown == kernel || shown.startsWith(kernel + QStringLiteral(" (")))  // "avx2 (fastest)"
                table->selectRow(row);
    };
    const auto words = [&](const char* kernel) {
        for (const KernelResult& k : fake.results.kernels)
            if (k.name == kernel)
                return QString::fromUtf8(kernel) + QStringLiteral(": ") + QString::fromStdString(k.why->words);
        return QString();
    };
    const struct {
        const char* kernel;
        QString shown;
    } cases[] = {
        {"avx2", words("avx2")},
        {"Run Basic", words("Run Basic")},
        {"crashy", QStringLiteral("crashy: not explained.")},
        {"avx2-threads", words("avx2-threads")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kernel);
        select(QString::fromUtf8(c.kernel));
        EXPECT_EQ(sentence->text(), c.shown);
    }

    // Pointing at Run MMX's bar, then away from it.
    QChart* chart = window.findChild<QChartView*>(QStringLiteral("Why chart"))->chart();
    QBarSet* set = qobject_cast<QHorizontalBarSeries*>(chart->series().front())->barSets().front();
    const auto categories = chart->axes(Qt::Vertical).front();
    const int mmx = static_cast<int>(qobject_cast<QBarCategoryAxis*>(categories)->categories().indexOf("Run MMX"));
    ASSERT_GE(mmx, 0);
    emit set->hovered(true, mmx);
    EXPECT_EQ(sentence->text(), words("Run MMX"));
    emit set->hovered(false, mmx);
    EXPECT_EQ(sentence->text(), words("avx2-threads"));
}

// What the run took of the core is listed beside its clock, where taken:
// the throughput before and after, the branch miss penalty with how it was
// found, the model's processor.
TEST(MachinePanel, ListsTheCoresYardsticksBesideTheClock)
{
    const struct {
        const char* what;
        double before, after, penalty;
        std::string how, model;
        QStringList lines;
    } cases[] = {
        {"all taken",
         4.875,
         4.25,
         17.5,
         "17.5 cycles a miss: a branch on random bits",
         "znver4",
         {"Throughput: 4.88 additions a cycle before, 4.25 after", "Branch miss: 17.5 cycles a miss: a branch on random bits",
          "Loop model: znver4 (llvm-mca's processor)"}},
        {"none taken", 0, 0, 0, "", "", {}},
        {"after not taken, a penalty without how", 5.5, 0, 12, "", "", {"Throughput: 5.50 additions a cycle before, not taken after",
                                                                         "Branch miss: 12.0 cycles a miss"}},
        {"no penalty, and why", 0, 0, 0, "not measured: not on this processor", "",
         {"Branch miss: not measured: not on this processor"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LabResults r = lab_sample::FullResults();
        r.machine.throughputBefore = c.before;
        r.machine.throughputAfter = c.after;
        r.machine.mispredictPenalty = c.penalty;
        r.machine.mispredictHow = c.how;
        r.machine.modelProcessor = c.model;
        const QStringList lines = lab::MachineText(r).split('\n');
        const auto clock = std::find_if(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith("Clock: "); });
        const auto load = std::find_if(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith("Load: "); });
        ASSERT_TRUE(clock != lines.end() && load != lines.end() && clock < load) << lines.join('\n').toStdString();
        EXPECT_EQ(QStringList(clock + 1, load), c.lines) << lines.join('\n').toStdString();
    }
}

// Alt with a control's letter goes to that control: no two of them share one.
TEST_F(LabWindowTest, NoTwoControlsShareAMnemonic)
{
    QMap<QChar, QStringList> byLetter;
    const auto add = [&](const QString& text) {
        const qsizetype amp = text.indexOf('&');
        if (amp >= 0 && amp + 1 < text.size() && text[amp + 1] != '&')
            byLetter[text[amp + 1].toLower()] << text;
    };
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>())
        add(b->text());
    for (QLabel* l : window.findChildren<QLabel*>())
        if (l->buddy())
            add(l->text());
    for (QGroupBox* g : window.findChildren<QGroupBox*>())
        add(g->title());
    EXPECT_TRUE(byLetter.contains('x')) << "Explain the times has its mnemonic";
    for (auto it = byLetter.begin(); it != byLetter.end(); ++it)
        EXPECT_EQ(it.value().size(), 1) << it.value().join(", ").toStdString();
}

}  // namespace
