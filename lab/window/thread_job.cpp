/*
 * Runs one job on a std::thread and brings its outcome back by a queued call that joins the thread
 * first, so a joinable thread is what marks the object as busy.
 */
#include "lab/window/thread_job.h"

namespace lab {

ThreadJob::ThreadJob(QObject* parent) : QObject(parent) {}

ThreadJob::~ThreadJob()
{
    CancelAndWait();
}

bool ThreadJob::StartJob(std::function<std::function<void()>()> job)
{
    if (Running())
        return false;
    m_cancel = false;
    m_thread = std::thread([this, job = std::move(job)] {
        std::function<void()> finish = job();
        QMetaObject::invokeMethod(
            this,
            [this, finish = std::move(finish)] {
                // CancelAndWait may have joined the thread while this call was queued; a second
                // join would throw.
                if (m_thread.joinable())
                    m_thread.join();
                finish();
            },
            Qt::QueuedConnection);
    });
    return true;
}

void ThreadJob::CancelAndWait()
{
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
}

}  // namespace lab
