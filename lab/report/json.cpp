#include "lab/report/json.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace lab {

namespace {

using nlohmann::json;

constexpr const char* kKinds[] = {"command", "builtin", "threaded", "floor", "user"};
constexpr const char* kStatuses[] = {"correct", "wrong", "skipped", "crashed", "hung"};

template <typename Enum, std::size_t N>
Enum FromName(const std::string& name, const char* const (&names)[N], const char* what)
{
    for (std::size_t i = 0; i < N; ++i)
        if (name == names[i])
            return static_cast<Enum>(i);
    throw std::invalid_argument(std::string("unknown ") + what + " '" + name + "'");
}

json SummaryJson(const Summary& s)
{
    return {{"count", s.count}, {"min", s.min},       {"max", s.max},       {"median", s.median},
            {"mean", s.mean},   {"stddev", s.stddev}, {"mad", s.mad},       {"ci_low", s.ciLow},
            {"ci_high", s.ciHigh}};
}

Summary SummaryFrom(const json& j)
{
    Summary s;
    s.count = j.at("count").get<std::size_t>();
    s.min = j.at("min").get<double>();
    s.max = j.at("max").get<double>();
    s.median = j.at("median").get<double>();
    s.mean = j.at("mean").get<double>();
    s.stddev = j.at("stddev").get<double>();
    s.mad = j.at("mad").get<double>();
    s.ciLow = j.at("ci_low").get<double>();
    s.ciHigh = j.at("ci_high").get<double>();
    return s;
}

json RatioJson(const Ratio& r)
{
    return {{"value", r.value}, {"low", r.low}, {"high", r.high}};
}

Ratio RatioFrom(const json& j)
{
    return {j.at("value").get<double>(), j.at("low").get<double>(), j.at("high").get<double>()};
}

// An absent value is left out rather than written as null, so that a reader
// sees at once what was counted.
void PutOptional(json& j, const char* key, const std::optional<double>& value)
{
    if (value)
        j[key] = *value;
}

std::optional<double> OptionalFrom(const json& j, const char* key)
{
    const auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return std::nullopt;
    return it->get<double>();
}

json CountersJson(const CounterValues& c)
{
    json j = json::object();
    PutOptional(j, "context_switches", c.contextSwitches);
    PutOptional(j, "migrations", c.migrations);
    PutOptional(j, "cycles", c.cycles);
    PutOptional(j, "instructions", c.instructions);
    PutOptional(j, "branch_misses", c.branchMisses);
    PutOptional(j, "l1d_misses", c.l1dMisses);
    return j;
}

CounterValues CountersFrom(const json& j)
{
    CounterValues c;
    c.contextSwitches = OptionalFrom(j, "context_switches");
    c.migrations = OptionalFrom(j, "migrations");
    c.cycles = OptionalFrom(j, "cycles");
    c.instructions = OptionalFrom(j, "instructions");
    c.branchMisses = OptionalFrom(j, "branch_misses");
    c.l1dMisses = OptionalFrom(j, "l1d_misses");
    return c;
}

json MachineJson(const MachineState& m)
{
    return {{"processor", m.processor},
            {"cores", m.cores},
            {"allowed_cores", m.allowedCores},
            {"l1d_bytes", m.l1d},
            {"l2_bytes", m.l2},
            {"l3_bytes", m.l3},
            {"governor", m.governor},
            {"boost", m.boost},
            {"clock_mhz_before", m.clockMHzBefore},
            {"clock_mhz_after", m.clockMHzAfter},
            {"clock_drifted", m.clockDrifted},
            {"load_average", m.loadAverage},
            {"kernel", m.kernel},
            {"compiler", m.compiler},
            {"build_type", m.buildType},
            {"flags", m.flags},
            {"sanitizer", m.sanitizer},
            {"date", m.date},
            {"version", m.version},
            {"pinned_cpu", m.pinnedCpu},
            {"mmx", m.mmx},
            {"sse2", m.sse2},
            {"avx2", m.avx2},
            {"avx512bw", m.avx512bw}};
}

MachineState MachineFrom(const json& j)
{
    MachineState m;
    m.processor = j.at("processor").get<std::string>();
    m.cores = j.at("cores").get<int>();
    m.allowedCores = j.at("allowed_cores").get<int>();
    m.l1d = j.at("l1d_bytes").get<std::size_t>();
    m.l2 = j.at("l2_bytes").get<std::size_t>();
    m.l3 = j.at("l3_bytes").get<std::size_t>();
    m.governor = j.at("governor").get<std::string>();
    m.boost = j.at("boost").get<std::string>();
    m.clockMHzBefore = j.at("clock_mhz_before").get<double>();
    m.clockMHzAfter = j.at("clock_mhz_after").get<double>();
    m.clockDrifted = j.at("clock_drifted").get<bool>();
    m.loadAverage = j.at("load_average").get<double>();
    m.kernel = j.at("kernel").get<std::string>();
    m.compiler = j.at("compiler").get<std::string>();
    m.buildType = j.at("build_type").get<std::string>();
    m.flags = j.at("flags").get<std::string>();
    m.sanitizer = j.at("sanitizer").get<bool>();
    m.date = j.at("date").get<std::string>();
    m.version = j.at("version").get<std::string>();
    m.pinnedCpu = j.at("pinned_cpu").get<int>();
    m.mmx = j.at("mmx").get<bool>();
    m.sse2 = j.at("sse2").get<bool>();
    m.avx2 = j.at("avx2").get<bool>();
    m.avx512bw = j.at("avx512bw").get<bool>();
    return m;
}

json TimingJson(const SubjectTiming& t, bool withSamples)
{
    json j = {{"name", t.name},
              {"warmup_runs", t.warmupRuns},
              {"runs_per_sample", t.runsPerSample},
              {"disturbed", t.disturbed},
              {"summary", SummaryJson(t.summary)},
              {"unreliable", t.unreliable},
              {"why", t.why}};
    if (withSamples) {
        j["samples"] = t.samples;
        json counters = json::array();
        for (const CounterValues& c : t.counters)
            counters.push_back(CountersJson(c));
        j["counters"] = std::move(counters);
    }
    return j;
}

SubjectTiming TimingFrom(const json& j)
{
    SubjectTiming t;
    t.name = j.at("name").get<std::string>();
    t.warmupRuns = j.at("warmup_runs").get<int>();
    t.runsPerSample = j.at("runs_per_sample").get<int>();
    t.disturbed = j.at("disturbed").get<int>();
    t.summary = SummaryFrom(j.at("summary"));
    t.unreliable = j.at("unreliable").get<bool>();
    t.why = j.at("why").get<std::string>();
    if (const auto it = j.find("samples"); it != j.end())
        t.samples = it->get<std::vector<double>>();
    if (const auto it = j.find("counters"); it != j.end())
        for (const json& c : *it)
            t.counters.push_back(CountersFrom(c));
    return t;
}

json KernelJson(const KernelResult& k, bool withSamples)
{
    json j = {{"name", k.name},
              {"title", k.title},
              {"how", k.how},
              {"kind", kKinds[static_cast<int>(k.kind)]},
              {"status", kStatuses[static_cast<int>(k.status)]},
              {"detail", k.detail},
              {"threads", k.threads},
              {"timing", TimingJson(k.timing, withSamples)},
              {"bytes_moved", k.bytesMoved},
              {"megapixels_per_second", k.megapixelsPerSecond},
              {"gigabytes_per_second", k.gigabytesPerSecond},
              {"fastest", k.fastest}};
    if (k.vsFloor)
        j["vs_floor"] = RatioJson(*k.vsFloor);
    if (k.vsBasic)
        j["vs_basic"] = RatioJson(*k.vsBasic);
    json counters = json::object();
    PutOptional(counters, "cycles", k.cyclesPerPixel);
    PutOptional(counters, "instructions", k.instructionsPerPixel);
    PutOptional(counters, "ipc", k.ipc);
    PutOptional(counters, "branch_misses", k.branchMissesPerPixel);
    PutOptional(counters, "l1d_misses", k.l1dMissesPerPixel);
    if (!counters.empty())
        j["per_pixel"] = std::move(counters);
    json inputs = json::array();
    for (const InputTiming& t : k.inputs) {
        json i = {{"input", t.input},
                  {"correct", t.correct},
                  {"detail", t.detail},
                  {"timing", TimingJson(t.timing, withSamples)}};
        PutOptional(i, "branch_misses_per_pixel", t.branchMissesPerPixel);
        inputs.push_back(std::move(i));
    }
    j["inputs"] = std::move(inputs);
    PutOptional(j, "data_dependence", k.dataDependence);
    j["data_dependence_note"] = k.dataDependenceNote;
    return j;
}

KernelResult KernelFrom(const json& j)
{
    KernelResult k;
    k.name = j.at("name").get<std::string>();
    k.title = j.at("title").get<std::string>();
    k.how = j.at("how").get<std::string>();
    k.kind = FromName<KernelResult::Kind>(j.at("kind").get<std::string>(), kKinds, "kind");
    k.status = FromName<KernelResult::Status>(j.at("status").get<std::string>(), kStatuses, "status");
    k.detail = j.at("detail").get<std::string>();
    k.threads = j.at("threads").get<int>();
    k.timing = TimingFrom(j.at("timing"));
    k.bytesMoved = j.at("bytes_moved").get<double>();
    k.megapixelsPerSecond = j.at("megapixels_per_second").get<double>();
    k.gigabytesPerSecond = j.at("gigabytes_per_second").get<double>();
    k.fastest = j.at("fastest").get<bool>();
    if (const auto it = j.find("vs_floor"); it != j.end())
        k.vsFloor = RatioFrom(*it);
    if (const auto it = j.find("vs_basic"); it != j.end())
        k.vsBasic = RatioFrom(*it);
    if (const auto it = j.find("per_pixel"); it != j.end()) {
        k.cyclesPerPixel = OptionalFrom(*it, "cycles");
        k.instructionsPerPixel = OptionalFrom(*it, "instructions");
        k.ipc = OptionalFrom(*it, "ipc");
        k.branchMissesPerPixel = OptionalFrom(*it, "branch_misses");
        k.l1dMissesPerPixel = OptionalFrom(*it, "l1d_misses");
    }
    for (const json& i : j.at("inputs")) {
        InputTiming t;
        t.input = i.at("input").get<std::string>();
        t.correct = i.at("correct").get<bool>();
        t.detail = i.at("detail").get<std::string>();
        t.timing = TimingFrom(i.at("timing"));
        t.branchMissesPerPixel = OptionalFrom(i, "branch_misses_per_pixel");
        k.inputs.push_back(std::move(t));
    }
    k.dataDependence = OptionalFrom(j, "data_dependence");
    k.dataDependenceNote = j.at("data_dependence_note").get<std::string>();
    return k;
}

LabResults ResultsFrom(const json& j)
{
    LabResults r;
    r.schemaVersion = j.at("schema_version").get<int>();
    r.machine = MachineFrom(j.at("machine"));
    r.width = j.at("width").get<int>();
    r.height = j.at("height").get<int>();
    r.rounds = j.at("rounds").get<int>();
    r.seed = j.at("seed").get<std::uint64_t>();
    r.countersNote = j.at("counters_note").get<std::string>();
    r.warnings = j.at("warnings").get<std::vector<std::string>>();
    r.samplesIncluded = j.at("samples_included").get<bool>();
    for (const json& k : j.at("kernels"))
        r.kernels.push_back(KernelFrom(k));
    for (const json& p : j.at("sweep")) {
        SweepPoint s;
        s.kernel = p.at("kernel").get<std::string>();
        s.side = p.at("side").get<int>();
        s.bytes = p.at("bytes").get<double>();
        s.level = p.at("level").get<std::string>();
        s.summary = SummaryFrom(p.at("summary"));
        s.gigabytesPerSecond = p.at("gigabytes_per_second").get<double>();
        r.sweep.push_back(std::move(s));
    }
    for (const json& p : j.at("placement")) {
        PlacementPoint s;
        s.loop = p.at("loop").get<std::string>();
        s.offset = p.at("offset").get<int>();
        s.summary = SummaryFrom(p.at("summary"));
        s.vsAligned = p.at("vs_aligned").get<double>();
        r.placement.push_back(std::move(s));
    }
    for (const json& i : j.at("inputs"))
        r.inputs.push_back({i.at("name").get<std::string>(), i.at("description").get<std::string>()});
    for (const json& p : j.at("saturation")) {
        SaturationPoint s;
        s.kernel = p.at("kernel").get<std::string>();
        s.percent = p.at("percent").get<int>();
        s.summary = SummaryFrom(p.at("summary"));
        s.branchMissesPerPixel = OptionalFrom(p, "branch_misses_per_pixel");
        r.saturation.push_back(std::move(s));
    }
    return r;
}

}  // namespace

std::string ToJson(const LabResults& r)
{
    json kernels = json::array();
    for (const KernelResult& k : r.kernels)
        kernels.push_back(KernelJson(k, r.samplesIncluded));
    json sweep = json::array();
    for (const SweepPoint& s : r.sweep)
        sweep.push_back({{"kernel", s.kernel},
                         {"side", s.side},
                         {"bytes", s.bytes},
                         {"level", s.level},
                         {"summary", SummaryJson(s.summary)},
                         {"gigabytes_per_second", s.gigabytesPerSecond}});
    json placement = json::array();
    for (const PlacementPoint& p : r.placement)
        placement.push_back(
            {{"loop", p.loop}, {"offset", p.offset}, {"summary", SummaryJson(p.summary)}, {"vs_aligned", p.vsAligned}});
    json inputs = json::array();
    for (const InputInfo& i : r.inputs)
        inputs.push_back({{"name", i.name}, {"description", i.description}});
    json saturation = json::array();
    for (const SaturationPoint& p : r.saturation) {
        json point = {{"kernel", p.kernel}, {"percent", p.percent}, {"summary", SummaryJson(p.summary)}};
        PutOptional(point, "branch_misses_per_pixel", p.branchMissesPerPixel);
        saturation.push_back(std::move(point));
    }
    const json j = {{"format", kResultsFormat},
                    {"schema_version", r.schemaVersion},
                    {"machine", MachineJson(r.machine)},
                    {"width", r.width},
                    {"height", r.height},
                    {"rounds", r.rounds},
                    {"seed", r.seed},
                    {"counters_note", r.countersNote},
                    {"warnings", r.warnings},
                    {"samples_included", r.samplesIncluded},
                    {"all_correct", r.AllCorrect()},
                    {"kernels", std::move(kernels)},
                    {"sweep", std::move(sweep)},
                    {"placement", std::move(placement)},
                    {"inputs", std::move(inputs)},
                    {"saturation", std::move(saturation)}};
    // Invalid UTF-8 (a processor name, a path) is replaced rather than thrown on.
    return j.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

LoadedResults FromJson(const std::string& text)
{
    LoadedResults loaded;
    json j;
    try {
        j = json::parse(text);
    } catch (const json::parse_error& e) {
        // An error at the very end of the text is a file cut short; anywhere
        // else it is not JSON of ours at all.
        loaded.error = e.byte >= text.size() && !text.empty() ? "truncated" : "not a Quorvex benchmark file";
        return loaded;
    }
    const auto format = j.is_object() ? j.find("format") : j.end();
    if (!j.is_object() || format == j.end() || *format != kResultsFormat) {
        loaded.error = "not a Quorvex benchmark file";
        return loaded;
    }
    const auto version = j.find("schema_version");
    if (version == j.end() || !version->is_number_integer()) {
        loaded.error = "not a Quorvex benchmark file: no schema version";
        return loaded;
    }
    if (*version != kResultsSchemaVersion) {
        loaded.error = "schema version " + version->dump() + " is not " + std::to_string(kResultsSchemaVersion);
        return loaded;
    }
    try {
        loaded.results = ResultsFrom(j);
    } catch (const std::exception& e) {
        loaded.error = std::string("not a Quorvex benchmark file: ") + e.what();
    }
    return loaded;
}

}  // namespace lab
