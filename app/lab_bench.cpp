#include "app/lab_bench.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>

#include "app/benchmark.h"
#include "app/lab_code.h"
#include "core/quorvex_doc.h"
#include "lab/kernels/kernel.h"
#include "lab/kernels/placed_loops.h"
#include "lab/kernels/thread_pool.h"
#include "lab/kernels/user_kernel.h"
#include "lab/kernels/verify.h"
#include "lab/inputs/inputs.h"
#include "lab/inputs/pictures.h"
#include "lab/measure/counters.h"
#include "lab/measure/machine.h"
#include "lab/measure/rounds.h"
#include "lab/report/compare.h"
#include "lab/report/json.h"
#include "lab/report/safe_write.h"
#include "lab/report/table.h"
#include "lab/report/text_formats.h"
#include "res/resource.h"
#include "res/version.h"

namespace {

using lab::KernelResult;
using Clock = std::chrono::steady_clock;

constexpr const char* kThreadedName = "threaded";
constexpr const char* kFloorName = "copy";
constexpr const char* kThreadedFloorName = "copy-threads";

// A name as --kernels takes it: "Run Basic" is "run-basic".
std::string ListName(const std::string& name)
{
    std::string out;
    for (const char c : name)
        out += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

double Seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Three planes of one size, on 64-byte lines, of seeded random bytes.
struct Planes {
    std::size_t n;
    std::unique_ptr<std::uint8_t, decltype(&std::free)> dst, a, b;
    explicit Planes(std::size_t bytes)
        : n(bytes), dst(Alloc(bytes), &std::free), a(Alloc(bytes), &std::free), b(Alloc(bytes), &std::free)
    {
        std::mt19937_64 rng(20240601);
        for (std::uint8_t* p : {dst.get(), a.get(), b.get()})
            for (std::size_t i = 0; i < n; ++i)
                p[i] = static_cast<std::uint8_t>(rng());
    }
    // The sources of one input, and a blank result.
    explicit Planes(const lab::InputPlanes& input)
        : n(input.a.size()), dst(Alloc(n), &std::free), a(Alloc(n), &std::free), b(Alloc(n), &std::free)
    {
        std::memset(dst.get(), 0, n);
        std::memcpy(a.get(), input.a.data(), n);
        std::memcpy(b.get(), input.b.data(), n);
    }
    static std::uint8_t* Alloc(std::size_t bytes)
    {
        void* p = std::aligned_alloc(64, (bytes + 63) / 64 * 64 + 64);
        if (!p)
            throw std::bad_alloc();
        return static_cast<std::uint8_t*>(p);
    }
};

// What the kernels add on one input: its planes on 64-byte lines, the sum
// they must give, and a document of its own that holds them as its sources.
struct InputSet {
    std::string name;
    lab::InputInfo info;
    std::unique_ptr<Planes> planes;
    std::vector<std::uint8_t> want;
    std::unique_ptr<CQuorvexDoc> doc;
};

// One row of the table while it is being made: the result, how to check it
// on an input's planes and how to time it there.
struct Entry {
    KernelResult result;
    bool timed = false;  // correct everywhere: timed on every input
    // How it does on the input's planes: correct, or wrong with the first
    // wrong pixel; a learner's routine, checked in a child, may crash or hang.
    std::function<lab::ChildVerdict(InputSet&)> checkOn;
    std::function<std::function<double()>(InputSet&)> runOn;
};

// "pixel 12 of 1048576: 200 + 100 should be 255, got 44", or empty when the plane is the sum.
std::string FirstDifference(const std::uint8_t* got, const InputSet& in)
{
    const Planes& p = *in.planes;
    const std::uint8_t* want = in.want.data();
    const auto [mine, theirs] = std::mismatch(got, got + p.n, want);
    if (mine == got + p.n)
        return {};
    lab::Mismatch m;
    m.size = p.n;
    m.index = static_cast<std::size_t>(mine - got);
    m.a = p.a.get()[m.index];
    m.b = p.b.get()[m.index];
    m.expected = *theirs;
    m.got = *mine;
    return lab::Describe(m);
}

lab::ChildVerdict Verdict(const std::string& wrong)
{
    return wrong.empty() ? lab::ChildVerdict{} : lab::ChildVerdict{lab::ChildVerdict::Kind::wrong, wrong};
}

// A routine on the input's own planes, from a blank result.
std::string CheckKernelOn(lab::KernelFn fn, InputSet& in)
{
    Planes& p = *in.planes;
    std::memset(p.dst.get(), 0, p.n);
    fn(p.dst.get(), p.a.get(), p.b.get(), p.n);
    return FirstDifference(p.dst.get(), in);
}

std::function<double()> TimeKernelOn(lab::KernelFn fn, InputSet& in)
{
    Planes* p = in.planes.get();
    return [fn, p] {
        const auto start = Clock::now();
        fn(p->dst.get(), p->a.get(), p->b.get(), p->n);
        return Seconds(start);
    };
}

std::string Join(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out;
}

KernelResult::Status StatusOf(const lab::ChildVerdict& verdict)
{
    switch (verdict.kind) {
    case lab::ChildVerdict::Kind::correct: return KernelResult::Status::correct;
    case lab::ChildVerdict::Kind::wrong: return KernelResult::Status::wrong;
    case lab::ChildVerdict::Kind::crashed: return KernelResult::Status::crashed;
    case lab::ChildVerdict::Kind::hung: return KernelResult::Status::hung;
    }
    return KernelResult::Status::wrong;
}

// Progress on standard error, only for a person watching a terminal: once a
// round at most, and at most every 50 ms, for a terminal is slow to draw on.
lab::RunControl TerminalProgress()
{
    lab::RunControl control;
    if (!::isatty(STDERR_FILENO))
        return control;
    auto last = std::make_shared<Clock::time_point>();
    auto lastRound = std::make_shared<std::pair<std::string, int>>();
    control.progress = [last, lastRound](const std::string& stage, int round, int rounds, const std::string& subject) {
        if ((stage == lastRound->first && round == lastRound->second) || Clock::now() - *last < std::chrono::milliseconds(50))
            return;
        *lastRound = {stage, round};
        *last = Clock::now();
        std::fprintf(stderr, "\r\033[K%s: round %d of %d, %s", stage.c_str(), round, rounds, subject.c_str());
        std::fflush(stderr);
    };
    return control;
}

void EndProgress()
{
    if (::isatty(STDERR_FILENO))
        std::fputs("\r\033[K", stderr);
}

double MedianOf(std::vector<double> v)
{
    return lab::Summarise(std::move(v)).median;
}

// A kernel whose slowest input takes this many times its fastest is data-dependent.
constexpr double kDataDependentAbove = 1.5;

// Rounds of the saturation sweep: eleven shares for every kernel.
constexpr int kSaturationRounds = 9;

// The shortest sample: a routine quicker than this is run several times in a
// row for each sample, so that one interrupt is not a tenth of its time. Half
// a millisecond left the quick kernels' samples spread 8-12% (MAD) on a shared
// host and their medians moving with it; 1.5 ms brings that to 2-5% for a
// third more time (bench/repeatability).
constexpr double kLeastSampleSeconds = 1.5e-3;

// Hardware counts per pixel: the median over the samples where counted; a
// sample counts all of its runs.
std::optional<double> PerPixel(const lab::SubjectTiming& t, std::optional<double> lab::CounterValues::*field,
                               double pixels)
{
    std::vector<double> values;
    for (const lab::CounterValues& c : t.counters)
        if (c.*field)
            values.push_back(*(c.*field) / (pixels * t.runsPerSample));
    if (values.empty())
        return std::nullopt;
    return MedianOf(values);
}

// Straight to the descriptor: a report larger than stdio's buffer would fail
// in an early flush, whose reason stdio does not keep.
bool WriteAll(int fd, const std::string& text)
{
    std::fflush(stdout);
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

class Lab {
public:
    Lab(const LabOptions& options, const CRuntimeClass* documentClass, const lab::RunControl& control)
        : m_options(options), m_documentClass(documentClass), m_control(control)
    {
    }

    // Throws lab::LabFailure for a bad request or a file that cannot be read.
    void Prepare();
    // Nothing when cancelled.
    std::optional<lab::LabResults> Measure();
    int Report(const lab::LabResults& results);

private:
    void WriteResult(lab::LabResults& results);
    bool Wanted(const std::string& name) const
    {
        return m_options.kernels.empty() ||
               std::find(m_wanted.begin(), m_wanted.end(), ListName(name)) != m_wanted.end();
    }
    std::unique_ptr<InputSet> MakeInputSet(const lab::InputRequest& request);
    void AddCommands();
    void AddBuiltins();
    void AddThreaded();
    void AddUserKernels();
    void CheckOnInputs();
    void SaturationSweep(lab::LabResults& results);
    void Sweep(lab::LabResults& results);
    void Placement(lab::LabResults& results);
    // The rounds' report of where they are, as the caller's stage.
    std::function<void(int, int, const std::string&)> StageProgress(const std::string& stage) const
    {
        if (!m_control.progress)
            return {};
        const lab::RunControl* control = &m_control;
        return [control, stage](int round, int rounds, const std::string& subject) {
            control->progress(stage, round, rounds, subject);
        };
    }

    const LabOptions& m_options;
    const CRuntimeClass* m_documentClass;
    const lab::RunControl& m_control;
    std::vector<std::string> m_wanted;
    std::vector<lab::LoadedKernel> m_user;
    std::optional<lab::LabResults> m_baseline;
    std::vector<lab::InputRequest> m_requests;
    std::vector<lab::Picture> m_pictures;
    std::vector<std::unique_ptr<InputSet>> m_inputs;
    std::uint64_t m_seed = 0;
    std::unique_ptr<lab::ThreadPool> m_pool;
    std::vector<Entry> m_entries;
    int m_threads = 1;
    lab::MachineState m_machine;
    lab::KernelFn m_fastestBuiltin = nullptr;
    std::string m_fastestBuiltinName;
    std::vector<std::string> m_warnings;
};

// Two libraries with the same symbol: each is named by its file as well.
std::vector<lab::LoadedKernel> LoadUserKernels(const std::vector<std::string>& requests, std::string* error)
{
    std::vector<lab::LoadedKernel> loaded;
    for (const std::string& request : requests) {
        lab::LoadedKernel k = lab::LoadUserKernel(request);
        if (!k.ok()) {
            if (error && error->empty())
                *error = "cannot use --kernel " + request + ": " + k.error;
            continue;
        }
        loaded.push_back(std::move(k));
    }
    std::vector<std::string> names;
    for (const lab::LoadedKernel& k : loaded)
        names.push_back(k.kernel.name);
    for (lab::LoadedKernel& k : loaded) {
        if (std::count(names.begin(), names.end(), k.kernel.name) > 1 && k.kernel.name.find(':') == std::string::npos) {
            const std::size_t slash = k.kernel.how.rfind('/');
            k.kernel.name = k.kernel.how.substr(slash == std::string::npos ? 0 : slash + 1) + ":" + k.kernel.name;
        }
    }
    return loaded;
}

void Lab::Prepare()
{
    std::string error;
    m_user = LoadUserKernels(m_options.userKernels, &error);
    if (!error.empty())
        throw lab::LabFailure{2, error};
    if (!m_options.kernels.empty()) {
        const std::vector<std::string> known = LabSubjectNames(m_options);
        std::vector<std::string> knownLists, shown;
        for (const std::string& k : known) {
            knownLists.push_back(ListName(k));
            shown.push_back(k.find(' ') == std::string::npos ? k : ListName(k));
        }
        for (const std::string& name : m_options.kernels) {
            if (std::find(knownLists.begin(), knownLists.end(), ListName(name)) == knownLists.end())
                throw lab::LabFailure{2, "unknown kernel '" + name + "' in --kernels; known: " + Join(shown)};
            m_wanted.push_back(ListName(name));
        }
    }
    if (!m_options.compare.empty()) {
        std::ifstream in(m_options.compare, std::ios::binary);
        if (!in)
            throw lab::LabFailure{1, "cannot read " + m_options.compare + ": " + std::strerror(errno)};
        std::stringstream text;
        text << in.rdbuf();
        lab::LoadedResults loaded = lab::FromJson(text.str());
        if (!loaded.ok())
            throw lab::LabFailure{1, "cannot compare with " + m_options.compare + ": " + loaded.error};
        m_baseline = std::move(loaded.results);
    }
    // An output that cannot be written is found before a minute of measuring, not after.
    for (const std::string* file : {&m_options.output, &m_options.save}) {
        if (file->empty())
            continue;
        const std::size_t slash = file->rfind('/');
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file->substr(0, slash);
        if (::access(folder.c_str(), W_OK | X_OK) != 0)
            throw lab::LabFailure{1, "cannot write " + *file + ": " + std::strerror(errno)};
    }
    if (!m_documentClass->IsDerivedFrom(RUNTIME_CLASS(CQuorvexDoc)))
        throw std::invalid_argument("the benchmark needs a kind of CQuorvexDoc");
    // Pictures given without "images" among the inputs are added to them.
    std::vector<std::string> inputs = m_options.inputs;
    if (!m_options.images.empty() && std::find(inputs.begin(), inputs.end(), "images") == inputs.end()) {
        if (inputs.empty())
            inputs = {"patterns", "random"};
        inputs.push_back("images");
    }
    m_requests = lab::ParseInputs(inputs, m_options.images);
    m_seed = m_options.seed ? *m_options.seed
                            : static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    if (!m_options.writeResult.empty()) {
        if (!lab::IsPictureName(m_options.writeResult))
            throw lab::LabFailure{2, "--write-result " + m_options.writeResult + ": the name must end in .png or .pgm"};
        const std::string& file = m_options.writeResult;
        const std::size_t slash = file.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
        if (::access(folder.c_str(), W_OK | X_OK) != 0)
            throw lab::LabFailure{1, "cannot write " + file + ": " + std::strerror(errno)};
    }
    if (!m_options.images.empty()) {
        const std::unique_ptr<CQuorvexDoc> probe(static_cast<CQuorvexDoc*>(m_documentClass->CreateObject()));
        for (const std::string& path : m_options.images)
            m_pictures.push_back(lab::ReadPicture(path, probe->m_nWidth, probe->m_nHeight));
    }
    // Before the pin, so that the allowed cores are the process's own.
    m_machine = lab::ReadMachineState();
    // The pool before the pin: its threads keep the cores this process may
    // use, and only the calling thread is held to the one asked for.
    m_threads = m_options.threads > 0 ? m_options.threads : lab::DefaultThreadCount();
    if (Wanted(kThreadedName) || Wanted(kThreadedFloorName) || m_options.sweep)
        m_pool = std::make_unique<lab::ThreadPool>(m_threads);
    if (m_options.cpu >= 0) {
        std::string why;
        if (!lab::PinToCpu(m_options.cpu, why))
            throw lab::LabFailure{2, "cannot pin to cpu " + std::to_string(m_options.cpu) + ": " + why};
    }
}

// Each input's planes, and a document whose sources are those planes, made as
// the document template makes documents: through the class record.
std::unique_ptr<InputSet> Lab::MakeInputSet(const lab::InputRequest& request)
{
    auto in = std::make_unique<InputSet>();
    in->name = request.name;
    in->doc.reset(static_cast<CQuorvexDoc*>(m_documentClass->CreateObject()));
    CQuorvexDoc& doc = *in->doc;
    lab::InputPlanes planes = lab::MakeInput(request, doc.m_nWidth, doc.m_nHeight, m_seed, m_pictures);
    in->info = {planes.name, planes.description};
    in->planes = std::make_unique<Planes>(planes);
    const std::size_t n = in->planes->n;
    std::memcpy(doc.m_pSrc1, planes.a.data(), n);
    std::memcpy(doc.m_pSrc2, planes.b.data(), n);
    in->want.resize(n);
    lab::ReferenceSum(in->want.data(), planes.a.data(), planes.b.data(), n);
    return in;
}

void Lab::AddCommands()
{
    // The first input's document answers for the commands' own check, on its
    // planes and on random ones; each input's document is checked on its own.
    CQuorvexDoc& first = *m_inputs.front()->doc;
    for (const BenchCommand& c : kBenchCommands) {
        if (!Wanted(c.name))
            continue;
        Entry e;
        e.result.name = c.name;
        e.result.title = c.title;
        e.result.how = "the document's command handler, timed by its own stopwatch";
        e.result.kind = KernelResult::Kind::command;
        e.result.bytesMoved = 3.0 * first.m_nSize;
        const UINT id = c.id;
        e.checkOn = [id](InputSet& in) {
            // From a blank plane, so that a command that wrote nothing is caught.
            in.doc->OnCmdMsg(ID_CLEAR_SCREEN);
            if (!in.doc->OnCmdMsg(id))
                return Verdict("the document does not handle the command");
            return Verdict(FirstDifference(in.doc->m_pDest, in));
        };
        e.runOn = [id](InputSet& in) {
            CQuorvexDoc* doc = in.doc.get();
            return std::function<double()>([doc, id] {
                doc->OnCmdMsg(id);
                return doc->m_timer.m_dElapsed;
            });
        };
        if (!CommandIsCorrect(first, c.id)) {
            e.result.status = KernelResult::Status::wrong;
            e.result.detail = "the result plane is not min(255, a + b) on the document's planes or on random planes";
        }
        m_entries.push_back(std::move(e));
    }
}

void Lab::AddBuiltins()
{
    const auto verifyLimit = std::chrono::milliseconds(kLabVerifyLimitMs);
    struct Candidate {
        lab::KernelFn fn;
        std::string name;
        std::function<double()> run;
        double best = 0;
    };
    std::vector<Candidate> candidates;
    for (const lab::Kernel& k : lab::BuiltinKernels()) {
        const bool wanted = Wanted(k.name);
        // The threaded kernel needs the fastest builtin even when only it is asked for.
        if (!wanted && !Wanted(kThreadedName))
            continue;
        Entry e;
        e.result.name = k.name;
        e.result.title = k.title;
        e.result.how = k.how;
        e.result.bytesMoved = 3.0 * m_inputs.front()->planes->n;
        if (!k.fn) {
            e.result.status = KernelResult::Status::skipped;
            e.result.detail = k.skipped;
        } else {
            const lab::ChildVerdict verdict = lab::VerifyInChild(k.fn, verifyLimit);
            e.result.status = StatusOf(verdict);
            e.result.detail = verdict.detail;
        }
        const lab::KernelFn fn = k.fn;
        e.checkOn = [fn](InputSet& in) { return Verdict(CheckKernelOn(fn, in)); };
        e.runOn = [fn](InputSet& in) { return TimeKernelOn(fn, in); };
        if (e.result.status == KernelResult::Status::correct && CheckKernelOn(fn, *m_inputs.front()).empty()) {
            candidates.push_back({fn, k.name, TimeKernelOn(fn, *m_inputs.front())});
        }
        if (wanted)
            m_entries.push_back(std::move(e));
    }
    // A quick look to choose the routine the threads run; the table times them
    // all properly. After every check in a child, in interleaved rounds, each
    // routine's quickest run: the host's bursts only ever add time, and one
    // that fell on the runs of one routine must not choose a slower one.
    for (int round = 0; round < 9; ++round)
        for (Candidate& c : candidates) {
            const double t = c.run();
            c.best = round == 0 ? t : std::min(c.best, t);
        }
    const auto fastest = std::min_element(candidates.begin(), candidates.end(),
                                          [](const Candidate& x, const Candidate& y) { return x.best < y.best; });
    if (fastest != candidates.end()) {
        m_fastestBuiltin = fastest->fn;
        m_fastestBuiltinName = fastest->name;
    }
}

void Lab::AddThreaded()
{
    const int threads = m_threads;
    lab::ThreadPool* pool = m_pool.get();
    const double n = static_cast<double>(m_inputs.front()->planes->n);
    if (Wanted(kThreadedName)) {
        Entry e;
        e.result.name = kThreadedName;
        e.result.kind = KernelResult::Kind::threaded;
        e.result.threads = threads;
        e.result.bytesMoved = 3.0 * n;
        if (!m_fastestBuiltin) {
            e.result.status = KernelResult::Status::skipped;
            e.result.detail = "no builtin kernel is correct here";
        } else {
            e.result.title = m_fastestBuiltinName + " over " + std::to_string(threads) + " threads";
            e.result.how = "the fastest correct builtin, split on 64-byte lines over a persistent pool";
            const lab::KernelFn fn = m_fastestBuiltin;
            // Split the same way as it is timed, and checked whole.
            e.checkOn = [fn, pool](InputSet& in) {
                Planes& p = *in.planes;
                std::memset(p.dst.get(), 0, p.n);
                lab::RunSplit(*pool, fn, p.dst.get(), p.a.get(), p.b.get(), p.n);
                return Verdict(FirstDifference(p.dst.get(), in));
            };
            e.runOn = [fn, pool](InputSet& in) {
                Planes* p = in.planes.get();
                return std::function<double()>([fn, p, pool] {
                    const auto start = Clock::now();
                    lab::RunSplit(*pool, fn, p->dst.get(), p->a.get(), p->b.get(), p->n);
                    return Seconds(start);
                });
            };
        }
        m_entries.push_back(std::move(e));
    }
    // The floors copy whatever they are given: nothing to check.
    const auto noCheck = [](InputSet&) { return lab::ChildVerdict{}; };
    if (Wanted(kFloorName)) {
        Entry e;
        e.result.name = kFloorName;
        e.result.title = "the memory floor: a plain copy of one plane";
        e.result.how = "memcpy";
        e.result.kind = KernelResult::Kind::floor;
        e.result.bytesMoved = 2.0 * n;
        e.checkOn = noCheck;
        e.runOn = [](InputSet& in) {
            Planes* p = in.planes.get();
            return std::function<double()>([p] {
                const auto start = Clock::now();
                lab::CopyBytes(p->dst.get(), p->a.get(), p->n);
                return Seconds(start);
            });
        };
        m_entries.push_back(std::move(e));
    }
    if (Wanted(kThreadedFloorName)) {
        Entry e;
        e.result.name = kThreadedFloorName;
        e.result.title = "the memory floor over " + std::to_string(threads) + " threads";
        e.result.how = "memcpy, split as the threaded kernel is";
        e.result.kind = KernelResult::Kind::floor;
        e.result.threads = threads;
        e.result.bytesMoved = 2.0 * n;
        e.checkOn = noCheck;
        e.runOn = [pool](InputSet& in) {
            Planes* p = in.planes.get();
            return std::function<double()>([p, pool] {
                const auto start = Clock::now();
                lab::CopySplit(*pool, p->dst.get(), p->a.get(), p->n);
                return Seconds(start);
            });
        };
        m_entries.push_back(std::move(e));
    }
}

void Lab::AddUserKernels()
{
    // Asked for by --kernel, so timed whatever --kernels chooses among the others.
    for (const lab::LoadedKernel& loaded : m_user) {
        Entry e;
        e.result.name = loaded.kernel.name;
        e.result.title = loaded.kernel.title;
        e.result.how = loaded.kernel.how;
        e.result.kind = KernelResult::Kind::user;
        e.result.bytesMoved = 3.0 * m_inputs.front()->planes->n;
        // In a child first: a routine that crashes or hangs is named and left out.
        const lab::ChildVerdict verdict =
            lab::VerifyInChild(loaded.kernel.fn, std::chrono::milliseconds(kLabVerifyLimitMs));
        e.result.status = StatusOf(verdict);
        e.result.detail = verdict.detail;
        const lab::KernelFn fn = loaded.kernel.fn;
        // On each input in a child too: a routine that crashes or hangs only there is named as well.
        e.checkOn = [fn](InputSet& in) {
            return lab::CheckInChild([fn, &in] { return CheckKernelOn(fn, in); },
                                     std::chrono::milliseconds(kLabVerifyLimitMs));
        };
        e.runOn = [fn](InputSet& in) { return TimeKernelOn(fn, in); };
        m_entries.push_back(std::move(e));
    }
}

// Every routine that passed its own check is checked again on each input's
// planes: one wrong there is WRONG, and the input says where.
void Lab::CheckOnInputs()
{
    for (Entry& e : m_entries) {
        KernelResult& k = e.result;
        const bool checked = k.status == KernelResult::Status::correct;
        for (const std::unique_ptr<InputSet>& in : m_inputs) {
            lab::InputTiming t;
            t.input = in->name;
            const lab::ChildVerdict verdict = checked ? e.checkOn(*in) : lab::ChildVerdict{};
            t.detail = checked ? verdict.detail : "not checked: " + std::string(lab::StatusName(k.status));
            t.correct = checked && verdict.kind == lab::ChildVerdict::Kind::correct;
            if (checked && !t.correct && k.status == KernelResult::Status::correct) {
                k.status = StatusOf(verdict);
                k.detail = "on " + in->name + ": " + t.detail;
            }
            k.inputs.push_back(std::move(t));
        }
        e.timed = k.status == KernelResult::Status::correct;
    }
}

// The slowest input's median over the fastest's, and words when it matters.
void DataDependence(KernelResult& k)
{
    const lab::InputTiming* slow = nullptr;
    const lab::InputTiming* fast = nullptr;
    for (const lab::InputTiming& t : k.inputs) {
        const double median = t.timing.summary.median;
        if (!t.correct || median <= 0)
            continue;
        if (!slow || median > slow->timing.summary.median)
            slow = &t;
        if (!fast || median < fast->timing.summary.median)
            fast = &t;
    }
    if (!slow || slow == fast)
        return;
    const double ratio = slow->timing.summary.median / fast->timing.summary.median;
    k.dataDependence = ratio;
    if (ratio > kDataDependentAbove) {
        const auto words = [](const std::string& input) {
            return input == "patterns" ? std::string("the patterns") : input == "images" ? std::string("the pictures") : input;
        };
        char times[32];
        std::snprintf(times, sizeof times, "%.1fx", ratio);
        k.dataDependenceNote = "data-dependent: " + words(slow->input) + " is " + times + " " + words(fast->input);
    }
}

std::optional<lab::LabResults> Lab::Measure()
{
    lab::LabResults r;
    r.machine = m_machine;
    r.machine.pinnedCpu = m_options.cpu;
    r.rounds = m_options.rounds > 0 ? m_options.rounds : lab::DefaultLabRounds(m_requests.size());
    r.seed = m_seed;

    for (const lab::InputRequest& request : m_requests) {
        m_inputs.push_back(MakeInputSet(request));
        r.inputs.push_back(m_inputs.back()->info);
    }
    r.width = m_inputs.front()->doc->m_nWidth;
    r.height = m_inputs.front()->doc->m_nHeight;
    AddCommands();
    AddBuiltins();
    AddThreaded();
    AddUserKernels();
    CheckOnInputs();

    // A subject for each kernel on each input, all in the same rounds, so
    // that the machine's drift falls on every input alike.
    std::vector<lab::Subject> subjects;
    std::vector<std::pair<Entry*, std::size_t>> timed;
    for (Entry& e : m_entries) {
        if (!e.timed)
            continue;
        for (std::size_t i = 0; i < m_inputs.size(); ++i) {
            const std::string name = m_inputs.size() > 1 ? e.result.name + " on " + m_inputs[i]->name : e.result.name;
            subjects.push_back({name, e.runOn(*m_inputs[i])});
            timed.emplace_back(&e, i);
        }
    }
    lab::Counters counters;
    lab::RoundsOptions ro;
    ro.rounds = r.rounds;
    ro.seed = r.seed;
    ro.minSampleSeconds = kLeastSampleSeconds;
    ro.counters = &counters;
    ro.progress = StageProgress("measuring");
    ro.cancel = m_control.cancel;
    const std::vector<lab::SubjectTiming> timings = lab::MeasureRounds(subjects, ro);
    if (m_control.Cancelled())
        return std::nullopt;
    const double pixels = static_cast<double>(r.width) * r.height;
    for (std::size_t j = 0; j < timed.size() && j < timings.size(); ++j) {
        lab::InputTiming& t = timed[j].first->result.inputs[timed[j].second];
        t.timing = timings[j];
        t.branchMissesPerPixel = PerPixel(t.timing, &lab::CounterValues::branchMisses, pixels);
    }
    for (Entry& e : m_entries) {
        KernelResult& k = e.result;
        if (e.timed) {
            k.timing = k.inputs.front().timing;
            k.timing.name = k.name;
            DataDependence(k);
        }
        if (m_inputs.size() == 1)
            k.inputs.clear();
    }
    r.countersNote = counters.WhyNoHardware();
    if (const std::string soft = counters.WhyNoSoftware(); !soft.empty())
        m_warnings.push_back(soft);

    const Entry* basic = nullptr;
    const Entry* floor1 = nullptr;
    const Entry* floorN = nullptr;
    for (const Entry& e : m_entries) {
        if (!e.timed)
            continue;
        if (e.result.name == "Run Basic")
            basic = &e;
        if (e.result.name == kFloorName)
            floor1 = &e;
        if (e.result.name == kThreadedFloorName)
            floorN = &e;
    }
    KernelResult* fastest = nullptr;
    for (Entry& e : m_entries) {
        KernelResult& k = e.result;
        if (!e.timed)
            continue;
        const lab::SubjectTiming& t = k.timing;
        const double median = t.summary.median;
        if (median > 0) {
            k.megapixelsPerSecond = pixels / median / 1e6;
            k.gigabytesPerSecond = k.bytesMoved / median / 1e9;
        }
        if (basic)
            k.vsBasic = lab::RatioOfMedians(basic->result.timing.samples, t.samples);
        const Entry* floor = k.threads > 1 ? floorN : floor1;
        if (floor && k.kind != KernelResult::Kind::floor) {
            // At equal traffic: the copy moves two planes, a sum three.
            lab::Ratio ratio = lab::RatioOfMedians(t.samples, floor->result.timing.samples);
            const double scale = floor->result.bytesMoved / k.bytesMoved;
            ratio.value *= scale;
            ratio.low *= scale;
            ratio.high *= scale;
            k.vsFloor = ratio;
        }
        k.cyclesPerPixel = PerPixel(t, &lab::CounterValues::cycles, pixels);
        k.instructionsPerPixel = PerPixel(t, &lab::CounterValues::instructions, pixels);
        if (k.cyclesPerPixel && k.instructionsPerPixel && *k.cyclesPerPixel > 0)
            k.ipc = *k.instructionsPerPixel / *k.cyclesPerPixel;
        k.branchMissesPerPixel = PerPixel(t, &lab::CounterValues::branchMisses, pixels);
        k.l1dMissesPerPixel = PerPixel(t, &lab::CounterValues::l1dMisses, pixels);
        if (k.threads == 1 && k.kind != KernelResult::Kind::floor &&
            (!fastest || median < fastest->timing.summary.median))
            fastest = &k;
    }
    if (fastest)
        fastest->fastest = true;

    if (m_options.saturationSweep && !m_control.Cancelled())
        SaturationSweep(r);
    if (m_options.sweep && !m_control.Cancelled())
        Sweep(r);
    if (m_options.placement && !m_control.Cancelled())
        Placement(r);
    if (m_control.Cancelled())
        return std::nullopt;

    r.machine.clockMHzAfter = lab::MeasureClockMHz();
    const double before = r.machine.clockMHzBefore;
    r.machine.clockDrifted = before > 0 && std::abs(r.machine.clockMHzAfter - before) > 0.05 * before;
    if (m_options.cpu < 0)
        r.warnings.push_back("not pinned to a core: use --cpu N for steadier times");
    if (r.machine.clockDrifted)
        r.warnings.push_back("the clock drifted from " + std::to_string(std::lround(before)) + " to " +
                             std::to_string(std::lround(r.machine.clockMHzAfter)) + " MHz during the run");
    if (r.machine.sanitizer)
        r.warnings.push_back("built with a sanitizer: the times say little about the routines");
    r.warnings.insert(r.warnings.end(), m_warnings.begin(), m_warnings.end());
    WriteResult(r);
    for (Entry& e : m_entries)
        r.kernels.push_back(std::move(e.result));
    r.samplesIncluded = m_options.samples;
    return r;
}

// Run Basic's result plane on the pictures, or on the first input without
// them. Written with the measurement, so that the window has it as well as
// the command line.
void Lab::WriteResult(lab::LabResults& r)
{
    if (m_options.writeResult.empty())
        return;
    InputSet* in = m_inputs.front().get();
    for (const std::unique_ptr<InputSet>& set : m_inputs)
        if (set->name == "images")
            in = set.get();
    in->doc->OnCmdMsg(ID_RUN_BASIC);
    std::string why;
    if (!lab::WritePicture(m_options.writeResult, in->doc->m_pDest, in->doc->m_nWidth, in->doc->m_nHeight, why)) {
        r.resultNotWritten = why;
        r.warnings.push_back(why);
    }
}

// Each kernel that is correct on random planes in which 0, 10, ... 100 percent
// of the sums saturate, in rounds of their own: where a loop branches on the
// carry, its time follows how often the branch goes each way.
void Lab::SaturationSweep(lab::LabResults& r)
{
    std::vector<std::unique_ptr<InputSet>> sets;
    for (int percent = 0; percent <= 100; percent += 10) {
        lab::InputRequest request;
        request.kind = lab::InputRequest::Kind::saturate;
        request.percent = percent;
        request.name = "saturate=" + std::to_string(percent);
        sets.push_back(MakeInputSet(request));
    }
    std::vector<lab::Subject> subjects;
    std::vector<std::pair<const Entry*, int>> swept;
    for (const Entry& e : m_entries) {
        if (!e.timed)
            continue;
        for (std::size_t i = 0; i < sets.size(); ++i) {
            if (const lab::ChildVerdict v = e.checkOn(*sets[i]); v.kind != lab::ChildVerdict::Kind::correct) {
                m_warnings.push_back(e.result.name + " is " + lab::StatusName(StatusOf(v)) + " on " + sets[i]->name +
                                     ": " + v.detail);
                continue;
            }
            subjects.push_back({e.result.name + " on " + sets[i]->name, e.runOn(*sets[i])});
            swept.emplace_back(&e, static_cast<int>(i) * 10);
        }
    }
    lab::Counters counters;
    lab::RoundsOptions ro;
    ro.rounds = kSaturationRounds;
    ro.warmupMax = 10;
    ro.seed = r.seed + 2;
    ro.minSampleSeconds = kLeastSampleSeconds;
    ro.counters = &counters;
    ro.progress = StageProgress("saturation sweep");
    ro.cancel = m_control.cancel;
    const std::vector<lab::SubjectTiming> timings = lab::MeasureRounds(subjects, ro);
    const double pixels = static_cast<double>(r.width) * r.height;
    for (std::size_t j = 0; j < timings.size() && j < swept.size(); ++j) {
        lab::SaturationPoint point;
        point.kernel = swept[j].first->result.name;
        point.percent = swept[j].second;
        point.summary = timings[j].summary;
        point.branchMissesPerPixel = PerPixel(timings[j], &lab::CounterValues::branchMisses, pixels);
        r.saturation.push_back(point);
    }
    if (r.countersNote.empty())
        r.countersNote = counters.WhyNoHardware();
}

// Each size is given about the same time, so that the small planes get many
// rounds and the whole sweep stays within half a minute.
void Lab::Sweep(lab::LabResults& r)
{
    if (!m_fastestBuiltin)
        return;
    std::vector<int> sides = m_options.sizes;
    if (sides.empty())
        for (int side = 16; side <= 4096; side *= 2)
            sides.push_back(side);
    constexpr double kSecondsPerSize = 0.6;
    int done = 0;
    for (const int side : sides) {
        if (m_control.Cancelled())
            return;
        Planes p(static_cast<std::size_t>(side) * side);
        Planes* pp = &p;
        const lab::KernelFn fn = m_fastestBuiltin;
        // The threaded pair too where the run has a pool: the threads pay off on the large planes only.
        struct Swept {
            std::string name;
            double planes;  // planes moved: three for a sum, two for a copy
            std::function<double()> run;
        };
        std::vector<Swept> swept = {
            {m_fastestBuiltinName, 3,
             [fn, pp] {
                 const auto start = Clock::now();
                 fn(pp->dst.get(), pp->a.get(), pp->b.get(), pp->n);
                 return Seconds(start);
             }},
            {kFloorName, 2, [pp] {
                 const auto start = Clock::now();
                 lab::CopyBytes(pp->dst.get(), pp->a.get(), pp->n);
                 return Seconds(start);
             }}};
        if (lab::ThreadPool* pool = m_pool.get()) {
            swept.push_back({kThreadedName, 3, [fn, pp, pool] {
                                 const auto start = Clock::now();
                                 lab::RunSplit(*pool, fn, pp->dst.get(), pp->a.get(), pp->b.get(), pp->n);
                                 return Seconds(start);
                             }});
            swept.push_back({kThreadedFloorName, 2, [pp, pool] {
                                 const auto start = Clock::now();
                                 lab::CopySplit(*pool, pp->dst.get(), pp->a.get(), pp->n);
                                 return Seconds(start);
                             }});
        }
        std::vector<lab::Subject> subjects;
        double once = 0;
        for (const Swept& s : swept) {
            subjects.push_back({s.name, s.run});
            once += s.run();
        }
        lab::RoundsOptions ro;
        ro.rounds = std::clamp(static_cast<int>(kSecondsPerSize / std::max(once, 1e-7)), 9, 2000);
        ro.seed = r.seed + static_cast<std::uint64_t>(side);
        ro.progress = StageProgress("sweep " + std::to_string(side) + "x" + std::to_string(side) + " (" +
                                    std::to_string(++done) + " of " + std::to_string(sides.size()) + ")");
        ro.cancel = m_control.cancel;
        const std::vector<lab::SubjectTiming> timings = lab::MeasureRounds(subjects, ro);
        for (std::size_t i = 0; i < timings.size(); ++i) {
            lab::SweepPoint point;
            point.kernel = subjects[i].name;
            point.side = side;
            const double bytes = swept[i].planes * p.n;
            point.bytes = bytes;
            point.level = lab::CacheLevelFor(static_cast<std::size_t>(bytes), r.machine);
            point.summary = timings[i].summary;
            point.gigabytesPerSecond = point.summary.median > 0 ? bytes / point.summary.median / 1e9 : 0;
            r.sweep.push_back(point);
        }
    }
}

// Run Asm's and Run MMX's loops, the same instructions started at every byte
// of a line, interleaved so that the machine's drift falls on all of them alike.
void Lab::Placement(lab::LabResults& r)
{
    constexpr std::size_t kBytes = 64 * 1024;
    Planes p(kBytes);
    std::vector<std::uint8_t> fresh(p.dst.get(), p.dst.get() + kBytes);
    Planes* pp = &p;
    const std::uint8_t* start = fresh.data();
    for (const auto& [kind, loop] : {std::pair{LoopKind::Byte, "Run Asm"}, std::pair{LoopKind::Mmx, "Run MMX"}}) {
        std::vector<lab::Subject> subjects;
        for (int offset = 0; offset < kLineBytes; ++offset) {
            const PlacedLoop placed = LoopAt(kind, offset);
            subjects.push_back({std::string(loop) + " +" + std::to_string(offset), [placed, pp, start] {
                                    // The same starting plane every time, outside the timed span.
                                    std::memcpy(pp->dst.get(), start, pp->n);
                                    const auto begin = Clock::now();
                                    placed(pp->dst.get(), pp->a.get(), pp->n, nullptr);
                                    return Seconds(begin);
                                }});
        }
        lab::RoundsOptions ro;
        ro.rounds = 15;
        ro.warmupMax = 10;
        ro.seed = r.seed + (kind == LoopKind::Mmx);
        ro.progress = StageProgress(std::string(loop) + " placement");
        ro.cancel = m_control.cancel;
        const std::vector<lab::SubjectTiming> timings = lab::MeasureRounds(subjects, ro);
        const double aligned = timings.empty() ? 0 : timings[0].summary.median;
        for (std::size_t i = 0; i < timings.size(); ++i) {
            lab::PlacementPoint point;
            point.loop = loop;
            point.offset = static_cast<int>(i);
            point.summary = timings[i].summary;
            point.vsAligned = aligned > 0 ? point.summary.median / aligned : 1;
            r.placement.push_back(point);
        }
    }
}

int Lab::Report(const lab::LabResults& r)
{
    std::string text;
    switch (m_options.format) {
    case LabOptions::Format::table: text = lab::FormatTable(r); break;
    case LabOptions::Format::json: text = lab::ToJson(r); break;
    case LabOptions::Format::csv: text = lab::FormatCsv(r); break;
    case LabOptions::Format::markdown: text = lab::FormatMarkdown(r); break;
    }
    int status = r.AllCorrect() ? 0 : 1;
    if (!r.resultNotWritten.empty()) {
        // The figures are still good: they are reported, and the run fails.
        std::fprintf(stderr, "quorvex: %s\n", r.resultNotWritten.c_str());
        status = 1;
    }
    if (m_baseline) {
        const lab::Comparison c = lab::Compare(r, *m_baseline);
        const std::string compared = lab::FormatComparison(c);
        // JSON and CSV stay one document each; the comparison goes beside them.
        if (m_options.format == LabOptions::Format::table || m_options.format == LabOptions::Format::markdown)
            text += "\n" + compared;
        else
            std::fputs(compared.c_str(), stderr);
        if (m_options.failAbove >= 0 && status == 0)
            status = lab::FailAboveStatus(c, m_options.failAbove);
    }
    if (!m_options.save.empty()) {
        lab::LabResults saved = r;
        saved.samplesIncluded = true;  // the comparison needs them
        std::string why;
        if (!lab::WriteFileSafely(m_options.save, lab::ToJson(saved), why)) {
            std::fprintf(stderr, "quorvex: %s\n", why.c_str());
            return 1;
        }
    }
    if (!m_options.output.empty()) {
        std::string why;
        if (!lab::WriteFileSafely(m_options.output, text, why)) {
            std::fprintf(stderr, "quorvex: %s\n", why.c_str());
            return 1;
        }
    } else if (!WriteAll(STDOUT_FILENO, text)) {
        std::fprintf(stderr, "quorvex: write error: %s\n", std::strerror(errno));
        return 1;
    }
    return status;
}

}  // namespace

std::vector<std::string> LabSubjectNames(const LabOptions& options)
{
    std::vector<std::string> names;
    for (const BenchCommand& c : kBenchCommands)
        names.push_back(c.name);
    for (const lab::Kernel& k : lab::BuiltinKernels())
        names.push_back(k.name);
    names.insert(names.end(), {kThreadedName, kFloorName, kThreadedFloorName});
    for (const lab::LoadedKernel& loaded : LoadUserKernels(options.userKernels, nullptr))
        names.push_back(loaded.kernel.name);
    return names;
}

std::vector<lab::SubjectInfo> LabSubjects(const LabOptions& options)
{
    std::string error;
    const std::vector<lab::LoadedKernel> user = LoadUserKernels(options.userKernels, &error);
    if (!error.empty())
        throw lab::LabFailure{2, error};
    std::vector<lab::SubjectInfo> subjects;
    for (const BenchCommand& c : kBenchCommands)
        subjects.push_back({c.name, c.title, KernelResult::Kind::command, true, {}});
    for (const lab::Kernel& k : lab::BuiltinKernels())
        subjects.push_back({k.name, k.title, KernelResult::Kind::builtin, k.fn != nullptr, k.fn ? "" : k.skipped});
    subjects.push_back({kThreadedName, "the fastest builtin over threads", KernelResult::Kind::threaded, true, {}});
    subjects.push_back({kFloorName, "the memory floor: a plain copy of one plane", KernelResult::Kind::floor, true, {}});
    subjects.push_back({kThreadedFloorName, "the memory floor over threads", KernelResult::Kind::floor, true, {}});
    for (const lab::LoadedKernel& loaded : user)
        subjects.push_back({loaded.kernel.name, loaded.kernel.title, KernelResult::Kind::user, true, {}});
    return subjects;
}

std::optional<lab::LabResults> MeasureLab(const LabOptions& options, const CRuntimeClass* documentClass,
                                          const lab::RunControl& control)
{
    Lab lab(options, documentClass, control);
    lab.Prepare();
    return lab.Measure();
}

lab::Engine QuorvexLabEngine()
{
    lab::Engine engine;
    engine.subjects = LabSubjects;
    engine.measure = [](const LabOptions& options, const lab::RunControl& control) {
        return MeasureLab(options, RUNTIME_CLASS(CQuorvexDoc), control);
    };
    AttachLabCode(engine);
    return engine;
}

int RunLabBench(const LabOptions& options)
{
    return RunLabBench(options, RUNTIME_CLASS(CQuorvexDoc));
}

int RunLabBench(const LabOptions& options, const CRuntimeClass* documentClass)
{
    return RunLabBench(options, documentClass, {});
}

int RunLabBench(const LabOptions& options, const std::function<int(const lab::LabResults&)>& afterReport)
{
    return RunLabBench(options, RUNTIME_CLASS(CQuorvexDoc), afterReport);
}

int RunLabBench(const LabOptions& options, const CRuntimeClass* documentClass,
                const std::function<int(const lab::LabResults&)>& afterReport)
{
    const lab::RunControl control = TerminalProgress();
    Lab lab(options, documentClass, control);
    std::optional<lab::LabResults> results;
    try {
        lab.Prepare();
        results = lab.Measure();
    } catch (const lab::LabFailure& f) {
        EndProgress();
        std::fprintf(stderr, "quorvex: %s\n", f.message.c_str());
        return f.status;
    }
    EndProgress();
    const int status = lab.Report(*results);
    // A run that failed still gets its chart; its status is the run's.
    const int after = afterReport ? afterReport(*results) : 0;
    return status != 0 ? status : after;
}
