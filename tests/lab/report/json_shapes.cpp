/*
 * Makes the texts the reader of saved runs is tried on, and judges what the reader made of a text.
 * Shapes writes one full run as JSON and plants damage in copies of it, next to a few texts of its
 * own. FaultOf takes what came of reading: a refusal is judged by its wording, an accepted run by
 * its figures and then by whether it survives being written and read again. The checks descend
 * from the run to its kernels, their timings and summaries, and hand back the first fault in
 * words, an empty string meaning none.
 */
#include "json_shapes.h"

#include <cmath>

#include "lab/report/sample_results.h"

namespace lab_test {

namespace {

// Changes the first match only. Without a match the text comes back as it was, so `from` has to
// follow the writer's spelling, spaces and line breaks included, or the shape is just the plain
// run again.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Zero passes; NaN and the infinities do not. Byte counts, rates and counters are held to the same
// rule.
bool IsTime(double x)
{
    return std::isfinite(x) && x >= 0;
}

std::string SummaryFault(const lab::Summary& s, const std::string& where)
{
    for (const double x : {s.min, s.max, s.median, s.mean, s.stddev, s.mad, s.ciLow, s.ciHigh})
        if (!IsTime(x))
            return where + ": a statistic " + std::to_string(x);
    return {};
}

std::string TimingFault(const lab::SubjectTiming& t, const std::string& where)
{
    if (t.warmupRuns < 0 || t.runsPerSample < 0 || t.disturbed < 0)
        return where + ": a negative count";
    for (const double x : t.samples)
        if (!IsTime(x))
            return where + ": a sample " + std::to_string(x);
    // A counter without a value is passed over: only one that is present can be at fault.
    for (const lab::CounterValues& c : t.counters)
        for (const auto& v : {c.contextSwitches, c.migrations, c.cycles, c.instructions, c.branchMisses, c.l1dMisses})
            if (v && !IsTime(*v))
                return where + ": a counter " + std::to_string(*v);
    return SummaryFault(t.summary, where);
}

std::string ResultsFault(const lab::LabResults& r)
{
    // With both sides at most 16384 the area is at most 268435456, which fits a 32-bit int.
    if (r.width < 1 || r.width > 16384 || r.height < 1 || r.height > 16384)
        return "planes of " + std::to_string(r.width) + " x " + std::to_string(r.height);
    // Unlike the counts, pinnedCpu may be -1.
    if (r.rounds < 0 || r.machine.cores < 0 || r.machine.allowedCores < 0 || r.machine.pinnedCpu < -1)
        return "a negative count";
    for (const lab::KernelResult& k : r.kernels) {
        if (k.threads < 1 || !IsTime(k.bytesMoved) || !IsTime(k.megapixelsPerSecond) || !IsTime(k.gigabytesPerSecond))
            return k.name + ": an impossible figure";
        if (std::string f = TimingFault(k.timing, k.name); !f.empty())
            return f;
        for (const lab::InputTiming& i : k.inputs)
            if (std::string f = TimingFault(i.timing, k.name + " on " + i.input); !f.empty())
                return f;
    }
    for (const lab::SweepPoint& p : r.sweep)
        if (p.side < 1 || !IsTime(p.bytes) || !SummaryFault(p.summary, "sweep").empty())
            return "an impossible sweep point";
    for (const lab::PlacementPoint& p : r.placement)
        if (p.offset < 0 || p.offset > 63 || !SummaryFault(p.summary, "placement").empty())
            return "an impossible placement";
    for (const lab::SaturationPoint& p : r.saturation)
        if (p.percent < 0 || p.percent > 100 || !SummaryFault(p.summary, "saturation").empty())
            return "an impossible saturation point";
    return {};
}

}  // namespace

std::vector<Shape> Shapes()
{
    lab::LabResults full = FullResults();
    const std::string run = lab::ToJson(full);
    full.samplesIncluded = false;
    const std::string summaries = lab::ToJson(full);
    // Ends just behind the opening bracket, so that what is appended becomes the first element of
    // the first such list.
    const std::string samples = "\"samples\": [\n";
    std::string huge = "[";
    for (int i = 0; i < 20000; ++i)
        huge += "0.000125, ";
    huge += "0.000125]";
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // Both sides of the planes change together because their product hides the damage: -1024 x
    // -1024 is positive, and 65536 x 65536 is 2^32, which is 0 in 32 bits. The huge array takes
    // over the key "samples" while the old list goes on as "old_samples", which keeps its closing
    // bracket matched.
    return {
        {"a saved run", run},
        {"a run without samples", summaries},
        {"a number beyond a double", Replaced(run, "\"rounds\": 41", "\"rounds\": 1e400")},
        {"a time beyond a double", Replaced(run, samples, samples + "-1e400, ")},
        {"a negative time", Replaced(run, samples, samples + "-1, ")},
        {"a negative count", Replaced(run, "\"count\": ", "\"count\": -")},
        {"negative planes", Replaced(Replaced(run, "\"width\": 512", "\"width\": -1024"), "\"height\": 256", "\"height\": -1024")},
        {"planes whose area overflows", Replaced(Replaced(run, "\"width\": 512", "\"width\": 65536"), "\"height\": 256", "\"height\": 65536")},
        {"a huge array", Replaced(run, "\"samples\": [", "\"samples\": " + huge + ", \"old_samples\": [")},
        {"wrong types", Replaced(Replaced(run, "\"rounds\": 41", "\"rounds\": \"many\""), "\"kernels\": [", "\"kernels\": {\"a\": [")},
        {"deep nesting", Replaced(run, "\"format\"", "\"deep\": " + deep + ", \"format\"")},
        {"deep nesting at the top", std::string(100000, '[')},
        {"cut short", run.substr(0, run.size() / 2)},
        {"another program's JSON", R"({"name": "something else", "version": 1, "rows": [1, 2, 3]})"},
        {"nothing", ""},
    };
}

std::string FaultOf(const lab::LoadedResults& loaded)
{
    if (!loaded.ok()) {
        const std::string& e = loaded.error;
        if (e.find('\n') != std::string::npos)
            return "a refusal of more than one line: " + e;
        for (const char* library : {"json.exception", "nlohmann", "type_error", "parse_error", "out_of_range"})
            if (e.find(library) != std::string::npos)
                return "a refusal in the JSON library's words: " + e;
        if (e.size() > 400)
            return "a refusal of " + std::to_string(e.size()) + " characters";
        return {};
    }
    if (std::string f = ResultsFault(loaded.results); !f.empty())
        return "read as " + f;
    const std::string written = lab::ToJson(loaded.results);
    const lab::LoadedResults again = lab::FromJson(written);
    if (!again.ok())
        return "read, but not read back once written: " + again.error;
    // Compared with the first writing, not with the text read, which may be spaced differently and
    // still mean the same run.
    if (lab::ToJson(again.results) != written)
        return "read, but written otherwise the second time";
    return {};
}

}  // namespace lab_test
