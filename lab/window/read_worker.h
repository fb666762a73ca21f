#pragma once
// A saved run read from its file (Open Results, Compare With) on a thread of
// its own, and compared there, so that the window keeps painting while a
// large file is read and its samples ranked. The outcome arrives on the GUI
// thread as a queued call; a window that closes cancels the read, which
// stops within a few milliseconds.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QString>

#include "lab/report/compare.h"
#include "lab/report/results.h"
#include "lab/window/thread_job.h"

namespace lab {

struct ReadOutcome {
    enum class Role { open, baseline };
    Role role = Role::open;
    QString path;
    std::shared_ptr<const LabResults> read;  // the file's run, when it was read
    // With `open`: the run read against the baseline given; with
    // `baseline`: the results given against the run read. Empty when there
    // was nothing to compare.
    std::optional<Comparison> comparison;
    std::shared_ptr<const LabResults> other;  // what was given to Start
    std::string error;                        // why the file cannot be used
    bool cancelled = false;                   // stopped by CancelAndWait: nothing to show
};

class ReadWorker : public QObject {
public:
    using FinishedHandler = std::function<void(ReadOutcome)>;

    explicit ReadWorker(FinishedHandler finished, QObject* parent = nullptr);
    ~ReadWorker() override;  // cancels a read still going and waits for its thread

    // Reads `path` and compares: with `open`, the run read with `other` as
    // its baseline; with `baseline`, `other` with the run read. False when a
    // read is already going.
    bool Start(ReadOutcome::Role role, const QString& path, std::shared_ptr<const LabResults> other);
    void CancelAndWait() { m_job.CancelAndWait(); }
    bool Running() const { return m_job.Running(); }

private:
    FinishedHandler m_onFinished;
    ThreadJob m_job;
};

}  // namespace lab
