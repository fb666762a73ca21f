// A run spread over fresh worker processes: each times every subject in
// rounds of its own, one after another on the same core, and the results
// are made one (merge_workers).

#include <algorithm>
#include <chrono>

#include "lab/session/workers.h"

#include "lab/common/failure.h"
#include "lab/session/merge_workers.h"
#include "lab/session/run.h"
#include "lab/session/worker_process.h"

namespace lab {

namespace {

constexpr double kFirstWorkerSeconds = 600;  // the first also runs the sweeps, which may take minutes
constexpr double kLeastWorkerSeconds = 60;

// What the first worker ran the threads with, for the others to run too.
std::string ThreadedRoutine(const LabResults& results)
{
    for (const KernelResult& k : results.kernels)
        if (k.kind == KernelResult::Kind::threaded && !k.routine.empty())
            return k.routine;
    return {};
}

}  // namespace

std::vector<int> ShareRounds(int total, int processes)
{
    total = std::max(1, total);
    processes = std::clamp(processes, 1, total);
    std::vector<int> rounds(static_cast<std::size_t>(processes), total / processes);
    for (int i = 0; i < total % processes; ++i)
        ++rounds[static_cast<std::size_t>(i)];
    return rounds;
}

void LeaveOutFailedRoutines(LabOptions& asked, const LabResults& part, const std::vector<UserKernel>& user)
{
    for (const KernelResult& k : part.kernels) {
        if (k.kind != KernelResult::Kind::user ||
            (k.status != KernelResult::Status::crashed && k.status != KernelResult::Status::hung))
            continue;
        for (const UserKernel& u : user)
            if (u.named.kernel.name == k.name) {
                std::erase(asked.userKernels, u.request);
                std::erase(asked.kernels, k.name);
            }
    }
}

int Run::Processes() const
{
    if (m_commands.workerProgram.empty())
        return 1;
    return m_options.processes > 0 ? m_options.processes : kDefaultProcesses;
}

std::optional<LabResults> Run::MeasureInWorkers()
{
    const std::vector<int> shares =
        ShareRounds(m_options.rounds > 0 ? m_options.rounds : DefaultLabRounds(m_requests.size()), Processes());
    const int processes = static_cast<int>(shares.size());
    LabOptions asked = m_options;
    asked.seed = m_seed;  // the same planes, and the same order of rounds, in each
    asked.processes = 1;

    std::vector<std::optional<LabResults>> parts;
    std::vector<WorkerRun> runs;
    double limit = kFirstWorkerSeconds;
    for (int i = 0; i < processes; ++i) {
        LabOptions w = asked;
        w.rounds = shares[static_cast<std::size_t>(i)];
        if (i > 0) {  // the sweeps, the picture and the penalty are the first one's
            w.sweep = w.placement = w.saturationSweep = w.why = false;
            w.writeResult.clear();
        }
        const std::string stage = "worker " + std::to_string(i + 1) + " of " + std::to_string(processes);
        const auto progress = [this, &stage](int done, int of, const std::string& subject) {
            if (m_control.progress)
                m_control.progress(stage, done, of, subject);
        };
        const auto start = std::chrono::steady_clock::now();
        WorkerOutcome outcome = RunWorkerProcess(m_commands.workerProgram, WorkerWords(w), limit, progress, m_control.cancel);
        if (outcome.cancelled || m_control.Cancelled())
            return std::nullopt;
        if (i == 0) {
            // A request the first refused, every other would: the run's failure, as in one process.
            if (!outcome.refusal.empty())
                throw LabFailure{kRefusedStatus, outcome.refusal};
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            limit = std::max(kLeastWorkerSeconds, 10 * seconds);
            m_shortOfMemory = outcome.shortOfMemory;
            if (outcome.results)
                asked.threadedBuiltin = ThreadedRoutine(*outcome.results);
        }
        if (outcome.results)
            LeaveOutFailedRoutines(asked, *outcome.results, m_user);
        outcome.run.rounds = w.rounds;
        parts.push_back(std::move(outcome.results));
        runs.push_back(std::move(outcome.run));
    }
    const std::string firstFailure = runs.front().failure;
    LabResults merged = MergeWorkers(parts, std::move(runs));
    if (!parts.front() && !m_options.writeResult.empty()) {
        merged.resultNotWritten = "cannot write " + m_options.writeResult + ": the worker that writes it " + firstFailure;
        merged.warnings.push_back(merged.resultNotWritten);
    }
    merged.samplesIncluded = m_options.samples;
    ExplainIfAsked(merged);
    return merged;
}

}  // namespace lab
