// The real program started from a shell, where it ends by itself: a bad
// command line, and files that cannot be opened on a machine without a
// display. (With a display, such a file brings up a message box that waits
// for the user; the tests that start the program in their own process answer
// it.)

#include "cli_fixture.h"

namespace {

// ---- A bad command line: the program ends before any window exists ----

struct BadLineCase {
    const char* label;
    std::vector<std::string> args;
    const char* error;
};

class BadCommandLine : public CommandLine, public ::testing::WithParamInterface<BadLineCase> {};

TEST_P(BadCommandLine, EndsWithStatusTwoAndSaysWhatIsWrongInOneLine)
{
    std::ofstream(folder / "a.img");
    std::ofstream(folder / "b.img");
    std::ofstream(folder / "-dash.img");
    const Finished run = RunProgram(GetParam().args, folder, {"QT_QPA_PLATFORM=offscreen"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, std::string("quorvex: ") + GetParam().error + "\nTry 'quorvex --help' for more information.\n");
    EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadCommandLine,
    ::testing::Values(BadLineCase{"UnknownOption", {"--frobnicate"}, "unknown option '--frobnicate'"},
                      BadLineCase{"UnknownOptionBeforeAFile", {"-x", "a.img"}, "unknown option '-x'"},
                      BadLineCase{"SeveralFiles", {"a.img", "b.img"}, "one file at a time, not 2"},
                      BadLineCase{"SeveralFilesAfterDoubleDash", {"--", "a.img", "-dash.img"},
                                  "one file at a time, not 2"},
                      // A name with a leading dash is an option unless "--" comes first.
                      BadLineCase{"LeadingDashWithoutDoubleDash", {"-dash.img"}, "unknown option '-dash.img'"},
                      BadLineCase{"ChartSize", {"--bench", "--chart", "x.svg", "--chart-size", "0x0"},
                                  "'0x0' is not a chart size WxH in pixels, from 200x200 to 10000x10000"},
                      // Two outputs to one file would leave only one of them there.
                      BadLineCase{"OutputAndSaveToOneFile", {"--bench", "--output", "x.json", "--save", "./x.json"},
                                  "--output and --save both write ./x.json: give each output a file of its own"},
                      BadLineCase{"SaveAndResultToOneFile",
                                  {"--bench", "--save", "s.png", "--write-result", "s.png"},
                                  "--save and --write-result both write s.png: give each output a file of its own"},
                      BadLineCase{"ChartOverAFileGivenToOutput",
                                  {"--bench", "--output", "a.img", "--chart", "a.img.svg", "--save", "a.img"},
                                  "--output and --save both write a.img: give each output a file of its own"}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- What the program prints must arrive, or it fails ----

struct WriteErrorCase {
    const char* label;
    std::vector<std::string> args;
    Output output;
    const char* error;
};

class WriteError : public CommandLine, public ::testing::WithParamInterface<WriteErrorCase> {};

TEST_P(WriteError, IsReportedAndEndsWithStatusOne)
{
    const WriteErrorCase& c = GetParam();
    const Finished run = RunProgram(c.args, folder, {"QT_QPA_PLATFORM=offscreen"}, c.output);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("quorvex: write error: ") + c.error + "\n");
}

const char* const kFull = "No space left on device";
const char* const kClosed = "Bad file descriptor";

INSTANTIATE_TEST_SUITE_P(
    Outputs, WriteError,
    ::testing::Values(WriteErrorCase{"VersionToAFullDevice", {"--version"}, Output::full, kFull},
                      WriteErrorCase{"VersionToAClosedOutput", {"--version"}, Output::closed, kClosed},
                      WriteErrorCase{"HelpToAFullDevice", {"--help"}, Output::full, kFull},
                      WriteErrorCase{"HelpToAClosedOutput", {"--help"}, Output::closed, kClosed},
                      WriteErrorCase{"BenchJsonToAFullDevice", {"--bench", "--repetitions", "2", "--json"},
                                     Output::full, kFull},
                      WriteErrorCase{"BenchTableToAClosedOutput", {"--bench", "--repetitions", "2"},
                                     Output::closed, kClosed}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(CommandLine, AClosedOutputThatIsNotWrittenToIsNoError)
{
    const Finished run = RunProgram({"--frobnicate"}, folder, {"QT_QPA_PLATFORM=offscreen"}, Output::closed);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "quorvex: unknown option '--frobnicate'\nTry 'quorvex --help' for more information.\n");
}

// ---- No display: a file that cannot be opened still ends the program ----

enum class Make { nothing, folder, fifo, file };

struct UnopenableCase {
    const char* label;
    const char* name;  // relative to the test's folder, where the program runs
    Make make;
    const char* reason;
};

const std::string kLongName(300, 'n');  // longer than any file name may be

class NoDisplayUnopenableFile : public CommandLine, public ::testing::WithParamInterface<UnopenableCase> {};

TEST_P(NoDisplayUnopenableFile, EndsWithStatusOneNamingTheFileAndTheReason)
{
    const UnopenableCase& c = GetParam();
    const fs::path path = folder / c.name;
    if (c.make == Make::folder)
        fs::create_directory(path);
    if (c.make == Make::fifo) {
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);  // no writer: a blocking open would never return
    }
    // A relative name, so that a leading dash stays leading.
    const Finished run = RunProgram({"--", c.name}, folder, kNoDisplay);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quorvex: Cannot open \"" + path.string() + "\": " + c.reason + ".\n");
    EXPECT_EQ(run.out, "") << "no benchmark in place of the file";
}

INSTANTIATE_TEST_SUITE_P(
    Causes, NoDisplayUnopenableFile,
    ::testing::Values(UnopenableCase{"Missing", "missing.img", Make::nothing, "No such file or directory"},
                      UnopenableCase{"Folder", "folder", Make::folder, "Is a directory"},
                      UnopenableCase{"NamedPipe", "pipe", Make::fifo, "Not a regular file"},
                      UnopenableCase{"MissingWithSpaces", "two words.img", Make::nothing, "No such file or directory"},
                      UnopenableCase{"MissingWithANewline", "line\nbreak.img", Make::nothing,
                                     "No such file or directory"},
                      UnopenableCase{"MissingWithALeadingDash", "-dash.img", Make::nothing,
                                     "No such file or directory"},
                      UnopenableCase{"PipeWithALeadingDash", "-pipe", Make::fifo, "Not a regular file"},
                      UnopenableCase{"NameTooLong", kLongName.c_str(), Make::nothing, "File name too long"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(CommandLine, NoDisplayAFileWithoutReadPermissionEndsWithStatusOne)
{
    const fs::path path = folder / "secret.img";
    std::ofstream(path) << "private";
    fs::permissions(path, fs::perms::owner_write);
    testing_support::OpenToOthers(folder.string());
    // The build itself may lie where user nobody may not go.
    const testing_support::ProgramCopy program(QUORVEX_PROGRAM);
    if (program.Path().empty())
        GTEST_SKIP() << program.Why();
    EXPECT_UNPRIVILEGED([&] {
        const Finished run = RunProgram({path.string()}, folder, kNoDisplay, Output::read, program.Path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "quorvex: Cannot open \"" + path.string() + "\": Permission denied.\n");
        EXPECT_EQ(run.out, "");
        return true;
    });
}

}  // namespace
