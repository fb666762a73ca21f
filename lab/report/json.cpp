#include "lab/report/json.h"

#include <climits>
#include <cstdint>

#include "lab/report/json_tree.h"

namespace lab {

namespace {

using json = json_tree::Json;

constexpr const char* kKinds[] = {"command", "builtin", "threaded", "floor", "user"};
constexpr const char* kStatuses[] = {"correct", "wrong", "skipped", "crashed", "hung"};

json SummaryJson(const Summary& s)
{
    return {{"count", s.count}, {"min", s.min},       {"max", s.max},       {"median", s.median},
            {"mean", s.mean},   {"stddev", s.stddev}, {"mad", s.mad},       {"ci_low", s.ciLow},
            {"ci_high", s.ciHigh}};
}

json RatioJson(const Ratio& r)
{
    return {{"value", r.value}, {"low", r.low}, {"high", r.high}};
}

// An absent value is left out rather than written as null, so that a reader
// sees at once what was counted.
void PutOptional(json& j, const char* key, const std::optional<double>& value)
{
    if (value)
        j[key] = *value;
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
    j["routine"] = k.routine;
    return j;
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


namespace {

using json_tree::FieldError;
using json_tree::Value;

// Whole numbers of a run: how many of something, and the sides of planes.
constexpr std::int64_t kMaxCount = INT_MAX;
constexpr std::int64_t kMaxSide = 16384;  // --sizes' largest; width x height fits an int

int Count(const Value& v)
{
    return static_cast<int>(v.Integer(0, kMaxCount, "a count"));
}

template <typename Enum, std::size_t N>
Enum FromName(const Value& v, const char* const (&names)[N])
{
    const std::string name = v.String();
    for (std::size_t i = 0; i < N; ++i)
        if (name == names[i])
            return static_cast<Enum>(i);
    std::string known;
    for (std::size_t i = 0; i < N; ++i)
        known += std::string(i ? ", " : "") + names[i];
    v.Refuse("one of " + known);
}

Summary SummaryFrom(const Value& j)
{
    Summary s;
    s.count = j.At("count").Unsigned("a count");
    s.min = j.At("min").Time();
    s.max = j.At("max").Time();
    s.median = j.At("median").Time();
    s.mean = j.At("mean").Time();
    s.stddev = j.At("stddev").Time();
    s.mad = j.At("mad").Time();
    s.ciLow = j.At("ci_low").Time();
    s.ciHigh = j.At("ci_high").Time();
    return s;
}

Ratio RatioFrom(const Value& j)
{
    return {j.At("value").NonNegative("a ratio"), j.At("low").NonNegative("a ratio"),
            j.At("high").NonNegative("a ratio")};
}

// Counters and figures per pixel: how many of something, never below 0.
std::optional<double> OptionalFrom(const Value& j, const char* key)
{
    const std::optional<Value> v = j.Find(key);
    if (!v)
        return std::nullopt;
    return v->NonNegative("a count");
}

CounterValues CountersFrom(const Value& j)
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

MachineState MachineFrom(const Value& j)
{
    MachineState m;
    m.processor = j.At("processor").String();
    m.cores = Count(j.At("cores"));
    m.allowedCores = Count(j.At("allowed_cores"));
    m.l1d = j.At("l1d_bytes").Unsigned("a size");
    m.l2 = j.At("l2_bytes").Unsigned("a size");
    m.l3 = j.At("l3_bytes").Unsigned("a size");
    m.governor = j.At("governor").String();
    m.boost = j.At("boost").String();
    m.clockMHzBefore = j.At("clock_mhz_before").NonNegative("a clock rate");
    m.clockMHzAfter = j.At("clock_mhz_after").NonNegative("a clock rate");
    m.clockDrifted = j.At("clock_drifted").Bool();
    m.loadAverage = j.At("load_average").NonNegative("a load average");
    m.kernel = j.At("kernel").String();
    m.compiler = j.At("compiler").String();
    m.buildType = j.At("build_type").String();
    m.flags = j.At("flags").String();
    m.sanitizer = j.At("sanitizer").Bool();
    m.date = j.At("date").String();
    m.version = j.At("version").String();
    m.pinnedCpu = static_cast<int>(j.At("pinned_cpu").Integer(-1, kMaxCount, "a processor number or -1"));
    m.mmx = j.At("mmx").Bool();
    m.sse2 = j.At("sse2").Bool();
    m.avx2 = j.At("avx2").Bool();
    m.avx512bw = j.At("avx512bw").Bool();
    return m;
}

SubjectTiming TimingFrom(const Value& j)
{
    SubjectTiming t;
    t.name = j.At("name").String();
    t.warmupRuns = Count(j.At("warmup_runs"));
    t.runsPerSample = Count(j.At("runs_per_sample"));
    t.disturbed = Count(j.At("disturbed"));
    t.summary = SummaryFrom(j.At("summary"));
    t.unreliable = j.At("unreliable").Bool();
    t.why = j.At("why").String();
    if (const std::optional<Value> samples = j.Find("samples")) {
        const std::size_t n = samples->Size();
        t.samples.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            t.samples.push_back((*samples)[i].Time());
    }
    if (const std::optional<Value> counters = j.Find("counters")) {
        const std::size_t n = counters->Size();
        t.counters.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            t.counters.push_back(CountersFrom((*counters)[i]));
    }
    return t;
}

KernelResult KernelFrom(const Value& j)
{
    KernelResult k;
    k.name = j.At("name").String();
    k.title = j.At("title").String();
    k.how = j.At("how").String();
    k.kind = FromName<KernelResult::Kind>(j.At("kind"), kKinds);
    k.status = FromName<KernelResult::Status>(j.At("status"), kStatuses);
    k.detail = j.At("detail").String();
    k.threads = static_cast<int>(j.At("threads").Integer(1, kMaxCount, "a number of threads"));
    k.timing = TimingFrom(j.At("timing"));
    k.bytesMoved = j.At("bytes_moved").NonNegative("a size");
    k.megapixelsPerSecond = j.At("megapixels_per_second").NonNegative("a rate");
    k.gigabytesPerSecond = j.At("gigabytes_per_second").NonNegative("a rate");
    k.fastest = j.At("fastest").Bool();
    if (const std::optional<Value> r = j.Find("vs_floor"))
        k.vsFloor = RatioFrom(*r);
    if (const std::optional<Value> r = j.Find("vs_basic"))
        k.vsBasic = RatioFrom(*r);
    if (const std::optional<Value> p = j.Find("per_pixel")) {
        k.cyclesPerPixel = OptionalFrom(*p, "cycles");
        k.instructionsPerPixel = OptionalFrom(*p, "instructions");
        k.ipc = OptionalFrom(*p, "ipc");
        k.branchMissesPerPixel = OptionalFrom(*p, "branch_misses");
        k.l1dMissesPerPixel = OptionalFrom(*p, "l1d_misses");
    }
    const Value inputs = j.At("inputs");
    for (std::size_t n = inputs.Size(), i = 0; i < n; ++i) {
        const Value in = inputs[i];
        InputTiming t;
        t.input = in.At("input").String();
        t.correct = in.At("correct").Bool();
        t.detail = in.At("detail").String();
        t.timing = TimingFrom(in.At("timing"));
        t.branchMissesPerPixel = OptionalFrom(in, "branch_misses_per_pixel");
        k.inputs.push_back(std::move(t));
    }
    if (const std::optional<Value> d = j.Find("data_dependence"))
        k.dataDependence = d->NonNegative("a ratio");
    k.dataDependenceNote = j.At("data_dependence_note").String();
    k.routine = j.Find("routine") ? j.At("routine").String() : std::string();  // absent from older runs
    return k;
}

LabResults ResultsFrom(const Value& j, const std::atomic<bool>* cancel)
{
    LabResults r;
    r.schemaVersion = kResultsSchemaVersion;
    r.machine = MachineFrom(j.At("machine"));
    r.width = static_cast<int>(j.At("width").Integer(1, kMaxSide, "a width in pixels from 1 to 16384"));
    r.height = static_cast<int>(j.At("height").Integer(1, kMaxSide, "a height in pixels from 1 to 16384"));
    r.rounds = Count(j.At("rounds"));
    r.seed = j.At("seed").Unsigned("a seed");
    r.countersNote = j.At("counters_note").String();
    const Value warnings = j.At("warnings");
    for (std::size_t n = warnings.Size(), i = 0; i < n; ++i)
        r.warnings.push_back(warnings[i].String());
    r.samplesIncluded = j.At("samples_included").Bool();
    const Value kernels = j.At("kernels");
    for (std::size_t n = kernels.Size(), i = 0; i < n; ++i) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return r;
        r.kernels.push_back(KernelFrom(kernels[i]));
    }
    const Value sweep = j.At("sweep");
    for (std::size_t n = sweep.Size(), i = 0; i < n; ++i) {
        const Value p = sweep[i];
        SweepPoint s;
        s.kernel = p.At("kernel").String();
        s.side = static_cast<int>(p.At("side").Integer(1, kMaxSide, "a side in pixels from 1 to 16384"));
        s.bytes = p.At("bytes").NonNegative("a size");
        s.level = p.At("level").String();
        s.summary = SummaryFrom(p.At("summary"));
        s.gigabytesPerSecond = p.At("gigabytes_per_second").NonNegative("a rate");
        r.sweep.push_back(std::move(s));
    }
    const Value placement = j.At("placement");
    for (std::size_t n = placement.Size(), i = 0; i < n; ++i) {
        const Value p = placement[i];
        PlacementPoint s;
        s.loop = p.At("loop").String();
        s.offset = static_cast<int>(p.At("offset").Integer(0, 63, "an offset from 0 to 63"));
        s.summary = SummaryFrom(p.At("summary"));
        s.vsAligned = p.At("vs_aligned").NonNegative("a ratio");
        r.placement.push_back(std::move(s));
    }
    const Value inputs = j.At("inputs");
    for (std::size_t n = inputs.Size(), i = 0; i < n; ++i)
        r.inputs.push_back({inputs[i].At("name").String(), inputs[i].At("description").String()});
    const Value saturation = j.At("saturation");
    for (std::size_t n = saturation.Size(), i = 0; i < n; ++i) {
        const Value p = saturation[i];
        SaturationPoint s;
        s.kernel = p.At("kernel").String();
        s.percent = static_cast<int>(p.At("percent").Integer(0, 100, "a percentage from 0 to 100"));
        s.summary = SummaryFrom(p.At("summary"));
        s.branchMissesPerPixel = OptionalFrom(p, "branch_misses_per_pixel");
        r.saturation.push_back(std::move(s));
    }
    return r;
}

}  // namespace

LoadedResults FromJson(const std::string& text, const std::atomic<bool>* cancel)
{
    LoadedResults loaded;
    json_tree::Parsed parsed = json_tree::Parse(text, kMaxResultsTreeBytes, cancel);
    switch (parsed.failure) {
    case json_tree::Parsed::Failure::none: break;
    case json_tree::Parsed::Failure::syntax: loaded.error = "not a Quorvex benchmark file"; return loaded;
    case json_tree::Parsed::Failure::truncated: loaded.error = "truncated"; return loaded;
    case json_tree::Parsed::Failure::refused: loaded.error = parsed.error; return loaded;
    case json_tree::Parsed::Failure::cancelled: loaded.error = "cancelled"; return loaded;
    }
    const json& j = parsed.tree;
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
        loaded.results = ResultsFrom(Value(j, ""), cancel);
        if (cancel && cancel->load())
            loaded.error = "cancelled";
    } catch (const FieldError& e) {
        loaded.error = e.what();
    }
    return loaded;
}

}  // namespace lab
