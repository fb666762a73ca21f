// A run spread over fresh worker processes: each times every subject in
// rounds of its own, one after another on the same core, and the results
// are made one (merge_workers).

#include <algorithm>
#include <chrono>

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

int Run::Processes() const
{
    if (m_commands.workerProgram.empty())
        return 1;
    return m_options.processes > 0 ? m_options.processes : kDefaultProcesses;
}

std::optional<LabResults> Run::MeasureInWorkers()
{
    const int processes = Processes();
    const int total = m_options.rounds > 0 ? m_options.rounds : DefaultLabRounds(m_requests.size());
    LabOptions asked = m_options;
    asked.seed = m_seed;  // the same planes, and the same order of rounds, in each
    asked.processes = 1;
    asked.rounds = std::max(1, (total + processes - 1) / processes);

    std::vector<std::optional<LabResults>> parts;
    std::vector<WorkerRun> runs;
    double limit = kFirstWorkerSeconds;
    for (int i = 0; i < processes; ++i) {
        LabOptions w = asked;
        if (i > 0) {  // the sweeps and the picture are the first one's
            w.sweep = w.placement = w.saturationSweep = false;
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
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            limit = std::max(kLeastWorkerSeconds, 10 * seconds);
            if (outcome.results)
                asked.threadedBuiltin = ThreadedRoutine(*outcome.results);
        }
        outcome.run.rounds = w.rounds;
        parts.push_back(std::move(outcome.results));
        runs.push_back(std::move(outcome.run));
    }
    LabResults merged = MergeWorkers(parts, std::move(runs));
    merged.samplesIncluded = m_options.samples;
    return merged;
}

}  // namespace lab
