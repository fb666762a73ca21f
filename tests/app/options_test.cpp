#include <gtest/gtest.h>

#include <vector>

#include "app/benchmark.h"
#include "app/options.h"

namespace {

Options Parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "quorvex");
    return ParseOptions(static_cast<int>(args.size()), args.data());
}

}  // namespace

TEST(Options, ModesAndValues)
{
    struct Case {
        std::vector<const char*> args;
        Options::Mode mode;
        int repetitions;
        bool json;
    };
    const Case cases[] = {
        {{}, Options::Mode::windows, kDefaultLabRounds, false},
        {{"--bench"}, Options::Mode::bench, kDefaultLabRounds, false},
        {{"--bench", "--repetitions", "7"}, Options::Mode::bench, 7, false},
        {{"--repetitions=9", "--bench", "--json"}, Options::Mode::bench, 9, true},
        {{"--help"}, Options::Mode::help, kDefaultLabRounds, false},
        {{"-h", "--frobnicate"}, Options::Mode::error, 0, false},
        {{"--version"}, Options::Mode::version, kDefaultLabRounds, false},
        {{"--version", "--help"}, Options::Mode::help, kDefaultLabRounds, false},
    };
    for (const Case& c : cases) {
        const Options o = Parse(c.args);
        EXPECT_EQ(o.mode, c.mode) << testing::PrintToString(c.args);
        if (o.mode != Options::Mode::error) {
            EXPECT_EQ(o.repetitions, c.repetitions) << testing::PrintToString(c.args);
            EXPECT_EQ(o.json, c.json) << testing::PrintToString(c.args);
        }
    }
}

TEST(Options, BadCommandLinesGiveOneLineErrors)
{
    struct Case {
        std::vector<const char*> args;
        const char* error;
    };
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--bench", "--repetitions"}, "option '--repetitions' needs a number"},
        {{"--bench", "--repetitions", "0"}, "'0' is not a number of repetitions from 1 to 1000000"},
        {{"--bench", "--repetitions", "-3"}, "'-3' is not a number of repetitions from 1 to 1000000"},
        {{"--bench", "--repetitions=12x"}, "'12x' is not a number of repetitions from 1 to 1000000"},
        {{"--bench", "--repetitions", "99999999999"},
         "'99999999999' is not a number of repetitions from 1 to 1000000"},
        {{"--json"}, "--json and --repetitions go with --bench"},
        {{"--bench", "file.img"}, "--bench takes no file"},
        {{"a.img", "b.img"}, "one file at a time, not 2"},
    };
    for (const Case& c : cases) {
        const Options o = Parse(c.args);
        EXPECT_EQ(o.mode, Options::Mode::error) << testing::PrintToString(c.args);
        EXPECT_EQ(o.error, c.error);
        EXPECT_EQ(o.error.find('\n'), std::string::npos);
    }
}

TEST(Options, AnOperandIsAFileEvenWhenItLooksLikeAnOptionAfterDoubleDash)
{
    for (const auto& args : {std::vector<const char*>{"a b.img"}, {"--", "--bench"}, {"-"}, {"--", "-x\ny"}}) {
        const Options o = Parse(args);
        EXPECT_EQ(o.mode, Options::Mode::windows);
        ASSERT_EQ(o.files.size(), 1u);
        EXPECT_EQ(o.files[0], args.back());
    }
}

// Qt's own options are Qt's: the program takes neither them nor their values,
// and no error comes of them. From "--" on every word is the program's.
TEST(Options, QtsOwnOptionsAreLeftToQt)
{
    struct Case {
        std::vector<const char*> args;
        std::vector<std::string> files;
        bool windowSystemNamed;
    };
    const Case cases[] = {
        {{"-style", "fusion"}, {}, false},
        {{"-style=fusion", "a.img"}, {"a.img"}, false},
        {{"--style", "fusion", "a.img"}, {"a.img"}, false},
        {{"-reverse", "a.img"}, {"a.img"}, false},  // no value: the next word is a file
        {{"-stylesheet", "s.qss", "-widgetcount", "-qwindowtitle", "T", "-qwindowgeometry", "800x600"}, {}, false},
        {{"-geometry", "640x480+10+10", "-session", "s", "-platformtheme", "gtk3", "a.img"}, {"a.img"}, false},
        {{"-platform", "offscreen"}, {}, true},
        {{"-display", ":1", "a.img"}, {"a.img"}, true},
        {{"-qmljsdebugger=port:1234", "-plugin", "evdevmouse"}, {}, false},
        {{"--", "-reverse"}, {"-reverse"}, false},
        {{"-style", "fusion", "--", "-style"}, {"-style"}, false},
        {{"--", "-platform", }, {"-platform"}, false},
    };
    for (const Case& c : cases) {
        const Options o = Parse(c.args);
        EXPECT_EQ(o.mode, Options::Mode::windows) << testing::PrintToString(c.args) << ": " << o.error;
        EXPECT_EQ(o.files, c.files) << testing::PrintToString(c.args);
        EXPECT_EQ(o.windowSystemNamed, c.windowSystemNamed) << testing::PrintToString(c.args);
    }
    EXPECT_EQ(Parse({"--bench", "-style", "fusion"}).mode, Options::Mode::bench);
}

TEST(Options, AQtOptionWithoutItsValueOrInAFormQtDoesNotTakeIsAnError)
{
    struct Case {
        std::vector<const char*> args;
        const char* error;
    };
    const Case cases[] = {
        {{"-style"}, "option '-style' needs a value"},
        {{"a.img", "--display"}, "option '--display' needs a value"},
        {{"-platform", "--", "a.img"}, "option '-platform' needs a value"},
        {{"-reverse=1"}, "unknown option '-reverse=1'"},
        {{"-platform=offscreen"}, "unknown option '-platform=offscreen'"},
        {{"-styles"}, "unknown option '-styles'"},
        {{"---style", "fusion"}, "unknown option '---style'"},
    };
    for (const Case& c : cases) {
        const Options o = Parse(c.args);
        EXPECT_EQ(o.mode, Options::Mode::error) << testing::PrintToString(c.args);
        EXPECT_EQ(o.error, c.error);
    }
}
