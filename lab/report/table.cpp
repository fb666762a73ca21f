/*
 * Turns one LabResults into a plain text report laid out for a fixed-width terminal. FormatTable
 * joins the sections in a fixed order: machine, kernel timings, process spread and counters come
 * first, then warnings, and then inputs, sweep, placement, saturation and the Why part where the
 * run has data for them. Each section builder reads the results without changing them and returns
 * finished lines ending in a newline, or an empty string when it has nothing to say. Rows are
 * aligned by printf widths, with names cut by Fit to their column, while prose goes through Wrap.
 * The small predicates on inputs decide which kernels get a row and what stands in a cell that has
 * no time.
 */
#include "lab/report/table.h"

#include "lab/report/roofs.h"
#include "lab/report/why_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lab {

namespace {

// Text past 1023 characters is cut, because snprintf stops at the buffer. The arguments go on to a
// C variadic function, so strings must be passed as c_str(). A temporary's c_str() is fine here,
// since the temporary lives until the whole call expression ends.
std::string Printf(const char* format, auto... args)
{
    char buf[1024];
    std::snprintf(buf, sizeof buf, format, args...);
    return buf;
}

// Cuts a cell to its column so that one long name cannot widen every row.
std::string Fit(const std::string& text, std::size_t width)
{
    // Widths count bytes. A name of 30 in a column of 22 becomes its first 21 bytes and "~". The
    // width must be at least 1, since width - 1 is unsigned.
    if (text.size() <= width)
        return text;
    return text.substr(0, width - 1) + "~";
}

// Wraps words to the table's width, continuation lines indented.
std::string Wrap(const std::string& text, const std::string& indent)
{
    std::string out, line;
    std::size_t start = 0;
    // Ends the current line and starts the next one with the indent already in it, which is why
    // the tests below treat a line equal to the indent as empty.
    auto flush = [&] {
        out += line + "\n";
        line = indent;
    };
    // The first line starts without the indent. A caller that wants it indented as well has to do
    // so itself.
    line = "";
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(start, end - start);
        start = end + 1;
        // A word that could not fit even on a line of its own is cut, so no output line exceeds
        // the table's width.
        if (word.size() > kTableWidth - indent.size())
            word = Fit(word, kTableWidth - indent.size());
        const bool lineEmpty = line.empty() || line == indent;
        // The extra 1 is the space that would join the word to the line. A line with no word yet
        // is not flushed, which would give a blank line.
        if (!lineEmpty && line.size() + 1 + word.size() > kTableWidth)
            flush();
        // Tested again rather than reusing lineEmpty, because flush may just have replaced the
        // line with the bare indent, and then no joining space is wanted.
        if (!(line.empty() || line == indent))
            line += ' ';
        line += word;
    }
    // The last line has not been flushed yet. Empty text ends here with nothing written, not even
    // a newline.
    if (!(line.empty() || line == indent))
        out += line + "\n";
    return out;
}

// Zero means the size is not known. MiB is used for whole multiples alone, so that no fraction is
// lost: 2097152 gives "2 MiB", but 1310720 gives "1280 KiB" rather than 1.25 MiB. Below that, a
// remainder under one KiB is dropped.
std::string Bytes(std::size_t bytes)
{
    if (bytes == 0)
        return "?";
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes >> 10) + " KiB";
}

const char* YesNo(bool b)
{
    return b ? "yes" : "no";
}

// Builds one wrapped paragraph per topic, each starting on its own line with continuation lines
// indented by two spaces.
std::string Header(const LabResults& r)
{
    const MachineState& m = r.machine;
    std::string out;
    out += Wrap(Printf("Quorvex %s lab: %d x %d pixels, %d rounds, seed %llu, %s", m.version.c_str(), r.width,
                       r.height, r.rounds, static_cast<unsigned long long>(r.seed), m.date.c_str()),
                "  ");
    out += Wrap(Printf("Processor: %s (MMX %s, SSE2 %s, AVX2 %s, AVX-512BW %s), %d cores, %d allowed, %s",
                       m.processor.c_str(), YesNo(m.mmx), YesNo(m.sse2), YesNo(m.avx2), YesNo(m.avx512bw), m.cores,
                       m.allowedCores,
                       m.pinnedCpu >= 0 ? ("pinned to cpu " + std::to_string(m.pinnedCpu)).c_str() : "not pinned"),
                "  ");
    // Left out unless both measurements are above zero, since one alone could not show a change
    // over the run.
    const std::string throughput =
        m.throughputBefore > 0 && m.throughputAfter > 0
            ? Printf("; throughput %.2f -> %.2f additions a cycle", m.throughputBefore, m.throughputAfter)
            : "";
    out += Wrap(Printf("Caches: L1d %s, L2 %s, L3 %s; governor %s, boost %s; clock %.0f -> %.0f MHz%s%s; load %.2f",
                       Bytes(m.l1d).c_str(), Bytes(m.l2).c_str(), Bytes(m.l3).c_str(), m.governor.c_str(),
                       m.boost.c_str(), m.clockMHzBefore, m.clockMHzAfter, m.clockDrifted ? " (drifted)" : "",
                       throughput.c_str(), m.loadAverage),
                "  ");
    // Printed as soon as one of the two is known, and the other then says "not measured" or
    // "none". With neither, the line is dropped.
    if (!m.mispredictHow.empty() || !m.modelProcessor.empty())
        out += Wrap("Branch miss: " + (m.mispredictHow.empty() ? std::string("not measured") : m.mispredictHow) +
                        "; model of the loops: " +
                        (m.modelProcessor.empty() ? std::string("none") : m.modelProcessor),
                    "  ");
    out += Wrap(Printf("System: %s; build %s%s, %s, flags: %s", m.kernel.c_str(), m.buildType.c_str(),
                       m.sanitizer ? " with sanitizer" : "", m.compiler.c_str(),
                       m.flags.empty() ? "(none)" : m.flags.c_str()),
                "  ");
    return out;
}

double Ms(double seconds)
{
    return seconds * 1000.0;
}

// The table's row layout, 99 columns at most.
constexpr const char* kRowHeader = "%-22s %3s %9s %9s %8s %6s %7s %16s  %s\n";
// Must keep the same widths as kRowHeader and as the dashed row in KernelRows. The columns before
// the result take 89 characters with their gaps, which leaves 10 of the 99 for the status and its
// mark.
constexpr const char* kRowFormat = "%-22s %3d %9.4f %9.4f %8.4f %6.1f %7.2f %16s  %s\n";

// Makes one pass for the rows and collects the reasons in details on the way, so that the
// explanations come after the whole table and its notes instead of breaking up the columns. The
// warm-up and batching lines need extremes over all correct kernels and so take passes of their
// own.
std::string KernelRows(const LabResults& r)
{
    std::string out = Printf(kRowHeader, "kernel", "thr", "median ms", "min ms", "+-CI ms", "MAD %", "GB/s",
                             "vs Basic", "result");
    std::string details;
    for (const KernelResult& k : r.kernels) {
        // Both prefixes are two characters wide, so names line up whether marked or not, and a
        // name has 20 characters before Fit cuts it.
        const std::string name = Fit((k.fastest ? "* " : "  ") + k.name, 22);
        std::string result = StatusName(k.status);
        if (k.status == KernelResult::Status::correct && k.timing.unreliable)
            result += " !";
        // A kernel that did not come out correct shows dashes in place of its figures, so that no
        // time of a wrong or broken kernel can be compared with the others.
        if (k.status != KernelResult::Status::correct) {
            out += Printf("%-22s %3d %9s %9s %8s %6s %7s %16s  %s\n", name.c_str(), k.threads, "-", "-", "-", "-",
                          "-", "-", result.c_str());
        } else {
            const Summary& s = k.timing.summary;
            // The interval need not be symmetric, so the wider side is shown. With a median of 2.0
            // ms and an interval from 1.9 to 2.3 ms, the cell reads 0.3.
            const double ci = Ms(std::max(s.median - s.ciLow, s.ciHigh - s.median));
            // The test on the median avoids a division by zero. A deviation of 0.02 ms around 2 ms
            // reads as 1.0 percent.
            const double madShare = s.median > 0 ? 100.0 * s.mad / s.median : 0;
            out += Printf(kRowFormat, name.c_str(), k.threads, Ms(s.median), Ms(s.min), ci, madShare,
                          k.gigabytesPerSecond, k.vsBasic ? FormatRatio(*k.vsBasic).c_str() : "-", result.c_str());
        }
        std::string why = k.detail;
        if (k.timing.unreliable)
            why += (why.empty() ? "" : "; ") + ("unreliable: " + k.timing.why);
        // Skipped when the text so far already speaks of disturbed samples, so that it is not said
        // twice. The total falls back to the summary's count when the raw samples are not kept in
        // the results.
        if (k.timing.disturbed > 0 && why.find("disturbed") == std::string::npos)
            why += (why.empty() ? "" : "; ") + std::to_string(k.timing.disturbed) + " of " +
                   std::to_string(k.timing.samples.size() ? k.timing.samples.size() : k.timing.summary.count) +
                   " samples disturbed";
        if (!why.empty())
            details += Wrap(k.name + ": " + why, "    ");
    }
    // -1 stands for no correct kernel seen yet. It makes the first one set the minimum, and if it
    // is still there after the loop the warm-up line is left out.
    int fewest = -1, most = 0;
    for (const KernelResult& k : r.kernels)
        if (k.status == KernelResult::Status::correct) {
            fewest = fewest < 0 ? k.timing.warmupRuns : std::min(fewest, k.timing.warmupRuns);
            most = std::max(most, k.timing.warmupRuns);
        }
    out += "(* fastest correct single-thread kernel; ! unreliable, why below; vs Basic: Basic's median over\n"
           " the kernel's, with its 95% interval)\n";
    // The floor ratio is printed for the fastest kernel and the threaded ones, even where others
    // have one as well.
    for (const KernelResult& k : r.kernels)
        if (k.vsFloor && (k.fastest || k.kind == KernelResult::Kind::threaded))
            out += Wrap(k.name + ": " + FormatRatio(*k.vsFloor) + " the memory floor's time for the same bytes", "  ");
    if (fewest >= 0)
        out += Printf("Warm-up: %d to %d runs a kernel until its times settled, not in the statistics.\n", fewest,
                      most);
    // Counts the kernels that needed several runs to fill one sample, and the longest such batch.
    // With none, the note is dropped.
    int batched = 0, longest = 1;
    for (const KernelResult& k : r.kernels)
        if (k.status == KernelResult::Status::correct && k.timing.runsPerSample > 1) {
            ++batched;
            longest = std::max(longest, k.timing.runsPerSample);
        }
    if (batched > 0)
        out += Wrap(Printf("Samples: the %d quickest kernels are run up to %d times in a row a sample, their mean "
                           "the sample, after one untimed run, so that no sample is shorter than 1.5 ms.",
                           batched, longest),
                    "  ");
    if (!details.empty())
        out += "\n" + details;
    return out;
}

// A single value on a single kernel is enough to make the counter table worth printing.
// CounterRows then shows dashes for whatever is absent.
bool AnyCounted(const LabResults& r)
{
    return std::any_of(r.kernels.begin(), r.kernels.end(), [](const KernelResult& k) {
        return k.cyclesPerPixel || k.instructionsPerPixel || k.ipc || k.branchMissesPerPixel || k.l1dMissesPerPixel;
    });
}

// An absent value prints as "-", which keeps it apart from a measured zero, printed as 0.00 with
// two decimals.
std::string Cell(const std::optional<double>& v, int decimals)
{
    return v ? Printf("%.*f", decimals, *v) : std::string("-");
}

// When no kernel has a counter, a line with the reason replaces the table. When some do, the note,
// if there is one, follows the rows, and kernels that are not correct get no row.
std::string CounterRows(const LabResults& r)
{
    if (!AnyCounted(r))
        return Wrap("Counters: " + (r.countersNote.empty() ? std::string("none counted") : r.countersNote), "  ");
    std::string out = Printf("%-22s %12s %12s %8s %14s %14s\n", "counters per pixel", "cycles", "instructions", "IPC",
                             "branch misses", "L1D misses");
    for (const KernelResult& k : r.kernels)
        if (k.status == KernelResult::Status::correct)
            out += Printf("%-22s %12s %12s %8s %14s %14s\n", Fit("  " + k.name, 22).c_str(),
                          Cell(k.cyclesPerPixel, 3).c_str(), Cell(k.instructionsPerPixel, 3).c_str(),
                          Cell(k.ipc, 2).c_str(), Cell(k.branchMissesPerPixel, 5).c_str(),
                          Cell(k.l1dMissesPerPixel, 5).c_str());
    if (!r.countersNote.empty())
        out += Wrap(r.countersNote, "  ");
    return out;
}

// With more than one input, each point's input in a column of its own, and
// where an input costs more than the quickest at a size, its cost in cycles
// and mispredicted branches a pixel; then the roofs.
std::string SweepRows(const LabResults& r)
{
    // The input column and the two cost columns are each switched on for the table as a whole, so
    // the header and every row take the same choice.
    const bool inputs = r.inputs.size() > 1;
    const bool costs = std::any_of(r.sweep.begin(), r.sweep.end(),
                                   [](const SweepPoint& p) { return p.extraCyclesPerPixel.has_value(); });
    // 99 columns with the costs: the kernel's two narrower.
    const int name = costs ? 20 : 22;
    // The widths add up to 72 with a 22 wide name. The input column adds 12 and the costs 17,
    // making 101, so the name gives up two to reach 99. The literal "input" with its padding must
    // stay 12 characters long to match the rows.
    std::string out = Printf("%-*s %s%11s %10s %6s %10s %8s%s\n", name, "sweep kernel", inputs ? "input       " : "",
                             "side px", "bytes", "level", "median us", "GB/s",
                             costs ? Printf(" %8s %7s", "+cyc/px", "miss/px").c_str() : "");
    for (const SweepPoint& p : r.sweep) {
        // Once the columns are on, a point without a cost still fills both with dashes, so its row
        // stays as long as the others.
        const std::string cost = costs ? Printf(" %8s %7s", Cell(p.extraCyclesPerPixel, 2).c_str(),
                                                Cell(p.mispredictedPerPixel, 3).c_str())
                                       : "";
        // Summaries hold seconds, and the sweep prints microseconds, unlike the other tables,
        // which use milliseconds through Ms.
        out += Printf("%-*s %s%11s %10.0f %6s %10.3f %8.2f%s\n", name, Fit(p.kernel, name).c_str(),
                      inputs ? Printf("%-11s ", Fit(p.input, 11).c_str()).c_str() : "",
                      (std::to_string(p.side) + "x" + std::to_string(p.side)).c_str(), p.bytes, p.level.c_str(),
                      p.summary.median * 1e6, p.gigabytesPerSecond, cost.c_str());
    }
    std::string notes;
    if (costs)
        notes += Wrap(Printf("+cyc/px: cycles a pixel over the kernel's quickest input at that side; miss/px: those "
                             "over %s",
                             r.machine.mispredictPenalty > 0
                                 ? Printf("the %.1f cycles of a mispredicted branch", r.machine.mispredictPenalty).c_str()
                                 : "the cost of a mispredicted branch, not measured (--why measures it)"),
                      "  ");
    for (const ComputeRoof& roof : ComputeRoofs(r))
        notes += Wrap(Printf("%s's compute roof: %.2f GB/s (%.0f bytes a pixel x %.0f MHz / %.3f predicted cycles a "
                             "pixel)",
                             roof.kernel.c_str(), roof.gigabytesPerSecond, roof.bytesPerPixel, roof.clockMHz,
                             roof.predictedCyclesPerPixel),
                      "  ");
    // Gathers each swept kernel that has a memory roof once, in order of first appearance, because
    // the sweep names a kernel again at each of its points.
    std::vector<std::string> copies;
    for (const SweepPoint& p : r.sweep)
        if (std::find(copies.begin(), copies.end(), p.kernel) == copies.end() && !MemoryRoofOf(r, p.kernel).empty())
            copies.push_back(p.kernel);
    for (const std::string& copy : copies)
        notes += Wrap(copy + "'s curve is " + MemoryRoofOf(r, copy), "  ");
    return notes.empty() ? out : out + "\n" + notes;
}

std::string PlacementRows(const LabResults& r)
{
    std::string out =
        Printf("%-14s %8s %12s %12s %12s\n", "placement", "offset", "median ms", "min ms", "vs offset 0");
    // The last column is 11 wide plus the "x", which matches the 12 of its heading.
    for (const PlacementPoint& p : r.placement)
        out += Printf("%-14s %8d %12.4f %12.4f %11.3fx\n", Fit(p.loop, 14).c_str(), p.offset, Ms(p.summary.median),
                      Ms(p.summary.min), p.vsAligned);
    return out;
}

// Each kernel's median on each input, in blocks of as many inputs as fit in
// the width, with its slowest input over its fastest; then the inputs in words
// and the kernels whose time follows the data.
std::string InputRows(const LabResults& r)
{
    constexpr std::size_t kPerBlock = 6;  // 22 + 6 x 11 + 10 columns
    std::string out = "Inputs: medians in ms on each; slow/fast: the slowest input's median over the fastest's\n";
    for (const InputInfo& i : r.inputs)
        out += Wrap("  " + i.name + ": " + i.description, "      ");
    // Fourteen inputs, for example, give blocks of 6, 6 and 2. Each block repeats the header and
    // all listed kernels, so it can be read by itself.
    for (std::size_t from = 0; from < r.inputs.size(); from += kPerBlock) {
        const std::size_t to = std::min(r.inputs.size(), from + kPerBlock);
        std::string header = Printf("%-22s", "kernel on input");
        for (std::size_t i = from; i < to; ++i)
            header += Printf(" %10s", Fit(r.inputs[i].name, 10).c_str());
        out += header + Printf(" %9s\n", "slow/fast");
        for (const KernelResult& k : r.kernels) {
            if (!ListedByInput(k))
                continue;
            std::string row = Printf("%-22s", Fit("  " + k.name, 22).c_str());
            for (std::size_t i = from; i < to; ++i) {
                // A kernel's timings are matched to the run's inputs by position, not by name, so
                // both lists must keep the same order. A kernel with a shorter list gives null
                // here, which the two predicates accept.
                const InputTiming* t = i < k.inputs.size() ? &k.inputs[i] : nullptr;
                // An empty string means there is no reason to show, and the cell becomes "-". The
                // pointer is dereferenced below, so it must not be null.
                const char* why = UntimedOnInput(k, t);
                if (TimedOnInput(t))
                    row += Printf(" %10.4f", Ms(t->timing.summary.median));
                else
                    row += Printf(" %10s", *why ? why : "-");
            }
            // This ratio belongs to the kernel over all its inputs, so it is the same in each
            // block. The "x" takes the ninth place of the column.
            row += k.dataDependence ? Printf(" %8.2fx", *k.dataDependence) : Printf(" %9s", "-");
            out += row + "\n";
        }
    }
    for (const KernelResult& k : r.kernels) {
        if (!k.dataDependenceNote.empty())
            out += Wrap(k.name + ": " + k.dataDependenceNote, "    ");
        // rfind with position 0 tests whether the detail starts with the phrase. Inputs that were
        // not checked are passed over, because they say nothing about the kernel being wrong.
        for (const InputTiming& t : k.inputs)
            if (!t.correct && t.detail.rfind("not checked", 0) != 0)
                out += Wrap(k.name +
                                (k.status == KernelResult::Status::crashed ? " crashed on "
                                 : k.status == KernelResult::Status::hung  ? " hung on "
                                                                           : " is WRONG on ") +
                                t.input + ": " + t.detail,
                            "    ");
    }
    return out;
}

// Each kernel's median at each share of saturating sums, and where it peaks:
// eleven columns of seven beside the name, 99 columns.
// Without counters, the mispredictions a pixel that --why estimates from the
// cycles above each kernel's quickest share; empty without them.
std::string EstimatedMissRows(const LabResults& r, const std::vector<std::string>& kernels,
                              const std::vector<int>& percents)
{
    std::string out;
    bool estimated = false;
    // One estimate anywhere is enough to print the section. Points without one then show a dash.
    for (const SaturationPoint& p : r.saturation)
        estimated = estimated || p.mispredictedPerPixel.has_value();
    if (estimated) {
        out += Wrap(Printf("Mispredicted a pixel, estimated: the cycles above each kernel's quickest share at %.1f "
                           "cycles a miss",
                           r.machine.mispredictPenalty),
                    "  ");
        // Kernels and shares come from SaturationRows, so these rows keep the order and the
        // columns of the table above them.
        for (const std::string& kernel : kernels) {
            std::string row = Printf("%-22s", Fit("  " + kernel, 22).c_str());
            for (const int percent : percents) {
                const SaturationPoint* p = nullptr;
                for (const SaturationPoint& q : r.saturation)
                    if (q.kernel == kernel && q.percent == percent)
                        p = &q;
                row += p && p->mispredictedPerPixel ? Printf(" %6.3f", *p->mispredictedPerPixel) : Printf(" %6s", "-");
            }
            out += row + "\n";
        }
    }
    return out;
}

// The points arrive as a flat list and are turned into a grid of kernels by shares. The grid is
// printed as medians, then come the remarks on peaks, the counted branch misses or the reason
// there are none, and last the estimates.
std::string SaturationRows(const LabResults& r)
{
    std::vector<std::string> kernels;
    std::vector<int> percents;
    for (const SaturationPoint& p : r.saturation) {
        if (std::find(kernels.begin(), kernels.end(), p.kernel) == kernels.end())
            kernels.push_back(p.kernel);
        if (std::find(percents.begin(), percents.end(), p.percent) == percents.end())
            percents.push_back(p.percent);
    }
    // Kernels keep the order in which they first appear, but the shares are sorted, because the
    // test for a broad peak below relies on neighbouring columns being neighbouring shares.
    std::sort(percents.begin(), percents.end());
    // Returns null for a pair that was not measured, and callers print a dash for it. The pointer
    // refers into r.saturation and is valid as long as the results are.
    const auto find = [&r](const std::string& kernel, int percent) -> const SaturationPoint* {
        for (const SaturationPoint& p : r.saturation)
            if (p.kernel == kernel && p.percent == percent)
                return &p;
        return nullptr;
    };
    std::string out = "Saturation sweep: medians in ms on random planes where that share of the sums exceeds 255\n";
    std::string header = Printf("%-22s", "kernel");
    // Five digits, the space and the percent sign make seven columns, the same as the cells below.
    // Eleven shares and the name thus take 22 + 77 = 99.
    for (const int percent : percents)
        header += Printf(" %5d%%", percent);
    out += header + "\n";
    std::string peaks;
    bool counted = false;
    for (const std::string& kernel : kernels) {
        std::string row = Printf("%-22s", Fit("  " + kernel, 22).c_str());
        const SaturationPoint* low = nullptr;
        const SaturationPoint* high = nullptr;
        for (const int percent : percents) {
            const SaturationPoint* p = find(kernel, percent);
            row += p ? Printf(" %6.3f", Ms(p->summary.median)) : Printf(" %6s", "-");
            // The comparisons are strict, so among equal medians the lowest share is kept, both
            // for the quickest and for the slowest point.
            if (p && (!low || p->summary.median < low->summary.median))
                low = p;
            if (p && (!high || p->summary.median > high->summary.median))
                high = p;
            counted = counted || (p && p->branchMissesPerPixel);
        }
        out += row + "\n";
        // A peak is the data's doing when the shares beside it are slow too; a
        // single slow point among quick ones is the machine's.
        const auto broad = [&](const SaturationPoint* top) {
            const auto at = std::find(percents.begin(), percents.end(), top->percent);
            // At the first share the left neighbour becomes the peak itself, which the next test
            // skips, so no iterator moves before the start. The peak was found through percents,
            // so it is in the list, and at + 1 is at worst the end.
            for (const auto next : {at - (at == percents.begin() ? 0 : 1), at + 1}) {
                if (next == at || next == percents.end())
                    continue;
                const SaturationPoint* p = find(kernel, *next);
                // One slow neighbour is enough, and missing ones are passed over. With a quickest
                // median of 1.0 ms, a neighbour at 1.3 ms passes and one at 1.2 ms does not.
                if (p && p->summary.median > 1.25 * low->summary.median)
                    return true;
            }
            return false;
        };
        // The order matters, since broad reads low and the ratio divides by its median. Take 1.0
        // ms at 0%, 1.8 ms at 40% and 2.4 ms at 50%: 2.4 is above 1.5 and the neighbour's 1.8 is
        // above 1.25, so the line says the kernel peaks at 50%, 2.4x its time at 0%.
        if (low && high && low->summary.median > 0 && high->summary.median > 1.5 * low->summary.median && broad(high))
            peaks += Wrap(Printf("%s: peaks at %d%% saturating, %.1fx its time at %d%%", kernel.c_str(),
                                 high->percent, high->summary.median / low->summary.median, low->percent),
                          "    ");
    }
    out += peaks;
    // Set by a single counted point in the grid. Without one, a line gives the reason instead of a
    // table full of dashes.
    if (counted) {
        std::string misses = Printf("%-22s", "branch misses / pixel");
        out += misses + "\n";
        for (const std::string& kernel : kernels) {
            std::string row = Printf("%-22s", Fit("  " + kernel, 22).c_str());
            for (const int percent : percents) {
                const SaturationPoint* p = find(kernel, percent);
                row += p && p->branchMissesPerPixel ? Printf(" %6.3f", *p->branchMissesPerPixel) : Printf(" %6s", "-");
            }
            out += row + "\n";
        }
    } else {
        out += Wrap("Branch misses: " + (r.countersNote.empty() ? std::string("not counted") : r.countersNote), "  ");
    }
    // Added whether or not misses were counted, and empty when no point carries an estimate.
    out += EstimatedMissRows(r, kernels, percents);
    return out;
}

}  // namespace

// Accepts null, for a kernel with no entry for that input. A correct result with a median of zero
// was checked but not timed, and does not count.
bool TimedOnInput(const InputTiming* t)
{
    return t && t->correct && t->timing.summary.median > 0;
}

// Gives the word for a cell without a time, or an empty string when there is nothing to explain.
// The input's own success is tested before the kernel's status, so a kernel that crashed on one
// input is not called crashed on another it got right. With t null, a failed kernel gives its
// status and a correct one the empty string.
const char* UntimedOnInput(const KernelResult& k, const InputTiming* t)
{
    if (TimedOnInput(t) || (t && t->correct))
        return "";
    if (k.status != KernelResult::Status::correct)
        return StatusName(k.status);
    // Wrong on an input of a kernel said correct: a file made by hand, say.
    return t && t->detail.rfind("not checked", 0) != 0 ? StatusName(KernelResult::Status::wrong) : "";
}

// A failed kernel is listed even without any timings by input, so that its status shows in the
// table. A correct kernel without them would be a row of dashes and is left out.
bool ListedByInput(const KernelResult& k)
{
    return !k.inputs.empty() || k.status != KernelResult::Status::correct;
}

std::string FormatRatio(const Ratio& ratio, RatioSigns signs)
{
    const double half = std::max(ratio.value - ratio.low, ratio.high - ratio.value);
    return Printf(signs == RatioSigns::ascii ? "%.2fx +- %.2f" : "%.2f\u00d7 \u00b1 %.2f", ratio.value, half);
}

// What the intervals are of: one process's samples, or the worker
// processes', with how much of the spread is between them and how much within.
std::string ProcessRows(const LabResults& r)
{
    if (r.workers.empty())
        return Wrap("Intervals: of this one process's samples, which leave out what moves from one process to the "
                    "next; --processes N takes the process as the unit.",
                    "  ");
    int gave = 0;
    // Adds 1 for each worker that succeeded, so the text can say, for instance, 4 of 5.
    for (const WorkerRun& w : r.workers)
        gave += w.ok;
    // Lists the kernels that have medians by process. Both spreads are stored as fractions, so
    // 0.012 prints as 1.2%.
    std::string spread;
    for (const KernelResult& k : r.kernels)
        if (!k.timing.processMedians.empty())
            spread += Printf("%s%s %.1f%% / %.1f%%", spread.empty() ? "" : ", ", k.name.c_str(),
                             100 * k.timing.betweenProcesses, 100 * k.timing.withinProcess);
    return Wrap(Printf("Processes: %d of %zu worker processes gave their samples, one after another; each interval is "
                       "of the processes (where the next run's median falls 95%% of the time). Spread between "
                       "processes / within one: %s.",
                       gave, r.workers.size(), spread.empty() ? "none" : spread.c_str()),
                "  ");
}

// Sections that depend on optional data are tested first and bring their own blank line, so an
// absent one leaves no gap. A single input needs no comparison table and gets one line with its
// description.
std::string FormatTable(const LabResults& r)
{
    std::string out = Header(r) + "\n" + KernelRows(r) + ProcessRows(r) + "\n" + CounterRows(r);
    for (const std::string& w : r.warnings)
        out += Wrap("warning: " + w, "  ");
    if (r.inputs.size() > 1)
        out += "\n" + InputRows(r);
    else if (r.inputs.size() == 1)
        out += "\n" + Wrap("Input: " + r.inputs[0].name + ": " + r.inputs[0].description, "  ");
    if (!r.sweep.empty())
        out += "\n" + SweepRows(r);
    if (!r.placement.empty())
        out += "\n" + PlacementRows(r);
    if (!r.saturation.empty())
        out += "\n" + SaturationRows(r);
    // WhyRows is called once and its text kept, so that the separating blank line is added only if
    // there is something to follow it.
    if (const std::string why = WhyRows(r); !why.empty())
        out += "\n" + why;
    return out;
}

// Gives other source files the same wrapping, since Wrap itself is local to this one.
std::string WrapText(const std::string& text, const std::string& indent)
{
    return Wrap(text, indent);
}

}  // namespace lab
