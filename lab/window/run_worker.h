#pragma once
// One measurement at a time on a thread of its own, so that the window keeps
// painting while the lab times. Progress and the outcome arrive on the GUI
// thread as queued calls; progress is coalesced, so a stage that reports
// every sample cannot flood the event loop.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <QObject>

#include "lab/session/engine.h"
#include "lab/report/compare.h"
#include "lab/window/thread_job.h"

namespace lab {

struct RunProgress {
    std::string stage, subject;
    int done = 0, total = 0;
};

// What a run came to: results, or nothing when cancelled, or a failure.
struct RunOutcome {
    std::optional<LabResults> results;
    std::optional<Comparison> comparison;  // with the baseline given to Start, if any
    std::optional<LabFailure> failure;
    bool cancelled = false;
};

class RunWorker : public QObject {
public:
    using ProgressHandler = std::function<void(const RunProgress&)>;
    using FinishedHandler = std::function<void(RunOutcome)>;

    RunWorker(ProgressHandler progress, FinishedHandler finished, QObject* parent = nullptr);
    // Cancels a run still going and waits for its thread.
    ~RunWorker() override;

    // False when a run is already going. The results are compared with
    // `baseline`, when there is one, on the run's thread too: a baseline of
    // a million samples takes a moment.
    bool Start(const Engine& engine, const LabOptions& options,
               std::shared_ptr<const LabResults> baseline = nullptr);
    void Cancel() { m_job.Cancel(); }
    // Raises the flag and waits for the thread: for a window that closes.
    void CancelAndWait() { m_job.CancelAndWait(); }
    bool Running() const { return m_job.Running(); }

private:
    void PostProgress(const RunProgress& progress);

    ProgressHandler m_onProgress;
    FinishedHandler m_onFinished;
    std::mutex m_mutex;             // guards m_latest
    RunProgress m_latest;
    std::atomic<bool> m_progressPosted{false};
    ThreadJob m_job;  // last: its thread ends before what it uses goes
};

}  // namespace lab
