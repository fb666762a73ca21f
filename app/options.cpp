#include "options.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

#include <algorithm>
#include <iterator>

#include "framework/system/toolkit_options.h"
#include "lab/inputs/inputs.h"
#include "lab/inputs/pictures.h"
#include "lab/common/safe_write.h"
#include "res/version.h"

namespace {

constexpr int kMaxRepetitions = 1'000'000;
// A chart smaller than this has no room for its text; a larger one makes a
// picture of hundreds of megabytes.
constexpr int kMinChartSide = 200, kMaxChartSide = 10000;

Options Error(std::string message)
{
    Options o;
    o.mode = Options::Mode::error;
    o.error = std::move(message);
    return o;
}

bool ParseCount(std::string_view text, int& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && value >= 1 && value <= kMaxRepetitions;
}

bool ParseInt(std::string_view text, int low, int high, int& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && value >= low && value <= high;
}

std::vector<std::string> SplitList(std::string_view text)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        items.emplace_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return items;
}

// The benchmark's options that take a value, as "--name VALUE" or "--name=VALUE".
constexpr std::string_view kValued[] = {"--kernels", "--kernel",     "--threads",    "--cpu",    "--output",
                                        "--save",    "--compare",    "--fail-above", "--sizes",  "--inputs",
                                        "--seed",    "--write-result", "--chart",    "--chart-size"};

// Reads one valued benchmark option into o.lab; an error message, or empty.
std::string BenchValue(std::string_view name, std::string_view value, Options& o, bool& chartSized)
{
    LabOptions& lab = o.lab;
    if (name == "--kernels") {
        lab.kernels = SplitList(value);
        for (const std::string& k : lab.kernels)
            if (k.empty())
                return "--kernels needs a list of names separated by commas, as --kernels avx2,run-basic";
    } else if (name == "--kernel") {
        if (value.empty())
            return "--kernel needs a shared library: PATH.so or PATH.so:SYMBOL";
        lab.userKernels.emplace_back(value);
    } else if (name == "--threads") {
        if (!ParseInt(value, 1, 1024, lab.threads))
            return "'" + std::string(value) + "' is not a number of threads from 1 to 1024";
    } else if (name == "--cpu") {
        if (!ParseInt(value, 0, 4095, lab.cpu))
            return "'" + std::string(value) + "' is not a processor number from 0 to 4095";
    } else if (name == "--output" || name == "--save" || name == "--compare") {
        if (value.empty())
            return std::string(name) + " needs a file name";
        (name == "--output" ? lab.output : name == "--save" ? lab.save : lab.compare) = value;
    } else if (name == "--fail-above") {
        const std::string text(value);
        char* end = nullptr;
        const double percent = std::strtod(text.c_str(), &end);
        if (text.empty() || *end != '\0' || !(percent >= 0 && percent <= 1000))
            return "'" + text + "' is not a percentage from 0 to 1000";
        lab.failAbove = percent;
    } else if (name == "--sizes") {
        lab.sizes.clear();
        for (const std::string& item : SplitList(value)) {
            int side = 0;
            if (!ParseInt(item, 8, 16384, side) || side % 8 != 0)
                return "'" + item + "' in --sizes is not a side of 8 to 16384 pixels that is a multiple of 8";
            lab.sizes.push_back(side);
        }
        lab.sweep = true;
    } else if (name == "--chart") {
        // Known before the run, so that a long run does not end in a bad name.
        const std::size_t dot = value.rfind('.');
        const std::string ext = dot == std::string_view::npos ? "" : std::string(value.substr(dot));
        if (ext != ".svg" && ext != ".png")
            return "'" + std::string(value) + "' is not a chart file name: give FILE.svg or FILE.png";
        lab.chart = value;
    } else if (name == "--chart-size") {
        const std::size_t x = value.find('x');
        if (x == std::string_view::npos || !ParseInt(value.substr(0, x), kMinChartSide, kMaxChartSide, lab.chartWidth) ||
            !ParseInt(value.substr(x + 1), kMinChartSide, kMaxChartSide, lab.chartHeight))
            return "'" + std::string(value) + "' is not a chart size WxH in pixels, from " + std::to_string(kMinChartSide) +
                   "x" + std::to_string(kMinChartSide) + " to " + std::to_string(kMaxChartSide) + "x" +
                   std::to_string(kMaxChartSide);
        chartSized = true;
    } else if (name == "--inputs") {
        lab.inputs = SplitList(value);
        for (const std::string& input : lab.inputs)
            if (input.empty())
                return "--inputs needs a list of names separated by commas, as --inputs patterns,random";
    } else if (name == "--seed") {
        std::uint64_t seed = 0;
        const char* end = value.data() + value.size();
        auto [ptr, ec] = std::from_chars(value.data(), end, seed);
        if (value.empty() || ec != std::errc() || ptr != end)
            return "'" + std::string(value) + "' is not a seed: a whole number from 0 to 18446744073709551615";
        lab.seed = seed;
    } else if (name == "--write-result") {
        if (!lab::IsPictureName(std::string(value)))
            return "--write-result needs a file name ending in .png or .pgm, not '" + std::string(value) + "'";
        lab.writeResult = value;
    }
    return {};
}

}  // namespace

Options ParseOptions(int argc, const char* const* argv)
{
    Options o;
    bool bench = false, labWindow = false, help = false, version = false;
    std::string benchOnly;  // the first option given that goes with --bench only
    int formats = 0;
    bool operandsOnly = false;
    bool chartSized = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (operandsOnly || arg.empty() || arg[0] != '-' || arg == "-") {
            o.files.emplace_back(arg);
        } else if (arg == "--") {
            operandsOnly = true;
        } else if (const framework::ToolkitOption qt = framework::ToolkitOptionAt(argc, argv, i); qt.words > 0) {
            if (qt.valueMissing)
                return Error("option '" + std::string(arg) + "' needs a value");
            o.windowSystemNamed = o.windowSystemNamed || qt.name == "platform" || qt.name == "display";
            i += qt.words - 1;
        } else if (arg == "--bench") {
            bench = true;
        } else if (arg == "--lab") {
            labWindow = true;
        } else if (arg == "--json" || arg == "--csv" || arg == "--markdown") {
            o.json = o.json || arg == "--json";
            o.lab.format = arg == "--json"  ? LabOptions::Format::json
                           : arg == "--csv" ? LabOptions::Format::csv
                                            : LabOptions::Format::markdown;
            ++formats;
            if (benchOnly.empty())
                benchOnly = arg;
        } else if (arg == "--images") {
            // Two pictures: the two planes of the input "images".
            if (i + 2 >= argc || std::string_view(argv[i + 1]).starts_with("-") ||
                std::string_view(argv[i + 2]).starts_with("-"))
                return Error("--images takes two pictures: --images A B");
            o.lab.images = {argv[i + 1], argv[i + 2]};
            i += 2;
            if (benchOnly.empty())
                benchOnly = arg;
        } else if (arg == "--saturation-sweep") {
            o.lab.saturationSweep = true;
            if (benchOnly.empty())
                benchOnly = arg;
        } else if (arg == "--samples" || arg == "--sweep" || arg == "--placement") {
            (arg == "--samples" ? o.lab.samples : arg == "--sweep" ? o.lab.sweep : o.lab.placement) = true;
            if (benchOnly.empty())
                benchOnly = arg;
        } else if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--version" || arg == "-V") {
            version = true;
        } else if (arg == "--repetitions" || arg.starts_with("--repetitions=")) {
            std::string_view value;
            if (arg == "--repetitions") {
                if (i + 1 >= argc)
                    return Error("option '--repetitions' needs a number");
                value = argv[++i];
            } else {
                value = arg.substr(std::string_view("--repetitions=").size());
            }
            if (!ParseCount(value, o.repetitions))
                return Error("'" + std::string(value) + "' is not a number of repetitions from 1 to " +
                             std::to_string(kMaxRepetitions));
            if (benchOnly.empty())
                benchOnly = "--repetitions";
        } else if (const auto valued = std::find_if(std::begin(kValued), std::end(kValued),
                                                    [arg](std::string_view name) {
                                                        return arg == name || (arg.starts_with(name) &&
                                                                               arg.substr(name.size()).starts_with("="));
                                                    });
                   valued != std::end(kValued)) {
            std::string_view value;
            if (arg == *valued) {
                if (i + 1 >= argc)
                    return Error("option '" + std::string(arg) + "' needs a value");
                value = argv[++i];
            } else {
                value = arg.substr(valued->size() + 1);
            }
            if (std::string error = BenchValue(*valued, value, o, chartSized); !error.empty())
                return Error(error);
            if (benchOnly.empty())
                benchOnly = *valued;
        } else {
            return Error("unknown option '" + std::string(arg) + "'");
        }
    }
    if (help) {
        o.mode = Options::Mode::help;
    } else if (version) {
        o.mode = Options::Mode::version;
    } else if (bench && labWindow) {
        return Error("--bench and --lab do not go together: --bench measures headless, --lab in a window");
    } else if (bench) {
        if (!o.files.empty())
            return Error("--bench takes no file");
        o.mode = Options::Mode::bench;
    } else if (labWindow) {
        // The benchmark's request, given here, is what the window first asks.
        if (!o.files.empty())
            return Error("--lab takes no file");
        o.mode = Options::Mode::lab;
    } else if (!benchOnly.empty()) {
        if (benchOnly == "--json" || benchOnly == "--repetitions")
            return Error("--json and --repetitions go with --bench");
        return Error(benchOnly + " goes with --bench");
    } else if (o.files.size() > 1) {
        return Error("one file at a time, not " + std::to_string(o.files.size()));
    }
    if (o.mode == Options::Mode::bench) {
        if (formats > 1)
            return Error("one of --json, --csv and --markdown at a time");
        if (o.lab.failAbove >= 0 && o.lab.compare.empty())
            return Error("--fail-above needs --compare FILE");
        if (chartSized && o.lab.chart.empty())
            return Error("--chart-size needs --chart FILE");
        // Two outputs to one file would leave only one of them there.
        if (std::string shared = lab::SharedOutput({{"--output", o.lab.output},
                                                    {"--save", o.lab.save},
                                                    {"--write-result", o.lab.writeResult},
                                                    {"--chart", o.lab.chart}});
            !shared.empty())
            return Error(shared + ": give each output a file of its own");
        try {
            lab::ParseInputs(o.lab.inputs, o.lab.images);
        } catch (const lab::LabFailure& f) {
            return Error(f.message);
        }
    }
    // Left at 0 when not given: the lab shares its default out over the inputs.
    o.lab.rounds = o.repetitions;
    if (o.repetitions == 0)
        o.repetitions = lab::DefaultLabRounds(o.lab.inputs.empty() && o.lab.images.empty() ? 2 : o.lab.inputs.size());
    return o;
}

std::string UsageText()
{
    return "Usage: quorvex [FILE]\n"
           "       quorvex --bench [OPTION]...\n"
           "       quorvex --lab [OPTION]...\n"
           "\n"
           "Shows and times four ways of adding two 8-bit gray 1024 x 1024 images with\n"
           "saturation: nested loops, one pointer loop, an x86 byte loop on the carry\n"
           "flag, and MMX.\n"
           "\n"
           "  FILE               open FILE as a document (its contents are not used)\n"
           "  --                 take every word after it as a FILE, even one with a dash\n"
           "  -h, --help         show this help and exit\n"
           "  -V, --version      show the version, copyright and licence and exit\n"
           "\n"
           "The benchmark, a measurement lab: the four commands beside the lab's own\n"
           "routines (the loops unoptimised and optimised for x86-64-v3, vectorised by\n"
           "the compiler, SSE2, AVX2, AVX-512BW), the fastest over threads, and a plain copy\n"
           "as the memory floor; each checked before it is timed, in interleaved rounds.\n"
           "  --bench            run the benchmark headless and print its table\n"
           "  --lab              open the lab's window: choose the kernels, run, see the\n"
           "                     results as charts and a table, save, compare, export;\n"
           "                     the options below that make a request preset it\n"
           "  --repetitions N    timed rounds on each input (default " +
           std::to_string(kDefaultLabRounds) + " on one input,\n"
           "                     " + std::to_string(lab::DefaultLabRounds(2)) + " on each of two, fewer on more)\n"
           "  --kernels LIST     time only these, by name, separated by commas\n"
           "                     (run-basic, run-optimise, run-asm, run-mmx, basic-O0, ...,\n"
           "                     avx2, threaded, copy, copy-threads; a wrong name lists them)\n"
           "  --kernel PATH.so[:SYMBOL]  time a routine of your own from a shared library\n"
           "                     (SYMBOL defaults to saturating_add); repeatable; always timed\n"
           "  --threads N        threads of the threaded kernel (default: one per core)\n"
           "  --cpu N            pin the run to processor N\n"
           "  --json, --csv, --markdown  print the results in that form instead\n"
           "  --samples          put every timed sample into the JSON\n"
           "  --output FILE      write the results to FILE instead of standard output\n"
           "  --save FILE        also save the run, samples included, as JSON for --compare\n"
           "  --compare FILE     compare each kernel with a saved run\n"
           "  --fail-above P     with --compare: exit with status 3 when a kernel is slower\n"
           "                     by more than P percent and the comparison calls it slower\n"
           "                     (p < 0.05); one beyond P that it calls \"same\" passes,\n"
           "                     with a line on standard error to give more rounds\n"
           "  --sweep            also time square planes from 16 x 16 to 4096 x 4096\n"
           "  --sizes LIST       the sweep's sides instead, in pixels (multiples of 8)\n"
           "  --placement        also time Run Asm's and Run MMX's loops at each byte\n"
           "                     offset within a 64-byte line\n"
           "  --chart FILE       also draw the run as a chart, FILE.svg or FILE.png: the\n"
           "                     sweep, the saturation sweep, the inputs or the times\n"
           "  --chart-size WxH   the chart's size in pixels (default 1200x700)\n"
           "  --inputs LIST      what the kernels add, each timed: patterns, random, zeros,\n"
           "                     full (every sum saturates), saturate=P (P% of the sums do),\n"
           "                     images (default patterns,random)\n"
           "  --images A B       two pictures (PNG, JPEG, BMP, PGM, ...) as the input images,\n"
           "                     made gray (BT.601) and scaled smooth to the planes' size\n"
           "  --seed N           seed of the random planes and the rounds' order\n"
           "  --write-result FILE  write Run Basic's sum of the pictures (or of the first\n"
           "                     input) as FILE.png or FILE.pgm\n"
           "  --saturation-sweep also time each kernel where 0, 10, ... 100% of the sums\n"
           "                     saturate\n"
           "\n"
           "The options of every Qt program work too: -style NAME, -platform NAME,\n"
           "-display DISPLAY, -geometry WxH+X+Y, -reverse and the others.\n"
           "\n"
           "Exit status: 0 on success, 1 if a result plane is wrong, a file cannot be\n"
           "opened, read or written, or the windows have no window system to show on,\n"
           "2 for a bad command line, 3 when --fail-above finds a kernel significantly\n"
           "slower by more than P percent.\n";
}

// As GNU programs give it: the name and version, the copyright, the licence.
std::string VersionText()
{
    return std::string("quorvex (Quorvex) ") + kQuorvexVersion + "\n" + kQuorvexCopyright +
           "\n"
           "License " + kQuorvexLicence + ": <https://opensource.org/licenses/MIT>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}
