#include "options.h"

#include <charconv>
#include <string_view>

#include "app/benchmark.h"
#include "framework/system/toolkit_options.h"
#include "res/version.h"

namespace {

constexpr int kMaxRepetitions = 1'000'000;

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

}  // namespace

Options ParseOptions(int argc, const char* const* argv)
{
    Options o;
    bool bench = false, help = false, version = false, benchOnly = false;
    bool operandsOnly = false;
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
        } else if (arg == "--json") {
            o.json = benchOnly = true;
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
            benchOnly = true;
        } else {
            return Error("unknown option '" + std::string(arg) + "'");
        }
    }
    if (help) {
        o.mode = Options::Mode::help;
    } else if (version) {
        o.mode = Options::Mode::version;
    } else if (bench) {
        if (!o.files.empty())
            return Error("--bench takes no file");
        o.mode = Options::Mode::bench;
    } else if (benchOnly) {
        return Error("--json and --repetitions go with --bench");
    } else if (o.files.size() > 1) {
        return Error("one file at a time, not " + std::to_string(o.files.size()));
    }
    if (o.repetitions == 0)
        o.repetitions = kDefaultRepetitions;
    return o;
}

std::string UsageText()
{
    return "Usage: quorvex [FILE]\n"
           "       quorvex --bench [--repetitions N] [--json]\n"
           "\n"
           "Shows and times four ways of adding two 8-bit gray 1024 x 1024 images with\n"
           "saturation: nested loops, one pointer loop, an x86 byte loop on the carry\n"
           "flag, and MMX.\n"
           "\n"
           "  FILE               open FILE as a document (its contents are not used)\n"
           "  --bench            run the four commands headless and print their timings\n"
           "  --repetitions N    runs of each command (default " +
           std::to_string(kDefaultRepetitions) +
           ")\n"
           "  --json             print the timings as JSON\n"
           "  -h, --help         show this help and exit\n"
           "  -V, --version      show the version, copyright and licence and exit\n"
           "\n"
           "The options of every Qt program work too: -style NAME, -platform NAME,\n"
           "-display DISPLAY, -geometry WxH+X+Y, -reverse and the others.\n"
           "\n"
           "Exit status: 0 on success, 1 if a result plane is wrong, a file cannot be\n"
           "opened, the windows have no window system to show on or the output cannot\n"
           "be written, 2 for a bad command line.\n";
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
