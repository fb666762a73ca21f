// The JSON written for --json and --save, read back for --compare: every field
// survives, every field written is documented, and a file that is not a whole
// one of ours of this version is refused with the reason.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "lab/report/json.h"
#include "lab/report/json_tree.h"
#include "lab/report/sample_results.h"

namespace {

using lab::FromJson;
using lab::ToJson;

// Any field the writer drops, or the reader puts in the wrong place, shows here as a difference
// between what was written and what was read. A refused text ends the test at once, since there
// would be no results worth comparing.
TEST(ResultsJson, EveryFieldSurvivesTheRoundTrip)
{
    // The second has an explanation of each verdict, with bounds absent.
    for (const lab::LabResults& written : {lab_test::FullResults(), lab_test::ExplainedResults()}) {
        const lab::LoadedResults read = FromJson(ToJson(written));
        ASSERT_TRUE(read.ok()) << read.error;
        std::string why;
        // The comparison runs before the message is streamed, so `why` already names the first
        // field that differs.
        EXPECT_TRUE(lab_test::SameResults(written, read.results, why)) << why;
    }
}

// A sweep's point has its input's cost and mispredictions where it has them,
// and neither field where not; each read back as written.
TEST(ResultsJson, ASweepPointsCostIsWrittenWhereItHasOne)
{
    lab::LabResults written = lab_test::FullResults();
    // 3.0625 is 49/16, which a double holds exactly. The checks below compare with ==, so the
    // number must come back to the last bit.
    written.sweep[1].extraCyclesPerPixel = 3.0625;  // a cost without its misses
    // The text is parsed apart from the reader, because only the raw JSON shows whether a key was
    // left out; in the results read back, an absent field and one the reader lost look the same.
    const nlohmann::json j = nlohmann::json::parse(ToJson(written));
    const lab::LoadedResults read = FromJson(j.dump());
    ASSERT_TRUE(read.ok()) << read.error;
    // The loop uses an index into the written points for the read ones too, so a lost point must
    // stop the test here, before an access past the end.
    ASSERT_EQ(read.results.sweep.size(), written.sweep.size());
    int with = 0, without = 0;
    for (std::size_t i = 0; i < written.sweep.size(); ++i) {
        const lab::SweepPoint& p = written.sweep[i];
        // Each row ties a JSON key to the member it is written from, so that one loop makes the
        // same checks on both fields. A new optional field of a sweep's point needs only another
        // row.
        const struct {
            const char* key;
            std::optional<double> lab::SweepPoint::*field;
        } fields[] = {{"extra_cycles_per_pixel", &lab::SweepPoint::extraCyclesPerPixel},
                      {"mispredicted_per_pixel", &lab::SweepPoint::mispredictedPerPixel}};
        for (const auto& f : fields) {
            const std::optional<double>& value = p.*f.field;
            // This must be fatal: `j` is const, and looking up an absent key with [] in a const
            // object is undefined, so the lookup below may run only once the key is known to be
            // there.
            ASSERT_EQ(j["sweep"][i].contains(f.key), value.has_value()) << i << " " << f.key;
            if (value) {
                EXPECT_EQ(j["sweep"][i][f.key].get<double>(), *value) << i << " " << f.key;
            }
            EXPECT_EQ(read.results.sweep[i].*f.field, value) << i << " " << f.key;
            // The conditional picks one of the two counters itself, not a copy of it, so the
            // increment lands on `with` or on `without`.
            ++(value ? with : without);
        }
    }
    // Both counts must be above 0. If every point of the fixture had both fields, or none had, the
    // loop would pass without trying the other case.
    EXPECT_GT(with, 0);
    EXPECT_GT(without, 0);
}

// A sweep's point names the input it was timed on; one saved before points
// named it reads as of the run's first input, whichever that is.
TEST(ResultsJson, ASweepPointWithoutItsInputIsOfTheFirstInput)
{
    const lab::LabResults written = lab_test::FullResults();
    const nlohmann::json j = nlohmann::json::parse(ToJson(written));
    ASSERT_EQ(j["sweep"].size(), written.sweep.size());
    for (std::size_t i = 0; i < written.sweep.size(); ++i)
        EXPECT_EQ(j["sweep"][i]["input"], written.sweep[i].input) << i;
    // The second pass swaps the first two inputs, so the expected name turns from "patterns" to
    // "random". A reader that fell back on a fixed name would pass the first round and fail the
    // second.
    for (const bool reversed : {false, true}) {
        // Each round edits its own copy; otherwise the second would start from points and inputs
        // already changed.
        nlohmann::json old = j;
        for (nlohmann::json& point : old["sweep"])
            point.erase("input");
        if (reversed)
            std::swap(old["inputs"][0], old["inputs"][1]);
        const lab::LoadedResults read = FromJson(old.dump());
        ASSERT_TRUE(read.ok()) << read.error;
        ASSERT_EQ(read.results.sweep.size(), written.sweep.size());
        for (const lab::SweepPoint& p : read.results.sweep)
            EXPECT_EQ(p.input, reversed ? "random" : "patterns") << p.kernel << " at " << p.side;
    }
}

TEST(ResultsJson, SamplesAreWrittenOnlyWhenAsked)
{
    lab::LabResults r = lab_test::FullResults();
    // This one flag governs both the raw samples and the counters of each kernel, as the two
    // checks in the loop below expect.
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

// Each kind and status by the name docs/bench-json.md gives it, read back as
// itself; the reports show the same names, a wrong result as WRONG.
TEST(ResultsJson, EachKindAndStatusIsWrittenAndShownByItsName)
{
    using Kind = lab::KernelResult::Kind;
    using Status = lab::KernelResult::Status;
    // Each row pairs a kind with a status of its own, so five kernels try all ten names. The
    // pairing itself has no meaning: a floor need not be crashed.
    const struct {
        Kind kind;
        Status status;
        const char *kindName, *statusName, *shownStatus;
    } cases[] = {
        {Kind::command, Status::correct, "command", "correct", "correct"},
        {Kind::builtin, Status::wrong, "builtin", "wrong", "WRONG"},
        {Kind::threaded, Status::skipped, "threaded", "skipped", "skipped"},
        {Kind::floor, Status::crashed, "floor", "crashed", "crashed"},
        {Kind::user, Status::hung, "user", "hung", "hung"},
    };
    // Only the name, kind and status are set, so this also needs the reader to accept a kernel
    // whose other fields were written from their defaults.
    lab::LabResults r;
    for (const auto& c : cases) {
        lab::KernelResult k;
        k.name = c.kindName;
        k.kind = c.kind;
        k.status = c.status;
        r.kernels.push_back(k);
    }
    const std::string text = ToJson(r);
    const nlohmann::json written = nlohmann::json::parse(text);
    const lab::LoadedResults read = FromJson(text);
    ASSERT_TRUE(read.ok()) << read.error;
    // Kernels are matched to the rows by position, which holds only as long as the writer and the
    // reader keep their order.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(written["kernels"][i]["kind"].get<std::string>(), c.kindName);
        EXPECT_EQ(written["kernels"][i]["status"].get<std::string>(), c.statusName);
        EXPECT_EQ(read.results.kernels[i].kind, c.kind) << c.kindName;
        EXPECT_EQ(read.results.kernels[i].status, c.status) << c.statusName;
        EXPECT_STREQ(lab::KindName(c.kind), c.kindName);
        EXPECT_STREQ(lab::StatusName(c.status), c.shownStatus);
    }
}

// Every field path the writer emits, arrays written as "[]"; the statistics
// of the sweep, the placement and the saturation sweep, and the timing on each
// input, are documented once, under the kernels'.
void CollectPaths(const nlohmann::json& j, const std::string& path, std::set<std::string>& paths)
{
    // Only the keys of objects are recorded; an array adds "[]" to the path of what is inside it,
    // and a plain value ends the descent. For {"sweep": [{"side": 64}]} the set gets "sweep" and
    // "sweep[].side", but not "sweep[]".
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            std::string child = path.empty() ? it.key() : path + "." + it.key();
            // The prefixes end in a dot, so "sweep[].summary" itself stays a path of its own that
            // must be documented, while "sweep[].summary.median" becomes
            // "kernels[].timing.summary.median".
            for (const char* shared : {"sweep[].summary.", "placement[].summary.", "saturation[].summary."})
                if (child.starts_with(shared))
                    child = "kernels[].timing.summary." + child.substr(std::string(shared).size());
            // "kernels[].inputs[].timing.samples" becomes "kernels[].timing.samples". The
            // recursion goes on from the rewritten path, so whatever lies deeper is already under
            // the documented name.
            if (const std::string perInput = "kernels[].inputs[].timing."; child.starts_with(perInput))
                child = "kernels[].timing." + child.substr(perInput.size());
            paths.insert(child);
            CollectPaths(*it, child, paths);
        }
    } else if (j.is_array()) {
        // Every element is visited, not just the first, because an optional field may be present
        // in only some of them. The set drops the repeats.
        for (const auto& element : j)
            CollectPaths(element, path + "[]", paths);
    }
}

// The fields of the document's tables: the first cell of every row, in backquotes.
std::set<std::string> DocumentedPaths()
{
    // When the file cannot be opened the first getline fails and the set stays empty, which the
    // caller must check before it compares anything.
    std::ifstream in(QUORVEX_BENCH_JSON_DOC);
    std::set<std::string> paths;
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with("| `")) {
            // The name starts at index 3, after the bar, the space and the backquote. In "|
            // `rounds` |" the closing backquote is at 9, so substr(3, 6) gives "rounds".
            const std::size_t end = line.find('`', 3);
            paths.insert(line.substr(3, end - 3));
        }
    return paths;
}

// The sets are compared in both directions, so a field added to the writer needs a row in the
// document, and a row whose field is gone must go too. It works only while the fixture sets every
// optional field: one left unset would look documented but not written.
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
    // The document's sentence is matched word for word, asterisks included, so rewording it fails
    // this test just as a forgotten version does.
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
    // Only the start is compared, so a message may go on with details that the table does not fix.
    EXPECT_TRUE(read.error.starts_with(GetParam().error)) << read.error;
}

std::string Good()
{
    return ToJson(lab_test::FullResults());
}

// Sets a field at the top level of a good run, replacing the value if the key is there. The JSON
// library keeps keys sorted, so the text may order them otherwise than ToJson does; the reader
// must not depend on the order.
std::string WithField(const char* key, const nlohmann::json& value)
{
    nlohmann::json j = nlohmann::json::parse(Good());
    j[key] = value;
    return j.dump();
}

// Erasing a key that is not there does nothing, so a misspelt one gives back a good run, and the
// case then fails for not being refused.
std::string WithoutField(const char* key)
{
    nlohmann::json j = nlohmann::json::parse(Good());
    j.erase(key);
    return j.dump();
}

// The cases also fix which reason wins. Without a schema_version the file is not ours at all, but
// with another number there the message names that version. A run of ours that stops early is
// "truncated", whether half of it is gone or just the outermost closing brace, which is what rfind
// finds.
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
                    BadBaseline{"a field missing", WithoutField("kernels"), "kernels is missing"},
                    BadBaseline{"a field of the wrong type", WithField("rounds", "many"),
                                "rounds is \"many\", not a count"}),
    [](const testing::TestParamInfo<BadBaseline>& info) {
        // GoogleTest takes only letters, digits and underscores in these names, so "cut in half"
        // becomes "cut_in_half". The names must stay distinct, so two cases may not differ in
        // punctuation alone. The cast is needed because isalnum is undefined for a negative char.
        std::string name;
        for (const char c : std::string(info.param.what))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// A field that cannot be what it says is refused in one line that names it
// by its path and says what it should be, whatever the JSON library would
// have said; the same file with the field as written is read.
struct ImpossibleField {
    const char* pointer;  // JSON pointer to the field
    nlohmann::json value;
    std::string error;    // exactly
};

class ResultsJsonRefusesTheField : public testing::TestWithParam<ImpossibleField> {};

TEST_P(ResultsJsonRefusesTheField, NamingItAndWhatItShouldBe)
{
    nlohmann::json j = nlohmann::json::parse(Good());
    // The pointer writes an index as a plain step, "/kernels/0/threads", where the reader's
    // message has "kernels[0].threads".
    const nlohmann::json::json_pointer at(GetParam().pointer);
    // Assigning through a pointer would create a missing member, and the case would then try a
    // field the writer never emits. Hence the field must be there first.
    ASSERT_TRUE(j.contains(at)) << "the fixture writes " << GetParam().pointer;
    j[at] = GetParam().value;
    const lab::LoadedResults read = FromJson(j.dump(2));
    EXPECT_EQ(read.error, GetParam().error);
}

// Many values sit just outside a range or at the edge of an integer type: offset 64 where 63 is
// the last, percent 101, side 0. 4294967296 is 2 to the 32nd and would turn into 0 if cut to 32
// bits; 18446744073709551615 is the largest unsigned 64-bit number and would turn into -1 if taken
// as signed.
INSTANTIATE_TEST_SUITE_P(
    FieldsThatCannotBe, ResultsJsonRefusesTheField,
    testing::Values(
        ImpossibleField{"/kernels/0/timing/samples/1", -1, "kernels[0].timing.samples[1] is -1, not a time"},
        ImpossibleField{"/kernels/1/inputs/0/timing/samples/0", "fast",
                        "kernels[1].inputs[0].timing.samples[0] is \"fast\", not a time"},
        ImpossibleField{"/kernels/0/timing/summary/median", -0.5, "kernels[0].timing.summary.median is -0.5, not a time"},
        ImpossibleField{"/kernels/0/timing/summary/count", -5, "kernels[0].timing.summary.count is -5, not a count"},
        ImpossibleField{"/kernels/0/timing/runs_per_sample", 2.5,
                        "kernels[0].timing.runs_per_sample is 2.5, not a count"},
        ImpossibleField{"/kernels/0/timing/counters/1/cycles", -3, "kernels[0].timing.counters[1].cycles is -3, not a count"},
        ImpossibleField{"/kernels/0/threads", 0, "kernels[0].threads is 0, not a number of threads"},
        ImpossibleField{"/kernels/0/bytes_moved", -1, "kernels[0].bytes_moved is -1, not a size"},
        ImpossibleField{"/kernels/0/status", "excellent",
                        "kernels[0].status is \"excellent\", not one of correct, wrong, skipped, crashed, hung"},
        ImpossibleField{"/width", -1024, "width is -1024, not a width in pixels from 1 to 16384"},
        ImpossibleField{"/height", 4294967296, "height is 4294967296, not a height in pixels from 1 to 16384"},
        ImpossibleField{"/rounds", 18446744073709551615u, "rounds is 18446744073709551615, not a count"},
        ImpossibleField{"/rounds", -1, "rounds is -1, not a count"},
        ImpossibleField{"/kernels/0/timing/disturbed", -3, "kernels[0].timing.disturbed is -3, not a count"},
        ImpossibleField{"/seed", -1, "seed is -1, not a seed"},
        ImpossibleField{"/machine/l2_bytes", -1, "machine.l2_bytes is -1, not a size"},
        ImpossibleField{"/machine/cores", nlohmann::json::object(), "machine.cores is an object, not a count"},
        ImpossibleField{"/placement/0/offset", 64, "placement[0].offset is 64, not an offset from 0 to 63"},
        ImpossibleField{"/saturation/0/percent", 101, "saturation[0].percent is 101, not a percentage from 0 to 100"},
        ImpossibleField{"/sweep/0/side", 0, "sweep[0].side is 0, not a side in pixels from 1 to 16384"},
        ImpossibleField{"/kernels", "all", "kernels is \"all\", not an array"},
        ImpossibleField{"/machine", nlohmann::json::array(), "machine is an array, not an object"},
        ImpossibleField{"/kernels/0/title", std::string(300, 'x'),
                        ""}),  // any string is a title
    [](const testing::TestParamInfo<ImpossibleField>& info) {
        // The index is added because a pointer may appear twice: the two cases for "/rounds"
        // become "_rounds_11" and "_rounds_12", where the pointer alone would give the same name
        // to both.
        std::string name;
        for (const char c : std::string(info.param.pointer) + "_" + std::to_string(info.index))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// What the parser meets before any field is read: numbers beyond a double,
// nesting deeper than a run of ours, text cut short or not JSON at all.
TEST(ResultsJson, WhatCannotBeParsedIsRefusedWhereItIs)
{
    const std::string good = Good();
    // The text itself is edited, since a parsed tree cannot hold 1e400 as a number to write out
    // again. Only the first match is replaced. A failed search is reported by EXPECT, not ASSERT,
    // because a fatal assertion cannot be used in a function that returns a value.
    const auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // Putting "x" after the new number gives the old value a key of its own, so the text stays
    // valid JSON but for the number. The two long runs of brackets end differently: arrays may
    // nest directly and so reach the depth limit, but an object needs a key first, so the second
    // brace is already a syntax error. A key holding a dot or a line break is quoted in the path,
    // which keeps the message to one line.
    const struct {
        std::string text, error;
    } cases[] = {
        {replaced("\"rounds\": ", "\"rounds\": 1e400, \"x\": "), "rounds is 1e400, a number out of range"},
        {replaced("\"samples\": [\n", "\"samples\": [\n-1e400,"), "kernels[0].inputs[0].timing.samples[0] is -1e400, a number out of range"},
        {replaced("\"format\"", "\"deep\": " + std::string(100000, '[') + std::string(100000, ']') + ", \"format\""),
         "deep is nested more than 64 deep"},
        {std::string(100000, '['), "[0] is nested more than 64 deep"},
        {replaced("\"format\"", "\"two\\nlines\": {\"x.y\": 1e400}, \"format\""),
         R"(["two\nlines"]["x.y"] is 1e400, a number out of range)"},
        {std::string(100000, '{'), "not a Quorvex benchmark file"},
        {replaced("\"rounds\": ", "\"rounds\": NaN, \"x\": "), "not a Quorvex benchmark file"},
        {good.substr(0, good.size() - 40), "truncated"},
    };
    for (const auto& c : cases) {
        const lab::LoadedResults read = FromJson(c.text);
        EXPECT_EQ(read.error, c.error);
    }
    EXPECT_TRUE(FromJson(replaced("\"samples\": [\n", "\"samples\": [\n1e-400,")).ok())
        << "a time too small for a double is 0, and read";
}

// The tree of a text is bounded by what it would take in memory: a run as
// written fits three times its size, the costliest shapes do not.
TEST(ResultsJson, TheTreeIsBoundedByTheMemoryItWouldTake)
{
    // A fixed seed draws the same samples on every run, so the size of the text and the outcome do
    // not vary.
    std::mt19937_64 rng(7);
    lab::LabResults big = lab_test::FullResults();
    // Kernels without samples are left as they are; the others get 5000 each, so that numbers make
    // up most of the text, as in a long run.
    for (lab::KernelResult& k : big.kernels)
        if (!k.timing.samples.empty())
            k = lab_test::TimedKernel(k.name, 1e-4, 5000, rng);
    const std::string text = ToJson(big);
    EXPECT_EQ(lab::json_tree::Parse(text, 3 * text.size()).failure, lab::json_tree::Parsed::Failure::none);

    // Each "{}," is 3 characters, so three times the text allows about 9 bytes for every empty
    // object: 900012 bytes for 100001 of them. Small text that makes many values is what a limit
    // on the file's size alone would let through.
    std::string costly = "[";
    for (int i = 0; i < 100000; ++i)
        costly += "{},";
    costly += "{}]";
    const lab::json_tree::Parsed parsed = lab::json_tree::Parse(costly, 3 * costly.size());
    // The failure must be a refusal by the reader's own limit, not a syntax error: the text is
    // valid JSON.
    EXPECT_EQ(parsed.failure, lab::json_tree::Parsed::Failure::refused);
    EXPECT_TRUE(parsed.error.starts_with("too large to read: its values would take more than")) << parsed.error;
}

TEST(ResultsJson, ARaisedCancelStopsTheReading)
{
    std::mt19937_64 rng(8);
    lab::LabResults big = lab_test::FullResults();
    big.kernels[0] = lab_test::TimedKernel(big.kernels[0].name, 1e-4, 100000, rng);
    // The flag is raised before the call, so the outcome does not hang on timing between threads.
    // The 100000 samples make the text long enough that a reader which looks at the flag only now
    // and then still meets it.
    const std::atomic<bool> cancel{true};
    EXPECT_EQ(FromJson(ToJson(big), &cancel).error, "cancelled");
}

}  // namespace
