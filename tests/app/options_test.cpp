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
        {{}, Options::Mode::windows, kDefaultRepetitions, false},
        {{"--bench"}, Options::Mode::bench, kDefaultRepetitions, false},
        {{"--bench", "--repetitions", "7"}, Options::Mode::bench, 7, false},
        {{"--repetitions=9", "--bench", "--json"}, Options::Mode::bench, 9, true},
        {{"--help"}, Options::Mode::help, kDefaultRepetitions, false},
        {{"-h", "--frobnicate"}, Options::Mode::error, 0, false},
        {{"--version"}, Options::Mode::version, kDefaultRepetitions, false},
        {{"--version", "--help"}, Options::Mode::help, kDefaultRepetitions, false},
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
