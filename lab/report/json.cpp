#include "lab/report/json.h"

#include <climits>
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "lab/report/json_tree.h"

namespace lab {

namespace {

using json = json_tree::Json;
using json_tree::FieldError;
using json_tree::Value;

// Whole numbers of a run: how many of something, and the sides of planes.
constexpr std::int64_t kMaxCount = INT_MAX;
constexpr std::int64_t kMaxSide = 16384;  // --sizes' largest; width x height fits an int

// The kinds of field: what a value of it may be when read, in the words of
// the refusal when it is not ("kernels[0].threads is 0, not a number of
// threads"). A member that is a std::optional is written when it has a value
// and read when the field is there (null is absent); a std::vector is an
// array whose every element is of the kind.
struct Text {};                       // any string
struct Flag {};                       // true or false
struct Time {};                       // seconds: finite and not negative
struct Figure {                       // finite and not negative: "a rate", "a size"
    const char* what;
};
struct Whole {                        // a whole number from min to max
    std::int64_t min, max;
    const char* what;
};
struct Unsigned {                     // any whole number from 0
    const char* what;
};
struct Named {                        // an enumerator by its name, one a value in order
    std::span<const char* const> names;
};
struct Nested {};                     // an object: the fields of the member's own type
// Written only with the raw samples (--samples); read when there.
template <typename Kind>
struct Sampled {
    Kind kind;
};
// A field that runs of this version written before it was added do not
// have: always written, read when there.
template <typename Kind>
struct Added {
    Kind kind;
};
// Written, never read back: checked before the fields are read (format,
// schema_version) or worked out from them (all_correct).
struct WrittenOnly {};

constexpr Text kText{};
constexpr Flag kFlag{};
constexpr Time kTime{};
constexpr Nested kNested{};
constexpr WrittenOnly kWrittenOnly{};
constexpr Whole kCount{0, kMaxCount, "a count"};
constexpr Figure kCounted{"a count"};  // counters and figures per pixel
constexpr Figure kRatio{"a ratio"};
constexpr Figure kRate{"a rate"};
constexpr Figure kSize{"a size"};

template <typename T, typename Of>
concept Like = std::same_as<std::remove_const_t<T>, Of>;

// The fields of each object of the file, one a line: its key, the member,
// the kind. The writer and the reader both walk these (as `f`); the reader
// reads in this order, so that of two faults the first here is the one told.
// The writer's order does not matter: the keys are written sorted.

template <Like<Summary> S, typename F>
void Fields(S& s, F& f)
{
    f("count", s.count, Unsigned{"a count"});
    f("min", s.min, kTime);
    f("max", s.max, kTime);
    f("median", s.median, kTime);
    f("mean", s.mean, kTime);
    f("stddev", s.stddev, kTime);
    f("mad", s.mad, kTime);
    f("ci_low", s.ciLow, kTime);
    f("ci_high", s.ciHigh, kTime);
}

template <Like<Ratio> R, typename F>
void Fields(R& r, F& f)
{
    f("value", r.value, kRatio);
    f("low", r.low, kRatio);
    f("high", r.high, kRatio);
}

template <Like<CounterValues> C, typename F>
void Fields(C& c, F& f)
{
    f("context_switches", c.contextSwitches, kCounted);
    f("migrations", c.migrations, kCounted);
    f("cycles", c.cycles, kCounted);
    f("instructions", c.instructions, kCounted);
    f("branch_misses", c.branchMisses, kCounted);
    f("l1d_misses", c.l1dMisses, kCounted);
}

template <Like<MachineState> M, typename F>
void Fields(M& m, F& f)
{
    f("processor", m.processor, kText);
    f("cores", m.cores, kCount);
    f("allowed_cores", m.allowedCores, kCount);
    f("l1d_bytes", m.l1d, Unsigned{"a size"});
    f("l2_bytes", m.l2, Unsigned{"a size"});
    f("l3_bytes", m.l3, Unsigned{"a size"});
    f("governor", m.governor, kText);
    f("boost", m.boost, kText);
    f("clock_mhz_before", m.clockMHzBefore, Figure{"a clock rate"});
    f("clock_mhz_after", m.clockMHzAfter, Figure{"a clock rate"});
    f("clock_drifted", m.clockDrifted, kFlag);
    f("throughput_before", m.throughputBefore, Added<Figure>{"additions a cycle"});
    f("throughput_after", m.throughputAfter, Added<Figure>{"additions a cycle"});
    f("mispredict_penalty", m.mispredictPenalty, Added<Figure>{"a number of cycles"});
    f("mispredict_how", m.mispredictHow, Added<Text>{});
    f("model_processor", m.modelProcessor, Added<Text>{});
    f("load_average", m.loadAverage, Figure{"a load average"});
    f("kernel", m.kernel, kText);
    f("compiler", m.compiler, kText);
    f("build_type", m.buildType, kText);
    f("flags", m.flags, kText);
    f("sanitizer", m.sanitizer, kFlag);
    f("date", m.date, kText);
    f("version", m.version, kText);
    f("pinned_cpu", m.pinnedCpu, Whole{-1, kMaxCount, "a processor number or -1"});
    f("mmx", m.mmx, kFlag);
    f("sse2", m.sse2, kFlag);
    f("avx2", m.avx2, kFlag);
    f("avx512bw", m.avx512bw, kFlag);
}

template <Like<SubjectTiming> T, typename F>
void Fields(T& t, F& f)
{
    f("name", t.name, kText);
    f("warmup_runs", t.warmupRuns, kCount);
    f("runs_per_sample", t.runsPerSample, kCount);
    f("disturbed", t.disturbed, kCount);
    f("summary", t.summary, kNested);
    f("unreliable", t.unreliable, kFlag);
    f("why", t.why, kText);
    f("samples", t.samples, Sampled<Time>{});
    f("counters", t.counters, Sampled<Nested>{});
    f("process_samples", t.processSamples, Sampled<Unsigned>{"a count"});
    f("process_medians", t.processMedians, Added<Time>{});
    f("between_processes", t.betweenProcesses, Added<Figure>{"a share"});
    f("within_process", t.withinProcess, Added<Figure>{"a share"});
}

template <Like<WorkerRun> W, typename F>
void Fields(W& w, F& f)
{
    f("clock_mhz_before", w.clockMHzBefore, Figure{"a clock rate"});
    f("clock_mhz_after", w.clockMHzAfter, Figure{"a clock rate"});
    f("throughput_before", w.throughputBefore, Added<Figure>{"additions a cycle"});
    f("throughput_after", w.throughputAfter, Added<Figure>{"additions a cycle"});
    f("load_average", w.loadAverage, Figure{"a load average"});
    f("rounds", w.rounds, kCount);
    f("ok", w.ok, kFlag);
    f("failure", w.failure, kText);
}

template <Like<InputTiming> T, typename F>
void Fields(T& t, F& f)
{
    f("input", t.input, kText);
    f("correct", t.correct, kFlag);
    f("detail", t.detail, kText);
    f("timing", t.timing, kNested);
    f("branch_misses_per_pixel", t.branchMissesPerPixel, kCounted);
}

template <Like<WhyInputCost> C, typename F>
void Fields(C& c, F& f)
{
    f("input", c.input, kText);
    f("cycles_per_pixel", c.cyclesPerPixel, kCounted);
    f("extra_cycles_per_pixel", c.extraCyclesPerPixel, kCounted);
    f("mispredicted_per_pixel", c.missesPerPixel, kCounted);
    f("costs", c.costs, kFlag);
    f("words", c.words, kText);
}

template <Like<WhyResult> W, typename F>
void Fields(W& w, F& f)
{
    f("verdict", w.verdict, Named{kWhyVerdictNames});
    f("words", w.words, kText);
    f("quickest_input", w.quickestInput, kText);
    f("cycles_per_pixel", w.cyclesPerPixel, kCounted);
    f("cycles_per_iteration", w.cyclesPerIteration, kCounted);
    f("no_iteration_why", w.noIterationWhy, kText);
    f("predicted_cycles_per_iteration", w.predictedCyclesPerIteration, kCounted);
    f("predicted_cycles_per_pixel", w.predictedCyclesPerPixel, kCounted);
    f("model_processor", w.modelProcessor, kText);
    f("model_limit", w.modelLimit, kText);
    f("no_prediction_why", w.noPredictionWhy, kText);
    f("memory_cycles_per_pixel", w.memoryCyclesPerPixel, kCounted);
    f("memory_cycles_per_iteration", w.memoryCyclesPerIteration, kCounted);
    f("no_memory_why", w.noMemoryWhy, kText);
    f("inputs", w.inputs, kNested);
    f("no_misses_why", w.noMissesWhy, kText);
    f("measured_over_predicted", w.measuredOverPredicted, kRatio);
    f("over_nearest_bound", w.overNearestBound, kRatio);
    f("below_memory_bound", w.belowMemory, kFlag);
    f("warnings", w.warnings, kText);
}

template <Like<KernelResult> K, typename F>
void Fields(K& k, F& f)
{
    f("name", k.name, kText);
    f("title", k.title, kText);
    f("how", k.how, kText);
    f("kind", k.kind, Named{kKindNames});
    f("status", k.status, Named{kStatusNames});
    f("detail", k.detail, kText);
    f("threads", k.threads, Whole{1, kMaxCount, "a number of threads"});
    f("timing", k.timing, kNested);
    f("bytes_moved", k.bytesMoved, kSize);
    f("megapixels_per_second", k.megapixelsPerSecond, kRate);
    f("gigabytes_per_second", k.gigabytesPerSecond, kRate);
    f("fastest", k.fastest, kFlag);
    f("vs_floor", k.vsFloor, kNested);
    f("vs_basic", k.vsBasic, kNested);
    // An object of its own, written when anything in it was counted.
    f.Group("per_pixel", [&k](auto& g) {
        g("cycles", k.cyclesPerPixel, kCounted);
        g("instructions", k.instructionsPerPixel, kCounted);
        g("ipc", k.ipc, kCounted);
        g("branch_misses", k.branchMissesPerPixel, kCounted);
        g("l1d_misses", k.l1dMissesPerPixel, kCounted);
    });
    f("inputs", k.inputs, kNested);
    f("data_dependence", k.dataDependence, kRatio);
    f("data_dependence_note", k.dataDependenceNote, kText);
    f("routine", k.routine, Added<Text>{});
    f("why", k.why, kNested);
}

template <Like<InputInfo> I, typename F>
void Fields(I& i, F& f)
{
    f("name", i.name, kText);
    f("description", i.description, kText);
}

template <Like<SweepPoint> P, typename F>
void Fields(P& p, F& f)
{
    f("kernel", p.kernel, kText);
    f("input", p.input, Added<Text>{});
    f("side", p.side, Whole{1, kMaxSide, "a side in pixels from 1 to 16384"});
    f("bytes", p.bytes, kSize);
    f("level", p.level, kText);
    f("summary", p.summary, kNested);
    f("gigabytes_per_second", p.gigabytesPerSecond, kRate);
    f("extra_cycles_per_pixel", p.extraCyclesPerPixel, kCounted);
    f("mispredicted_per_pixel", p.mispredictedPerPixel, kCounted);
}

template <Like<PlacementPoint> P, typename F>
void Fields(P& p, F& f)
{
    f("loop", p.loop, kText);
    f("offset", p.offset, Whole{0, 63, "an offset from 0 to 63"});
    f("summary", p.summary, kNested);
    f("vs_aligned", p.vsAligned, kRatio);
}

template <Like<SaturationPoint> P, typename F>
void Fields(P& p, F& f)
{
    f("kernel", p.kernel, kText);
    f("percent", p.percent, Whole{0, 100, "a percentage from 0 to 100"});
    f("summary", p.summary, kNested);
    f("branch_misses_per_pixel", p.branchMissesPerPixel, kCounted);
    f("mispredicted_per_pixel", p.mispredictedPerPixel, kCounted);
}

template <Like<LabResults> R, typename F>
void Fields(R& r, F& f)
{
    f("format", kResultsFormat, kWrittenOnly);
    f("schema_version", r.schemaVersion, kWrittenOnly);
    f("machine", r.machine, kNested);
    f("width", r.width, Whole{1, kMaxSide, "a width in pixels from 1 to 16384"});
    f("height", r.height, Whole{1, kMaxSide, "a height in pixels from 1 to 16384"});
    f("rounds", r.rounds, kCount);
    f("seed", r.seed, Unsigned{"a seed"});
    f("counters_note", r.countersNote, kText);
    f("warnings", r.warnings, kText);
    f("samples_included", r.samplesIncluded, kFlag);
    f("workers", r.workers, Added<Nested>{});
    f("all_correct", r.AllCorrect(), kWrittenOnly);
    f("kernels", r.kernels, kNested);
    f("sweep", r.sweep, kNested);
    f("placement", r.placement, kNested);
    f("inputs", r.inputs, kNested);
    f("saturation", r.saturation, kNested);
}

template <typename T>
inline constexpr bool kIsOptional = false;
template <typename T>
inline constexpr bool kIsOptional<std::optional<T>> = true;
template <typename T>
inline constexpr bool kIsVector = false;
template <typename T>
inline constexpr bool kIsVector<std::vector<T>> = true;
template <typename Kind>
inline constexpr bool kIsSampled = false;
template <typename Kind>
inline constexpr bool kIsSampled<Sampled<Kind>> = true;
template <typename Kind>
inline constexpr bool kIsAdded = false;
template <typename Kind>
inline constexpr bool kIsAdded<Added<Kind>> = true;

// Puts the fields of one object into `object`.
class Writer {
public:
    Writer(json& object, bool withSamples) : m_object(object), m_withSamples(withSamples) {}

    template <typename T, typename Kind>
    void operator()(const char* key, const T& member, const Kind& kind)
    {
        if constexpr (std::is_same_v<Kind, WrittenOnly>) {
            m_object[key] = member;
        } else if constexpr (kIsSampled<Kind>) {
            if (m_withSamples)
                m_object[key] = Written(member, kind.kind);
        } else if constexpr (kIsAdded<Kind>) {
            m_object[key] = Written(member, kind.kind);
        } else if constexpr (kIsOptional<T>) {
            // An absent value is left out rather than written as null, so
            // that a reader sees at once what was counted.
            if (member)
                m_object[key] = Written(*member, kind);
        } else {
            m_object[key] = Written(member, kind);
        }
    }

    template <typename Each>
    void Group(const char* key, const Each& fields)
    {
        json group = json::object();
        Writer inner(group, m_withSamples);
        fields(inner);
        if (!group.empty())
            m_object[key] = std::move(group);
    }

private:
    template <typename T, typename Kind>
    json Written(const T& member, const Kind& kind) const
    {
        if constexpr (kIsVector<T>) {
            json array = json::array();
            for (const auto& element : member)
                array.push_back(Written(element, kind));
            return array;
        } else if constexpr (std::is_same_v<Kind, Nested>) {
            json object = json::object();
            Writer inner(object, m_withSamples);
            Fields(member, inner);
            return object;
        } else if constexpr (std::is_same_v<Kind, Named>) {
            return kind.names[static_cast<std::size_t>(member)];
        } else {
            return member;
        }
    }

    json& m_object;
    bool m_withSamples;
};

// Raised between the elements of an array when the reading is cancelled.
struct Cancelled {};

// Reads the fields of one object into the members, each checked for its
// type and range; a field that does not fit throws FieldError naming it.
class Reader {
public:
    Reader(const Value& object, const std::atomic<bool>* cancel) : m_object(object), m_cancel(cancel) {}

    template <typename T, typename Kind>
    void operator()(const char* key, T&& member, const Kind& kind)
    {
        using Member = std::remove_cvref_t<T>;
        if constexpr (std::is_same_v<Kind, WrittenOnly>) {
            return;
        } else if constexpr (kIsSampled<Kind> || kIsAdded<Kind>) {
            if (const std::optional<Value> v = m_object.Find(key))
                Read(*v, member, kind.kind);
        } else if constexpr (kIsOptional<Member>) {
            if (const std::optional<Value> v = m_object.Find(key))
                Read(*v, member.emplace(), kind);
        } else {
            Read(m_object.At(key), member, kind);
        }
    }

    template <typename Each>
    void Group(const char* key, const Each& fields)
    {
        if (const std::optional<Value> v = m_object.Find(key)) {
            Reader inner(*v, m_cancel);
            fields(inner);
        }
    }

private:
    template <typename T, typename Kind>
    void Read(const Value& v, T& member, const Kind& kind) const
    {
        if constexpr (kIsVector<T>) {
            const std::size_t n = v.Size();
            member.reserve(n);
            for (std::size_t i = 0; i < n; ++i) {
                if (m_cancel && m_cancel->load(std::memory_order_relaxed))
                    throw Cancelled{};
                Read(v[i], member.emplace_back(), kind);
            }
        } else if constexpr (std::is_same_v<Kind, Nested>) {
            Reader inner(v, m_cancel);
            Fields(member, inner);
        } else {
            member = static_cast<T>(Scalar(v, kind));
        }
    }

    static std::string Scalar(const Value& v, Text) { return v.String(); }
    static bool Scalar(const Value& v, Flag) { return v.Bool(); }
    static double Scalar(const Value& v, Time) { return v.Time(); }
    static double Scalar(const Value& v, const Figure& kind) { return v.NonNegative(kind.what); }
    static std::int64_t Scalar(const Value& v, const Whole& kind) { return v.Integer(kind.min, kind.max, kind.what); }
    static std::uint64_t Scalar(const Value& v, const Unsigned& kind) { return v.Unsigned(kind.what); }
    static std::size_t Scalar(const Value& v, const Named& kind)
    {
        const std::string name = v.String();
        for (std::size_t i = 0; i < kind.names.size(); ++i)
            if (name == kind.names[i])
                return i;
        std::string known;
        for (std::size_t i = 0; i < kind.names.size(); ++i)
            known += std::string(i ? ", " : "") + kind.names[i];
        v.Refuse("one of " + known);
    }

    Value m_object;
    const std::atomic<bool>* m_cancel;
};

// Why the parsed text is not a run of this version, or empty.
std::string NotOurs(const json& j)
{
    const auto format = j.is_object() ? j.find("format") : j.end();
    if (!j.is_object() || format == j.end() || *format != kResultsFormat)
        return "not a Quorvex benchmark file";
    const auto version = j.find("schema_version");
    if (version == j.end() || !version->is_number_integer())
        return "not a Quorvex benchmark file: no schema version";
    if (*version != kResultsSchemaVersion)
        return "schema version " + version->dump() + " is not " + std::to_string(kResultsSchemaVersion);
    return {};
}

// A sweep written before its points named their input timed the first.
void OfTheFirstInput(LabResults& r)
{
    if (r.inputs.empty())
        return;
    for (SweepPoint& p : r.sweep)
        if (p.input.empty())
            p.input = r.inputs.front().name;
}

}  // namespace

std::string ToJson(const LabResults& results)
{
    json j = json::object();
    Writer writer(j, results.samplesIncluded);
    Fields(results, writer);
    // Invalid UTF-8 (a processor name, a path) is replaced rather than thrown on.
    return j.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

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
    loaded.error = NotOurs(parsed.tree);
    if (!loaded.ok())
        return loaded;
    try {
        Reader reader(Value(parsed.tree, ""), cancel);
        Fields(loaded.results, reader);
        OfTheFirstInput(loaded.results);
        if (cancel && cancel->load())
            loaded.error = "cancelled";
    } catch (const Cancelled&) {
        loaded.error = "cancelled";
    } catch (const FieldError& e) {
        loaded.error = e.what();
    }
    return loaded;
}

}  // namespace lab
