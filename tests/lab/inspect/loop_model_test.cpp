// What the model of the processor predicts for a loop, read from what
// llvm-mca-19 printed (its real output, kept in data/, given by a stand-in
// program), every way a run of it can fail, and one real run where it is
// installed.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lab/inspect/disassembly.h"
#include "lab/inspect/loop_model.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using lab::LoopLimit;

// movq mm0, [rsi]; paddusb mm0, [rdx]; movq [rdi], mm0; add rsi, 8;
// add rdx, 8; add rdi, 8; dec rcx; jnz back; emms; ret
const Bytes kMmxLoop = {0x0f, 0x6f, 0x06, 0x0f, 0xdc, 0x02, 0x0f, 0x7f, 0x07, 0x48, 0x83, 0xc6, 0x08, 0x48, 0x83,
                        0xc2, 0x08, 0x48, 0x83, 0xc7, 0x08, 0x48, 0xff, 0xc9, 0x75, 0xe6, 0x0f, 0x77, 0xc3};
// mov al, [rsi]; add al, [rdx]; jnc +2; mov al, 0xff; mov [rdi], al;
// inc rsi; inc rdx; inc rdi; dec rcx; jnz back; ret
const Bytes kByteLoop = {0x8a, 0x06, 0x02, 0x02, 0x73, 0x02, 0xb0, 0xff, 0x88, 0x07, 0x48, 0xff, 0xc6,
                         0x48, 0xff, 0xc2, 0x48, 0xff, 0xc7, 0x48, 0xff, 0xc9, 0x75, 0xe8, 0xc3};

lab::Disassembly Decode(const Bytes& code)
{
    return lab::Disassemble(code.data(), code.size(), 0x401000);
}

std::string Read(const fs::path& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const fs::path kData = MCA_DATA_DIR;

// A stand-in for llvm-mca-19 in a folder of its own: a shell script that
// answers --version with the real tool's words, --json with one of its
// real outputs, and the text view with another, and notes its arguments and
// what it was given.
class LoopModel : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "quorvex-loop-model-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    // `json` and `text` are what it does for those runs (shell), `version`
    // for --version.
    lab::ModelOptions StandIn(const std::string& json, const std::string& text = "exit 0",
                              const std::string& version = "cat '" + (kData / "mca_version.txt").string() + "'")
    {
        const fs::path script = folder / "llvm-mca-19";
        std::ofstream(script) << "#!/bin/sh\n"
                              << "echo \"$*\" >> '" << (folder / "args").string() << "'\n"
                              << "case \" $* \" in\n"
                              << "*' --version '*) " << version << ";;\n"
                              << "*' --json '*) cat > '" << (folder / "given.s").string() << "'\n" << json << ";;\n"
                              << "*) " << text << ";;\n"
                              << "esac\n";
        fs::permissions(script, fs::perms::owner_all);
        lab::ModelOptions options;
        options.program = script.string();
        options.limit = 3000ms;
        return options;
    }
    static std::string Cat(const char* file) { return "cat '" + (kData / file).string() + "'"; }

    fs::path folder;
};

// The byte loop of Run Asm: llvm-mca found it held back by a chain through
// al (the partial writes of al merge with rax), far past what its
// resources and dispatch allow.
TEST_F(LoopModel, ReadsTheFiguresAndTheChainOfTheByteLoop)
{
    const lab::ModelOptions options = StandIn(Cat("mca_byte_loop.json"), Cat("mca_byte_loop.txt"));
    const lab::LoopModel m = lab::ModelLoop(Decode(kByteLoop), options);
    ASSERT_EQ(m.why, "");
    EXPECT_EQ(m.version, "19.1.7");
    EXPECT_EQ(m.processor, "znver5") << "this machine's processor as the tool names it";
    EXPECT_EQ(m.model, "znver4");
    EXPECT_EQ(m.fallback, "LLVM 19.1.7 has no scheduling model of its own for znver5 and uses its znver4 model");
    EXPECT_DOUBLE_EQ(m.cyclesPerIteration, 6.005);
    EXPECT_DOUBLE_EQ(m.blockThroughput, 2.25);
    EXPECT_EQ(m.iterations, 1000);
    EXPECT_EQ(m.limit.kind, LoopLimit::Kind::chain);
    EXPECT_EQ(m.limit.chain, (std::vector<std::size_t>{1, 3, 4, 6}));
    EXPECT_DOUBLE_EQ(m.limit.cycles, 6.005);
    EXPECT_EQ(m.limit.phrase, "a chain of 4 dependent instructions, 6.00 cycles");
    ASSERT_EQ(m.instructions.size(), 10u);
    EXPECT_EQ(m.instructions[2].text, "jae .L4");
    EXPECT_EQ(m.instructions[1].latency, 5);
    EXPECT_DOUBLE_EQ(m.instructions[1].throughput, 1.0 / 3);

    // What it was given and how: the loop alone, its branches to labels,
    // the processor and the iterations, the text view only for the chain.
    EXPECT_EQ(Read(folder / "given.s"), ".intel_syntax noprefix\n.Lloop:\nmov al, byte ptr [rsi]\n"
                                        "add al, byte ptr [rdx]\njae .L4\nmov al, 0xff\n.L4:\n"
                                        "mov byte ptr [rdi], al\ninc rsi\ninc rdx\ninc rdi\ndec rcx\njne .Lloop\n");
    EXPECT_EQ(Read(folder / "args"), "--version\n"
                                     "--json -mtriple=x86_64-unknown-linux-gnu -mcpu=znver5 -iterations=1000\n"
                                     "--bottleneck-analysis -mtriple=x86_64-unknown-linux-gnu -mcpu=znver5 "
                                     "-iterations=1000\n");
}

// The MMX loop: the two loads and the store share the two Zn4FP45 units,
// 1.5 cycles an iteration each, which the simulation meets; no second run.
TEST_F(LoopModel, ReadsThePortThatLimitsTheMmxLoopAndEachInstructionsUnits)
{
    lab::ModelOptions options = StandIn(Cat("mca_mmx_loop.json"), "exit 7");
    options.processor = "znver5";
    const lab::LoopModel m = lab::ModelLoop(Decode(kMmxLoop), options);
    ASSERT_EQ(m.why, "");
    EXPECT_DOUBLE_EQ(m.cyclesPerIteration, 1.511);
    EXPECT_DOUBLE_EQ(m.blockThroughput, 1.5);
    EXPECT_EQ(m.limit.kind, LoopLimit::Kind::resource);
    EXPECT_EQ(m.limit.resource.name, "Zn4FP45");
    EXPECT_EQ(m.limit.resource.units, 2);
    EXPECT_NEAR(m.limit.cycles, 1.5, 0.01);
    EXPECT_EQ(m.limit.phrase, "Zn4FP45 (2 units), busy 1.50 cycles an iteration");
    ASSERT_EQ(m.instructions.size(), 8u);
    const lab::ModelledInstruction& add = m.instructions[1];
    EXPECT_EQ(add.text, "paddusb mm0, qword ptr [rdx]");
    EXPECT_EQ(add.latency, 8);
    EXPECT_DOUBLE_EQ(add.throughput, 0.5);
    EXPECT_EQ(add.uops, 1);
    double fp45 = 0;
    for (const lab::ResourceUse& u : add.resources)
        if (u.name == "Zn4FP45")
            fp45 = u.cycles;
    EXPECT_NEAR(fp45, 1.0, 0.01) << "its load on the two units together";
    EXPECT_EQ(Read(folder / "args").find("--bottleneck"), std::string::npos);
}

// The limit among the three, from the figures alone.
TEST_F(LoopModel, NamesTheDispatchWidthWhenItIsTheBound)
{
    // The MMX loop's figures with 12 uops an iteration over a width of 6: 2
    // cycles, above the 1.5 of Zn4FP45; the simulation said 2.01.
    const std::string json = "sed -e 's/\"TotaluOps\": 8000/\"TotaluOps\": 12000/' -e "
                             "'s/\"TotalCycles\": 1511/\"TotalCycles\": 2010/' '" +
                             (kData / "mca_mmx_loop.json").string() + "'";
    const lab::LoopModel m = lab::ModelLoop(Decode(kMmxLoop), StandIn(json));
    ASSERT_EQ(m.why, "");
    EXPECT_EQ(m.limit.kind, LoopLimit::Kind::dispatch);
    EXPECT_DOUBLE_EQ(m.limit.cycles, 2.0);
    EXPECT_EQ(m.limit.phrase, "dispatching 12.00 uops an iteration, 6 a cycle");
}

// A processor LLVM does not know: the model run again with its plain x86-64.
TEST_F(LoopModel, FallsBackWhenLlvmDoesNotKnowTheProcessor)
{
    const std::string json = "case \"$*\" in *-mcpu=quorvex-cpu*) echo \"'quorvex-cpu' is not a recognized "
                             "processor for this target (ignoring processor)\" >&2; exit 1;; esac; " +
                             Cat("mca_mmx_loop.json");
    lab::ModelOptions options = StandIn(json);
    options.processor = "quorvex-cpu";
    const lab::LoopModel m = lab::ModelLoop(Decode(kMmxLoop), options);
    ASSERT_EQ(m.why, "");
    EXPECT_EQ(m.processor, "x86-64");
    EXPECT_EQ(m.fallback, "LLVM 19.1.7 does not know the processor 'quorvex-cpu'; its plain x86-64 model was used");
}

// Each way a run can fail, with its one reason; never a model.
TEST_F(LoopModel, SaysWhyThereIsNoModel)
{
    struct Case {
        const char* name;
        std::string json, version, why;
        bool exact = false;  // else `why` is the start of the reason
    } cases[] = {
        {"older LLVM", "", "echo 'LLVM version 14.0.6'", "llvm-mca-19 is LLVM 14.0.6, older than the 19", false},
        {"no --json", "echo \"llvm-mca-19: Unknown command line argument '--json'.\" >&2; exit 1", "",
         "llvm-mca-19 has no --json: LLVM 19 or later is needed", true},
        {"not llvm-mca", "", "echo 'some other program 2.0'", "llvm-mca-19 --version names no LLVM version", true},
        {"crashes", "kill -SEGV $$", "", "llvm-mca-19 crashed: it ended by signal 11 (Segmentation fault)", true},
        {"hangs", "exec sleep 30", "", "llvm-mca-19 did not finish within 300 ms and was killed", true},
        {"garbage", "echo 'Iterations: 100'", "", "the model's output is not its JSON", true},
        {"brackets", "head -c 100000 /dev/zero | tr '\\0' '['", "",
         "the model's output is not its JSON (nested too deep)", true},
        {"no regions", "echo '{\"TargetInfo\": {\"CPUName\": \"znver5\", \"Resources\": []}}'", "",
         "the model's JSON has no CodeRegions", true},
        {"no summary", "sed s/SummaryView/Summary/ '" + (kData / "mca_mmx_loop.json").string() + "'", "",
         "the model's JSON has no CodeRegions[0].SummaryView", true},
        {"other loop", Cat("mca_byte_loop.json"), "", "the model's JSON lists 10 instructions, not the loop's 8",
         true},
        {"rejects",
         "echo 'warning: found a call in the input assembly sequence' >&2; "
         "echo '<stdin>:4:1: error: invalid operand for instruction' >&2; echo 'paddusb mm0' >&2; exit 1",
         "", "llvm-mca-19 exited with status 1: <stdin>:4:1: error: invalid operand for instruction", true},
    };
    // Every reason but the loop's own refusal is the analyser's: no other loop would fare better.
    const std::string loopsFault = "rejects";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lab::ModelOptions options = c.version.empty() ? StandIn(c.json) : StandIn(c.json, "exit 0", c.version);
        options.program = "llvm-mca-19";  // found on PATH, as by default
        options.limit = 300ms;
        const std::string path = folder.string() + ":" + std::getenv("PATH");
        setenv("PATH", path.c_str(), 1);
        const lab::LoopModel m = lab::ModelLoop(Decode(kMmxLoop), options);
        setenv("PATH", path.substr(folder.string().size() + 1).c_str(), 1);
        if (c.exact) {
            EXPECT_EQ(m.why, c.why);
        } else {
            EXPECT_EQ(m.why.rfind(c.why, 0), 0u) << m.why;
        }
        EXPECT_TRUE(m.instructions.empty());
        EXPECT_EQ(m.limit.kind, LoopLimit::Kind::none);
        EXPECT_EQ(m.analyserFailed, c.name != loopsFault);
    }
}

TEST_F(LoopModel, SaysWhyWithoutRunningAnything)
{
    lab::Disassembly undecoded = Decode(kMmxLoop);
    undecoded.instructions[1].mnemonic = ".byte";
    lab::ModelOptions notThere;
    notThere.program = (folder / "llvm-mca-19").string();
    notThere.decoder = (folder / "llvm-mc-19").string();
    struct Case {
        const char* name;
        lab::Disassembly d;
        lab::ModelOptions options;
        std::string why;
        bool analyserFailed;  // the analyser's fault, not the loop's
    } cases[] = {
        {"no loop", Decode({0x31, 0xc0, 0xc3}), StandIn("exit 0"), "the routine has no loop", false},
        {"undecoded bytes, no decoder", undecoded, notThere,
         "the loop has bytes Capstone did not decode, and LLVM's decoder gave nothing for them: cannot run " +
             notThere.decoder + ": No such file or directory (the package llvm-19 has it)",
         false},
        {"program not found", Decode(kMmxLoop), notThere,
         "cannot run " + notThere.program + ": No such file or directory (the package llvm-19 has it)", true},
    };
    fs::remove(folder / "llvm-mca-19");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const lab::LoopModel m = lab::ModelLoop(c.d, c.options);
        EXPECT_EQ(m.why, c.why);
        EXPECT_EQ(m.analyserFailed, c.analyserFailed);
    }
    EXPECT_FALSE(fs::exists(folder / "args")) << "nothing was run";
    lab::ModelOptions onPath;
    onPath.program = "quorvex-no-such-llvm-mca";
    EXPECT_EQ(lab::ModelLoop(Decode(kMmxLoop), onPath).why,
              "no program 'quorvex-no-such-llvm-mca' on PATH (the package llvm-19 has it)");
    std::string why;
    EXPECT_EQ(lab::LoopAssembly(undecoded, why), "");
    EXPECT_EQ(why, "the loop has bytes that were not decoded (at 0x401003), which the model cannot be given");
}

// Bytes Capstone did not decode are decoded by LLVM's decoder (here a
// stand-in printing what llvm-mc-19 printed for them), its branch by
// distance pointed at the loop's head.
TEST_F(LoopModel, HasLlvmDecodeWhatCapstoneDidNot)
{
    lab::Disassembly undecoded = Decode(kMmxLoop);
    undecoded.instructions[1].mnemonic = ".byte";
    lab::ModelOptions options = StandIn(Cat("mca_mmx_loop.json"));
    options.decoder = (folder / "llvm-mc-19").string();
    std::ofstream(options.decoder) << "#!/bin/sh\necho \"$*\" > '" << (folder / "decoder-args").string()
                                   << "'\ncat > '" << (folder / "bytes").string() << "'\n"
                                   << Cat("mc_mmx_loop.txt") << "\n";
    fs::permissions(options.decoder, fs::perms::owner_all);
    const lab::LoopModel m = lab::ModelLoop(undecoded, options);
    ASSERT_EQ(m.why, "");
    EXPECT_TRUE(m.decodedByLlvm);
    EXPECT_EQ(m.instructions.size(), 8u);
    EXPECT_EQ(Read(folder / "decoder-args"), "--disassemble -triple=x86_64-unknown-linux-gnu -output-asm-variant=1\n");
    EXPECT_EQ(Read(folder / "bytes"), "0x0f 0x6f 0x06 0x0f 0xdc 0x02 0x0f 0x7f 0x07 0x48 0x83 0xc6 0x08 0x48 0x83 "
                                      "0xc2 0x08 0x48 0x83 0xc7 0x08 0x48 0xff 0xc9 0x75 0xe6 \n");
    EXPECT_EQ(Read(folder / "given.s"), ".intel_syntax noprefix\n.Lloop:\nmovq mm0, qword ptr [rsi]\n"
                                        "paddusb mm0, qword ptr [rdx]\nmovq qword ptr [rdi], mm0\nadd rsi, 8\n"
                                        "add rdx, 8\nadd rdi, 8\ndec rcx\njne .Lloop\n");

    // Bytes LLVM does not know either: what it said of them.
    std::ofstream(options.decoder) << "#!/bin/sh\nprintf '\\t.text\\n'\n"
                                   << "echo '<stdin>:1:1: warning: invalid instruction encoding' >&2\n";
    EXPECT_EQ(lab::ModelLoop(undecoded, options).why,
              "the loop has bytes Capstone did not decode, and LLVM's decoder gave nothing for them: " +
                  options.decoder + " does not know some of the loop's bytes either: "
                  "<stdin>:1:1: warning: invalid instruction encoding");
}

// A jump out of the loop goes to a label after it, so that nothing after the
// loop is modelled with it.
TEST(LoopAssembly, PointsEveryBranchAtALabel)
{
    // top: add al, [rsi]; jc out; inc rsi; dec rcx; jnz top; out: ret
    const Bytes code = {0x02, 0x06, 0x72, 0x07, 0x48, 0xff, 0xc6, 0x48, 0xff, 0xc9, 0x75, 0xf4, 0xc3};
    std::string why;
    EXPECT_EQ(lab::LoopAssembly(Decode(code), why),
              ".intel_syntax noprefix\n.Lloop:\nadd al, byte ptr [rsi]\njb .Lout\ninc rsi\ndec rcx\njne .Lloop\n"
              ".Lout:\n");
    EXPECT_EQ(why, "");
}

TEST(ProcessorFromCpuInfo, NamesTheZenFamilies)
{
    struct Case {
        const char* vendor;
        int family, model;
        const char* name;
    } cases[] = {
        {"AuthenticAMD", 23, 1, "znver1"},    {"AuthenticAMD", 23, 49, "znver2"},
        {"AuthenticAMD", 25, 1, "znver3"},    {"AuthenticAMD", 25, 17, "znver4"},
        {"AuthenticAMD", 25, 0x61, "znver4"}, {"AuthenticAMD", 25, 0x75, "znver4"},
        {"AuthenticAMD", 25, 0x50, "znver3"},
        {"AuthenticAMD", 26, 2, "znver5"},    {"AuthenticAMD", 21, 2, ""},
        {"GenuineIntel", 6, 85, ""},
    };
    for (const Case& c : cases) {
        const std::string text = "processor\t: 0\nvendor_id\t: " + std::string(c.vendor) + "\ncpu family\t: " +
                                 std::to_string(c.family) + "\nmodel\t\t: " + std::to_string(c.model) +
                                 "\nmodel name\t: AMD EPYC\n";
        EXPECT_EQ(lab::ProcessorFromCpuInfo(text), c.name) << c.vendor << " " << c.family << " " << c.model;
    }
    EXPECT_EQ(lab::ProcessorFromCpuInfo(""), "");
}

}  // namespace
