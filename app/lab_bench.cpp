#include "app/lab_bench.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/benchmark.h"
#include "app/lab_code.h"
#include "app/lab_session.h"
#include "lab/report/compare.h"
#include "lab/report/json.h"
#include "lab/common/safe_write.h"
#include "lab/report/table.h"
#include "lab/report/text_formats.h"

namespace lab_session {

namespace {

// Progress on standard error, only for a person watching a terminal: once a
// round at most, and at most every 50 ms, for a terminal is slow to draw on.
lab::RunControl TerminalProgress()
{
    lab::RunControl control;
    if (!::isatty(STDERR_FILENO))
        return control;
    auto last = std::make_shared<Clock::time_point>();
    auto lastRound = std::make_shared<std::pair<std::string, int>>();
    control.progress = [last, lastRound](const std::string& stage, int round, int rounds, const std::string& subject) {
        if ((stage == lastRound->first && round == lastRound->second) || Clock::now() - *last < std::chrono::milliseconds(50))
            return;
        *lastRound = {stage, round};
        *last = Clock::now();
        std::fprintf(stderr, "\r\033[K%s: round %d of %d, %s", stage.c_str(), round, rounds, subject.c_str());
        std::fflush(stderr);
    };
    return control;
}

void EndProgress()
{
    if (::isatty(STDERR_FILENO))
        std::fputs("\r\033[K", stderr);
}

// Straight to the descriptor: a report larger than stdio's buffer would fail
// in an early flush, whose reason stdio does not keep.
bool WriteAll(int fd, const std::string& text)
{
    std::fflush(stdout);
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// Memory that runs out where the run cannot go on without it is a failure of
// the run said in a line, status 1, in the shell and in the window alike.
std::optional<lab::LabResults> PrepareAndMeasure(Lab& lab)
{
    try {
        lab.Prepare();
        return lab.Measure();
    } catch (const std::bad_alloc&) {
        throw lab::LabFailure{1, "not enough memory for this run"};
    }
}

int Lab::Report(const lab::LabResults& r)
{
    std::string text;
    switch (m_options.format) {
    case LabOptions::Format::table: text = lab::FormatTable(r); break;
    case LabOptions::Format::json: text = lab::ToJson(r); break;
    case LabOptions::Format::csv: text = lab::FormatCsv(r); break;
    case LabOptions::Format::markdown: text = lab::FormatMarkdown(r); break;
    }
    int status = r.AllCorrect() ? 0 : 1;
    // JSON and CSV stay one document each: a routine of one's own that
    // crashed or hung is named beside them, as the table names it below its rows.
    if (m_options.format == LabOptions::Format::json || m_options.format == LabOptions::Format::csv)
        for (const lab::KernelResult& k : r.kernels)
            if (k.kind == lab::KernelResult::Kind::user &&
                (k.status == lab::KernelResult::Status::crashed || k.status == lab::KernelResult::Status::hung))
                std::fprintf(stderr, "quorvex: %s %s: %s\n", k.name.c_str(), lab::StatusName(k.status), k.detail.c_str());
    if (!m_shortOfMemory.empty()) {
        std::fprintf(stderr, "quorvex: %s\n", m_shortOfMemory.c_str());
        status = 1;
    }
    if (!r.resultNotWritten.empty()) {
        // The figures are still good: they are reported, and the run fails.
        std::fprintf(stderr, "quorvex: %s\n", r.resultNotWritten.c_str());
        status = 1;
    }
    if (m_baseline) {
        const lab::Comparison c = lab::Compare(r, *m_baseline);
        const std::string compared = lab::FormatComparison(c);
        // JSON and CSV stay one document each; the comparison goes beside them.
        if (m_options.format == LabOptions::Format::table || m_options.format == LabOptions::Format::markdown)
            text += "\n" + compared;
        else
            std::fputs(compared.c_str(), stderr);
        if (m_options.failAbove >= 0 && status == 0) {
            const lab::FailAboveOutcome gate = lab::FailAbove(c, m_options.failAbove);
            for (const std::string& line : gate.untold)
                std::fprintf(stderr, "quorvex: %s\n", line.c_str());
            status = gate.status;
        }
    }
    if (!m_options.save.empty()) {
        lab::LabResults saved = r;
        saved.samplesIncluded = true;  // the comparison needs them
        std::string why;
        if (!lab::WriteFileSafely(m_options.save, lab::ToJson(saved), why)) {
            std::fprintf(stderr, "quorvex: %s\n", why.c_str());
            return 1;
        }
    }
    if (!m_options.output.empty()) {
        std::string why;
        if (!lab::WriteFileSafely(m_options.output, text, why)) {
            std::fprintf(stderr, "quorvex: %s\n", why.c_str());
            return 1;
        }
    } else if (!WriteAll(STDOUT_FILENO, text)) {
        std::fprintf(stderr, "quorvex: write error: %s\n", std::strerror(errno));
        return 1;
    }
    return status;
}

}  // namespace lab_session

using namespace lab_session;

std::vector<std::string> LabSubjectNames(const LabOptions& options)
{
    std::vector<std::string> names;
    for (const lab::SubjectInfo& s : SubjectsWith(NameUserKernels(options.userKernels, nullptr)))
        names.push_back(s.name);
    return names;
}

std::vector<lab::SubjectInfo> LabSubjects(const LabOptions& options)
{
    // Each loaded in its own process, which ends when they are listed: one
    // that cannot be loaded is refused, one that fails while loading is listed
    // as not available, saying how it failed.
    std::string error;
    std::vector<UserKernel> user = NameUserKernels(options.userKernels, &error);
    if (error.empty())
        StartUserKernels(user, &error, nullptr);
    if (!error.empty())
        throw lab::LabFailure{2, error};
    return SubjectsWith(user);
}

std::optional<lab::LabResults> MeasureLab(const LabOptions& options, const CRuntimeClass* documentClass,
                                          const lab::RunControl& control)
{
    Lab lab(options, documentClass, control);
    return PrepareAndMeasure(lab);
}

lab::Engine QuorvexLabEngine()
{
    lab::Engine engine;
    engine.subjects = LabSubjects;
    engine.measure = [](const LabOptions& options, const lab::RunControl& control) {
        return MeasureLab(options, RUNTIME_CLASS(CQuorvexDoc), control);
    };
    AttachLabCode(engine);
    return engine;
}

int RunLabBench(const LabOptions& options)
{
    return RunLabBench(options, RUNTIME_CLASS(CQuorvexDoc));
}

int RunLabBench(const LabOptions& options, const CRuntimeClass* documentClass)
{
    return RunLabBench(options, documentClass, {});
}

int RunLabBench(const LabOptions& options, const std::function<int(const lab::LabResults&)>& afterReport)
{
    return RunLabBench(options, RUNTIME_CLASS(CQuorvexDoc), afterReport);
}

int RunLabBench(const LabOptions& options, const CRuntimeClass* documentClass,
                const std::function<int(const lab::LabResults&)>& afterReport)
{
    const lab::RunControl control = TerminalProgress();
    Lab lab(options, documentClass, control);
    std::optional<lab::LabResults> results;
    try {
        results = PrepareAndMeasure(lab);
    } catch (const lab::LabFailure& f) {
        EndProgress();
        std::fprintf(stderr, "quorvex: %s\n", f.message.c_str());
        return f.status;
    }
    EndProgress();
    const int status = lab.Report(*results);
    // A run that failed still gets its chart; its status is the run's.
    const int after = afterReport ? afterReport(*results) : 0;
    return status != 0 ? status : after;
}
