/*
 * Gives argument lists to ParseOptions and compares the Options that come back: the mode, the
 * files left over, the benchmark settings or the error text. Parse puts the program's name in
 * front, so a test writes just the words a user would type. Cases that must fail compare the whole
 * message, which fixes the parser's wording here as well. Two more tests tie the texts to the
 * parser: one looks for the options in the usage text, the other sends the names of the option
 * table back through Parse.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/benchmark.h"
#include "app/option_table.h"
#include "app/options.h"

namespace {

// The list is taken by value because the program's name is inserted into it. It holds bare
// pointers, so the words must outlive the call. No null pointer follows the last word, unlike
// main's argv: the count alone marks the end.
Options Parse(std::vector<const char*> args)
{
    // {"--bench"} becomes {"quorvex", "--bench"}, a count of 2, as the shell would pass it.
    args.insert(args.begin(), "quorvex");
    return ParseOptions(static_cast<int>(args.size()), args.data());
}

}  // namespace

// Also settles which word wins when several name a mode: --help beats --version before it and
// --lab after it, but an unknown option beats -h.
TEST(Options, ModesAndValues)
{
    // rounds 0: not given, so the lab shares its default out over the inputs it runs.
    struct Case {
        std::vector<const char*> args;
        Options::Mode mode;
        int rounds;
        LabOptions::Format format;
    };
    const auto table = LabOptions::Format::table, json = LabOptions::Format::json;
    // The order of the words does not matter: --repetitions=9 is accepted ahead of the --bench it
    // belongs to. In the --images row both pictures must be taken as values, since a word left
    // over would be a file and --bench refuses files.
    const Case cases[] = {
        {{}, Options::Mode::windows, 0, table},
        {{"--bench"}, Options::Mode::bench, 0, table},
        {{"--bench", "--repetitions", "7"}, Options::Mode::bench, 7, table},
        {{"--repetitions=9", "--bench", "--json"}, Options::Mode::bench, 9, json},
        {{"--bench", "--images", "a.png", "b.png"}, Options::Mode::bench, 0, table},
        {{"--help"}, Options::Mode::help, 0, table},
        {{"-h", "--frobnicate"}, Options::Mode::error, 0, table},
        {{"--version"}, Options::Mode::version, 0, table},
        {{"-V"}, Options::Mode::version, 0, table},
        {{"--version", "--help"}, Options::Mode::help, 0, table},
        {{"--lab"}, Options::Mode::lab, 0, table},
        {{"--lab", "--repetitions=5"}, Options::Mode::lab, 5, table},
        {{"--help", "--lab"}, Options::Mode::help, 0, table},
        {{"--man-page-options"}, Options::Mode::manPage, 0, table},
    };
    for (const Case& c : cases) {
        const Options o = Parse(c.args);
        EXPECT_EQ(o.mode, c.mode) << testing::PrintToString(c.args);
        // For a row that ends in an error just the mode counts; its 0 and table are there to fill
        // the struct.
        if (o.mode != Options::Mode::error) {
            EXPECT_EQ(o.lab.rounds, c.rounds) << testing::PrintToString(c.args);
            EXPECT_EQ(o.lab.format, c.format) << testing::PrintToString(c.args);
        }
    }
}

// One command line sets the fields together, mixing the two forms of giving a value, "--cpu=2" and
// "--threads", "3", so that an option taking a word too many or too few upsets its neighbours.
TEST(Options, TheBenchmarksRequest)
{
    const Options o = Parse({"--bench", "--kernels", "avx2,run-basic", "--kernel", "a.so", "--kernel=b.so:f",
                             "--threads", "3", "--cpu=2", "--markdown", "--output", "out.md", "--samples",
                             "--save", "s.json", "--compare=c.json", "--fail-above", "2.5", "--sizes", "16,64",
                             "--placement", "--repetitions", "11", "--chart", "out/run.svg", "--chart-size=800x450"});
    // Stops here on an error, with the parser's message, as the fields below would then tell
    // nothing.
    ASSERT_EQ(o.mode, Options::Mode::bench) << o.error;
    const LabOptions& lab = o.lab;
    // The comma splits one --kernels value into two names, while each --kernel adds one entry, in
    // the order given, with "b.so:f" kept whole. The parentheses keep the macro from splitting its
    // arguments at the comma inside the braces.
    EXPECT_EQ(lab.kernels, (std::vector<std::string>{"avx2", "run-basic"}));
    EXPECT_EQ(lab.userKernels, (std::vector<std::string>{"a.so", "b.so:f"}));
    EXPECT_EQ(lab.threads, 3);
    EXPECT_EQ(lab.cpu, 2);
    EXPECT_EQ(lab.format, LabOptions::Format::markdown);
    EXPECT_EQ(lab.output, "out.md");
    EXPECT_TRUE(lab.samples);
    EXPECT_EQ(lab.save, "s.json");
    EXPECT_EQ(lab.compare, "c.json");
    // 2.5 has an exact binary form, so comparing for equality is sound; a value such as 2.3 would
    // need more care.
    EXPECT_EQ(lab.failAbove, 2.5);
    EXPECT_EQ(lab.sizes, (std::vector<int>{16, 64}));
    EXPECT_TRUE(lab.sweep) << "--sizes is a sweep";
    EXPECT_TRUE(lab.placement);
    EXPECT_EQ(lab.rounds, 11);
    EXPECT_EQ(lab.chart, "out/run.svg");
    EXPECT_EQ(lab.chartWidth, 800);
    EXPECT_EQ(lab.chartHeight, 450);
    // Both limits of a chart side are themselves allowed, 10000 and 200; the table of bad command
    // lines refuses their neighbours 10001 and 199.
    EXPECT_EQ(Parse({"--bench", "--chart=a.png", "--chart-size", "10000x200"}).lab.chartWidth, 10000);

    // What stands when nothing is asked for. A field's "not given" value lies outside the range
    // its option accepts, so the two cannot be confused.
    const Options plain = Parse({"--bench"});
    EXPECT_EQ(plain.lab.format, LabOptions::Format::table);
    EXPECT_EQ(plain.lab.rounds, 0);  // the lab's default, shared out over the inputs
    EXPECT_EQ(plain.lab.threads, 0);
    // Not 0, because 0 is a processor that --cpu can name; for threads 0 will do, since --threads
    // starts at 1.
    EXPECT_EQ(plain.lab.cpu, -1);
    // Negative means no threshold: 0 is a percentage that --fail-above accepts.
    EXPECT_LT(plain.lab.failAbove, 0);
    EXPECT_FALSE(plain.lab.sweep || plain.lab.placement || plain.lab.samples);
    EXPECT_EQ(plain.lab.chart, "");
    EXPECT_EQ(plain.lab.chartWidth, 1200);
    EXPECT_EQ(plain.lab.chartHeight, 700);
}

// --lab fills the same LabOptions as --bench, and here too an option may come before the word that
// names the mode.
TEST(Options, TheLabWindowStartsWithTheRequestOfTheCommandLine)
{
    const Options o = Parse({"--kernels", "avx2,copy", "--lab", "--threads", "2", "--sweep", "--kernel", "mine.so"});
    ASSERT_EQ(o.mode, Options::Mode::lab) << o.error;
    EXPECT_EQ(o.lab.kernels, (std::vector<std::string>{"avx2", "copy"}));
    EXPECT_EQ(o.lab.threads, 2);
    // Set by --sweep itself, with no --sizes on the line.
    EXPECT_TRUE(o.lab.sweep);
    EXPECT_FALSE(o.lab.placement);
    EXPECT_EQ(o.lab.userKernels, (std::vector<std::string>{"mine.so"}));
}

TEST(Options, HelpListsEveryOptionOfTheBenchmark)
{
    // This is a plain substring search, so "--kernel" alone would be found inside "--kernels", and
    // "--chart" inside "--chart-size". Those two are looked up with their placeholder, which the
    // longer name cannot match.
    for (const char* option : {"--bench", "--repetitions", "--kernels", "--kernel PATH", "--threads", "--cpu",
                               "--json", "--csv", "--markdown", "--samples", "--output", "--save", "--compare",
                               "--fail-above", "--sweep", "--sizes", "--placement", "--lab", "--chart FILE", "--chart-size WxH",
                               "--inputs LIST", "--images A B", "--seed N", "--write-result FILE", "--saturation-sweep",
                               "--help", "--version"})
        EXPECT_NE(UsageText().find(option), std::string::npos) << option;
}

// Every name the table shows in --help and the man page is one the parser
// reads, in each form the table gives it.
TEST(Options, EveryNameListedIsRead)
{
    for (const OptionRow& row : OptionTable()) {
        // An operand row describes a plain word, not an option, so there is no name to try.
        if (row.kind == OptionKind::operand)
            continue;
        for (std::string_view name : row.names) {
            // A row may leave a name slot empty; an empty word would test nothing.
            if (name.empty())
                continue;
            // Copies, because a string_view need not end in a null character and the parser is
            // given C strings. They must live until both Parse calls below are done.
            const std::string word(name), joined = word + "=x";
            // The two extra words serve options that take one value or two. Other errors may well
            // follow, for a bad number or a file too many; the check looks for "unknown option"
            // alone.
            const Options o = Parse({"--bench", word.c_str(), "a.png", "b.png"});
            EXPECT_EQ(o.error.find("unknown option"), std::string::npos) << name << ": " << o.error;
            // The joined form is tried for valued rows only: "--threads=x" may fail for its value,
            // but its name must be known.
            if (row.kind == OptionKind::valued)
                EXPECT_EQ(Parse({"--bench", joined.c_str()}).error.find("unknown option"), std::string::npos)
                    << joined;
        }
    }
    EXPECT_EQ(Parse({"--bench", "--json=x"}).error, "unknown option '--json=x'") << "a flag takes no value";
}

// Messages are compared in full, so a changed wording, range or list of known inputs in the parser
// needs the same change in this table.
TEST(Options, BadCommandLinesGiveOneLineErrors)
{
    struct Case {
        std::vector<const char*> args;
        const char* error;
    };
    // Many rows sit just outside a limit: 0 repetitions, a chart side of 199 or 10001, and a seed
    // of 18446744073709551616, one more than 64 bits hold. "99999999999" does not fit a 32-bit int
    // and must be refused, not wrapped. "12x" and "5%" show that the whole word has to be a
    // number. A word after a numeric option is its value even with a dash in front, so "-3" gets a
    // range error; --images, in contrast, does not take --json as its second picture.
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
        {{"--lab", "file.img"}, "--lab takes no file"},
        {{"--lab", "--bench"}, "--bench and --lab do not go together: --bench measures headless, --lab in a window"},
        {{"a.img", "b.img"}, "one file at a time, not 2"},
        {{"--bench", "--threads", "0"}, "'0' is not a number of threads from 1 to 1024"},
        {{"--bench", "--threads=x"}, "'x' is not a number of threads from 1 to 1024"},
        {{"--bench", "--cpu", "-1"}, "'-1' is not a processor number from 0 to 4095"},
        {{"--bench", "--kernels", "avx2,,sse2"},
         "--kernels needs a list of names separated by commas, as --kernels avx2,run-basic"},
        {{"--bench", "--kernel"}, "option '--kernel' needs a value"},
        {{"--bench", "--sizes", "16,100"}, "'100' in --sizes is not a side of 8 to 16384 pixels that is a multiple of 8"},
        {{"--bench", "--sizes=0"}, "'0' in --sizes is not a side of 8 to 16384 pixels that is a multiple of 8"},
        {{"--bench", "--fail-above", "5"}, "--fail-above needs --compare FILE"},
        {{"--bench", "--compare", "b.json", "--fail-above", "-5"}, "'-5' is not a percentage from 0 to 1000"},
        {{"--bench", "--compare", "b.json", "--fail-above", "5%"}, "'5%' is not a percentage from 0 to 1000"},
        {{"--bench", "--json", "--csv"}, "one of --json, --csv and --markdown at a time"},
        {{"--bench", "--output="}, "--output needs a file name"},
        {{"--sweep"}, "--sweep goes with --bench"},
        {{"--chart", "a.svg"}, "--chart goes with --bench"},
        {{"--bench", "--chart", "run.gif"}, "'run.gif' is not a chart file name: give FILE.svg or FILE.png"},
        {{"--bench", "--chart="}, "'' is not a chart file name: give FILE.svg or FILE.png"},
        {{"--bench", "--chart", "svg"}, "'svg' is not a chart file name: give FILE.svg or FILE.png"},
        {{"--bench", "--chart", "a.svg", "--chart-size", "800"},
         "'800' is not a chart size WxH in pixels, from 200x200 to 10000x10000"},
        {{"--bench", "--chart", "a.svg", "--chart-size", "800x"},
         "'800x' is not a chart size WxH in pixels, from 200x200 to 10000x10000"},
        {{"--bench", "--chart", "a.svg", "--chart-size", "199x700"},
         "'199x700' is not a chart size WxH in pixels, from 200x200 to 10000x10000"},
        {{"--bench", "--chart", "a.svg", "--chart-size", "800x10001"},
         "'800x10001' is not a chart size WxH in pixels, from 200x200 to 10000x10000"},
        {{"--bench", "--chart", "a.svg", "--chart-size", "-800x700"},
         "'-800x700' is not a chart size WxH in pixels, from 200x200 to 10000x10000"},
        {{"--bench", "--chart-size", "800x450"}, "--chart-size needs --chart FILE"},
        {{"--kernels", "avx2"}, "--kernels goes with --bench"},
        {{"--bench", "--inputs", "patterns,,random"},
         "--inputs needs a list of names separated by commas, as --inputs patterns,random"},
        {{"--bench", "--inputs", "patterns,noise"},
         "unknown input 'noise' in --inputs; known: patterns, random, zeros, full, saturate=P, images"},
        {{"--bench", "--inputs=saturate=101"}, "'saturate=101' in --inputs: saturate= takes a whole percent from 0 to 100"},
        {{"--bench", "--inputs", "images"}, "the input 'images' needs --images A B"},
        {{"--bench", "--images", "a.png"}, "--images takes two pictures: --images A B"},
        {{"--bench", "--images", "a.png", "--json"}, "--images takes two pictures: --images A B"},
        {{"--bench", "--images", "a.png", "b.png", "c.png"}, "--bench takes no file"},
        {{"--bench", "--seed", "-1"}, "'-1' is not a seed: a whole number from 0 to 18446744073709551615"},
        {{"--bench", "--seed", "18446744073709551616"},
         "'18446744073709551616' is not a seed: a whole number from 0 to 18446744073709551615"},
        {{"--bench", "--write-result", "sum.jpg"}, "--write-result needs a file name ending in .png or .pgm, not 'sum.jpg'"},
        {{"--saturation-sweep"}, "--saturation-sweep goes with --bench"},
        {{"--images", "a.png", "b.png"}, "--images goes with --bench"},
    };
    for (const Case& c : cases) {
        const Options o = Parse(c.args);
        EXPECT_EQ(o.mode, Options::Mode::error) << testing::PrintToString(c.args);
        EXPECT_EQ(o.error, c.error);
        // Keeps a row whose expected text itself held a line break from passing.
        EXPECT_EQ(o.error.find('\n'), std::string::npos);
    }
}

// A lone "-" is a file name too, and a name is kept byte for byte, spaces and line breaks
// included.
TEST(Options, AnOperandIsAFileEvenWhenItLooksLikeAnOptionAfterDoubleDash)
{
    // The first list names its type and the others convert to it. In each the file is the last
    // word, which the check on args.back() relies on.
    for (const auto& args : {std::vector<const char*>{"a b.img"}, {"--", "--bench"}, {"-"}, {"--", "-x\ny"}}) {
        const Options o = Parse(args);
        EXPECT_EQ(o.mode, Options::Mode::windows);
        // Exactly one: the "--" itself must not be counted as a file.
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
        // True after -platform or -display, with their values; -platformtheme does not count, nor
        // does "-platform" as a file name after "--".
        bool windowSystemNamed;
    };
    // A value wrongly left behind would show up in files: "-style", "fusion" must leave none. The
    // reverse mistake shows with -reverse, which takes no value and would otherwise swallow
    // "a.img".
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
    // Were "fusion" not taken as the value of -style, it would be a file and --bench would end in
    // an error.
    EXPECT_EQ(Parse({"--bench", "-style", "fusion"}).mode, Options::Mode::bench);
}

TEST(Options, AQtOptionWithoutItsValueOrInAFormQtDoesNotTakeIsAnError)
{
    struct Case {
        std::vector<const char*> args;
        const char* error;
    };
    // "--" ends the options and is not accepted as a value, so -platform before it has none. The
    // "=" form depends on the option: -style=fusion is read, -platform=offscreen is not. Names
    // must match whole, with one dash or two, so -styles and ---style are unknown.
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

TEST(Options, TheInputsThePicturesTheSeedAndTheResultFile)
{
    // The seed is the largest that 64 bits hold, and the result file's ending is in capitals to
    // show that case does not matter there.
    const Options o = Parse({"--bench", "--inputs", "patterns,saturate=37,images", "--images", "a.jpg", "b.png",
                             "--seed=18446744073709551615", "--write-result", "out/sum.PGM", "--saturation-sweep"});
    ASSERT_EQ(o.mode, Options::Mode::bench) << o.error;
    EXPECT_EQ(o.lab.inputs, (std::vector<std::string>{"patterns", "saturate=37", "images"}));
    EXPECT_EQ(o.lab.images, (std::vector<std::string>{"a.jpg", "b.png"}));
    // Must hold before the seed is read, as dereferencing an empty optional is undefined.
    ASSERT_TRUE(o.lab.seed.has_value());
    EXPECT_EQ(*o.lab.seed, 18446744073709551615ull);
    EXPECT_EQ(o.lab.writeResult, "out/sum.PGM");
    EXPECT_TRUE(o.lab.saturationSweep);
    const Options plain = Parse({"--bench"});
    EXPECT_TRUE(plain.lab.inputs.empty());
    EXPECT_FALSE(plain.lab.seed.has_value());
    EXPECT_FALSE(plain.lab.saturationSweep);
    // Seed 0 is a real request, distinct from no seed at all, which is why the field is an
    // optional.
    EXPECT_EQ(Parse({"--bench", "--seed", "0"}).lab.seed, std::optional<std::uint64_t>(0));
}
