/*
 * Turns the results of a finished run into two texts, CSV and Markdown, without changing them.
 * FormatCsv writes a header and then one wide row a kernel, so the header and the row code must
 * add or drop the same columns in the same order. FormatMarkdown appends sections one after
 * another: the machine list, the main table, then the per-input table, the sweep and the
 * explanations where there are any. Text from the results passes through CsvField or MdCell before
 * it lands in a cell, and the per-input cells rely on TimedOnInput and UntimedOnInput, declared in
 * table.h.
 */
#include "lab/report/text_formats.h"

#include <cstdio>

#include "lab/report/table.h"
#include "lab/report/why_table.h"

namespace lab {

namespace {

// Up to 12 significant digits with trailing zeros dropped, so 0.00125 stays "0.00125"; very small
// values take an exponent, as 1.25e-06.
std::string Number(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.12g", v);
    return buf;
}

// Quotes a field only when it holds a comma, a quote or a line break, and doubles each quote
// inside: a,"b" becomes "a,""b""". Other text is returned as it is.
std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

// A Markdown cell: a '|' would end the cell and a newline the row.
std::string MdCell(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '|')
            out += "\\|";
        else if (c == '\n' || c == '\r')
            out += ' ';
        else
            out += c;
    }
    return out;
}

// Seconds in, milliseconds out with four decimals: 0.0125 gives "12.5000".
std::string Ms(double seconds)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", seconds * 1000.0);
    return buf;
}

// The size sweep as a table of its own; each point's input where the run has more than one.
std::string MdSweep(const LabResults& r)
{
    // This flag adds the input column in three places, the header, the alignment row and each data
    // row; they must agree or the cells shift under the wrong headings.
    const bool inputs = r.inputs.size() > 1;
    // The leading newline leaves a blank line after whatever came before, which Markdown needs to
    // end the table above.
    std::string out = std::string("\nThe size sweep:\n\n| kernel |") + (inputs ? " input |" : "") +
                      " side px | bytes moved | level | median us | GB/s |\n|---|" + (inputs ? "---|" : "") +
                      "--:|--:|---|--:|--:|\n";
    for (const SweepPoint& p : r.sweep) {
        char figures[96];
        // The median goes from seconds to microseconds here, unlike the milliseconds of the main
        // table: 0.0000125 s prints as 12.500.
        std::snprintf(figures, sizeof figures, "%.0f | %s | %.3f | %.2f", p.bytes, MdCell(p.level).c_str(),
                      p.summary.median * 1e6, p.gigabytesPerSecond);
        out += "| " + MdCell(p.kernel) + " | " + (inputs ? MdCell(p.input) + " | " : "") + std::to_string(p.side) +
               "x" + std::to_string(p.side) + " | " + figures + " |\n";
    }
    return out;
}

}  // namespace

// Decides for the whole report whether the explanation appears: one explained kernel is enough to
// add the CSV columns to every row and the section to the Markdown.
bool AnyExplained(const LabResults& r)
{
    for (const KernelResult& k : r.kernels)
        if (k.why)
            return true;
    return false;
}

// An absent figure becomes an empty field, so it can't be mistaken for a measured 0.
std::string OptionalNumber(const std::optional<double>& v)
{
    return v ? Number(*v) : std::string();
}

// The explanation's columns of a kernel's row: empty for one not explained.
std::string WhyCsv(const KernelResult& k)
{
    // Seven commas make seven empty fields, one for each why column that FormatCsv puts in the
    // header.
    if (!k.why)
        return ",,,,,,,";
    const WhyResult& w = *k.why;
    // The verdict's enum value is the index into kWhyVerdictNames, so a verdict added or moved in
    // one must be added or moved in the other.
    return "," + std::string(kWhyVerdictNames[static_cast<std::size_t>(w.verdict)]) + "," +
           OptionalNumber(w.cyclesPerPixel) + "," + OptionalNumber(w.predictedCyclesPerPixel) + "," +
           OptionalNumber(w.memoryCyclesPerPixel) + "," + OptionalNumber(w.cyclesPerIteration) + "," +
           OptionalNumber(w.predictedCyclesPerIteration) + "," + CsvField(w.words);
}

// Why each kernel takes its time: a table of its cycles and bounds, and its sentence.
std::string WhyMarkdown(const LabResults& r)
{
    // Returning nothing lets FormatMarkdown append the result without checking first.
    if (!AnyExplained(r))
        return {};
    std::string out = "\nWhy: cycles on each kernel's quickest input, a pixel (px) and an iteration of its loop (it); "
                      "predicted: the model's (a prediction, not a floor); memory: the copy's time for the same "
                      "bytes\n\n| kernel | px | predicted px | memory px | it | predicted it | verdict |\n"
                      "|---|--:|--:|--:|--:|--:|---|\n";
    for (const KernelResult& k : r.kernels)
        if (k.why)
            out += "| " + MdCell(k.name) + " | " + WhyCell(k.why->cyclesPerPixel) + " | " +
                   WhyCell(k.why->predictedCyclesPerPixel) + " | " + WhyCell(k.why->memoryCyclesPerPixel) + " | " +
                   WhyCell(k.why->cyclesPerIteration) + " | " + WhyCell(k.why->predictedCyclesPerIteration) + " | " +
                   WhyVerdictText(k.why->verdict) + " |\n";
    // The blank line ends the table; without it the list of sentences below would be read as more
    // rows.
    out += "\n";
    for (const KernelResult& k : r.kernels)
        if (k.why)
            out += "- " + MdCell(k.name) + ": " + MdCell(k.why->words) + "\n";
    return out;
}

std::string FormatCsv(const LabResults& r)
{
    // The rows below are joined by hand in this same order; a column added here needs its field at
    // the same place there.
    std::string out =
        "name,kind,status,threads,samples,median_s,min_s,mean_s,stddev_s,mad_s,ci_low_s,ci_high_s,"
        "megapixels_per_s,gigabytes_per_s,vs_basic,vs_basic_low,vs_basic_high,fastest,unreliable,disturbed,detail,"
        "processor,version,build,pinned_cpu,date";
    // Each kernel's median on each input, one column an input, on the same row.
    for (const InputInfo& i : r.inputs)
        out += "," + CsvField("median_s_" + i.name);
    out += ",data_dependence";
    const bool explained = AnyExplained(r);
    if (explained)
        out += ",why_verdict,why_cycles_per_pixel,why_predicted_cycles_per_pixel,why_memory_cycles_per_pixel,"
               "why_cycles_per_iteration,why_predicted_cycles_per_iteration,why";
    out += "\n";
    for (const KernelResult& k : r.kernels) {
        const Summary& s = k.timing.summary;
        std::string row = CsvField(k.name) + "," + KindName(k.kind) + "," + StatusName(k.status) + "," +
                          std::to_string(k.threads) + "," + std::to_string(s.count) + "," + Number(s.median) + "," +
                          Number(s.min) + "," + Number(s.mean) + "," + Number(s.stddev) + "," + Number(s.mad) + "," +
                          Number(s.ciLow) + "," + Number(s.ciHigh) + "," + Number(k.megapixelsPerSecond) + "," +
                          Number(k.gigabytesPerSecond) + ",";
        // The comma before these three fields was already written, so two commas alone stand for
        // three empty ones when there is no ratio to Run Basic.
        row += k.vsBasic ? Number(k.vsBasic->value) + "," + Number(k.vsBasic->low) + "," + Number(k.vsBasic->high)
                         : std::string(",,");
        // The detail column holds the kernel's own detail when it has one; the reason for
        // unreliable timing fills it only when that is empty. The Markdown result cell shows both.
        row += std::string(",") + (k.fastest ? "yes" : "no") + "," + (k.timing.unreliable ? "yes" : "no") + "," +
               std::to_string(k.timing.disturbed) + "," +
               CsvField(k.timing.unreliable && k.detail.empty() ? k.timing.why : k.detail);
        // The machine on every row, so that rows of several runs pasted together stay told apart.
        const MachineState& m = r.machine;
        row += "," + CsvField(m.processor) + "," + CsvField(m.version) + "," + CsvField(m.buildType) + "," +
               std::to_string(m.pinnedCpu) + "," + CsvField(m.date);
        for (std::size_t i = 0; i < r.inputs.size(); ++i) {
            // Timings match the run's inputs by position, and a kernel may have fewer of them than
            // the run has inputs; null then stands for the missing one.
            const InputTiming* t = i < k.inputs.size() ? &k.inputs[i] : nullptr;
            row += ",";
            // The order of the cases matters: a median on this input comes first, then the
            // kernel's overall median when a one-input run kept no per-input timings, and last the
            // status word or an empty field.
            if (TimedOnInput(t))
                row += Number(t->timing.summary.median);
            else if (!t && k.inputs.empty() && r.inputs.size() == 1 && k.status == KernelResult::Status::correct)
                row += Number(s.median);  // one input: its time is the kernel's
            else
                row += UntimedOnInput(k, t);
        }
        row += "," + (k.dataDependence ? Number(*k.dataDependence) : std::string());
        // Tests the run's flag, not this kernel's own explanation, so that unexplained kernels
        // still get their empty fields and the rows stay equally long.
        if (explained)
            row += WhyCsv(k);
        out += row + "\n";
    }
    return out;
}

std::string FormatMarkdown(const LabResults& r)
{
    const MachineState& m = r.machine;
    std::string out = "### Quorvex " + MdCell(m.version) + " lab, " + std::to_string(r.width) + " x " +
                      std::to_string(r.height) + " pixels, " + std::to_string(r.rounds) + " rounds\n\n";
    out += "- Processor: " + MdCell(m.processor) + ", " + std::to_string(m.cores) + " cores, " +
           (m.pinnedCpu >= 0 ? "pinned to cpu " + std::to_string(m.pinnedCpu) : std::string("not pinned")) + "\n";
    out += "- Build: " + MdCell(m.buildType) + ", " + MdCell(m.compiler) + "\n";
    out += "- Counters: " + (r.countersNote.empty() ? std::string("counted") : MdCell(r.countersNote)) + "\n";
    for (const std::string& w : r.warnings)
        out += "- Warning: " + MdCell(w) + "\n";
    out += "\n| kernel | threads | median ms | min ms | MAD ms | GB/s | vs Basic | result |\n";
    out += "|---|--:|--:|--:|--:|--:|--:|---|\n";
    for (const KernelResult& k : r.kernels) {
        // Figures are shown only for a correct kernel; the others get "-" in the timing, rate and
        // ratio cells, and their result cell says why.
        const bool timed = k.status == KernelResult::Status::correct;
        const Summary& s = k.timing.summary;
        // The result cell grows in order: the status, then ", fastest", then the reason for
        // unreliable timing, then the detail after a colon.
        std::string result = StatusName(k.status);
        if (k.fastest)
            result += ", fastest";
        if (k.timing.unreliable)
            result += ", unreliable: " + k.timing.why;
        if (!k.detail.empty())
            result += ": " + k.detail;
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.2f", k.gigabytesPerSecond);
        // The asterisks that make the fastest kernel bold pass through MdCell unchanged, since it
        // replaces only bars and line breaks.
        out += "| " + MdCell(k.fastest ? "**" + k.name + "**" : k.name) + " | " + std::to_string(k.threads) + " | " +
               (timed ? Ms(s.median) : "-") + " | " + (timed ? Ms(s.min) : "-") + " | " + (timed ? Ms(s.mad) : "-") +
               " | " + (timed ? std::string(rate) : "-") + " | " +
               (timed && k.vsBasic ? MdCell(FormatRatio(*k.vsBasic)) : "-") + " | " + MdCell(result) + " |\n";
    }
    if (r.inputs.size() > 1) {
        // The inputs as a second table: one column an input.
        out += "\nMedians in ms on each input:\n\n";
        for (const InputInfo& i : r.inputs)
            out += "- " + MdCell(i.name) + ": " + MdCell(i.description) + "\n";
        out += "\n| kernel |";
        // Grows in step with the header, one mark an input: two inputs give five columns, namely
        // the kernel, both inputs, slow/fast and the note.
        std::string align = "|---|";
        for (const InputInfo& i : r.inputs) {
            out += " " + MdCell(i.name) + " |";
            align += "--:|";
        }
        out += " slow/fast | note |\n" + align + "--:|---|\n";
        for (const KernelResult& k : r.kernels) {
            if (!ListedByInput(k))
                continue;
            out += "| " + MdCell(k.name) + " |";
            for (std::size_t i = 0; i < r.inputs.size(); ++i) {
                const InputTiming* t = i < k.inputs.size() ? &k.inputs[i] : nullptr;
                // Empty when the kernel was correct but not timed on this input, which the cell
                // below shows as "-".
                const std::string why = UntimedOnInput(k, t);
                out += " " + (TimedOnInput(t) ? Ms(t->timing.summary.median) : why.empty() ? std::string("-") : why) + " |";
            }
            // The dash stays when the kernel has no data dependence figure.
            char ratio[32] = "-";
            if (k.dataDependence)
                std::snprintf(ratio, sizeof ratio, "%.2fx", *k.dataDependence);
            out += std::string(" ") + ratio + " | " + MdCell(k.dataDependenceNote) + " |\n";
        }
    }
    if (!r.sweep.empty())
        out += MdSweep(r);
    out += WhyMarkdown(r);
    return out;
}

}  // namespace lab
