// The JSON written for --json and --save, read back for --compare: every field
// survives, every field written is documented, and a file that is not a whole
// one of ours of this version is refused with the reason.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "lab/report/json.h"
#include "report_fixture.h"

namespace {

using lab::FromJson;
using lab::ToJson;

TEST(ResultsJson, EveryFieldSurvivesTheRoundTrip)
{
    const lab::LabResults written = lab_test::FullResults();
    const lab::LoadedResults read = FromJson(ToJson(written));
    ASSERT_TRUE(read.ok()) << read.error;
    std::string why;
    EXPECT_TRUE(lab_test::SameResults(written, read.results, why)) << why;
}

TEST(ResultsJson, SamplesAreWrittenOnlyWhenAsked)
{
    lab::LabResults r = lab_test::FullResults();
    r.samplesIncluded = false;
    const lab::LoadedResults read = FromJson(ToJson(r));
    ASSERT_TRUE(read.ok()) << read.error;
    for (const lab::KernelResult& k : read.results.kernels) {
        EXPECT_TRUE(k.timing.samples.empty()) << k.name;
        EXPECT_TRUE(k.timing.counters.empty()) << k.name;
    }
    // The statistics are there without them.
    EXPECT_EQ(read.results.kernels[0].timing.summary.median, r.kernels[0].timing.summary.median);
}

// Every field path the writer emits, arrays written as "[]"; the statistics
// of the sweep, the placement and the saturation sweep, and the timing on each
// input, are documented once, under the kernels'.
void CollectPaths(const nlohmann::json& j, const std::string& path, std::set<std::string>& paths)
{
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            std::string child = path.empty() ? it.key() : path + "." + it.key();
            for (const char* shared : {"sweep[].summary.", "placement[].summary.", "saturation[].summary."})
                if (child.starts_with(shared))
                    child = "kernels[].timing.summary." + child.substr(std::string(shared).size());
            if (const std::string perInput = "kernels[].inputs[].timing."; child.starts_with(perInput))
                child = "kernels[].timing." + child.substr(perInput.size());
            paths.insert(child);
            CollectPaths(*it, child, paths);
        }
    } else if (j.is_array()) {
        for (const auto& element : j)
            CollectPaths(element, path + "[]", paths);
    }
}

// The fields of the document's tables: the first cell of every row, in backquotes.
std::set<std::string> DocumentedPaths()
{
    std::ifstream in(QUORVEX_BENCH_JSON_DOC);
    std::set<std::string> paths;
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with("| `")) {
            const std::size_t end = line.find('`', 3);
            paths.insert(line.substr(3, end - 3));
        }
    return paths;
}

TEST(ResultsJson, TheDocumentListsExactlyTheFieldsWritten)
{
    const std::set<std::string> documented = DocumentedPaths();
    ASSERT_FALSE(documented.empty()) << "cannot read " << QUORVEX_BENCH_JSON_DOC;
    std::set<std::string> written;
    CollectPaths(nlohmann::json::parse(ToJson(lab_test::FullResults())), "", written);
    for (const std::string& path : written)
        EXPECT_TRUE(documented.count(path)) << path << " is written but not in docs/bench-json.md";
    for (const std::string& path : documented)
        EXPECT_TRUE(written.count(path)) << path << " is documented but a full result does not write it";
}

TEST(ResultsJson, TheDocumentNamesTheVersionWritten)
{
    std::ifstream in(QUORVEX_BENCH_JSON_DOC);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("The schema's version is **" + std::to_string(lab::kResultsSchemaVersion) + "**"),
              std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(ToJson(lab_test::FullResults()))["schema_version"], lab::kResultsSchemaVersion);
}

struct BadBaseline {
    const char* what;
    std::string text;
    std::string error;  // the start of the message
};

class ResultsJsonRefuses : public testing::TestWithParam<BadBaseline> {};

TEST_P(ResultsJsonRefuses, WithTheReason)
{
    const lab::LoadedResults read = FromJson(GetParam().text);
    EXPECT_FALSE(read.ok());
    EXPECT_TRUE(read.error.starts_with(GetParam().error)) << read.error;
}

std::string Good()
{
    return ToJson(lab_test::FullResults());
}

std::string WithField(const char* key, const nlohmann::json& value)
{
    nlohmann::json j = nlohmann::json::parse(Good());
    j[key] = value;
    return j.dump();
}

std::string WithoutField(const char* key)
{
    nlohmann::json j = nlohmann::json::parse(Good());
    j.erase(key);
    return j.dump();
}

INSTANTIATE_TEST_SUITE_P(
    BadBaselines, ResultsJsonRefuses,
    testing::Values(BadBaseline{"empty", "", "not a Quorvex benchmark file"},
                    BadBaseline{"not JSON", "time,kernel\n1,2\n", "not a Quorvex benchmark file"},
                    BadBaseline{"other JSON", R"({"name": "something else", "version": 1})",
                                "not a Quorvex benchmark file"},
                    BadBaseline{"an array", "[1, 2, 3]", "not a Quorvex benchmark file"},
                    BadBaseline{"the old benchmark's JSON", R"({"version": "1.0", "commands": []})",
                                "not a Quorvex benchmark file"},
                    BadBaseline{"cut in half", Good().substr(0, Good().size() / 2), "truncated"},
                    BadBaseline{"last brace missing", Good().substr(0, Good().rfind('}')), "truncated"},
                    BadBaseline{"newer version", WithField("schema_version", 7), "schema version 7 is not 2"},
                    BadBaseline{"version zero", WithField("schema_version", 0), "schema version 0 is not 2"},
                    BadBaseline{"the first version", WithField("schema_version", 1), "schema version 1 is not 2"},
                    BadBaseline{"no version", WithoutField("schema_version"), "not a Quorvex benchmark file"},
                    BadBaseline{"a field missing", WithoutField("kernels"), "not a Quorvex benchmark file"},
                    BadBaseline{"a field of the wrong type", WithField("rounds", "many"),
                                "not a Quorvex benchmark file"}),
    [](const testing::TestParamInfo<BadBaseline>& info) {
        std::string name;
        for (const char c : std::string(info.param.what))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(ResultsJson, AStatusOfAnotherProgramIsRefused)
{
    nlohmann::json j = nlohmann::json::parse(Good());
    j["kernels"][0]["status"] = "excellent";
    const lab::LoadedResults read = FromJson(j.dump());
    EXPECT_FALSE(read.ok());
    EXPECT_NE(read.error.find("excellent"), std::string::npos) << read.error;
}

}  // namespace
