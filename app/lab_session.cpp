/*
 * Runs one lab measurement from options to results. Lab::Prepare checks the options and gets the
 * pictures, thread pool and user kernels ready; Lab::Measure then builds the inputs, adds an Entry
 * for each wanted routine, checks the entries on every input and times those that passed in shared
 * rounds. The entries hold closures with plain pointers into m_inputs, m_pool and m_user, so these
 * must outlive them. Ratios, rates and warnings are worked out from the samples at the end, and
 * cancelling gives no results.
 */
#include "app/lab_session.h"

#include <cerrno>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "app/benchmark.h"
#include "lab/measure/counters.h"
#include "lab/report/json.h"
#include "lab/report/results_file.h"
#include "lab/common/safe_write.h"
#include "lab/report/table.h"
#include "res/resource.h"

namespace lab_session {

double Seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Taken by value, so the caller's samples keep their order whatever the summary does with its own
// copy.
double MedianOf(std::vector<double> v)
{
    return lab::Summarise(std::move(v)).median;
}

// "pixel 12 of 1048576: 200 + 100 should be 255, got 44", or empty when the plane is the sum.
std::string FirstDifference(const std::uint8_t* got, const InputSet& in)
{
    const Planes& p = *in.planes;
    const std::uint8_t* want = in.want.data();
    // The two iterators advance together, so the offset of the first is also the index into the
    // sources and the expected plane.
    const auto [mine, theirs] = std::mismatch(got, got + p.n, want);
    // Reaching the end means that no pixel differs; theirs is then at the end of want and must not
    // be read.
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

// An empty text means correct: a default ChildVerdict counts as a pass, and CheckOnInputs and the
// memory floors rely on that too.
lab::ChildVerdict Verdict(const std::string& wrong)
{
    return wrong.empty() ? lab::ChildVerdict{} : lab::ChildVerdict{lab::ChildVerdict::Kind::wrong, wrong};
}

// A routine on the input's own planes, from a blank result.
std::string CheckKernelOn(lab::KernelFn fn, InputSet& in)
{
    // The result is cleared first, so that a routine that writes nothing cannot pass on the sum an
    // earlier one left in the same plane.
    Planes& p = *in.planes;
    std::memset(p.dst.get(), 0, p.n);
    fn(p.dst.get(), p.a.get(), p.b.get(), p.n);
    return FirstDifference(p.dst.get(), in);
}

// The clock is read inside the closure, right around the call, so each call gives the seconds of
// one run over the whole plane.
std::function<double()> TimeKernelOn(lab::KernelFn fn, InputSet& in)
{
    // The closure keeps this plain pointer, so the input set must live as long as the closure
    // does. Sets are held by unique_ptr in m_inputs, so growing that vector does not move them.
    Planes* p = in.planes.get();
    return [fn, p] {
        const auto start = Clock::now();
        fn(p->dst.get(), p->a.get(), p->b.get(), p->n);
        return Seconds(start);
    };
}

// Maps how a check ended to the status shown in the results, one to one.
KernelResult::Status StatusOf(const lab::ChildVerdict& verdict)
{
    switch (verdict.kind) {
    case lab::ChildVerdict::Kind::correct: return KernelResult::Status::correct;
    case lab::ChildVerdict::Kind::wrong: return KernelResult::Status::wrong;
    case lab::ChildVerdict::Kind::crashed: return KernelResult::Status::crashed;
    case lab::ChildVerdict::Kind::hung: return KernelResult::Status::hung;
    }
    // Reached only by a value outside the cases above, which counts as wrong and so is not timed.
    return KernelResult::Status::wrong;
}

// Hardware counts per pixel: the median over the samples where counted; a
// sample counts all of its runs.
std::optional<double> PerPixel(const lab::SubjectTiming& t, std::optional<double> lab::CounterValues::*field,
                               double pixels)
{
    // Each sample is divided by its pixels and its runs before the median: 8,388,608 cycles over 4
    // runs of 1,048,576 pixels are 2.0 a pixel. Samples without this counter are left out.
    std::vector<double> values;
    for (const lab::CounterValues& c : t.counters)
        if (c.*field)
            values.push_back(*(c.*field) / (pixels * t.runsPerSample));
    // No sample had the counter, so there is no value; a 0 would read as a real measurement.
    if (values.empty())
        return std::nullopt;
    return MedianOf(values);
}

// Two libraries with the same symbol: each is named by its file as well.
std::vector<UserKernel> NameUserKernels(const std::vector<std::string>& requests, std::string* error)
{
    // Only names the requests; the processes are started later by StartUserKernels. A bad request
    // is left out of the result and the others are still named.
    std::vector<UserKernel> named;
    for (const std::string& request : requests) {
        lab::LoadedKernel k = lab::NameUserKernel(request);
        if (!k.ok()) {
            // Only the first error is kept, and error may be null when the caller just wants the
            // names.
            if (error && error->empty())
                *error = "cannot use --kernel " + request + ": " + k.error;
            continue;
        }
        named.push_back({request, std::move(k), nullptr});
    }
    // The names are copied before any is changed. Counting in the changing list would leave the
    // last of two equal names without its file.
    std::vector<std::string> names;
    for (const UserKernel& u : named)
        names.push_back(u.named.kernel.name);
    for (UserKernel& u : named) {
        lab::Kernel& k = u.named.kernel;
        // A name that already has a colon is left as it is.
        if (std::count(names.begin(), names.end(), k.name) > 1 && k.name.find(':') == std::string::npos) {
            // The part of how after its last slash goes in front: with /tmp/a.so and /tmp/b.so
            // there, two kernels called add become a.so:add and b.so:add. Without a slash the
            // whole of how is used.
            const std::size_t slash = k.how.rfind('/');
            k.name = k.how.substr(slash == std::string::npos ? 0 : slash + 1) + ":" + k.name;
        }
    }
    return named;
}

void StartUserKernels(std::vector<UserKernel>& user, std::string* error, const std::atomic<bool>* cancel)
{
    const lab::HostLimits limits = lab::HostLimits::FromEnvironment();
    for (UserKernel& u : user) {
        // Kernels that already have a host keep it, so calling this again on the same list starts
        // only the rest.
        if (u.host)
            continue;
        u.host = std::make_shared<lab::HostedKernel>(u.named, limits, cancel);
        // Only a refusal is an error of the request. A host that failed is kept, and
        // AddUserKernels gives it a row with the reason.
        if (u.host->state() == lab::HostedKernel::State::refused && error && error->empty())
            *error = "cannot use --kernel " + u.request + ": " + u.host->Refusal();
    }
}

// Joins what went wrong, what the routine was doing and what it printed. Callers pass false for
// sayWhile where the check itself is being reported.
std::string FailureText(const lab::HostedKernel& host, bool sayWhile)
{
    std::string text = host.Failure().detail;
    if (sayWhile && !host.FailedWhile().empty())
        text += " while " + host.FailedWhile();
    if (const std::string printed = host.Printed(); !printed.empty())
        text += "; it printed \"" + printed + "\"";
    return text;
}

// Copies the entry's way of running into a subject bound to one input. User kernels have an empty
// run function and are measured through takeSample instead.
lab::Subject SubjectOn(const Entry& e, InputSet& in, const std::string& name)
{
    lab::Subject subject{name, e.runOn(in), {}};
    if (e.sampleOn)
        subject.takeSample = e.sampleOn(in);
    return subject;
}

// Lists commands, builtins, threaded kernel, floors and user kernels in that order. It works
// before the user kernels have hosts, which Prepare needs to check the names in --kernels.
std::vector<lab::SubjectInfo> SubjectsWith(const std::vector<UserKernel>& user)
{
    std::vector<lab::SubjectInfo> subjects;
    for (const BenchCommand& c : kBenchCommands)
        subjects.push_back({c.name, c.title, KernelResult::Kind::command, true, {}});
    // A builtin without a function cannot run on this machine; its skipped text is the reason
    // given.
    for (const lab::Kernel& k : lab::BuiltinKernels())
        subjects.push_back({k.name, k.title, KernelResult::Kind::builtin, k.fn != nullptr, k.fn ? "" : k.skipped});
    subjects.push_back({kThreadedName, "the fastest builtin over threads", KernelResult::Kind::threaded, true, {}});
    subjects.push_back({kFloorName, "the memory floor: a plain copy of one plane", KernelResult::Kind::floor, true, {}});
    subjects.push_back({kThreadedFloorName, "the memory floor over threads", KernelResult::Kind::floor, true, {}});
    for (const UserKernel& u : user) {
        // Without a host nothing has failed yet, so a kernel that is only named is listed as
        // runnable.
        const bool failed = u.host && u.host->state() == lab::HostedKernel::State::failed;
        subjects.push_back({u.named.kernel.name, u.named.kernel.title, KernelResult::Kind::user, !failed,
                            failed ? std::string(lab::StatusName(StatusOf(u.host->Failure()))) + ": " +
                                         FailureText(*u.host)
                                   : std::string()});
    }
    return subjects;
}

// Must run before Measure, which uses the requests, seed, pictures, pool and hosts set up here.
// Bad requests throw with status 2, files and the thread pool with status 1. The order matters:
// options are checked before the slower work, and the machine state, the pool, the pin and the
// user kernels follow one another for the reasons given below.
void Lab::Prepare()
{
    std::string error;
    m_user = NameUserKernels(m_options.userKernels, &error);
    if (!error.empty())
        throw lab::LabFailure{2, error};
    // The user kernels are named by now, so their names are known here as well. An empty list
    // skips the check.
    if (!m_options.kernels.empty()) {
        if (std::string unknown = lab::UnknownKernel(SubjectsWith(m_user), m_options.kernels); !unknown.empty())
            throw lab::LabFailure{2, std::move(unknown)};
        for (const std::string& name : m_options.kernels)
            m_wanted.push_back(ListName(name));
    }
    if (!m_options.compare.empty()) {
        lab::LoadedResults loaded = lab::ReadResultsFile(m_options.compare);
        if (!loaded.ok())
            throw lab::LabFailure{1, "cannot compare with " + m_options.compare + ": " + loaded.error};
        m_baseline = std::move(loaded.results);
    }
    // An output that cannot be written is found before a minute of measuring, not after.
    if (!m_options.writeResult.empty() && !lab::IsPictureName(m_options.writeResult))
        throw lab::LabFailure{2, "--write-result " + m_options.writeResult + ": the name must end in .png or .pgm"};
    // Each output that was asked for is tried here; empty names are passed over.
    for (const std::string* file : {&m_options.output, &m_options.save, &m_options.writeResult, &m_options.chart}) {
        std::string why;
        if (!file->empty() && !lab::CanWriteOutput(*file, why))
            throw lab::LabFailure{1, why};
    }
    // The static_casts on what CreateObject returns, here and in MakeInputSet, rest on this test.
    if (!m_documentClass->IsDerivedFrom(RUNTIME_CLASS(CQuorvexDoc)))
        throw std::invalid_argument("the benchmark needs a kind of CQuorvexDoc");
    // Pictures given without "images" among the inputs are added to them.
    std::vector<std::string> inputs = m_options.inputs;
    if (!m_options.images.empty() && std::find(inputs.begin(), inputs.end(), "images") == inputs.end()) {
        // An empty list stands for the defaults, which have to be written out before "images" is
        // added: pictures alone give patterns, random and images, not images only.
        if (inputs.empty())
            inputs = {"patterns", "random"};
        inputs.push_back("images");
    }
    m_requests = lab::ParseInputs(inputs, m_options.images);
    // Fixed once for the whole run and reported in the results, so that a run seeded from the
    // clock can be repeated with the same number.
    m_seed = m_options.seed ? *m_options.seed
                            : static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    if (!m_options.images.empty()) {
        // A throwaway document, made only to learn the width and height the pictures are to be
        // read for.
        const std::unique_ptr<CQuorvexDoc> probe(static_cast<CQuorvexDoc*>(m_documentClass->CreateObject()));
        for (const std::string& path : m_options.images)
            m_pictures.push_back(lab::ReadPicture(path, probe->m_nWidth, probe->m_nHeight));
    }
    // Before the pin, so that the allowed cores are the process's own.
    m_machine = lab::ReadMachineState();
    // The pool before the pin: its threads keep the cores this process may
    // use, and only the calling thread is held to the one asked for.
    m_threads = m_options.threads > 0 ? m_options.threads : lab::DefaultThreadCount();
    // Made only when something will use it. The conditions cover both threaded entries, so
    // AddThreaded hands no null pool to their closures.
    if (Wanted(kThreadedName) || Wanted(kThreadedFloorName) || m_options.sweep) {
        try {
            m_pool = std::make_unique<lab::ThreadPool>(m_threads);
        } catch (const std::system_error& e) {  // a limit on processes or memory
            throw lab::LabFailure{1, e.what()};
        }
    }
    // A negative number means no core was asked for.
    if (m_options.cpu >= 0) {
        std::string why;
        if (!lab::PinToCpu(m_options.cpu, why))
            throw lab::LabFailure{2, "cannot pin to cpu " + std::to_string(m_options.cpu) + ": " + why};
    }
    // After the pin: a routine's process keeps the core of the thread that
    // starts it, the one that measures.
    StartUserKernels(m_user, &error, m_control.cancel);
    if (!error.empty())
        throw lab::LabFailure{2, error};
}

// Each input's planes, and a document whose sources are those planes, made as
// the document template makes documents: through the class record.
std::unique_ptr<InputSet> Lab::MakeInputSet(const lab::InputRequest& request)
{
    // Builds the same input twice: in a document for the command handlers, and in separate planes
    // for the kernels called directly.
    auto in = std::make_unique<InputSet>();
    in->name = request.name;
    in->doc.reset(static_cast<CQuorvexDoc*>(m_documentClass->CreateObject()));
    CQuorvexDoc& doc = *in->doc;
    // Asked for at the document's own size, since the copies below write n bytes into planes the
    // document allocated itself.
    lab::InputPlanes planes = lab::MakeInput(request, doc.m_nWidth, doc.m_nHeight, m_seed, m_pictures);
    in->info = {planes.name, planes.description};
    in->planes = std::make_unique<Planes>(planes);
    const std::size_t n = in->planes->n;
    std::memcpy(doc.m_pSrc1, planes.a.data(), n);
    std::memcpy(doc.m_pSrc2, planes.b.data(), n);
    in->want.resize(n);
    // The expected sum comes from the planes as they were generated, not from either working copy,
    // so a routine that changes its sources cannot change what it is judged against.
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
        // Two planes read and one written: 1,048,576 pixels move 3,145,728 bytes.
        e.result.bytesMoved = 3.0 * first.m_nSize;
        const UINT id = c.id;
        e.checkOn = [id](InputSet& in) {
            // From a blank plane, so that a command that wrote nothing is caught.
            in.doc->OnCmdMsg(ID_CLEAR_SCREEN);
            if (!in.doc->OnCmdMsg(id))
                return Verdict("the document does not handle the command");
            return Verdict(FirstDifference(in.doc->m_pDest, in));
        };
        // Each call runs the handler and then reads the document's stopwatch, so the time is the
        // one the handler recorded and leaves out the message dispatch around it.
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
        // A wrong command is still added, so that it gets a row; CheckOnInputs sees its status and
        // leaves it untimed.
        m_entries.push_back(std::move(e));
    }
}

// Must run before AddThreaded, which uses the fastest routine chosen here.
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
        // A builtin this machine cannot run keeps its row as skipped, with the reason.
        if (!k.fn) {
            e.result.status = KernelResult::Status::skipped;
            e.result.detail = k.skipped;
        } else {
            // Tried in a child process with a time limit first, so that a crash or an endless loop
            // ends there and becomes a status instead of taking the lab down.
            const lab::ChildVerdict verdict = lab::VerifyInChild(k.fn, verifyLimit);
            e.result.status = StatusOf(verdict);
            e.result.detail = verdict.detail;
        }
        // May be null for a skipped builtin. The closures below are then never called, because
        // CheckOnInputs checks and times only entries whose status is correct.
        const lab::KernelFn fn = k.fn;
        e.checkOn = [fn](InputSet& in) { return Verdict(CheckKernelOn(fn, in)); };
        e.runOn = [fn](InputSet& in) { return TimeKernelOn(fn, in); };
        // The status is tested first, so only a routine that passed in the child is called in this
        // process. It must also be right on the first input before it can be chosen for the
        // threads.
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
            // The first round sets best instead of comparing, since the initial 0 would win every
            // std::min. Runs of 2.0, 1.5 and 9.0 ms leave 1.5.
            c.best = round == 0 ? t : std::min(c.best, t);
        }
    const auto fastest = std::min_element(candidates.begin(), candidates.end(),
                                          [](const Candidate& x, const Candidate& y) { return x.best < y.best; });
    // With no candidate the fastest routine stays unset, and AddThreaded marks the threaded kernel
    // as skipped.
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
        // The row is added all the same, but without check or run functions; its skipped status
        // keeps CheckOnInputs from calling them.
        if (!m_fastestBuiltin) {
            e.result.status = KernelResult::Status::skipped;
            e.result.detail = "no builtin kernel is correct here";
        } else {
            e.result.title = m_fastestBuiltinName + " over " + std::to_string(threads) + " threads";
            e.result.how = "the fastest correct builtin, split on 64-byte lines over a persistent pool";
            // Copied to a local, so that the closures hold the routine itself and not this object.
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
        // A copy reads one plane and writes one, so it moves two bytes a pixel against three for a
        // sum. Measure uses the two figures to compare them at equal traffic.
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
        // Split over the same pool as the threaded kernel, so that the two differ in the work done
        // and not in how many threads share it.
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
    for (const UserKernel& user : m_user) {
        Entry e;
        e.result.name = user.named.kernel.name;
        e.result.title = user.named.kernel.title;
        e.result.how = user.named.kernel.how;
        e.result.kind = KernelResult::Kind::user;
        e.result.bytesMoved = 3.0 * m_inputs.front()->planes->n;
        // The entry and its closures keep a plain pointer; m_user owns the host and must not be
        // changed while they are in use.
        lab::HostedKernel* host = user.host.get();
        e.host = host;
        // Checked as the builtins are, in its own process; judged here.
        if (host->state() == lab::HostedKernel::State::failed) {
            e.result.status = StatusOf(host->Failure());
            e.result.detail = FailureText(*host);
        } else {
            const lab::ChildVerdict verdict = host->Verify();
            e.result.status = StatusOf(verdict);
            // After a crash or a hang the host's text adds what the routine printed; a wrong sum
            // is already described by the verdict.
            e.result.detail = verdict.kind == lab::ChildVerdict::Kind::crashed || verdict.kind == lab::ChildVerdict::Kind::hung
                                  ? FailureText(*host, false)
                                  : verdict.detail;
        }
        // On each input's own planes, read back and judged here.
        e.checkOn = [host](InputSet& in) {
            Planes& p = *in.planes;
            std::memset(p.dst.get(), 0, p.n);
            // False means that the routine's process failed during the call. The plane is then not
            // compared, and the failure's own kind, crashed or hung, is reported instead of wrong.
            if (!host->Call(*p.region, p.dst.get(), p.a.get(), p.b.get(), p.n, "its check on " + in.name))
                return lab::ChildVerdict{host->Failure().kind, FailureText(*host, false)};
            return Verdict(FirstDifference(p.dst.get(), in));
        };
        // Left empty because the routine runs in another process: the host takes whole samples
        // through sampleOn.
        e.runOn = [](InputSet&) { return std::function<double()>(); };
        // The number of runs is passed to the host in one request, together with whether to read
        // the counters, and the text says what was going on should the process fail.
        e.sampleOn = [host](InputSet& in) {
            Planes* p = in.planes.get();
            const std::string what = "timed on " + in.name;
            return std::function<std::optional<lab::TakenSample>(int, bool)>([host, p, what](int runs, bool count) {
                return host->Sample(*p->region, p->dst.get(), p->a.get(), p->b.get(), p->n, runs, count, what);
            });
        };
        m_entries.push_back(std::move(e));
    }
}

// Every routine that passed its own check is checked again on each input's
// planes: one wrong there is WRONG, and the input says where.
void Lab::CheckOnInputs()
{
    for (Entry& e : m_entries) {
        KernelResult& k = e.result;
        // Read once before the loop: a failure on one input changes k.status, yet the remaining
        // inputs are still checked and each gets its own verdict.
        const bool checked = k.status == KernelResult::Status::correct;
        for (const std::unique_ptr<InputSet>& in : m_inputs) {
            lab::InputTiming t;
            t.input = in->name;
            const lab::ChildVerdict verdict = checked ? e.checkOn(*in) : lab::ChildVerdict{};
            t.detail = checked ? verdict.detail : "not checked: " + std::string(lab::StatusName(k.status));
            t.correct = checked && verdict.kind == lab::ChildVerdict::Kind::correct;
            // Only the first failing input sets the routine's status and detail; later ones are
            // kept in their own rows.
            if (checked && !t.correct && k.status == KernelResult::Status::correct) {
                k.status = StatusOf(verdict);
                k.detail = "on " + in->name + ": " + t.detail;
            }
            // One row for each input, checked or not, in the order of m_inputs. Measure finds an
            // input's timing by that index.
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
        // Inputs the routine got wrong and those without a positive median are left out, which
        // also keeps zero from the division below.
        const double median = t.timing.summary.median;
        if (!t.correct || median <= 0)
            continue;
        if (!slow || median > slow->timing.summary.median)
            slow = &t;
        if (!fast || median < fast->timing.summary.median)
            fast = &t;
    }
    // A single usable input, or equal medians, leave both pointers at the same row, and then no
    // ratio is set.
    if (!slow || slow == fast)
        return;
    const double ratio = slow->timing.summary.median / fast->timing.summary.median;
    k.dataDependence = ratio;
    if (ratio > kDataDependentAbove) {
        const auto words = [](const std::string& input) {
            return input == "patterns" ? std::string("the patterns") : input == "images" ? std::string("the pictures") : input;
        };
        // Medians of 6 ms on random and 2 ms on the patterns give 3.0x; above the threshold the
        // note reads "data-dependent: random is 3.0x the patterns".
        char times[32];
        std::snprintf(times, sizeof times, "%.1fx", ratio);
        k.dataDependenceNote = "data-dependent: " + words(slow->input) + " is " + times + " " + words(fast->input);
    }
}

// Meant for one call on a prepared Lab: it adds to m_inputs and m_entries and moves the results
// out at the end. There must be at least one request, since the first input sets the size and the
// main timing.
std::optional<lab::LabResults> Lab::Measure()
{
    lab::LabResults r;
    r.machine = m_machine;
    r.machine.pinnedCpu = m_options.cpu;
    // Zero or less asks for the default, which depends on the number of inputs.
    r.rounds = m_options.rounds > 0 ? m_options.rounds : lab::DefaultLabRounds(m_requests.size());
    r.seed = m_seed;

    for (const lab::InputRequest& request : m_requests) {
        m_inputs.push_back(MakeInputSet(request));
        r.inputs.push_back(m_inputs.back()->info);
    }
    r.width = m_inputs.front()->doc->m_nWidth;
    r.height = m_inputs.front()->doc->m_nHeight;
    // The entries appear in the results in the order they are added here. AddThreaded depends on
    // AddBuiltins, and CheckOnInputs needs them all, since it decides which are timed.
    AddCommands();
    AddBuiltins();
    AddThreaded();
    AddUserKernels();
    CheckOnInputs();

    // A subject for each kernel on each input, all in the same rounds, so
    // that the machine's drift falls on every input alike.
    std::vector<lab::Subject> subjects;
    // Runs parallel to subjects: element j names the entry and input that subject j belongs to.
    // The pointers stay valid because no entry is added after this point.
    std::vector<std::pair<Entry*, std::size_t>> timed;
    for (Entry& e : m_entries) {
        if (!e.timed)
            continue;
        for (std::size_t i = 0; i < m_inputs.size(); ++i) {
            // The input is named only when there are several, so a run on one input shows the
            // plain routine names.
            const std::string name = m_inputs.size() > 1 ? e.result.name + " on " + m_inputs[i]->name : e.result.name;
            subjects.push_back(SubjectOn(e, *m_inputs[i], name));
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
    // Rounds cut short are dropped as a whole rather than reported from fewer samples.
    if (m_control.Cancelled())
        return std::nullopt;
    const double pixels = static_cast<double>(r.width) * r.height;
    for (std::size_t j = 0; j < timed.size() && j < timings.size(); ++j) {
        // Subject j's timing goes back to the row CheckOnInputs made for that entry and input.
        lab::InputTiming& t = timed[j].first->result.inputs[timed[j].second];
        t.timing = timings[j];
        t.branchMissesPerPixel = PerPixel(t.timing, &lab::CounterValues::branchMisses, pixels);
    }
    for (Entry& e : m_entries) {
        KernelResult& k = e.result;
        if (e.timed) {
            // The first input's timing stands for the routine in the ranking and the ratios. Its
            // name may carry "on patterns" or the like, so the plain one is put back.
            k.timing = k.inputs.front().timing;
            k.timing.name = k.name;
            DataDependence(k);
        }
        // A routine that failed in its process while timed keeps the samples
        // it gave, and is neither ranked nor compared.
        if (e.timed && e.host && e.host->state() == lab::HostedKernel::State::failed) {
            // Counted over all inputs, which has to happen before a single input's rows are
            // cleared below.
            std::size_t samples = 0;
            for (const lab::InputTiming& t : k.inputs)
                samples += t.timing.samples.size();
            k.status = StatusOf(e.host->Failure());
            k.detail = FailureText(*e.host) + ", after " + std::to_string(samples) + " samples";
            e.timed = false;
        }
        // With one input its row would only repeat the routine's own timing.
        if (m_inputs.size() == 1)
            k.inputs.clear();
    }
    r.countersNote = counters.WhyNoHardware();
    if (const std::string soft = counters.WhyNoSoftware(); !soft.empty())
        m_warnings.push_back(soft);

    // Only entries still counted as timed can serve as yardsticks. One that was not asked for or
    // did not pass stays null, and the ratios against it are left unset.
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
        // A plane of 1,048,576 pixels in 0.5 ms is about 2097 megapixels a second and, at three
        // bytes a pixel, about 6.3 gigabytes a second. Without a positive median both rates stay
        // unset.
        if (median > 0) {
            k.megapixelsPerSecond = pixels / median / 1e6;
            k.gigabytesPerSecond = k.bytesMoved / median / 1e9;
        }
        if (basic)
            k.vsBasic = lab::RatioOfMedians(basic->result.timing.samples, t.samples);
        // Threaded routines are held against the threaded copy, the others against the plain one.
        const Entry* floor = k.threads > 1 ? floorN : floor1;
        if (floor && k.kind != KernelResult::Kind::floor) {
            // At equal traffic: the copy moves two planes, a sum three.
            lab::Ratio ratio = lab::RatioOfMedians(t.samples, floor->result.timing.samples);
            // The scale is 2n / 3n, or two thirds, so a ratio of 3.0 becomes 2.0. Both ends of the
            // range are scaled with the value to keep it inside them.
            const double scale = floor->result.bytesMoved / k.bytesMoved;
            ratio.value *= scale;
            ratio.low *= scale;
            ratio.high *= scale;
            k.vsFloor = ratio;
        }
        k.cyclesPerPixel = PerPixel(t, &lab::CounterValues::cycles, pixels);
        k.instructionsPerPixel = PerPixel(t, &lab::CounterValues::instructions, pixels);
        // Needs both counts and a nonzero number of cycles to divide by.
        if (k.cyclesPerPixel && k.instructionsPerPixel && *k.cyclesPerPixel > 0)
            k.ipc = *k.instructionsPerPixel / *k.cyclesPerPixel;
        k.branchMissesPerPixel = PerPixel(t, &lab::CounterValues::branchMisses, pixels);
        k.l1dMissesPerPixel = PerPixel(t, &lab::CounterValues::l1dMisses, pixels);
        // Results on several threads and the floors do not compete; on equal medians the earlier
        // entry stays.
        if (k.threads == 1 && k.kind != KernelResult::Kind::floor &&
            (!fastest || median < fastest->timing.summary.median))
            fastest = &k;
    }
    if (fastest)
        fastest->fastest = true;

    // The extra measurements come after the main table and add to the same results. Each looks at
    // the cancel request first, and the test after them drops everything if it came during one.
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
    // More than 5 percent either way counts as drift: from 3000 MHz that is below 2850 or above
    // 3150. Without a first reading nothing is flagged.
    r.machine.clockDrifted = before > 0 && std::abs(r.machine.clockMHzAfter - before) > 0.05 * before;
    if (m_options.cpu < 0)
        r.warnings.push_back("not pinned to a core: use --cpu N for steadier times");
    if (r.machine.clockDrifted)
        r.warnings.push_back("the clock drifted from " + std::to_string(std::lround(before)) + " to " +
                             std::to_string(std::lround(r.machine.clockMHzAfter)) + " MHz during the run");
    if (r.machine.sanitizer)
        r.warnings.push_back("built with a sanitizer: the times say little about the routines");
    r.warnings.insert(r.warnings.end(), m_warnings.begin(), m_warnings.end());
    // Called after all timing, so its extra run disturbs no sample, and after the other warnings,
    // so its own comes last.
    WriteResult(r);
    // Moves the results out of the entries, which must not be read for them afterwards; every
    // pointer into them, such as fastest, is done with by now.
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
    // Run again because the result plane holds whatever the last command on this document left
    // there.
    in->doc->OnCmdMsg(ID_RUN_BASIC);
    std::string why;
    // A picture that cannot be written does not throw: the measurement is kept, and the reason
    // goes into the results and their warnings.
    if (!lab::WritePicture(m_options.writeResult, in->doc->m_pDest, in->doc->m_nWidth, in->doc->m_nHeight, why)) {
        r.resultNotWritten = why;
        r.warnings.push_back(why);
    }
}

}  // namespace lab_session
