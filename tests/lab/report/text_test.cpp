// The table, CSV and Markdown made from one full result.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "lab/report/table.h"
#include "lab/report/text_formats.h"
#include "lab/report/sample_results.h"

namespace {

// Formats a sample result as text table, CSV and Markdown and checks the output by searching it
// for expected rows, cells and sentences. Most tests take a fresh copy of the sample, change or
// clear the fields a section depends on, format it, and look for the section or its absence. The
// helpers here cut the output up: into lines, one kernel's row, one section, or the fields of a
// CSV line. Since a kernel has a row in several sections, tests first cut the text at a section's
// heading and then look for the row.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Longer results are cut at 511 characters. The rows built with it are some fifty characters long,
// so they fit whole.
std::string Printf(const char* format, ...)
{
    char buf[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

// The line of the table's kernel rows that starts with the kernel's name.
std::string RowOf(const std::string& table, const std::string& name)
{
    // The first two columns hold the mark of the fastest kernel or blanks, so the name is compared
    // from the third. The space after the name keeps avx2 from matching avx2-threads. The first
    // match wins, so a caller after a later section must pass the text from that section on; no
    // match gives an empty string.
    for (const std::string& line : Lines(table))
        if (line.size() > 2 && line.substr(2).starts_with(name + " "))
            return line;
    return {};
}

// The sample with four texts made too long: a kernel's name, its detail, the processor and a
// warning. The warning is 150 letters without a space, so breaking lines at spaces alone would not
// bring it within the width.
lab::LabResults LongNamed()
{
    lab::LabResults r = lab_test::FullResults();
    // What a learner's library and a long processor name make of the lines.
    r.kernels[4].name = "/home/someone/projects/kernels/build/libmy_saturating_add_kernel.so:my_saturating_add";
    r.kernels[4].detail += " and a great deal more explanation that would not fit on one line of any terminal";
    r.machine.processor = "Intel(R) Xeon(R) Platinum 8375C CPU @ 2.90GHz with a much longer name than usual";
    r.warnings.push_back(std::string(150, 'w'));
    return r;
}

TEST(ResultsTable, NoLineIsWiderThanAHundredColumns)
{
    lab::LabResults r = LongNamed();
    // The table is checked twice because an empty countersNote changes what is printed: the
    // counters per pixel take the place of the note, and their rows must fit as well. The lambda
    // is called on the spot to make that second copy.
    for (const lab::LabResults& results : {r, [&] {
             lab::LabResults counted = r;
             counted.countersNote.clear();
             return counted;
         }()}) {
        const std::string table = lab::FormatTable(results);
        // size() counts bytes, which are columns only while the table stays in ASCII.
        for (const std::string& line : Lines(table))
            EXPECT_LE(line.size(), lab::kTableWidth) << line;
    }
}

TEST(ResultsTable, EveryRowSaysHowItsKernelCameOut)
{
    const std::string table = lab::FormatTable(lab_test::FullResults());
    const struct {
        const char* kernel;
        const char* result;
    } rows[] = {{"Run Basic", "correct"},
                {"avx2", "correct !"},  // unreliable
                {"avx2-threads", "correct"},
                {"mine.so:sat_add", "WRONG"},
                {"avx512bw", "skipped"},
                {"crashy", "crashed"},
                {"sleepy", "hung"}};
    for (const auto& row : rows) {
        const std::string line = RowOf(table, row.kernel);
        ASSERT_FALSE(line.empty()) << row.kernel << " has no row in\n" << table;
        // The result has to be the last thing in the row. So a plain \"correct\" also shows that
        // the kernel has no unreliable mark, since \"correct !\" does not end that way.
        EXPECT_TRUE(line.ends_with(row.result)) << line;
    }
    // The reasons follow the rows.
    for (const char* detail : {"pixel 1234 of 4099: 200 + 100 should be 255, got 44", "the processor has no AVX-512BW",
                               "SIGSEGV", "unreliable: spread 18% of the median (MAD)", "2 of 41 samples disturbed"})
        EXPECT_NE(table.find(detail), std::string::npos) << detail;
}

// The header gives the core's throughput beside its clock and, when the run
// was explained, the penalty and the model's processor; the Why section a
// row of figures a kernel explained, then its sentence.
TEST(ResultsTable, TheWhySectionAndTheMachineItStandsOn)
{
    lab::LabResults r = lab_test::FullResults();
    std::string table = lab::FormatTable(r);
    // The expected text spans a line break and the indent after it, so moving words in the header
    // or changing the width breaks this check even when the facts stay the same.
    EXPECT_NE(table.find("clock 3012 -> 2901 MHz\n  (drifted); throughput 4.88 -> 4.25 additions a cycle;"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("Branch miss: 17.5 cycles a miss: a branch on random bits against the same loop on"),
              std::string::npos);
    EXPECT_NE(table.find(";\n  model of the loops: znver4\n"), std::string::npos);
    const std::size_t why = table.find("\nWhy: ");
    ASSERT_NE(why, std::string::npos) << table;
    // Cut at the heading first, because Run Basic also has a row in the main table above, which
    // RowOf would return instead.
    const std::string row = RowOf(table.substr(why), "Run Basic");
    // Compared whole, so column widths and digits count too. The 0.38 is the sample's 0.375 memory
    // cycles a pixel at two decimals; the CSV test reads the same figure unrounded.
    EXPECT_EQ(row, "  Run Basic                 3.3      3.0     0.38      3.3      3.0  compute bound");
    EXPECT_NE(table.find("\nRun Basic: predicted 3.0 cycles an iteration (a chain of 3 dependent instructions), "
                         "measured 3.3: at\n    the compute bound\n"),
              std::string::npos)
        << table;

    EXPECT_NE(table.find("Mispredicted a pixel, estimated: the cycles above each kernel's quickest share at 17.5"),
              std::string::npos);
    // A share without an estimate shows a dash, not a zero. At 17.5 cycles a miss, 0.075 misses a
    // pixel stand for about 1.31 cycles above the kernel's quickest share.
    EXPECT_NE(RowOf(table.substr(table.find("Mispredicted a pixel")), "Run Basic").find("      -  0.075"),
              std::string::npos)
        << "none at 0%, 0.075 at 10%";

    // From here the data behind each of these parts is taken away, and the parts must go with it,
    // headings included, not stay as empty tables.
    for (lab::KernelResult& k : r.kernels)
        k.why.reset();
    for (lab::SaturationPoint& p : r.saturation)
        p.mispredictedPerPixel.reset();
    // Zero stands for a throughput that was not taken. Clearing the figure from before the run is
    // enough to drop the throughput from the header altogether.
    r.machine.throughputBefore = 0;
    r.machine.mispredictHow.clear();
    r.machine.modelProcessor.clear();
    table = lab::FormatTable(r);
    EXPECT_EQ(table.find("Why:"), std::string::npos);
    EXPECT_EQ(table.find("throughput"), std::string::npos) << "none taken before the run";
    EXPECT_EQ(table.find("Branch miss"), std::string::npos);
    EXPECT_EQ(table.find("Mispredicted a pixel"), std::string::npos);
}

TEST(ResultsTable, TheFastestIsMarkedAndTimesAreInMilliseconds)
{
    lab::LabResults r = lab_test::FullResults();
    // The interval reaches 0.04 below 1.04 and 0.06 above it. The wider side is printed, hence the
    // +- 0.06 expected below.
    r.kernels[1].vsFloor = lab::Ratio{1.04, 1.0, 1.1};
    const std::string table = lab::FormatTable(r);
    EXPECT_TRUE(table.find("\n* avx2 ") != std::string::npos) << table;
    EXPECT_NE(table.find("\navx2: 1.04x +- 0.06 the memory floor's time for the same bytes\n"), std::string::npos)
        << "the fastest against the floor";
    EXPECT_EQ(table.find("Run Basic: 20.50x"), std::string::npos) << "only the fastest and the threaded one";
    EXPECT_TRUE(RowOf(table, "Run Basic").starts_with("  ")) << "only the fastest is marked";
    EXPECT_NE(table.find("median ms"), std::string::npos);
    EXPECT_NE(table.find("GB/s"), std::string::npos);
    char median[32];
    // Summaries are in seconds and the table in milliseconds with four decimals. The spaces around
    // the number make the search match a whole cell, not the tail of a longer number.
    std::snprintf(median, sizeof median, " %.4f ", r.kernels[0].timing.summary.median * 1000);
    EXPECT_NE(RowOf(table, "Run Basic").find(median), std::string::npos) << RowOf(table, "Run Basic");
    EXPECT_NE(RowOf(table, "avx2").find("20.25x +- 0.50"), std::string::npos) << RowOf(table, "avx2");
}

// A ratio with the half-width of its interval, the wider side of it: in
// ASCII for the text table, with the window's signs for its table and charts.
TEST(ResultsTable, ARatioIsWrittenInAsciiOrWithTheWindowsSigns)
{
    // The cases have intervals of both shapes: 19.75 to 20.75 lies evenly about 20.25, while 0.9
    // to 1.1 about 1.04 reaches 0.14 down but only 0.06 up, so 0.14 is written.
    const struct {
        lab::Ratio ratio;
        lab::RatioSigns signs;
        const char* text;
    } cases[] = {
        {{20.25, 19.75, 20.75}, lab::RatioSigns::ascii, "20.25x +- 0.50"},
        {{20.25, 19.75, 20.75}, lab::RatioSigns::typographic, "20.25\u00d7 \u00b1 0.50"},
        {{1.04, 1.0, 1.1}, lab::RatioSigns::typographic, "1.04\u00d7 \u00b1 0.06"},
        {{1.04, 0.9, 1.1}, lab::RatioSigns::ascii, "1.04x +- 0.14"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lab::FormatRatio(c.ratio, c.signs), c.text);
    EXPECT_EQ(lab::FormatRatio({2, 1.5, 2.5}), "2.00x +- 0.50") << "ASCII unless asked";
}

TEST(ResultsTable, ItHasTheMachineTheWarningsAndTheCountersOrWhyNot)
{
    lab::LabResults r = lab_test::FullResults();
    // The sample holds both counter figures for avx2 and a note on why there are no counters. The
    // figures are dropped here so that the data agree with the note; the second half does the
    // reverse and empties the note.
    r.kernels[1].cyclesPerPixel = r.kernels[1].instructionsPerPixel = r.kernels[1].ipc = std::nullopt;
    r.kernels[1].branchMissesPerPixel = r.kernels[1].l1dMissesPerPixel = std::nullopt;
    std::string table = lab::FormatTable(r);
    for (const char* fact : {"Test Processor @ 3.10GHz", "pinned to cpu 3", "L1d 48 KiB", "L3 24 MiB",
                             "governor performance", "clock 3012 -> 2901 MHz", "RelWithDebInfo with sanitizer",
                             "warning: not pinned to a core: use --cpu N", "Counters: no hardware counters: virtual machine",
                             "512 x 256 pixels, 41 rounds"})
        EXPECT_NE(table.find(fact), std::string::npos) << fact << " is not in\n" << table;
    EXPECT_EQ(table.find("counters per pixel"), std::string::npos);

    r = lab_test::FullResults();
    r.countersNote.clear();
    table = lab::FormatTable(r);
    EXPECT_EQ(table.find("Counters:"), std::string::npos) << table;
    const std::size_t at = table.find("counters per pixel");
    ASSERT_NE(at, std::string::npos) << table;
    // The main table has a row for avx2 too, so the search starts at the counters' heading.
    const std::string row = RowOf(table.substr(at), "avx2");
    // The spaces keep a value from matching inside a longer number. The last one has none after
    // it, so it may also end the row.
    for (const char* value : {" 0.125 ", " 0.062 ", " 0.50 ", " 0.00010 ", " 0.01562"})
        EXPECT_NE(row.find(value), std::string::npos) << value << " not in " << row;
}

TEST(ResultsTable, SweepAndPlacementAppearWhenMeasured)
{
    lab::LabResults r = lab_test::FullResults();
    std::string table = lab::FormatTable(r);
    EXPECT_NE(table.find("1024x1024"), std::string::npos);
    EXPECT_NE(table.find("1.250x"), std::string::npos);
    EXPECT_NE(table.find("Saturation sweep"), std::string::npos);
    // All three lists have to be emptied: the search below for \"sweep\" would also find the
    // heading \"Saturation sweep\".
    r.sweep.clear();
    r.placement.clear();
    r.saturation.clear();
    table = lab::FormatTable(r);
    EXPECT_EQ(table.find("sweep"), std::string::npos);
    EXPECT_EQ(table.find("placement"), std::string::npos);
}

// The lines of a section: from the one that starts with `heading` to the
// first empty line after it.
std::vector<std::string> Section(const std::string& text, const std::string& heading)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    bool within = false;
    // The heading's own line is included, so callers count it among the lines. A heading that is
    // not found gives an empty list, which their size checks then catch.
    for (std::string line; std::getline(in, line);) {
        if (within && line.empty())
            break;  // a later section may start with the same heading
        within = within || line.starts_with(heading);
        if (within)
            lines.push_back(line);
    }
    return lines;
}

// The sweep's rows in the table and in Markdown name each point's input
// where the run has more than one, and only then.
TEST(ResultsTable, TheSweepShowsEachPointsInputWhereThereAreSeveral)
{
    // Both formatters have the same signature, so one loop serves them. The table has one line
    // above its first point; Markdown has two, the header and the alignment row.
    const struct {
        const char* what;
        std::string (*format)(const lab::LabResults&);
        const char* heading;  // the section's first line
        std::size_t header;   // the lines before the first point's
    } formats[] = {{"table", lab::FormatTable, "sweep kernel", 1}, {"markdown", lab::FormatMarkdown, "| kernel | ", 2}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.what);
        lab::LabResults r = lab_test::FullResults();
        ASSERT_EQ(r.inputs.size(), 2u);
        for (const bool several : {true, false}) {
            if (!several) {
                r.inputs.resize(1);
                // With one input left, the points of the other must go too, or the sweep would
                // still name an input the run no longer lists.
                std::erase_if(r.sweep, [](const lab::SweepPoint& p) { return p.input != "patterns"; });
            }
            const std::string text = f.format(r);
            // The Markdown heading \"| kernel | \" also opens earlier tables, so the text is first
            // cut at the word \"sweep\". If that word is missing, substr throws and the test
            // fails.
            std::vector<std::string> lines = Section(text.substr(text.find("sweep")), f.heading);
            ASSERT_EQ(lines.size(), f.header + r.sweep.size()) << text;
            EXPECT_EQ(lines.front().find("input") != std::string::npos, several) << lines.front();
            // Rows are matched to points by index, so this also holds the formatters to the order
            // of r.sweep.
            for (std::size_t i = 0; i < r.sweep.size(); ++i) {
                const lab::SweepPoint& p = r.sweep[i];
                const std::string& row = lines[f.header + i];
                const std::string side = std::to_string(p.side) + "x" + std::to_string(p.side);
                EXPECT_NE(row.find(p.kernel), std::string::npos) << row;
                EXPECT_NE(row.find(side), std::string::npos) << row;
                // The name of the input must be absent from the row when there is just one, not
                // merely left out of the header.
                EXPECT_EQ(row.find(p.input) != std::string::npos, several) << row;
            }
        }
    }
}

// Where an input costs a kernel more than its quickest at a size, the sweep
// has a column of those cycles a pixel and one of the mispredicted branches
// they stand for, "-" where there is no figure, within the table's width;
// then the compute roofs of the kernels the model predicted and the copy's
// memory roof. Without such costs, neither column.
TEST(ResultsTable, TheSweepGivesEachInputsCostAtEachSizeAndTheRoofs)
{
    lab::LabResults r = lab_test::FullResults();
    std::string table = lab::FormatTable(r);
    std::vector<std::string> lines = Section(table.substr(table.find("sweep")), "sweep kernel");
    ASSERT_EQ(lines.size(), 1 + r.sweep.size()) << table;
    EXPECT_TRUE(lines.front().ends_with(" +cyc/px miss/px")) << lines.front();
    const std::string basicRandom = "Run Basic            random        1024x1024";
    bool found = false;
    for (std::size_t i = 0; i < r.sweep.size(); ++i) {
        const lab::SweepPoint& p = r.sweep[i];
        const std::string& row = lines[1 + i];
        EXPECT_LE(row.size(), lab::kTableWidth - 1) << row;
        // Splitting at blanks breaks a name such as Run Basic into two cells, so the position from
        // the left differs between kernels. The two cost columns are therefore counted from the
        // end of the row.
        std::istringstream fields(row);
        std::vector<std::string> cells;
        for (std::string cell; fields >> cell;)
            cells.push_back(cell);
        ASSERT_GE(cells.size(), 2u) << row;
        // The dash and the missing figure must go together both ways: no dash where there is a
        // figure, and no number where there is none.
        EXPECT_EQ(cells[cells.size() - 2] == "-", !p.extraCyclesPerPixel) << row;
        EXPECT_EQ(cells.back() == "-", !p.mispredictedPerPixel) << row;
        if (row.starts_with(basicRandom)) {
            found = true;
            // 9.81 extra cycles a pixel at 17.5 cycles a miss make 9.81 / 17.5 = 0.561
            // mispredicted branches a pixel.
            EXPECT_TRUE(row.ends_with("     9.81   0.561")) << row;
        }
    }
    EXPECT_TRUE(found) << table;
    const std::string after = table.substr(table.find("sweep kernel"));
    // The roofs follow from the figures in brackets: 3 x 2957 MHz / 3.000 is 2957 MB/s, written as
    // 2.96 GB/s, and 3 x 2957 / 1.375 is about 6452 MB/s, written as 6.45. The 2957 MHz lies
    // between the clocks before and after the run, 3012 and 2901.
    for (const char* line : {"+cyc/px: cycles a pixel over the kernel's quickest input at that side; miss/px: those over the 17.5\n"
                             "  cycles of a mispredicted branch\n",
                             "\nRun Basic's compute roof: 2.96 GB/s (3 bytes a pixel x 2957 MHz / 3.000 predicted cycles a pixel)\n",
                             "\navx2-threads's compute roof: 6.45 GB/s (3 bytes a pixel x 2957 MHz / 1.375 predicted cycles a "
                             "pixel)\n",
                             "\ncopy's curve is the memory roof\n"})
        EXPECT_NE(after.find(line), std::string::npos) << line << " not in\n" << after;
    // The possessive matters: \"avx2's\" does not match the line of avx2-threads, which does have
    // a roof.
    EXPECT_EQ(after.find("avx2's compute roof"), std::string::npos) << "avx2 has no prediction";

    // A penalty of zero means it was not measured. The note under the sweep must then say so and
    // name the option, instead of giving a figure of cycles.
    r.machine.mispredictPenalty = 0;
    EXPECT_NE(lab::FormatTable(r).find("mispredicted branch, not measured (--why measures it)"), std::string::npos);
    // The columns go only when no point has a figure, so both values are cleared in the whole
    // sweep.
    for (lab::SweepPoint& p : r.sweep)
        p.extraCyclesPerPixel.reset(), p.mispredictedPerPixel.reset();
    table = lab::FormatTable(r);
    EXPECT_EQ(table.find("+cyc/px"), std::string::npos) << table;
    EXPECT_EQ(table.find("miss/px"), std::string::npos) << table;
}

// RFC 4180 fields of one line: quoted fields may hold commas and doubled quotes.
std::vector<std::string> CsvFields(const std::string& line)
{
    // Starts with one empty field, so the number of fields is the number of commas outside quotes
    // plus one, and an empty line gives one empty field. Callers split the text at line breaks
    // first, so a quoted field may not hold one.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Has to come before the test for a single quote, which would take the pair as an end and
        // a new start and lose the character. Thus \"3, \"\"odd\"\" one\" in quotes reads as 3,
        // \"odd\" one.
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

TEST(ResultsCsv, AHeaderAndOneRowOfTheSameWidthAKernel)
{
    lab::LabResults r = lab_test::FullResults();
    // The comma and the quotes force the field to be quoted and its quotes doubled. Written as it
    // stands, it would add a field and fail the width check below.
    r.kernels[4].detail = "pixel 3, \"odd\" one";
    const std::vector<std::string> lines = Lines(lab::FormatCsv(r));
    ASSERT_EQ(lines.size(), r.kernels.size() + 1);
    const std::vector<std::string> header = CsvFields(lines[0]);
    EXPECT_EQ(header[0], "name");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> fields = CsvFields(lines[i]);
        ASSERT_EQ(fields.size(), header.size()) << lines[i];
        EXPECT_EQ(fields[0], r.kernels[i - 1].name);
        // Looks a field up by its heading, so the checks do not depend on the order of columns.
        // The index found in the header fits the row because the two were just found to be equally
        // long; the name must be one the header has.
        auto column = [&](const char* name) {
            return fields[std::find(header.begin(), header.end(), name) - header.begin()];
        };
        EXPECT_EQ(column("status"), lab::StatusName(r.kernels[i - 1].status));
        EXPECT_EQ(column("processor"), "Test Processor @ 3.10GHz");
        EXPECT_EQ(column("pinned_cpu"), "3");
        if (r.kernels[i - 1].status == lab::KernelResult::Status::correct) {
            const double median = r.kernels[i - 1].timing.summary.median;
            // Twelve significant digits are off by at most 5e-12 of the value, so a tolerance of
            // 1e-11 of it allows for the rounding and little else.
            EXPECT_NEAR(std::stod(column("median_s")), median, median * 1e-11);
        }
    }
    const std::vector<std::string> header5 = CsvFields(lines[0]);
    EXPECT_EQ(CsvFields(lines[5])[std::find(header5.begin(), header5.end(), "detail") - header5.begin()],
              "pixel 3, \"odd\" one");
}

TEST(ResultsMarkdown, ATableWithTheSameColumnsInEveryRow)
{
    lab::LabResults r = lab_test::FullResults();
    // A bare bar inside a cell would start a new column, so it has to be written with a backslash
    // before it.
    r.kernels[4].detail = "a | b";
    const std::vector<std::string> lines = Lines(lab::FormatMarkdown(r));
    // Counts the bars that part columns, leaving out those after a backslash: \"| a | b |\" gives
    // 3, and \"| a \\| b |\" gives 2.
    auto cells = [](const std::string& line) {
        int n = 0;
        for (std::size_t i = 0; i < line.size(); ++i)
            n += line[i] == '|' && (i == 0 || line[i - 1] != '\\');
        return n;
    };
    // The kernels' table: the first run of rows.
    std::vector<std::string> rows;
    for (const std::string& line : lines)
        if (line.starts_with("|"))
            rows.push_back(line);
        else if (!rows.empty())
            break;
    ASSERT_EQ(rows.size(), r.kernels.size() + 2);  // header and alignment rows
    for (const std::string& row : rows)
        EXPECT_EQ(cells(row), cells(rows[0])) << row;
    // After the header and alignment rows, rows[3] is kernels[1], the fastest, which Markdown
    // shows in bold where the text table has a star.
    EXPECT_NE(rows[3].find("**avx2**"), std::string::npos) << rows[3];
    EXPECT_NE(lab::FormatMarkdown(r).find("Test Processor"), std::string::npos);
}

// The explanation of a kernel in the CSV's columns and the Markdown's table;
// a kernel not explained has its cells empty, and a run with none no columns.
TEST(ResultsCsv, TheExplanationHasColumnsOfItsOwnWhereThereIsOne)
{
    lab::LabResults r = lab_test::FullResults();
    std::vector<std::string> lines = Lines(lab::FormatCsv(r));
    const std::vector<std::string> header = CsvFields(lines[0]);
    const auto at = [&header](const char* name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    };
    // The lookup returns the header's size for a name it does not have, so this fails cleanly
    // before that index is used on a row.
    ASSERT_LT(at("why"), header.size());
    const std::vector<std::string> basic = CsvFields(lines[1]), avx2 = CsvFields(lines[2]);
    EXPECT_EQ(basic[at("why_verdict")], "compute_bound");
    // 3.3125, 3.0 and 0.375 are exact in binary and short in decimal, so they survive being
    // written as text and can be compared without a tolerance.
    EXPECT_DOUBLE_EQ(std::stod(basic[at("why_cycles_per_pixel")]), 3.3125);
    EXPECT_DOUBLE_EQ(std::stod(basic[at("why_predicted_cycles_per_iteration")]), 3.0);
    EXPECT_DOUBLE_EQ(std::stod(basic[at("why_memory_cycles_per_pixel")]), 0.375);
    EXPECT_EQ(basic[at("why")], r.kernels[0].why->words);
    EXPECT_EQ(avx2[at("why_verdict")], "");
    EXPECT_EQ(avx2[at("why")], "");

    const std::string markdown = lab::FormatMarkdown(r);
    EXPECT_NE(markdown.find("\n| Run Basic | 3.3 | 3.0 | 0.38 | 3.3 | 3.0 | compute bound |\n"), std::string::npos)
        << markdown;
    EXPECT_NE(markdown.find("\n- Run Basic: predicted 3.0 cycles an iteration"), std::string::npos);

    for (lab::KernelResult& k : r.kernels)
        k.why.reset();
    // The name of a column would match as well, so this shows that the headings are gone and not
    // only the cells.
    EXPECT_EQ(lab::FormatCsv(r).find("why"), std::string::npos);
    EXPECT_EQ(lab::FormatMarkdown(r).find("Why:"), std::string::npos);
}

// Each kernel's time on each input, the same figures in every form.
class PerInput : public testing::Test {
protected:
    lab::LabResults r = lab_test::FullResults();
    // A reference into r.kernels, so r must be declared before it, and a test must not replace or
    // resize that vector while it uses basic. Changes to the kernels through r show here too.
    const lab::KernelResult& basic = r.kernels[0];
    // The median as the tables print it, in milliseconds with four decimals, so that it can be
    // searched for as text.
    std::string Ms(const lab::InputTiming& t) const
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.4f", t.timing.summary.median * 1000);
        return buf;
    }
};

TEST_F(PerInput, TheTableHasARowAKernelWithItsMedianOnEachInput)
{
    const std::string table = lab::FormatTable(r);
    const std::size_t section = table.find("kernel on input");
    ASSERT_NE(section, std::string::npos) << table;
    const std::string rows = table.substr(section);
    // Cuts out the one row, from the name to the end of its line, so that a figure found in it
    // cannot come from another kernel.
    const std::string basicRow = rows.substr(rows.find("  Run Basic"), rows.find('\n', rows.find("  Run Basic")) - rows.find("  Run Basic"));
    EXPECT_NE(basicRow.find(Ms(basic.inputs[0])), std::string::npos) << basicRow;
    EXPECT_NE(basicRow.find(Ms(basic.inputs[1])), std::string::npos) << basicRow;
    char ratio[16];
    std::snprintf(ratio, sizeof ratio, "%.2fx", *basic.dataDependence);
    EXPECT_NE(basicRow.find(ratio), std::string::npos) << basicRow;
    const std::size_t mine = rows.find("  mine.so:sat_add");
    EXPECT_NE(rows.substr(mine, rows.find('\n', mine) - mine).find("WRONG"), std::string::npos);
    EXPECT_NE(table.find("Run Basic: data-dependent: random is 4.5x the patterns"), std::string::npos);
    EXPECT_NE(table.find("mine.so:sat_add is WRONG on random: pixel 7 of 131072"), std::string::npos);
    EXPECT_NE(table.find("random: random bytes, seed 5"), std::string::npos);
    // One input: said in words, with no section of one column.
    r.inputs.pop_back();
    // This empties basic.inputs as well, since basic refers to the same kernel. The CSV check
    // below therefore compares with the kernel's overall median, which is what the single input's
    // column holds.
    for (lab::KernelResult& k : r.kernels)
        k.inputs.clear();
    const std::string one = lab::FormatTable(r);
    EXPECT_EQ(one.find("kernel on input"), std::string::npos);
    EXPECT_NE(one.find("Input: patterns: the document's two test patterns"), std::string::npos) << one;
    const std::vector<std::string> lines = Lines(lab::FormatCsv(r));
    const std::vector<std::string> header = CsvFields(lines[0]);
    const std::size_t column = static_cast<std::size_t>(std::find(header.begin(), header.end(), "median_s_patterns") - header.begin());
    ASSERT_LT(column, header.size());
    EXPECT_NEAR(std::stod(CsvFields(lines[1])[column]), basic.timing.summary.median, basic.timing.summary.median * 1e-11);
}

TEST_F(PerInput, AKernelThatFailedIsListedOnEveryInputInTheWordsOfItsStatus)
{
    // The fixture's hung and crashed routines failed before any input was
    // checked: no cell of theirs has a time, and none may go missing.
    const struct {
        const char* kernel;
        const char* cell;
    } cases[] = {{"sleepy", "hung"}, {"crashy", "crashed"}, {"avx512bw", "skipped"}};
    const std::string table = lab::FormatTable(r);
    const std::string byInput = table.substr(table.find("kernel on input"));
    const std::string md = lab::FormatMarkdown(r);
    // The main Markdown table lists these kernels too, so the search starts at the header of the
    // table by input.
    const std::string mdByInput = md.substr(md.find("| kernel | patterns | random |"));
    const std::vector<std::string> csv = Lines(lab::FormatCsv(r));
    const std::vector<std::string> header = CsvFields(csv[0]);
    const auto column = [&header](const char* name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    };
    for (const auto& c : cases) {
        // The whole row is compared: two columns for the mark, the name padded to 20, two cells of
        // 10 aligned right and the ratio in 9, a dash as there are no times to divide.
        EXPECT_EQ(RowOf(byInput, c.kernel), Printf("  %-20s %10s %10s %9s", c.kernel, c.cell, c.cell, "-"))
            << c.kernel << " in\n" << byInput;
        EXPECT_NE(mdByInput.find(std::string("| ") + c.kernel + " | " + c.cell + " | " + c.cell + " | - |"),
                  std::string::npos)
            << c.kernel << " in\n" << mdByInput;
        // The comma after the name makes it match the whole first field, as the space does in
        // RowOf.
        const auto row = std::find_if(csv.begin(), csv.end(),
                                      [&](const std::string& line) { return line.starts_with(std::string(c.kernel) + ","); });
        ASSERT_NE(row, csv.end()) << c.kernel;
        const std::vector<std::string> fields = CsvFields(*row);
        // The word takes the place of the number, so a reader of these CSV columns must be ready
        // for text where a time is expected.
        EXPECT_EQ(fields[column("median_s_patterns")], c.cell) << c.kernel;
        EXPECT_EQ(fields[column("median_s_random")], c.cell) << c.kernel;
    }
    // Correct on the first input, wrong on the second: only the second says so.
    const std::string mine = RowOf(byInput, "mine.so:sat_add");
    EXPECT_EQ(mine, Printf("  %-20s %10s %10s %9s", "mine.so:sat_add", "-", "WRONG", "-")) << byInput;
}

TEST_F(PerInput, CsvHasAColumnAnInputAndMarkdownATableOfThem)
{
    const std::vector<std::string> lines = Lines(lab::FormatCsv(r));
    const std::vector<std::string> header = CsvFields(lines[0]);
    const auto at = [&header](const char* name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    };
    ASSERT_LT(at("median_s_random"), header.size());
    const std::vector<std::string> basicRow = CsvFields(lines[1]), wrongRow = CsvFields(lines[5]);
    const auto near = [](double v) { return v * 1e-11; };  // twelve digits written
    EXPECT_NEAR(std::stod(basicRow[at("median_s_patterns")]), basic.inputs[0].timing.summary.median,
                near(basic.inputs[0].timing.summary.median));
    EXPECT_NEAR(std::stod(basicRow[at("median_s_random")]), basic.inputs[1].timing.summary.median,
                near(basic.inputs[1].timing.summary.median));
    EXPECT_NEAR(std::stod(basicRow[at("data_dependence")]), *basic.dataDependence, near(*basic.dataDependence));
    EXPECT_EQ(wrongRow[at("median_s_random")], "WRONG");

    const std::string md = lab::FormatMarkdown(r);
    const std::size_t table = md.find("| kernel | patterns | random | slow/fast | note |");
    ASSERT_NE(table, std::string::npos) << md;
    const std::string row = "| Run Basic | " + Ms(basic.inputs[0]) + " | " + Ms(basic.inputs[1]) + " | ";
    // Searching from the table's position keeps a match in an earlier table from counting.
    EXPECT_NE(md.find(row, table), std::string::npos) << md.substr(table);
    EXPECT_NE(md.find("data-dependent: random is 4.5x the patterns |", table), std::string::npos);
}

// The sweep names a kernel's peak when the shares beside it are slow too,
// and not for one slow point among quick ones, which the machine made.
TEST(ResultsTable, TheSaturationSweepNamesBroadPeaksOnly)
{
    lab::LabResults r = lab_test::FullResults();
    r.saturation.clear();
    // The shares run from 0 to 100% in steps of 10, so index 5 is 50%. Its 4.4 ms has 4.0 and 3.9
    // beside it, a broad peak, and 4.4 / 0.9 gives the 4.9x over the time at 100%.
    const double asm_[] = {1, 1.6, 2.3, 3.1, 4.0, 4.4, 3.9, 3.0, 2.2, 1.5, 0.9};     // the carry branch
    // 2.2 ms at 10% stands between two points of 1 ms, so it must not be named although it is more
    // than twice the rest.
    const double blip[] = {1, 2.2, 1, 1.05, 1, 0.98, 1, 1, 1.02, 1, 1};              // one disturbed point
    // A peak at the end has a neighbour on one side only. The 1.4 ms at 90% is enough for the 1.8
    // ms at 100% to be named, at 1.8x the 1 ms at 0%.
    const double edge[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1.4, 1.8};                      // slowest at 100%
    const std::pair<const char*, const double*> kernels[] = {{"Run Asm", asm_}, {"threaded", blip}, {"edge", edge}};
    // The pointers carry no length, so each array must have the eleven values that the inner loop
    // reads. Each point is a summary of a single sample, turned from milliseconds into seconds.
    for (const auto& [name, ms] : kernels)
        for (int i = 0; i <= 10; ++i)
            r.saturation.push_back({name, i * 10, lab::Summarise({ms[i] * 1e-3}), std::nullopt});
    const std::string table = lab::FormatTable(r);
    EXPECT_NE(table.find("Run Asm: peaks at 50% saturating, 4.9x its time at 100%"), std::string::npos) << table;
    EXPECT_EQ(table.find("threaded: peaks"), std::string::npos) << table;
    EXPECT_NE(table.find("edge: peaks at 100% saturating, 1.8x its time at 0%"), std::string::npos) << table;
}

}  // namespace
