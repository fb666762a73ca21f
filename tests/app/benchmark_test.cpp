#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/benchmark.h"
#include "core/quorvex_doc.h"
#include "res/resource.h"

namespace {

// A document whose Run Basic adds with a | b and whose Run Optimise takes
// max(a, b), each timed as the real ones are. On the patterns, whose first
// source holds only 0 and 255, both give the very picture of the sum.
class CPatternOnlyDoc : public CQuorvexDoc {
    DECLARE_DYNCREATE(CPatternOnlyDoc)
protected:
    void OnRunBasicOr() { Run([](BYTE a, BYTE b) { return static_cast<BYTE>(a | b); }); }
    void OnRunOptimiseMax() { Run([](BYTE a, BYTE b) { return std::max(a, b); }); }
    DECLARE_MESSAGE_MAP()

private:
    void Run(BYTE (*op)(BYTE, BYTE))
    {
        m_timer.Start();
        for (int i = 0; i < m_nSize; ++i)
            m_pDest[i] = op(m_pSrc1[i], m_pSrc2[i]);
        m_timer.Stop();
        UpdateAllViews(nullptr, 0, nullptr);
    }
};

IMPLEMENT_DYNCREATE(CPatternOnlyDoc, CQuorvexDoc)

const AFX_MSGMAP* CPatternOnlyDoc::GetThisMessageMap()
{
    return msgmap::Table<CPatternOnlyDoc, CQuorvexDoc>({
        msgmap::Command(ID_RUN_BASIC, &CPatternOnlyDoc::OnRunBasicOr),
        msgmap::Command(ID_RUN_OPTIMISE, &CPatternOnlyDoc::OnRunOptimiseMax),
    });
}

// The line of a table that begins with `name`; empty when there is none.
std::string Row(const std::string& table, const std::string& name)
{
    const size_t at = table.find("\n" + name);
    if (at == std::string::npos)
        return {};
    return table.substr(at + 1, table.find('\n', at + 1) - at - 1);
}

}  // namespace

TEST(Benchmark, TimesTheFourCommandsInToolbarOrderAndChecksTheirPlanes)
{
    const BenchmarkReport report = RunBenchmark(3);
    ASSERT_EQ(report.commands.size(), 4u);
    const char* names[] = {"Run Basic", "Run Optimise", "Run Asm", "Run MMX"};
    for (size_t i = 0; i < 4; ++i) {
        const CommandTiming& t = report.commands[i];
        EXPECT_EQ(t.name, names[i]);
        EXPECT_TRUE(t.correct) << t.name;
        EXPECT_GT(t.minMs, 0.0);
        EXPECT_LE(t.minMs, t.medianMs);
        EXPECT_LE(t.medianMs, t.maxMs);
        EXPECT_GE(t.firstMs, t.minMs);
        EXPECT_GT(t.megapixelsPerSecond, 0.0);
    }
    EXPECT_EQ(report.commands[0].speedVsBasic, 1.0);
    EXPECT_TRUE(report.AllCorrect());
    EXPECT_EQ(BenchmarkExitStatus(report), 0);
    EXPECT_EQ(report.width, 1024);
    EXPECT_EQ(report.repetitions, 3);
}

TEST(Benchmark, SaysWrongForACommandThatIsRightOnlyOnThePatterns)
{
    const BenchmarkReport report = RunBenchmark(3, RUNTIME_CLASS(CPatternOnlyDoc));
    ASSERT_EQ(report.commands.size(), 4u);
    EXPECT_FALSE(report.commands[0].correct) << "Run Basic with a | b";
    EXPECT_FALSE(report.commands[1].correct) << "Run Optimise with max(a, b)";
    EXPECT_TRUE(report.commands[2].correct) << "Run Asm as it is";
    EXPECT_TRUE(report.commands[3].correct) << "Run MMX as it is";
    EXPECT_FALSE(report.AllCorrect());
    EXPECT_EQ(BenchmarkExitStatus(report), 1);
    const std::string table = FormatTable(report);
    EXPECT_TRUE(Row(table, "Run Basic").ends_with("  WRONG")) << table;
    EXPECT_TRUE(Row(table, "Run Optimise").ends_with("  WRONG")) << table;
    EXPECT_TRUE(Row(table, "Run Asm").ends_with("  correct")) << table;
    EXPECT_TRUE(Row(table, "Run MMX").ends_with("  correct")) << table;
    EXPECT_NE(FormatJson(report).find("\"all_correct\": false"), std::string::npos);
}

TEST(Benchmark, TableAndJsonCarryEveryRow)
{
    BenchmarkReport r;
    r.version = "1.0.0.1";
    r.cpuName = "Test \"CPU\"";
    r.repetitions = 5;
    r.width = r.height = 1024;
    r.commands.push_back({"Run Basic", 61216, 2, 1, 1.5, 3, 699.1, 1.0, true});
    r.commands.push_back({"Run MMX", 61218, 0.5, 0.1, 0.15, 0.2, 6990.5, 10.0, false});
    const std::string table = FormatTable(r);
    EXPECT_NE(table.find("Run Basic"), std::string::npos);
    EXPECT_NE(table.find("10.00x  WRONG"), std::string::npos);
    EXPECT_NE(table.find("Test \"CPU\""), std::string::npos);
    const std::string json = FormatJson(r);
    EXPECT_NE(json.find("\"processor\": \"Test \\\"CPU\\\"\""), std::string::npos);
    EXPECT_NE(json.find("\"median_ms\": 0.150000"), std::string::npos);
    EXPECT_NE(json.find("\"all_correct\": false"), std::string::npos);
    EXPECT_FALSE(r.AllCorrect());
}
