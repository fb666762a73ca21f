#include <gtest/gtest.h>

#include "app/benchmark.h"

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
    EXPECT_EQ(report.width, 1024);
    EXPECT_EQ(report.repetitions, 3);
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
