/*
 * Turns the command line into one Options value and builds the texts that describe it, both from
 * the rows of OptionTable. ParseOptions walks the words once; for a table option RowOf finds the
 * row and ReadOption calls its action, which writes into a shared OptionState. ChooseMode runs
 * only after the last word, because its checks weigh options against each other whatever their
 * order. The helpers report trouble as a non-empty string, and ParseOptions stops at the first
 * one. UsageText and ManPageOptions go over the same table, so a row's names and texts stay beside
 * its action.
 */
#include "options.h"

#include <string_view>

#include "app/option_table.h"
#include "framework/system/toolkit_options.h"
#include "lab/common/safe_write.h"
#include "lab/inputs/inputs.h"
#include "res/version.h"

namespace {

// The hidden flag the build gives to write the man page's options.
constexpr std::string_view kManPageFlag = "--man-page-options";

// Starts from a fresh Options, so files and settings gathered before the failure are dropped.
Options Error(std::string message)
{
    Options o;
    o.mode = Options::Mode::error;
    o.error = std::move(message);
    return o;
}

// The row an option word names, and where a "--name=VALUE" value starts (0: none).
const OptionRow* RowOf(std::string_view arg, std::string_view& name, std::size_t& valueAt)
{
    for (const OptionRow& row : OptionTable()) {
        // These two kinds have no action to call; ParseOptions handles operands and "--" before it
        // gets here.
        if (row.kind == OptionKind::operand || row.kind == OptionKind::endOfOptions)
            continue;
        for (std::string_view n : row.names) {
            if (n.empty())
                continue;
            // Only a valued row takes the joined form, and '=' must follow the name at once, so a
            // longer word that merely begins with a name does not match.
            const bool joined =
                row.kind == OptionKind::valued && arg.starts_with(n) && arg.substr(n.size()).starts_with("=");
            if (arg == n || joined) {
                name = n;
                // For "--name=5" the name has 6 characters and the value starts at 7, just past
                // the '='. A joined value can never start at 0, so 0 is free to mean that the
                // value, if any, is the next word.
                valueAt = arg == n ? 0 : n.size() + 1;
                return &row;
            }
        }
    }
    return nullptr;
}

// Reads the option at argv[i], and the words of its values, into the state;
// an error message, or empty.
std::string ReadOption(const OptionRow& row, std::string_view name, std::size_t valueAt, int argc,
                       const char* const* argv, int& i, OptionState& state)
{
    const std::string_view arg = argv[i];
    std::string_view values[2];
    std::size_t count = 0;
    const std::string missing = row.missing.empty() ? "option '" + std::string(arg) + "' needs a value"
                                                    : std::string(row.missing);
    if (row.kind == OptionKind::valued) {
        // A separate value may start with '-', unlike those of a pair. "--name=" is not missing
        // either: the action gets an empty value.
        if (valueAt == 0 && i + 1 >= argc)
            return missing;
        values[count++] = valueAt > 0 ? arg.substr(valueAt) : std::string_view(argv[++i]);
    } else if (row.kind == OptionKind::pair) {
        // Both words must exist before either is read: with argc 4 and the name at i = 2, only
        // argv[3] is left and the option is refused.
        if (i + 2 >= argc || std::string_view(argv[i + 1]).starts_with("-") ||
            std::string_view(argv[i + 2]).starts_with("-"))
            return missing;
        values[count++] = argv[++i];
        values[count++] = argv[++i];
    }
    // The span covers a local array, so an action must not keep it after returning. By now i
    // stands on the last word used, and the loop in ParseOptions steps past it.
    return row.action(state, name, std::span<const std::string_view>(values, count));
}

// The checks of a benchmark's request as a whole; an error message, or empty.
std::string CheckBenchRequest(const OptionState& state)
{
    const LabOptions& lab = state.o.lab;
    if (state.formats > 1)
        return "one of --json, --csv and --markdown at a time";
    // A negative failAbove counts as not given, so 0 is a real limit and needs a baseline too.
    if (lab.failAbove >= 0 && lab.compare.empty())
        return "--fail-above needs --compare FILE";
    if (state.chartSized && lab.chart.empty())
        return "--chart-size needs --chart FILE";
    // Two outputs to one file would leave only one of them there.
    if (std::string shared = lab::SharedOutput({{"--output", lab.output},
                                                {"--save", lab.save},
                                                {"--write-result", lab.writeResult},
                                                {"--chart", lab.chart}});
        !shared.empty())
        return shared + ": give each output a file of its own";
    try {
        // The parsed inputs are discarded; the call is made for the LabFailure it throws, so a bad
        // request ends as a command line error.
        lab::ParseInputs(lab.inputs, lab.images);
    } catch (const lab::LabFailure& f) {
        return f.message;
    }
    return {};
}

// The mode the options ask for, once all are read; an error message, or empty.
std::string ChooseMode(OptionState& state, bool manPage, const std::string& benchOnly)
{
    Options& o = state.o;
    // The order of the branches is the precedence: --help with --bench shows the help and skips
    // the benchmark's checks. Unreadable options have already failed in ParseOptions by then.
    if (manPage) {
        o.mode = Options::Mode::manPage;
    } else if (state.help) {
        o.mode = Options::Mode::help;
    } else if (state.version) {
        o.mode = Options::Mode::version;
    } else if (state.bench && state.labWindow) {
        return "--bench and --lab do not go together: --bench measures headless, --lab in a window";
    } else if (state.bench) {
        if (!o.files.empty())
            return "--bench takes no file";
        o.mode = Options::Mode::bench;
        return CheckBenchRequest(state);
    } else if (state.labWindow) {
        // The benchmark's request, given here, is what the window first asks.
        if (!o.files.empty())
            return "--lab takes no file";
        o.mode = Options::Mode::lab;
    } else if (!benchOnly.empty()) {
        // The comparison works for "--repetitions=5" as well, since benchOnly holds the row's name
        // without the value.
        if (benchOnly == "--json" || benchOnly == "--repetitions")
            return "--json and --repetitions go with --bench";
        return benchOnly + " goes with --bench";
    } else if (o.files.size() > 1) {
        // With no file or one, the mode keeps its default, windows.
        return "one file at a time, not " + std::to_string(o.files.size());
    }
    return {};
}

}  // namespace

Options ParseOptions(int argc, const char* const* argv)
{
    OptionState state;
    Options& o = state.o;
    std::string benchOnly;  // the first option given that goes with --bench only
    bool operandsOnly = false, manPage = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::string_view name;
        std::size_t valueAt = 0;
        // An empty word and a lone "-" count as files, and so does everything after the first
        // "--", even words that look like options.
        if (operandsOnly || arg.empty() || arg[0] != '-' || arg == "-") {
            o.files.emplace_back(arg);
        } else if (arg == "--") {
            operandsOnly = true;
        } else if (const framework::ToolkitOption qt = framework::ToolkitOptionAt(argc, argv, i); qt.words > 0) {
            if (qt.valueMissing)
                return Error("option '" + std::string(arg) + "' needs a value");
            o.windowSystemNamed = o.windowSystemNamed || qt.name == "platform" || qt.name == "display";
            // words includes the option itself, and the loop's own ++i accounts for one. Toolkit
            // options are tried before the table, so a name known to both goes to the toolkit.
            i += qt.words - 1;
        } else if (arg == kManPageFlag) {
            manPage = true;
        } else if (const OptionRow* row = RowOf(arg, name, valueAt)) {
            if (std::string error = ReadOption(*row, name, valueAt, argc, argv, i, state); !error.empty())
                return Error(error);
            // Mode options are left out because they are valid without --bench. Only the first
            // request is kept, for ChooseMode to name in its message.
            if (row->kind != OptionKind::mode && benchOnly.empty())
                benchOnly = name;
        } else {
            return Error("unknown option '" + std::string(arg) + "'");
        }
    }
    if (std::string error = ChooseMode(state, manPage, benchOnly); !error.empty())
        return Error(error);
    return o;
}

namespace {

constexpr std::size_t kHelpColumn = 21;  // where the text of an option starts in --help

// One row of --help: the names and value, then the text, its further lines
// under its first.
std::string HelpRow(const OptionRow& row)
{
    std::string head = "  " + ShownNames(row) + (row.value.empty() ? "" : " " + std::string(row.value));
    // A head of up to 20 characters is padded to column 21, so "  -h, --help", 12 long, gets 9
    // spaces. A longer one gets two spaces and its text starts further right.
    head += head.size() + 1 <= kHelpColumn ? std::string(kHelpColumn - head.size(), ' ') : "  ";
    std::string text;
    const std::string help = Filled(row.help);
    // Capping at the size ends the last line when find returns npos. A closing '\n' adds no blank
    // line, and a row with empty help prints nothing, not even its names.
    for (std::size_t start = 0; start < help.size();) {
        const std::size_t end = std::min(help.find('\n', start), help.size());
        text += (start == 0 ? head : std::string(kHelpColumn, ' ')) + help.substr(start, end - start) + "\n";
        start = end + 1;
    }
    return text;
}

}  // namespace

std::string UsageText()
{
    std::string text = "Usage: quorvex [FILE]\n"
                       "       quorvex --bench [OPTION]...\n"
                       "       quorvex --lab [OPTION]...\n"
                       "\n"
                       "Shows and times four ways of adding two 8-bit gray 1024 x 1024 images with\n"
                       "saturation: nested loops, one pointer loop, an x86 byte loop on the carry\n"
                       "flag, and MMX.\n"
                       "\n";
    for (const OptionRow& row : OptionTable()) {
        if (!row.heading.empty())
            text += "\n" + std::string(row.heading) + "\n";
        text += HelpRow(row);
    }
    return text + "\n"
                  "The options of every Qt program work too: -style NAME, -platform NAME,\n"
                  "-display DISPLAY, -geometry WxH+X+Y, -reverse and the others.\n"
                  "\n"
                  "Exit status: 0 on success, 1 if a result plane is wrong, a file cannot be\n"
                  "opened, read or written, or the windows have no window system to show on,\n"
                  "2 for a bad command line, 3 when --fail-above finds a kernel significantly\n"
                  "slower by more than P percent.\n";
}

std::string ManPageOptions()
{
    std::string text;
    // The .TP macro is added here, so a row's man text has to begin with its tag line.
    for (const OptionRow& row : OptionTable())
        text += ".TP\n" + Filled(row.man) + "\n";
    return text;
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
