// quorvex: the program's entry point.

#include <cstdio>

#include "app/benchmark.h"
#include "app/options.h"
#include "res/version.h"

namespace {

int RunBench(const Options& options)
{
    const BenchmarkReport report = RunBenchmark(options.repetitions);
    const std::string text = options.json ? FormatJson(report) : FormatTable(report);
    std::fputs(text.c_str(), stdout);
    return report.AllCorrect() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const Options options = ParseOptions(argc, argv);
    switch (options.mode) {
    case Options::Mode::error:
        std::fprintf(stderr, "quorvex: %s\nTry 'quorvex --help' for more information.\n",
                     options.error.c_str());
        return 2;
    case Options::Mode::help:
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    case Options::Mode::version:
        std::printf("Quorvex %s\n", kQuorvexVersion);
        return 0;
    case Options::Mode::bench:
        return RunBench(options);
    case Options::Mode::windows:
        break;
    }
    std::fputs("quorvex: this build has no windows yet; showing the benchmark instead.\n", stderr);
    return RunBench(options);
}
