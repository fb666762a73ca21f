// The subjects of a run, each a row of the table with its own check and its
// way of being timed: the program's commands, the builtins, the threaded
// kernel, the memory floors and a learner's routines.

#include <cstring>

#include "lab/report/table.h"
#include "lab/session/run.h"

namespace lab {

std::vector<SubjectInfo> SubjectsWith(const ProgramCommands& commands, const std::vector<UserKernel>& user)
{
    std::vector<SubjectInfo> subjects;
    for (const ProgramCommands::Command& c : commands.commands)
        subjects.push_back({c.name, c.title, KernelResult::Kind::command, true, {}});
    for (const Kernel& k : BuiltinKernels())
        subjects.push_back({k.name, k.title, KernelResult::Kind::builtin, k.fn != nullptr, k.fn ? "" : k.skipped});
    subjects.push_back({kThreadedName, "the fastest builtin over threads", KernelResult::Kind::threaded, true, {}});
    subjects.push_back({kFloorName, "the memory floor: a plain copy of one plane", KernelResult::Kind::floor, true, {}});
    subjects.push_back({kThreadedFloorName, "the memory floor over threads", KernelResult::Kind::floor, true, {}});
    for (const UserKernel& u : user) {
        const bool failed = u.host && u.host->state() == HostedKernel::State::failed;
        subjects.push_back({u.named.kernel.name, u.named.kernel.title, KernelResult::Kind::user, !failed,
                            failed ? std::string(StatusName(StatusOf(u.host->Failure()))) + ": " + FailureText(*u.host)
                                   : std::string()});
    }
    return subjects;
}

void Run::AddCommands()
{
    // The first input's place answers for the commands' own check, on its
    // planes and on random ones; each input's place is checked on its own.
    CommandPlanes& first = *m_inputs.front()->program;
    for (std::size_t index = 0; index < m_commands.commands.size(); ++index) {
        const ProgramCommands::Command& c = m_commands.commands[index];
        if (!Wanted(c.name))
            continue;
        Entry e;
        e.result.name = c.name;
        e.result.title = c.title;
        e.result.how = "the document's command handler, timed by its own stopwatch";
        e.result.kind = KernelResult::Kind::command;
        e.result.bytesMoved = 3.0 * first.Width() * first.Height();
        e.checkOn = [index](InputSet& in) {
            // From a blank plane, so that a command that wrote nothing is caught.
            in.program->ClearResult();
            if (!in.program->Run(index))
                return Verdict("the document does not handle the command");
            return Verdict(FirstDifference(in.program->Result(), in));
        };
        e.runOn = [index](InputSet& in) {
            CommandPlanes* program = in.program.get();
            return std::function<double()>([program, index] {
                program->Run(index);
                return program->Elapsed();
            });
        };
        if (!m_commands.makePlanesOfSize)
            e.notSwept = "the program runs its commands on planes of one size only";
        if (!first.SelfCheck(index)) {
            e.result.status = KernelResult::Status::wrong;
            e.result.detail = "the result plane is not min(255, a + b) on the document's planes or on random planes";
        }
        m_entries.push_back(std::move(e));
    }
}

void Run::AddBuiltins()
{
    const auto verifyLimit = std::chrono::milliseconds(kLabVerifyLimitMs);
    const std::vector<Kernel> builtins = BuiltinKernels();
    std::vector<std::pair<const Kernel*, std::function<double()>>> candidates;
    for (const Kernel& k : builtins) {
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
            const ChildVerdict verdict = VerifyInChild(k.fn, verifyLimit);
            e.result.status = StatusOf(verdict);
            e.result.detail = verdict.detail;
        }
        const KernelFn fn = k.fn;
        e.checkOn = [fn](InputSet& in) { return Verdict(CheckKernelOn(fn, in)); };
        e.runOn = [fn](InputSet& in) { return TimeKernelOn(fn, in); };
        if (e.result.status == KernelResult::Status::correct && CheckKernelOn(fn, *m_inputs.front()).empty())
            candidates.emplace_back(&k, TimeKernelOn(fn, *m_inputs.front()));
        if (wanted)
            m_entries.push_back(std::move(e));
    }
    ChooseFastest(std::move(candidates));
}

// A quick look to choose the routine the threads run; the table times them
// all properly. After every check in a child, in interleaved rounds, each
// routine's quickest run: the host's bursts only ever add time, and one that
// fell on the runs of one routine must not choose a slower one.
void Run::ChooseFastest(std::vector<std::pair<const Kernel*, std::function<double()>>> candidates)
{
    // The one this run was told to run, when it is among the correct ones.
    for (const auto& [kernel, run] : candidates)
        if (!m_options.threadedBuiltin.empty() && kernel->name == m_options.threadedBuiltin) {
            m_fastestBuiltin = kernel->fn;
            m_fastestBuiltinName = kernel->name;
            return;
        }
    std::vector<double> best(candidates.size());
    for (int round = 0; round < 9; ++round)
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const double t = candidates[i].second();
            best[i] = round == 0 ? t : std::min(best[i], t);
        }
    const auto fastest = std::min_element(best.begin(), best.end());
    if (fastest == best.end())
        return;
    const Kernel& k = *candidates[static_cast<std::size_t>(fastest - best.begin())].first;
    m_fastestBuiltin = k.fn;
    m_fastestBuiltinName = k.name;
}

void Run::AddThreaded()
{
    if (!Wanted(kThreadedName))
        return;
    const int threads = m_threads;
    ThreadPool* pool = m_pool.get();
    Entry e;
    e.result.name = kThreadedName;
    e.result.kind = KernelResult::Kind::threaded;
    e.result.threads = threads;
    e.result.bytesMoved = 3.0 * m_inputs.front()->planes->n;
    if (!m_fastestBuiltin) {
        e.result.status = KernelResult::Status::skipped;
        e.result.detail = "no builtin kernel is correct here";
        m_entries.push_back(std::move(e));
        return;
    }
    e.result.title = m_fastestBuiltinName + " over " + std::to_string(threads) + " threads";
    e.result.how = "the fastest correct builtin, split on 64-byte lines over a persistent pool";
    e.result.routine = m_fastestBuiltinName;
    const KernelFn fn = m_fastestBuiltin;
    // Split the same way as it is timed, and checked whole.
    e.checkOn = [fn, pool](InputSet& in) {
        Planes& p = *in.planes;
        std::memset(p.dst.get(), 0, p.n);
        RunSplit(*pool, fn, p.dst.get(), p.a.get(), p.b.get(), p.n);
        return Verdict(FirstDifference(p.dst.get(), in));
    };
    e.runOn = [fn, pool](InputSet& in) {
        Planes* p = in.planes.get();
        return Timed([fn, p, pool] { RunSplit(*pool, fn, p->dst.get(), p->a.get(), p->b.get(), p->n); });
    };
    m_entries.push_back(std::move(e));
}

void Run::AddFloors()
{
    const int threads = m_threads;
    ThreadPool* pool = m_pool.get();
    const double n = static_cast<double>(m_inputs.front()->planes->n);
    // The floors copy whatever they are given: nothing to check.
    const auto noCheck = [](InputSet&) { return ChildVerdict{}; };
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
            return Timed([p] { CopyBytes(p->dst.get(), p->a.get(), p->n); });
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
            return Timed([p, pool] { CopySplit(*pool, p->dst.get(), p->a.get(), p->n); });
        };
        m_entries.push_back(std::move(e));
    }
}

void Run::AddUserKernels()
{
    // Asked for by --kernel, so timed whatever --kernels chooses among the others.
    for (const UserKernel& user : m_user) {
        Entry e;
        e.result.name = user.named.kernel.name;
        e.result.title = user.named.kernel.title;
        e.result.how = user.named.kernel.how;
        e.result.kind = KernelResult::Kind::user;
        e.result.bytesMoved = 3.0 * m_inputs.front()->planes->n;
        HostedKernel* host = user.host.get();
        e.host = host;
        // Checked as the builtins are, in its own process; judged here.
        if (host->state() == HostedKernel::State::failed) {
            e.result.status = StatusOf(host->Failure());
            e.result.detail = FailureText(*host);
        } else {
            const ChildVerdict verdict = host->Verify();
            e.result.status = StatusOf(verdict);
            e.result.detail = verdict.kind == ChildVerdict::Kind::crashed || verdict.kind == ChildVerdict::Kind::hung
                                  ? FailureText(*host, false)
                                  : verdict.detail;
        }
        // On each input's own planes, read back and judged here.
        e.checkOn = [host](InputSet& in) {
            Planes& p = *in.planes;
            std::memset(p.dst.get(), 0, p.n);
            if (!host->Call(*p.region, p.dst.get(), p.a.get(), p.b.get(), p.n, "its check on " + in.name))
                return ChildVerdict{host->Failure().kind, FailureText(*host, false)};
            return Verdict(FirstDifference(p.dst.get(), in));
        };
        e.runOn = [](InputSet&) { return std::function<double()>(); };
        e.sampleOn = [host](InputSet& in) {
            Planes* p = in.planes.get();
            const std::string what = "timed on " + in.name;
            return std::function<std::optional<TakenSample>(int, bool)>([host, p, what](int runs, bool count) {
                return host->Sample(*p->region, p->dst.get(), p->a.get(), p->b.get(), p->n, runs, count, what);
            });
        };
        m_entries.push_back(std::move(e));
    }
}

}  // namespace lab
