#include "lab/session/bench_report.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "lab/common/safe_write.h"
#include "lab/report/compare.h"
#include "lab/report/json.h"
#include "lab/report/table.h"
#include "lab/report/text_formats.h"
#include "lab/session/run.h"

namespace lab {

namespace {

// Progress on standard error, only for a person watching a terminal: once a
// round at most, and at most every 50 ms, for a terminal is slow to draw on.
RunControl TerminalProgress()
{
    RunControl control;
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

std::string Formatted(LabOptions::Format format, const LabResults& r)
{
    switch (format) {
    case LabOptions::Format::table: return FormatTable(r);
    case LabOptions::Format::json: return ToJson(r);
    case LabOptions::Format::csv: return FormatCsv(r);
    case LabOptions::Format::markdown: return FormatMarkdown(r);
    }
    return {};
}

bool OneDocument(LabOptions::Format format)
{
    return format == LabOptions::Format::json || format == LabOptions::Format::csv;
}

// The comparison with the saved run, after the report or beside it; the
// status of --fail-above when the run is otherwise right.
int Compared(const LabOptions& o, const LabResults& r, const LabResults& baseline, std::string& text, int status)
{
    const Comparison c = Compare(r, baseline);
    const std::string compared = FormatComparison(c);
    // JSON and CSV stay one document each; the comparison goes beside them.
    if (OneDocument(o.format))
        std::fputs(compared.c_str(), stderr);
    else
        text += "\n" + compared;
    if (o.failAbove < 0 || status != 0)
        return status;
    const FailAboveOutcome gate = FailAbove(c, o.failAbove);
    for (const std::string& line : gate.untold)
        std::fprintf(stderr, "quorvex: %s\n", line.c_str());
    return gate.status;
}

// The saved run and the report where they go: false, said, when one could not be written.
bool Written(const LabOptions& o, const LabResults& r, const std::string& text)
{
    std::string why;
    if (!o.save.empty()) {
        LabResults saved = r;
        saved.samplesIncluded = true;  // the comparison needs them
        if (!WriteFileSafely(o.save, ToJson(saved), why)) {
            std::fprintf(stderr, "quorvex: %s\n", why.c_str());
            return false;
        }
    }
    if (!o.output.empty()) {
        if (!WriteFileSafely(o.output, text, why)) {
            std::fprintf(stderr, "quorvex: %s\n", why.c_str());
            return false;
        }
    } else if (!WriteAll(STDOUT_FILENO, text)) {
        std::fprintf(stderr, "quorvex: write error: %s\n", std::strerror(errno));
        return false;
    }
    return true;
}

int Report(const LabOptions& o, const Run& run, const LabResults& r)
{
    std::string text = Formatted(o.format, r);
    int status = r.AllCorrect() ? 0 : 1;
    // JSON and CSV stay one document each: a routine of one's own that
    // crashed or hung is named beside them, as the table names it below its rows.
    if (OneDocument(o.format))
        for (const KernelResult& k : r.kernels)
            if (k.kind == KernelResult::Kind::user &&
                (k.status == KernelResult::Status::crashed || k.status == KernelResult::Status::hung))
                std::fprintf(stderr, "quorvex: %s %s: %s\n", k.name.c_str(), StatusName(k.status), k.detail.c_str());
    if (!run.ShortOfMemory().empty()) {
        std::fprintf(stderr, "quorvex: %s\n", run.ShortOfMemory().c_str());
        status = 1;
    }
    if (!r.resultNotWritten.empty()) {
        // The figures are still good: they are reported, and the run fails.
        std::fprintf(stderr, "quorvex: %s\n", r.resultNotWritten.c_str());
        status = 1;
    }
    if (run.Baseline())
        status = Compared(o, r, *run.Baseline(), text, status);
    return Written(o, r, text) ? status : 1;
}

}  // namespace

int RunBench(const LabOptions& options, const ProgramCommands& commands,
             const std::function<int(const LabResults&)>& afterReport, const std::atomic<bool>* cancel)
{
    RunControl control = TerminalProgress();
    control.cancel = cancel;
    Run run(options, commands, control);
    std::optional<LabResults> results;
    try {
        results = PrepareAndMeasure(run);
    } catch (const LabFailure& f) {
        EndProgress();
        std::fprintf(stderr, "quorvex: %s\n", f.message.c_str());
        return f.status;
    }
    EndProgress();
    // Nothing to report is said, not printed as an empty table.
    if (!results || results->kernels.empty()) {
        std::fprintf(stderr, "quorvex: %s\n", results ? "the run measured no kernel: nothing to report"
                                                      : "the run was stopped before it was measured: nothing to report");
        return 1;
    }
    const int status = Report(options, run, *results);
    // A run that failed still gets its chart; its status is the run's.
    const int after = afterReport ? afterReport(*results) : 0;
    return status != 0 ? status : after;
}

}  // namespace lab
