#include "lab/inspect/loop_model.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

#include "lab/common/child_process.h"
#include "lab/inspect/loop_model_read.h"

namespace lab {

namespace {

using Clock = std::chrono::steady_clock;

// The JSON read here is LLVM 19's; older versions wrote other shapes.
constexpr int kOldestLlvm = 19;
// What the analyser is given when it does not know the processor: LLVM's
// plain x86-64, scheduled as a Sandy Bridge.
constexpr const char* kFallbackProcessor = "x86-64";

bool IsBranch(const Instruction& i)
{
    return i.mnemonic[0] == 'j' || i.mnemonic == "call" || i.mnemonic.rfind("loop", 0) == 0;
}

// The target of a direct branch, whose operand Capstone prints as an
// address ("0x401000").
std::optional<std::uint64_t> Target(const Instruction& i)
{
    if (!IsBranch(i) || i.operands.rfind("0x", 0) != 0 || i.operands.find(' ') != std::string::npos)
        return std::nullopt;
    try {
        return std::stoull(i.operands, nullptr, 16);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The first line of what it said on standard error that says what is
// wrong, else its first line.
std::string FirstError(const std::string& err)
{
    std::istringstream lines(err);
    std::string line, first;
    while (std::getline(lines, line)) {
        if (first.empty())
            first = line;
        if (line.find("error") != std::string::npos)
            return line;
    }
    return first;
}

struct Version {
    std::string number;  // "19.1.7"
    int major = 0;
    std::string host;    // "znver5"
};

std::optional<Version> ReadVersion(const std::string& out)
{
    static const std::regex version(R"(LLVM version ((\d+)\.\d+[.\d]*))"), host(R"(Host CPU: *(\S+))");
    std::smatch m;
    if (!std::regex_search(out, m, version))
        return std::nullopt;
    Version v{m[1].str(), std::stoi(m[2].str()), ""};
    if (std::regex_search(out, m, host))
        v.host = m[1].str();
    return v;
}

std::string ReadCpuInfo()
{
    std::ifstream in("/proc/cpuinfo");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One run of the analyser within what is left of the time; empty when it
// ended well, else why it did not, in words.
std::string Run(const ModelOptions& o, const std::vector<std::string>& args, const std::string& input,
                Clock::time_point deadline, ChildResult& result)
{
    ChildRun run;
    run.argv = {o.program};
    run.argv.insert(run.argv.end(), args.begin(), args.end());
    run.input = input;
    run.limit = std::max(std::chrono::milliseconds(1),
                         std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
    result = RunChild(run);
    switch (result.ending) {
    case ChildResult::Ending::notStarted:
        return result.why + " (the package llvm-19 has it)";
    case ChildResult::Ending::signalled:
        return o.program + " crashed: it " + DescribeEnding(result);
    case ChildResult::Ending::timedOut:
        return o.program + " did not finish within " + std::to_string(o.limit.count()) + " ms and was killed";
    case ChildResult::Ending::tooMuch:
        return o.program + " printed more than a model of a loop can need and was killed";
    case ChildResult::Ending::exited:
        break;
    }
    if (result.code == 0)
        return "";
    if (result.err.find("Unknown command line argument '--json'") != std::string::npos)
        return o.program + " has no --json: LLVM " + std::to_string(kOldestLlvm) + " or later is needed";
    const std::string said = FirstError(result.err);
    return o.program + " " + DescribeEnding(result) + (said.empty() ? "" : ": " + said);
}

// The processor to model: the one asked for, this machine's as the analyser
// names it, or as /proc/cpuinfo tells it.
std::string Processor(const ModelOptions& o, const Version& v)
{
    if (!o.processor.empty())
        return o.processor;
    if (!v.host.empty() && v.host != "generic")
        return v.host;
    const std::string fromCpuInfo = ProcessorFromCpuInfo(ReadCpuInfo());
    return fromCpuInfo.empty() ? kFallbackProcessor : fromCpuInfo;
}

// The model run, again with the fallback when LLVM does not know the
// processor; empty, or why there is no model.
std::string RunModel(const ModelOptions& o, const std::string& assembly, std::size_t count,
                     Clock::time_point deadline, LoopModel& model, bool& refused)
{
    const std::string iterations = "-iterations=" + std::to_string(std::max(1, o.iterations));
    ChildResult r;
    std::string why =
        Run(o, {"--json", "-mtriple=x86_64-unknown-linux-gnu", "-mcpu=" + model.processor, iterations}, assembly,
            deadline, r);
    if (r.err.find("is not a recognized processor") != std::string::npos) {
        model.fallback = "LLVM " + model.version + " does not know the processor '" + model.processor +
                         "'; its plain " + kFallbackProcessor + " model was used";
        model.processor = kFallbackProcessor;
        why = Run(o, {"--json", "-mtriple=x86_64-unknown-linux-gnu", "-mcpu=" + model.processor, iterations},
                  assembly, deadline, r);
    }
    // It ran and said no: the loop's fault (an instruction it does not take), not its own.
    refused = r.ending == ChildResult::Ending::exited && r.code != 0 &&
              r.err.find("Unknown command line argument") == std::string::npos;
    if (!why.empty())
        return why;
    if (!mca::ReadJson(r.out, count, model))
        return model.why;
    if (model.fallback.empty() && model.model != model.processor)
        model.fallback = "LLVM " + model.version + " has no scheduling model of its own for " + model.processor +
                         " and uses its " + model.model + " model";
    if (!mca::LimitedByChain(model))
        return "";
    // The chain's instructions are in the bottleneck analysis of the text
    // view alone, which --json leaves out: a second run of the same loop.
    why = Run(o, {"--bottleneck-analysis", "-mtriple=x86_64-unknown-linux-gnu", "-mcpu=" + model.processor, iterations},
              assembly, deadline, r);
    if (why.empty())
        model.limit.chain = mca::CriticalSequence(r.out, count);
    return why;
}

bool HasUndecoded(const Disassembly& d)
{
    if (!d.loop)
        return false;
    for (std::size_t i = d.loop->first; i <= d.loop->last; ++i)
        if (d.instructions[i].mnemonic == ".byte")
            return true;
    return false;
}

// The loop's bytes decoded by LLVM's own decoder, as assembly the analyser
// takes: its lines, every direct branch to a label (the last, the backward
// jump, to the head); empty, with why, when they cannot be.
std::string DecodedByLlvm(const Disassembly& d, const ModelOptions& o, Clock::time_point deadline,
                          std::size_t& count, std::string& why)
{
    std::string hex;
    for (std::size_t i = d.loop->first; i <= d.loop->last; ++i) {
        std::istringstream bytes(d.instructions[i].bytes);
        for (std::string b; bytes >> b;)
            hex += "0x" + b + " ";
    }
    ModelOptions decoder = o;
    decoder.program = o.decoder;
    ChildResult r;
    why = Run(decoder, {"--disassemble", "-triple=x86_64-unknown-linux-gnu", "-output-asm-variant=1"}, hex + "\n",
              deadline, r);
    if (why.empty() && r.err.find("invalid instruction encoding") != std::string::npos)
        why = o.decoder + " does not know some of the loop's bytes either: " + FirstError(r.err);
    std::vector<std::string> lines;
    std::istringstream out(r.out);
    for (std::string line; why.empty() && std::getline(out, line);) {
        std::replace(line.begin(), line.end(), '\t', ' ');
        line.erase(0, line.find_first_not_of(' '));
        if (!line.empty() && line[0] != '.')
            lines.push_back(line);
    }
    if (!why.empty() || lines.empty()) {
        why = "the loop has bytes Capstone did not decode, and LLVM's decoder gave nothing for them" +
              (why.empty() ? std::string() : ": " + why);
        return "";
    }
    // "jae -36": a branch by its distance, which the analyser does not take.
    static const std::regex branch(R"(^((j|loop)\w*) +-?\d+$)");
    std::string text = ".intel_syntax noprefix\n.Lloop:\n";
    bool outside = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        if (std::regex_match(lines[i], m, branch)) {
            outside = outside || i + 1 < lines.size();
            lines[i] = m[1].str() + (i + 1 < lines.size() ? " .Lout" : " .Lloop");
        }
        text += lines[i] + "\n";
    }
    count = lines.size();
    return outside ? text + ".Lout:\n" : text;
}

}  // namespace

std::string LoopAssembly(const Disassembly& d, std::string& why)
{
    if (!d.loop) {
        why = d.error.empty() ? "the routine has no loop" : d.error;
        return "";
    }
    const HotLoop& loop = *d.loop;
    std::map<std::uint64_t, std::string> labels{{d.instructions[loop.first].address, ".Lloop"}};
    bool out = false;
    for (std::size_t i = loop.first; i <= loop.last; ++i) {
        const Instruction& in = d.instructions[i];
        if (in.mnemonic == ".byte") {
            why = "the loop has bytes that were not decoded (at 0x" + [&] {
                std::ostringstream a;
                a << std::hex << in.address;
                return a.str();
            }() + "), which the model cannot be given";
            return "";
        }
        if (const auto t = Target(in))
            for (std::size_t j = loop.first; j <= loop.last; ++j)
                if (d.instructions[j].address == *t && !labels.count(*t))
                    labels[*t] = ".L" + std::to_string(j - loop.first);
    }
    std::string text = ".intel_syntax noprefix\n";
    for (std::size_t i = loop.first; i <= loop.last; ++i) {
        const Instruction& in = d.instructions[i];
        if (const auto label = labels.find(in.address); label != labels.end())
            text += label->second + ":\n";
        text += in.mnemonic;
        if (const auto t = Target(in)) {
            const auto label = labels.find(*t);
            out = out || label == labels.end();
            text += " " + (label == labels.end() ? std::string(".Lout") : label->second);
        } else if (!in.operands.empty()) {
            text += " " + in.operands;
        }
        text += "\n";
    }
    if (out)  // after the loop, so that nothing after it is modelled with it
        text += ".Lout:\n";
    return text;
}

LoopModel ModelLoop(const Disassembly& d, const ModelOptions& options)
{
    LoopModel model;
    const Clock::time_point deadline = Clock::now() + options.limit;
    std::string assembly = LoopAssembly(d, model.why);
    std::size_t count = d.loop ? d.loop->last - d.loop->first + 1 : 0;
    if (assembly.empty() && HasUndecoded(d)) {
        assembly = DecodedByLlvm(d, options, deadline, count, model.why);
        model.decodedByLlvm = true;
    }
    if (assembly.empty())
        return model;
    model.why.clear();
    ChildResult r;
    model.analyserFailed = true;  // until it has run
    if (!options.versionText.empty()) {
        r.out = options.versionText;
    } else if (std::string why = Run(options, {"--version"}, "", deadline, r); !why.empty()) {
        model.why = why;
        return model;
    }
    model.versionText = r.out;
    const std::optional<Version> version = ReadVersion(r.out);
    if (!version) {
        model.why = options.program + " --version names no LLVM version";
        return model;
    }
    model.version = version->number;
    if (version->major < kOldestLlvm) {
        model.why = options.program + " is LLVM " + version->number + ", older than the " +
                    std::to_string(kOldestLlvm) + " whose output is read here";
        return model;
    }
    model.processor = Processor(options, *version);
    bool refused = false;
    if (std::string why = RunModel(options, assembly, count, deadline, model, refused); !why.empty()) {
        LoopModel failed;
        failed.why = why;
        failed.analyserFailed = !refused;
        failed.versionText = model.versionText;
        return failed;
    }
    model.analyserFailed = false;
    mca::ChooseLimit(model);
    return model;
}

std::string ProcessorFromCpuInfo(const std::string& cpuinfo)
{
    static const std::regex vendor(R"(vendor_id\s*:\s*(\S+))"), family(R"(cpu family\s*:\s*(\d+))"),
        model(R"(\nmodel\s*:\s*(\d+))");
    std::smatch v, f, m;
    if (!std::regex_search(cpuinfo, v, vendor) || v[1] != "AuthenticAMD" || !std::regex_search(cpuinfo, f, family) ||
        !std::regex_search(cpuinfo, m, model))
        return "";
    const int fam = std::stoi(f[1].str()), mod = std::stoi(m[1].str());
    // LLVM's own reading of the family and model (its Host.cpp), the Zen
    // families only.
    switch (fam) {
    case 0x17:
        return mod < 0x30 ? "znver1" : "znver2";
    case 0x19:
        return (mod >= 0x10 && mod < 0x20) || (mod >= 0x60 && mod < 0x80) || (mod >= 0xa0 && mod < 0xb0) ? "znver4"
                                                                                                       : "znver3";
    case 0x1a:
        return "znver5";
    default:
        return "";
    }
}

}  // namespace lab
