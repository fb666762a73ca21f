#pragma once
// A run's files as the lab window's File menu reads and writes them: a run
// saved with its samples (so that it can be compared with later), a saved
// run read back and compared, and the table exported as CSV or Markdown.
// Every file is written safely: whole, or not at all.

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "lab/report/compare.h"
#include "lab/report/results.h"

namespace lab {

// The results as JSON with their samples, which a comparison needs. False
// with the reason in `why`, as WriteFileSafely gives it.
bool WriteRunFile(const LabResults& results, const std::string& path, std::string& why);

// A saved run read back, and compared with the run it is read against.
struct ReadRun {
    std::shared_ptr<const LabResults> read;  // the file's run, when it was read
    std::optional<Comparison> comparison;    // empty when there was nothing to compare with
    std::string error;                       // why the file cannot be used; "cancelled" when stopped
};

// How a run read is compared with the one given: as the run compared with a
// baseline (Open Results), or as the baseline (Compare With).
enum class ReadAs { run, baseline };

// The run in `path` (ReadResultsFile), compared with `other` when there is
// one. A file more than this machine can hold is an error, not an exception.
ReadRun ReadRunFile(const std::string& path, ReadAs as, const LabResults* other,
                    const std::atomic<bool>* cancel = nullptr);

enum class TableFormat { csv, markdown };

// The table's format by the file name's extension, in any case: .csv, or
// .md or .markdown. None for another name.
std::optional<TableFormat> TableFormatOf(const std::string& path);

// The table of the results in `format` (FormatCsv, FormatMarkdown), written
// to `path`. False with the reason in `why`.
bool WriteTableFile(const LabResults& results, TableFormat format, const std::string& path, std::string& why);

}  // namespace lab
