/*
 * Saves a run as JSON, reads one back with an optional comparison, and writes the results table as
 * CSV or Markdown. Both writers end in WriteFileSafely and hand on its reason; ReadRunFile puts a
 * refusal or a caught exception in its `error`.
 */
#include "lab/report/run_files.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "lab/common/safe_write.h"
#include "lab/report/json.h"
#include "lab/report/results_file.h"
#include "lab/report/text_formats.h"

namespace lab {

bool WriteRunFile(const LabResults& results, const std::string& path, std::string& why)
{
    // A copy, since the caller's results are const and keep their own flag.
    LabResults saved = results;
    saved.samplesIncluded = true;  // a baseline for Compare With needs them
    return WriteFileSafely(path, ToJson(saved), why);
}

ReadRun ReadRunFile(const std::string& path, ReadAs as, const LabResults* other, const std::atomic<bool>* cancel)
{
    ReadRun outcome;
    try {
        LoadedResults loaded = ReadResultsFile(path, cancel);
        if (!loaded.ok()) {
            outcome.error = loaded.error;
            return outcome;
        }
        auto read = std::make_shared<const LabResults>(std::move(loaded.results));
        // Compare is given the run first and its baseline second; `as` says which of the two the
        // file is.
        if (other)
            outcome.comparison = as == ReadAs::run ? Compare(*read, *other) : Compare(*other, *read);
        outcome.read = std::move(read);
    } catch (const std::exception& e) {  // std::bad_alloc: the file is more than this machine can hold
        // Starts afresh, so that an error has no run or comparison beside it.
        outcome = ReadRun{};
        outcome.error = e.what();
    }
    return outcome;
}

std::optional<TableFormat> TableFormatOf(const std::string& path)
{
    // Looks at the last part of the path alone: "out.csv/run" has no extension.
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return std::nullopt;
    // "run.CSV" gives "csv"; "run." gives an empty suffix, which matches no format.
    std::string suffix = name.substr(dot + 1);
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (suffix == "csv")
        return TableFormat::csv;
    if (suffix == "md" || suffix == "markdown")
        return TableFormat::markdown;
    return std::nullopt;
}

bool WriteTableFile(const LabResults& results, TableFormat format, const std::string& path, std::string& why)
{
    const std::string text = format == TableFormat::csv ? FormatCsv(results) : FormatMarkdown(results);
    return WriteFileSafely(path, text, why);
}

}  // namespace lab
