/*
 * Runs a measurement on a job thread and gathers its end into one RunOutcome: results, a
 * cancellation or a failure. Progress goes another way: the measuring side stores the latest
 * report under a mutex, and a queued call hands it to the handler on this object's thread. The
 * destructor waits for the job, which uses this object throughout.
 */
#include "lab/window/run_worker.h"

#include <exception>

namespace lab {

RunWorker::RunWorker(ProgressHandler progress, FinishedHandler finished, QObject* parent)
    : QObject(parent), m_onProgress(std::move(progress)), m_onFinished(std::move(finished))
{
}

RunWorker::~RunWorker()
{
    CancelAndWait();
}

bool RunWorker::Start(const Engine& engine, const LabOptions& options, std::shared_ptr<const LabResults> baseline)
{
    const std::atomic<bool>* cancel = &m_job.CancelFlag();
    return m_job.Start<RunOutcome>(
        [this, measure = engine.measure, options, baseline = std::move(baseline), cancel] {
            RunControl control;
            control.cancel = cancel;
            control.progress = [this](const std::string& stage, int done, int total, const std::string& subject) {
                PostProgress({stage, subject, done, total});
            };
            RunOutcome outcome;
            try {
                outcome.results = measure(options, control);
                // Empty results without an exception mean the run was cancelled.
                outcome.cancelled = !outcome.results;
                if (outcome.results && baseline)
                    outcome.comparison = Compare(*outcome.results, *baseline);
            } catch (const LabFailure& failure) {
                outcome.failure = failure;
            } catch (const std::exception& e) {
                outcome.failure = LabFailure{1, e.what()};
            }
            return outcome;
        },
        m_onFinished);
}

void RunWorker::PostProgress(const RunProgress& progress)
{
    {
        std::lock_guard lock(m_mutex);
        m_latest = progress;
    }
    // One call in the queue at a time; it reads the latest progress when it runs.
    if (m_progressPosted.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Lowered before the copy, so that a report stored after it posts a call of its own.
            // Lowered afterwards, a report landing in between would go unshown until another came.
            m_progressPosted = false;
            RunProgress latest;
            {
                std::lock_guard lock(m_mutex);
                latest = m_latest;
            }
            m_onProgress(latest);
        },
        Qt::QueuedConnection);
}

}  // namespace lab
