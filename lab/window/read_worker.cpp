#include "lab/window/read_worker.h"

#include <exception>

#include "lab/report/results_file.h"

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
    if (Running())
        return false;
    m_cancel = false;
    m_thread = std::thread([this, role, path, other = std::move(other)] {
        auto outcome = std::make_shared<ReadOutcome>();
        outcome->role = role;
        outcome->path = path;
        outcome->other = other;
        try {
            LoadedResults loaded = ReadResultsFile(path.toStdString(), &m_cancel);
            if (!loaded.ok()) {
                outcome->error = loaded.error;
            } else {
                auto read = std::make_shared<const LabResults>(std::move(loaded.results));
                if (other)
                    outcome->comparison = role == ReadOutcome::Role::open ? Compare(*read, *other) : Compare(*other, *read);
                outcome->read = std::move(read);
            }
        } catch (const std::exception& e) {  // std::bad_alloc: the file is more than this machine can hold
            outcome->error = e.what();
        }
        outcome->cancelled = outcome->error == "cancelled";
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

void ReadWorker::CancelAndWait()
{
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
}

}  // namespace lab
