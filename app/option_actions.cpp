/*
 * Turns the words of the command line into fields of one shared OptionState. An action returns an
 * empty string when it succeeds and a message for the user when it does not. Plain switches ignore
 * their words, valued options read the first and the pair reads two, so the caller must have
 * gathered enough words before the call. Bounded whole numbers go through ParseInt and lists
 * through SplitList. A field may already have changed when a message comes back, so a state that
 * came with an error is not one to run with.
 */
#include "app/option_actions.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "lab/inputs/pictures.h"
#include "lab/session/engine.h"

namespace {

constexpr int kMaxRepetitions = 1'000'000;
// A chart smaller than this has no room for its text; a larger one makes a
// picture of hundreds of megabytes.
constexpr int kMinChartSide = 200, kMaxChartSide = 10000;

// Succeeds only when the whole text is one decimal number within the range, both ends included.
// from_chars reports empty text and overflow as errors and stops at a stray character, so "12x"
// leaves ptr short of end; "+5" and " 5" fail too. The number is stored before the range is
// tested, so value can change even when the result is false.
bool ParseInt(std::string_view text, int low, int high, int& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && value >= low && value <= high;
}

// Keeps empty items, so that callers can report them: "a,,b" gives "a", "" and "b", and an empty
// text gives one empty item, never an empty list.
std::vector<std::string> SplitList(std::string_view text)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    // The test is <=, so that a final comma still yields an item: for "a,", start becomes 2, equal
    // to the size, and one more pass adds "". When no comma is left, min turns npos into the size,
    // and start then passes it and ends the loop.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        items.emplace_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return items;
}

std::string Quoted(std::string_view value)
{
    return "'" + std::string(value) + "'";
}

// The actions of the rows: each reads its words into the state, or says what
// is wrong with them.

}  // namespace

std::string SetHelp(OptionState& s, std::string_view, std::span<const std::string_view>)
{
    s.help = true;
    return {};
}

std::string SetVersion(OptionState& s, std::string_view, std::span<const std::string_view>)
{
    s.version = true;
    return {};
}

std::string SetBench(OptionState& s, std::string_view, std::span<const std::string_view>)
{
    s.bench = true;
    return {};
}

std::string SetLab(OptionState& s, std::string_view, std::span<const std::string_view>)
{
    s.labWindow = true;
    return {};
}

std::string SetRepetitions(OptionState& s, std::string_view, std::span<const std::string_view> v)
{
    if (!ParseInt(v[0], 1, kMaxRepetitions, s.o.lab.rounds))
        return Quoted(v[0]) + " is not a number of repetitions from 1 to " + std::to_string(kMaxRepetitions);
    return {};
}

std::string SetKernels(OptionState& s, std::string_view, std::span<const std::string_view> v)
{
    // Replaces the list of an earlier --kernels. Only empty names are refused here; whether a name
    // is known is not checked.
    s.o.lab.kernels = SplitList(v[0]);
    for (const std::string& k : s.o.lab.kernels)
        if (k.empty())
            return "--kernels needs a list of names separated by commas, as --kernels avx2,run-basic";
    return {};
}

std::string AddKernel(OptionState& s, std::string_view, std::span<const std::string_view> v)
{
    if (v[0].empty())
        return "--kernel needs a shared library: PATH.so or PATH.so:SYMBOL";
    // The word is stored whole, with any :SYMBOL still attached.
    s.o.lab.userKernels.emplace_back(v[0]);
    return {};
}

std::string SetThreads(OptionState& s, std::string_view, std::span<const std::string_view> v)
{
    if (!ParseInt(v[0], 1, 1024, s.o.lab.threads))
        return Quoted(v[0]) + " is not a number of threads from 1 to 1024";
    return {};
}

std::string SetProcesses(OptionState& s, std::string_view, std::span<const std::string_view> v)
{
    if (!ParseInt(v[0], 1, lab::kMostProcesses, s.o.lab.processes))
        return Quoted(v[0]) + " is not a number of processes from 1 to " + std::to_string(lab::kMostProcesses);
    return {};
}

std::string SetCpu(OptionState& s, std::string_view, std::span<const std::string_view> v)
{
    if (!ParseInt(v[0], 0, 4095, s.o.lab.cpu))
        return Quoted(v[0]) + " is not a processor number from 0 to 4095";
    return {};
}

std::string SetFormat(OptionState& s, std::string_view name, std::span<const std::string_view>)
{
    // Whatever is neither --json nor --csv counts as Markdown, so another format needs its own
    // test here. The last format given wins, while formats counts how many were given.
    s.o.lab.format = name == "--json"  ? LabOptions::Format::json
                     : name == "--csv" ? LabOptions::Format::csv
                                       : LabOptions::Format::markdown;
    ++s.formats;
    return {};
}

std::string SetSamples(OptionState& s, std::string_view, std::span<const std::string_view>)
{
    s.o.lab.samples = true;
    return {};
}

// --output, --save and --compare: a file name.
std::string SetFile(OptionState& s, std::string_view name, std::span<const std::string_view> v)
{
    if (v[0].empty())
        return std::string(name) + " needs a file name";
    (name == "--output" ? s.o.lab.output : name == "--save" ? s.o.lab.save : s.o.lab.compare) = v[0];
    return {};
}

std::string SetFailAbove(OptionState& s, std::string_view, std::span<const std::string_view> v)
{
    // strtod needs a terminating zero, which a string_view does not promise, hence the copy.
    const std::string text(v[0]);
    char* end = nullptr;
    const double percent = std::strtod(text.c_str(), &end);
    // Empty text needs its own test, because strtod would stop at once on the terminating zero and
    // return 0. The range is written as a negated "inside" test so that NaN, for which both
    // comparisons are false, is refused as well.
    if (text.empty() || *end != '\0' || !(percent >= 0 && percent <= 1000))
        return Quoted(text) + " is not a percentage from 0 to 1000";
    s.o.lab.failAbove = percent;
    return {};
}

std::string SetSweep(OptionState& s, std::string_view, std::span<const std::string_view>)
{
    s.o.lab.sweep = true;
    return {};
}

std::string SetSizes(OptionState& s, std::string_view, std::span<const std::string_view> v)
{
    // Cleared first, so that a second --sizes replaces the first instead of adding to it.
    s.o.lab.sizes.clear();
    for (const std::string& item : SplitList(v[0])) {
        int side = 0;
        // An empty item fails in ParseInt, so "16,,32" is refused; 12 is in range but leaves 4
        // when divided by 8, so it is refused too.
        if (!ParseInt(item, 8, 16384, side) || side % 8 != 0)
            return Quoted(item) + " in --sizes is not a side of 8 to 16384 pixels that is a multiple of 8";
        s.o.lab.sizes.push_back(side);
    }
    s.o.lab.sweep = true;
    return {};
}

std::string SetPlacement(OptionState& s, std::string_view, std::span<const std::string_view>)
{
    s.o.lab.placement = true;
    return {};
}

std::string SetChart(OptionState& s, std::string_view, std::span<const std::string_view> v)
{
    // Known before the run, so that a long run does not end in a bad name.
    const std::size_t dot = v[0].rfind('.');
    // Only the text from the last dot counts, so "a.b.svg" gives ".svg". The comparison is
    // case-sensitive: "run.PNG" is refused.
    const std::string ext = dot == std::string_view::npos ? "" : std::string(v[0].substr(dot));
    if (ext != ".svg" && ext != ".png")
        return Quoted(v[0]) + " is not a chart file name: give FILE.svg or FILE.png";
    s.o.lab.chart = v[0];
    return {};
}

std::string SetChartSize(OptionState& s, std::string_view, std::span<const std::string_view> v)
{
    const std::string_view value = v[0];
    const std::size_t x = value.find('x');
    LabOptions& lab = s.o.lab;
    // "1200x700" splits at position 4 into "1200" and "700". The split is at the first x, so
    // "800x600x2" leaves "600x2", which ParseInt refuses. The width is stored before the height is
    // read.
    if (x == std::string_view::npos || !ParseInt(value.substr(0, x), kMinChartSide, kMaxChartSide, lab.chartWidth) ||
        !ParseInt(value.substr(x + 1), kMinChartSide, kMaxChartSide, lab.chartHeight)) {
        const std::string least = std::to_string(kMinChartSide), most = std::to_string(kMaxChartSide);
        return Quoted(value) + " is not a chart size WxH in pixels, from " + least + "x" + least + " to " + most +
               "x" + most;
    }
    // Records that a size was asked for, which the width and height alone could not tell from a
    // default.
    s.chartSized = true;
    return {};
}

std::string SetInputs(OptionState& s, std::string_view, std::span<const std::string_view> v)
{
    s.o.lab.inputs = SplitList(v[0]);
    for (const std::string& input : s.o.lab.inputs)
        if (input.empty())
            return "--inputs needs a list of names separated by commas, as --inputs patterns,random";
    return {};
}

// Two pictures: the two planes of the input "images".
std::string SetImages(OptionState& s, std::string_view, std::span<const std::string_view> v)
{
    s.o.lab.images = {std::string(v[0]), std::string(v[1])};
    return {};
}

std::string SetSeed(OptionState& s, std::string_view, std::span<const std::string_view> v)
{
    // Parsed here and not by ParseInt, whose int is too narrow for a 64-bit seed. For an unsigned
    // type from_chars takes no minus sign, so "-1" is refused and does not wrap round to a huge
    // seed.
    std::uint64_t seed = 0;
    const char* end = v[0].data() + v[0].size();
    auto [ptr, ec] = std::from_chars(v[0].data(), end, seed);
    if (v[0].empty() || ec != std::errc() || ptr != end)
        return Quoted(v[0]) + " is not a seed: a whole number from 0 to 18446744073709551615";
    s.o.lab.seed = seed;
    return {};
}

std::string SetWriteResult(OptionState& s, std::string_view, std::span<const std::string_view> v)
{
    if (!lab::IsPictureName(std::string(v[0])))
        return "--write-result needs a file name ending in .png or .pgm, not " + Quoted(v[0]);
    s.o.lab.writeResult = v[0];
    return {};
}

std::string SetSaturationSweep(OptionState& s, std::string_view, std::span<const std::string_view>)
{
    s.o.lab.saturationSweep = true;
    return {};
}

std::string SetWhy(OptionState& s, std::string_view, std::span<const std::string_view>)
{
    s.o.lab.why = true;
    return {};
}
