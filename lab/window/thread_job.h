#pragma once
// One job at a time on a thread of its own, so that the window keeps painting
// meanwhile. The job's outcome arrives on the GUI thread as a queued call to
// this object: dropped if the object is gone by then. The job sees the
// cancel flag when it looks; CancelAndWait raises it and waits for the
// thread, for a window that closes.

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <QObject>

namespace lab {

class ThreadJob : public QObject {
public:
    explicit ThreadJob(QObject* parent = nullptr);
    ~ThreadJob() override;  // cancels a job still going and waits for its thread

    // `work` runs on the job's thread, then `finished` with what it made on
    // the GUI thread, once the thread has been joined. False when a job is
    // already going.
    template <class Outcome>
    bool Start(std::function<Outcome()> work, std::function<void(Outcome)> finished)
    {
        return StartJob([work = std::move(work), finished = std::move(finished)]() -> std::function<void()> {
            auto outcome = std::make_shared<Outcome>(work());
            return [finished, outcome] { finished(std::move(*outcome)); };
        });
    }
    void Cancel() { m_cancel = true; }
    void CancelAndWait();
    bool Running() const { return m_thread.joinable(); }
    // Raised by Cancel and CancelAndWait, lowered as a job starts.
    const std::atomic<bool>& CancelFlag() const { return m_cancel; }

private:
    // `job` runs on the thread and returns what is then called on the GUI thread.
    bool StartJob(std::function<std::function<void()>()> job);

    std::thread m_thread;
    std::atomic<bool> m_cancel{false};
};

}  // namespace lab
