/*
 * Reads a saved run on a job thread, with the arguments of Start captured by value, so that the
 * job shares only the cancel flag with this object, whose destructor waits for it.
 */
#include "lab/window/read_worker.h"

#include "lab/report/run_files.h"

namespace lab {

ReadWorker::ReadWorker(FinishedHandler finished, QObject* parent) : QObject(parent), m_onFinished(std::move(finished))
{
}

ReadWorker::~ReadWorker()
{
    CancelAndWait();
}

bool ReadWorker::Start(ReadOutcome::Role role, const QString& path, std::shared_ptr<const LabResults> other)
{
    const std::atomic<bool>* cancel = &m_job.CancelFlag();
    return m_job.Start<ReadOutcome>(
        [role, path, other = std::move(other), cancel] {
            ReadRun run = ReadRunFile(path.toStdString(), role == ReadOutcome::Role::open ? ReadAs::run : ReadAs::baseline,
                                      other.get(), cancel);
            ReadOutcome outcome;
            outcome.role = role;
            outcome.path = path;
            outcome.other = other;
            outcome.read = std::move(run.read);
            outcome.comparison = std::move(run.comparison);
            outcome.error = std::move(run.error);
            // A cancelled read is known only by this exact error text, so it must stay equal to
            // what ReadRunFile reports.
            outcome.cancelled = outcome.error == "cancelled";
            return outcome;
        },
        m_onFinished);
}

}  // namespace lab
