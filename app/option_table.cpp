/*
 * Describes the command line's options in one constant table, which ties the names and value form
 * of each to the action that carries it out, its short help and its manual text. OptionTable hands
 * out the rows as they stand, while ShownNames and Filled turn a row's names and raw text into
 * what a reader should see. Text meant for a reader has to pass through Filled first, because the
 * --repetitions row holds tokens where its default figures belong. The functions keep no state and
 * can be called in any order.
 */
#include "app/option_table.h"

#include <algorithm>
#include <string>

#include "app/option_actions.h"

namespace {

// The table. A row's man text is roff: "\-" a dash, .B bold, .I italic,
// .BI and .BR alternating the fonts.
constexpr OptionRow kOptions[] = {
    { {"FILE"}, "", OptionKind::operand, nullptr, "",
     "",
     "open FILE as a document (its contents are not used)",
     R"man(.I FILE
Open
.I FILE
as the only document.
A document has no contents of its own: the file's contents are not used.
If
.I FILE
cannot be opened, the program says why and exits with status 1 without
showing its window.)man"},
    { {"--"}, "", OptionKind::endOfOptions, nullptr, "",
     "",
     "take every word after it as a FILE, even one with a dash",
     R"man(.B \-\-
Take every word after it as a
.IR FILE ,
even one that starts with a dash.)man"},
    { {"-h", "--help"}, "", OptionKind::mode, SetHelp, "",
     "",
     "show this help and exit",
     R"man(.BR \-h ", " \-\-help
Show a summary of the options and exit.)man"},
    { {"-V", "--version"}, "", OptionKind::mode, SetVersion, "",
     "",
     "show the version, copyright and licence and exit",
     R"man(.BR \-V ", " \-\-version
Show the version, the copyright and the licence, and exit.)man"},
    { {"--bench"}, "", OptionKind::mode, SetBench, "",
     "The benchmark, a measurement lab: the four commands beside the lab's own\n"
         "routines (the loops unoptimised and optimised for x86-64-v3, vectorised by\n"
         "the compiler, SSE2, AVX2, AVX-512BW), the fastest over threads, and a plain copy\n"
         "as the memory floor; each checked before it is timed, in interleaved rounds.",
     "run the benchmark headless and print its table",
     R"man(.B \-\-bench
Run the measurement lab headless and print its table.
It times the four commands through the same handlers the toolbar uses, each
run's time read from the document's stopwatch, and beside them the lab's own
routines: the Basic and Optimise loops built unoptimised and optimised for
x86-64-v3, each in a file of its own; the Optimise loop vectorised by the
compiler; SSE2, AVX2 and AVX-512BW saturating adds, chosen from what the
processor offers (one it lacks is listed as skipped, with why); the fastest of
them split over threads; and the memory floor, a plain copy, on one thread and
on the threads.
Each routine is checked against the plain sum before it is timed, in a child
process for routines of the lab and your own; a wrong one is reported WRONG
with its first wrong pixel, one that crashes or hangs as such, and none of
them is timed.
The rounds run every routine once each, in a fresh random order, after a
warm-up until its times settle.
The table gives each routine's median, minimum, the half width of the
median's 95% interval, the median absolute deviation, GB/s and the ratio to
Run Basic with its interval; the processor, caches, clock, load, kernel and
build; and, where the kernel allows them, hardware counters per pixel, or one
line saying why they are absent.)man"},
    { {"--lab"}, "", OptionKind::mode, SetLab, "",
     "",
     "open the lab's window: choose the kernels, run, see the\n"
         "results as charts and a table, save, compare, export;\n"
         "the options below that make a request preset it",
     R"man(.B \-\-lab
Open the lab's window, Quorvex Lab: choose the routines to time by check
boxes (one this processor cannot run is greyed, with why), add a routine of
your own from a shared library, set the threads and repetitions, the sweep
and the placement, and run.
Its Inputs tab chooses what the routines add (the test patterns, random planes,
zeros, 255s, a share of saturating sums, two pictures of your own dropped on it
or chosen) and the saturation sweep, and shows the sum of the pictures after a
run; Run stays off, saying why, while the choice cannot run.
The lab measures on a thread of its own while the window shows its stage and
the routine being timed; Cancel (Esc) stops it and leaves the results shown
before.
The results are charts (the time per input and the saturation sweep among
them when the run has them; hovering a bar or a point shows its figures and
lights it up), a table to sort by any column and the machine they
were measured on; Tab goes from control to control, the arrow keys within the
table, Ctrl+Tab from chart to chart; the File menu opens and saves runs as JSON, compares the
run with a saved one, and exports the chart shown (PNG or SVG) and the table
(CSV or Markdown).
The tabs shown are numbered in order, and Alt with the number opens each;
the Help menu shows the lab's own help (F1) and its version (About Quorvex Lab).
Closing the window on results measured and not saved asks first (Save,
Discard, Cancel); the window keeps its size, dividers, tab and the folder of
each kind of file dialog for the next start.
The options of
.B \-\-bench
that make a request preset the window, by the same names
.RB ( "\-\-kernels run\-mmx"
ticks Run MMX); an unknown one ends the program with the line and status of
.BR \-\-bench .
It needs a display: without one the program says so and exits with status 1.)man"},
    { {"--repetitions"}, "N", OptionKind::valued, SetRepetitions, "option '--repetitions' needs a number",
     "",
     "timed rounds on each input (default {rounds:1} on one input,\n"
         "{rounds:2} on each of two, fewer on more)",
     R"man(.BI \-\-repetitions " N" "\fR, \fP\-\-repetitions=" N
Time
.I N
rounds on each input (the default is {rounds:1} on one input, {rounds:2} on each of two, and
48 shared out on more, at least 12).)man"},
    { {"--kernels"}, "LIST", OptionKind::valued, SetKernels, "",
     "",
     "time only these, by name, separated by commas\n"
         "(run-basic, run-optimise, run-asm, run-mmx, basic-O0, ...,\n"
         "avx2, threaded, copy, copy-threads; a wrong name lists them)",
     R"man(.BI \-\-kernels " LIST"
Time only the routines named in
.IR LIST ,
separated by commas: run-basic, run-optimise, run-asm, run-mmx, basic-O0,
optimise-O0, basic-O3-v3, optimise-O3-v3, optimise-vectorised, sse2, avx2,
avx512bw, threaded, copy, copy-threads.
A name that is not one of them is an error that lists them.)man"},
    { {"--kernel"}, "PATH.so[:SYMBOL]", OptionKind::valued, AddKernel, "",
     "",
     "time a routine of your own from a shared library\n"
         "(SYMBOL defaults to saturating_add); repeatable; always timed",
     R"man(.BI \-\-kernel " PATH" [: SYMBOL ]
Load the routine
.I SYMBOL
(by default saturating_add) of the shared library
.I PATH
and time it beside the others.
It has the C signature
.BR "void f(uint8_t *dst, const uint8_t *a, const uint8_t *b, size_t n)" .
May be given more than once.
The library is loaded, checked and timed in a process of its own, which
the program ends with everything it started: a routine that crashes, exits,
hangs or prints is reported with the samples it gave, and the run goes on.)man"},
    { {"--threads"}, "N", OptionKind::valued, SetThreads, "",
     "",
     "threads of the threaded kernel (default: one per core)",
     R"man(.BI \-\-threads " N"
The threads of the threaded routines (the default is one per core the
program may run on).)man"},
    { {"--processes"}, "N", OptionKind::valued, SetProcesses, "",
     "",
     "spread the rounds over N fresh worker processes (default 5)",
     R"man(.BI \-\-processes " N"
Spread the rounds over
.I N
fresh processes of the program, one after another, each with its own
planes, warm-up and rounds of every kernel, so that what moves from one
process to the next (where the planes and code land in memory, the clock, a
neighbour on the core) is in the interval; the processes are its unit. The
default is 5, or as many as the rounds when they are fewer. With 1, the
interval is of this one process's samples.)man"},
    { {"--cpu"}, "N", OptionKind::valued, SetCpu, "",
     "",
     "pin the run to processor N",
     R"man(.BI \-\-cpu " N"
Pin the run to processor
.IR N ;
without it the report warns that times are less steady.)man"},
    { {"--json", "--csv", "--markdown"}, "", OptionKind::flag, SetFormat, "",
     "",
     "print the results in that form instead",
     R"man(.BR \-\-json ", " \-\-csv ", " \-\-markdown
Print the results as JSON (its fields are documented in docs/bench-json.md),
CSV or Markdown instead of a table.)man"},
    { {"--samples"}, "", OptionKind::flag, SetSamples, "",
     "",
     "put every timed sample into the JSON",
     R"man(.B \-\-samples
Put every timed sample into the JSON.)man"},
    { {"--output"}, "FILE", OptionKind::valued, SetFile, "",
     "",
     "write the results to FILE instead of standard output",
     R"man(.BI \-\-output " FILE"
Write the results to
.I FILE
instead of standard output, whole or not at all.)man"},
    { {"--save"}, "FILE", OptionKind::valued, SetFile, "",
     "",
     "also save the run, samples included, as JSON for --compare",
     R"man(.BI \-\-save " FILE"
Also save the run, its samples included, as JSON for a later
.BR \-\-compare .)man"},
    { {"--compare"}, "FILE", OptionKind::valued, SetFile, "",
     "",
     "compare each kernel with a saved run",
     R"man(.BI \-\-compare " FILE"
Compare each routine with the run saved in
.IR FILE :
the ratio of the times with its interval, and faster, slower or the same by a
Mann\-Whitney U test at 95%.
A run saved on another processor, version or build is compared with a
warning.
Only a regular file of at most 128 MiB is read; one that is not a saved run,
or has a field that cannot be (a negative time, a number out of range), is
refused with a line that names the field, and status 1.
With
.BR \-\-lab ,
the file is read before the window opens.)man"},
    { {"--fail-above"}, "P", OptionKind::valued, SetFailAbove, "",
     "",
     "with --compare: exit with status 3 when a kernel is slower\n"
         "by more than P percent and the comparison calls it slower\n"
         "(p < 0.05); one beyond P that it calls \"same\" passes,\n"
         "with a line on standard error to give more rounds",
     R"man(.BI \-\-fail-above " P"
With
.BR \-\-compare :
end with status 3 when a routine is slower by more than
.I P
percent and the comparison calls it slower (the Mann\-Whitney test at
p < 0.05).
A routine whose median is beyond
.I P
but which the comparison calls "same", its rounds too few or too spread to
tell the difference from chance, passes, with a line on standard error that
says so and asks for more
.BR \-\-repetitions ;
with three rounds a side no difference can be called slower.)man"},
    { {"--sweep"}, "", OptionKind::flag, SetSweep, "",
     "",
     "also time square planes from 16 x 16 to 4096 x 4096",
     R"man(.B \-\-sweep
Also time square planes from 16 \(mu 16 to 4096 \(mu 4096 pixels, in GB/s, with
the cache level each size lives in.)man"},
    { {"--sizes"}, "LIST", OptionKind::valued, SetSizes, "",
     "",
     "the sweep's sides instead, in pixels (multiples of 8)",
     R"man(.BI \-\-sizes " LIST"
The sweep's sides instead, in pixels, separated by commas (multiples of 8).)man"},
    { {"--placement"}, "", OptionKind::flag, SetPlacement, "",
     "",
     "also time Run Asm's and Run MMX's loops at each byte\n"
         "offset within a 64-byte line",
     R"man(.B \-\-placement
Also time the loops of Run Asm and Run MMX started at each of the 64 byte
offsets within a 64-byte line.)man"},
    { {"--chart"}, "FILE", OptionKind::valued, SetChart, "",
     "",
     "also draw the run as a chart, FILE.svg or FILE.png: the\n"
         "sweep, the saturation sweep, the inputs or the times",
     R"man(.BI \-\-chart " FILE"
After the run, also draw it as a chart in
.IR FILE ,
SVG or PNG by its extension, without a display: with
.B \-\-sweep
the throughput against the working set, with
.B \-\-saturation\-sweep
the time
against the share of saturating sums, with more than one input named by
.B \-\-inputs
or
.B \-\-images
the time per input (the default two inputs keep the next chart), else each routine's median time with its interval and its
ratio to the memory floor, the floor drawn where that ratio puts it: the
copy's time scaled to the three planes of a sum (one line for one thread, one
for the copy over threads).
A chart that cannot be written (a folder, a missing folder, a file that may
not be written) is refused before the run, with status 1; one whose writing
fails after the run ends with status 1, the results still printed.)man"},
    { {"--chart-size"}, "WxH", OptionKind::valued, SetChartSize, "",
     "",
     "the chart's size in pixels (default 1200x700)",
     R"man(.BI \-\-chart\-size " W" x H
The chart's size in pixels (the default is 1200x700; each side from 200 to
10000).)man"},
    { {"--inputs"}, "LIST", OptionKind::valued, SetInputs, "",
     "",
     "what the kernels add, each timed: patterns, random, zeros,\n"
         "full (every sum saturates), saturate=P (P% of the sums do),\n"
         "images (default patterns,random)",
     R"man(.BI \-\-inputs " LIST"
What the kernels add, separated by commas; every kernel is checked and timed
on each:
.B patterns
(the document's two test patterns),
.B random
(seeded random bytes),
.B zeros,
.B full
(random pairs whose every sum exceeds 255),
.BI saturate= P
(random pairs of which exactly P percent of the sums exceed 255, at random
places; P a whole number from 0 to 100) and
.B images
(the two pictures of \-\-images).
The default is patterns,random. A kernel whose slowest input takes more than
1.5 times its fastest is marked data-dependent.)man"},
    { {"--images"}, "A B", OptionKind::pair, SetImages, "--images takes two pictures: --images A B",
     "",
     "two pictures (PNG, JPEG, BMP, PGM, ...) as the input images,\n"
         "made gray (BT.601) and scaled smooth to the planes' size",
     R"man(.BI \-\-images " A B"
Two pictures, in any format Qt reads (PNG, JPEG, BMP, PGM, ...), as the planes
of the input images (added to the inputs when not named there). Each is made
8-bit gray with the ITU-R BT.601 weights, round(0.299 R + 0.587 G + 0.114 B),
ignoring alpha, and scaled to the planes' size with smooth scaling unless it has
that size already. A picture that cannot be read, is empty, cut short, damaged,
or would take more than 256 MB to decode ends the run with status 1 and a line
that names the file and the reason.)man"},
    { {"--seed"}, "N", OptionKind::valued, SetSeed, "",
     "",
     "seed of the random planes and the rounds' order",
     R"man(.BI \-\-seed " N"
Seed of the random planes and of the order of the rounds; without it one is
chosen and reported.)man"},
    { {"--write-result"}, "FILE", OptionKind::valued, SetWriteResult, "",
     "",
     "write Run Basic's sum of the pictures (or of the first\n"
         "input) as FILE.png or FILE.pgm",
     R"man(.BI \-\-write\-result " FILE"
Write Run Basic's sum of the two pictures (of the first input without
\-\-images) as a gray picture, PNG or binary PGM by the name's ending.
A file that cannot be written is refused before the run, as for every output.)man"},
    { {"--saturation-sweep"}, "", OptionKind::flag, SetSaturationSweep, "",
     "",
     "also time each kernel where 0, 10, ... 100% of the sums\n"
         "saturate",
     R"man(.B \-\-saturation\-sweep
Also time each kernel on random planes in which 0, 10, ... 100 percent of the
sums saturate, with branch misses per pixel where the counters allow.)man"},
    { {"--why"}, "", OptionKind::flag, SetWhy, "",
     "",
     "also explain each kernel's time: its cycles a pixel against\n"
         "the model's prediction of its loop (llvm-mca-19) and the\n"
         "memory bound, and what its data costs in branch misses",
     R"man(.B \-\-why
Also explain each kernel's time: its cycles a pixel and an iteration of its
hot loop, at the clock the run measured, against the prediction of LLVM's
machine-code analyser
.RB ( llvm\-mca\-19 ,
run for each loop; the
.B QUORVEX_LLVM_MCA
variable names another program to run instead) and against the memory bound,
the plain copy's time for the same bytes; on each input, what the data costs
above the quickest, in mispredicted branches a pixel at the penalty the run
measures on this core. Without the analyser every other figure is still
given, with the reason.)man"},
};

}  // namespace

// Gives the rows in the order they are written above. The rows for FILE and for "--" have nullptr
// as their action, so a caller must look at the kind or the pointer before it calls one. A new
// option needs a row here and, if it does something to the state, an action with the shared
// signature declared in option_actions.h. Its kind must fit that action: valued for one that reads
// values[0], pair for one that reads two words.
std::span<const OptionRow> OptionTable()
{
    // The array lives at namespace scope, so the span and the string literals behind its rows stay
    // valid until the program ends, and a caller may keep them. The span takes its length from the
    // array, so adding a row means changing no count. Renaming an option can take more than its
    // row: SetFormat and SetFile compare the name with spellings of their own, and a renamed
    // --json would fall through to Markdown there.
    return kOptions;
}

// Joins a row's names for display, in the row's own order: the help row gives "-h, --help", the
// format row "--json, --csv, --markdown", and a row with a single name just that name. The value
// word is not included, so the row of --seed gives "--seed" and a caller that wants "--seed N" has
// to add the N itself.
std::string ShownNames(const OptionRow& row)
{
    std::string shown;
    for (std::string_view name : row.names) {
        // An empty name stands for no name. It is skipped before the separator is considered;
        // otherwise a row with an unused name would end in a stray comma.
        if (name.empty())
            continue;
        // The separator goes in front of every name but the first, and an empty result is what
        // marks the first. For the help row, the first pass finds shown empty and appends "-h";
        // the second finds text there and appends ", " and then "--help". This works because empty
        // names never get this far, so shown is empty only until one real name has been added.
        if (!shown.empty())
            shown += ", ";
        shown += name;
    }
    // Empty when the row has no name that is not empty.
    return shown;
}

// Puts the default numbers of rounds, for one input and for two, where a help or manual text holds
// {rounds:1} and {rounds:2}. The figures come from DefaultLabRounds at the time of the call, so
// these places in the texts follow that function when its result changes. A text without either
// token comes back as an unchanged copy. Any other word in braces, a {rounds:3} for example, stays
// as it is until it gets an entry in the array below.
std::string Filled(std::string_view text)
{
    // Each entry pairs a token with the figure that takes its place. The digit inside a token is
    // only part of its spelling: what makes {rounds:1} the figure for one input is the argument
    // passed beside it, so the two have to be kept in step. Both figures are worked out at every
    // call, even for a text that holds no token.
    const std::pair<std::string_view, int> figures[] = {{"{rounds:1}", lab::DefaultLabRounds(1)},
                                                       {"{rounds:2}", lab::DefaultLabRounds(2)}};
    // The rows' texts are string literals and cannot be edited in place, so the replacing is done
    // on a copy that the caller then owns.
    std::string filled(text);
    // Searches again from the start after each replacement, so a token used twice is filled twice.
    // It ends because a number contains no brace: each pass removes one token and cannot make a
    // new one. The position must be found anew, since a token and its figure differ in length. If
    // the figure were 30, "default {rounds:1} on" would have its 10-character token at position 8,
    // the 2 digits would replace it to give "default 30 on", and all that follows would move 8
    // places to the left.
    for (const auto& [token, figure] : figures)
        for (std::size_t at; (at = filled.find(token)) != std::string::npos;)
            filled.replace(at, token.size(), std::to_string(figure));
    // Roff marks and line breaks pass through untouched, so a manual text is still roff source at
    // this point. Figures typed straight into a text are left alone as well: the 200 and 10000 in
    // the manual text of --chart-size repeat kMinChartSide and kMaxChartSide from
    // option_actions.cpp, and have to be changed by hand together with them.
    return filled;
}
