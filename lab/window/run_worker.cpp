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
    if (Running())
        return false;
    m_cancel = false;
    m_thread = std::thread([this, measure = engine.measure, options, baseline = std::move(baseline)] {
        RunControl control;
        control.cancel = &m_cancel;
        control.progress = [this](const std::string& stage, int done, int total, const std::string& subject) {
            PostProgress({stage, subject, done, total});
        };
        auto outcome = std::make_shared<RunOutcome>();
        try {
            outcome->results = measure(options, control);
            outcome->cancelled = !outcome->results;
            if (outcome->results && baseline)
                outcome->comparison = Compare(*outcome->results, *baseline);
        } catch (const LabFailure& failure) {
            outcome->failure = failure;
        } catch (const std::exception& e) {
            outcome->failure = LabFailure{1, e.what()};
        }
        // Queued to this object: dropped if the window is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, outcome] {
                if (m_thread.joinable())
                    m_thread.join();
                m_onFinished(std::move(*outcome));
            },
            Qt::QueuedConnection);
    });
    return true;
}

void RunWorker::Cancel()
{
    m_cancel = true;
}

void RunWorker::CancelAndWait()
{
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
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
