// One real run of llvm-mca-19 on small known loops, where it is installed:
// properties that hold of any sound model of an x86-64 processor, not its
// figures, which change with LLVM's version and the processor.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lab/common/child_process.h"
#include "lab/inspect/disassembly.h"
#include "lab/inspect/loop_model.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// movq mm0, [rsi]; paddusb mm0, [rdx]; movq [rdi], mm0; add rsi, 8;
// add rdx, 8; add rdi, 8; dec rcx; jnz back; emms; ret
const Bytes kMmxLoop = {0x0f, 0x6f, 0x06, 0x0f, 0xdc, 0x02, 0x0f, 0x7f, 0x07, 0x48, 0x83, 0xc6, 0x08, 0x48, 0x83,
                        0xc2, 0x08, 0x48, 0x83, 0xc7, 0x08, 0x48, 0xff, 0xc9, 0x75, 0xe6, 0x0f, 0x77, 0xc3};

bool ModelInstalled()
{
    lab::ChildRun run;
    run.argv = {"llvm-mca-19", "--version"};
    return lab::RunChild(run).ending == lab::ChildResult::Ending::exited;
}

class RealModel : public testing::Test {
protected:
    void SetUp() override
    {
        if (!ModelInstalled())
            GTEST_SKIP() << "llvm-mca-19 is not installed (the package llvm-19 has it)";
        loop = lab::Disassemble(kMmxLoop.data(), kMmxLoop.size(), 0x401000);
        ASSERT_TRUE(loop.loop);
    }
    lab::Disassembly loop;
};

TEST_F(RealModel, PredictsTheMmxLoopOnThisMachine)
{
    const lab::LoopModel m = lab::ModelLoop(loop);
    ASSERT_EQ(m.why, "");
    EXPECT_FALSE(m.processor.empty());
    EXPECT_FALSE(m.model.empty());
    EXPECT_EQ(m.version.rfind("19.", 0), 0u) << m.version;
    // Eight instructions, three of them memory accesses, cannot go faster
    // than a cycle an iteration on any x86 of today, nor take a hundred.
    EXPECT_GE(m.cyclesPerIteration, 0.5);
    EXPECT_LE(m.cyclesPerIteration, 100);
    EXPECT_GE(m.cyclesPerIteration, m.blockThroughput * 0.99) << "the simulation meets every bound of the block";
    ASSERT_EQ(m.instructions.size(), loop.loop->last - loop.loop->first + 1);
    for (const lab::ModelledInstruction& i : m.instructions) {
        EXPECT_GE(i.latency, 0) << i.text;
        EXPECT_GT(i.throughput, 0) << i.text;
    }
    EXPECT_GT(m.instructions[1].latency, 1) << "paddusb with a load takes the load's latency too";
    EXPECT_NE(m.limit.kind, lab::LoopLimit::Kind::none);
    EXPECT_FALSE(m.limit.phrase.empty());
    EXPECT_LE(m.limit.cycles, m.cyclesPerIteration * 1.01);
}

// The processor asked for is the one modelled; one LLVM does not know falls
// back, and says so.
TEST_F(RealModel, ModelsTheProcessorAskedFor)
{
    struct Case {
        const char* asked;
        const char* processor;
        const char* model;
        bool fallback;
    } cases[] = {
        {"znver4", "znver4", "znver4", false},
        {"skylake", "skylake", "skylake", false},
        {"znver5", "znver5", "znver4", true},  // LLVM 19 schedules Zen 5 with its Zen 4 model
        {"quorvex-cpu", "x86-64", "sandybridge", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        lab::ModelOptions options;
        options.processor = c.asked;
        const lab::LoopModel m = lab::ModelLoop(loop, options);
        ASSERT_EQ(m.why, "");
        EXPECT_EQ(m.processor, c.processor);
        EXPECT_EQ(m.model, c.model);
        EXPECT_EQ(!m.fallback.empty(), c.fallback) << m.fallback;
    }
}

// A loop whose bytes Capstone did not all decode, as Debian 12's does not
// some of AVX-512: LLVM's decoder gives the model its instructions.
TEST_F(RealModel, DecodesWhatCapstoneDidNot)
{
    lab::Disassembly undecoded = loop;
    undecoded.instructions[loop.loop->first + 1].mnemonic = ".byte";
    const lab::LoopModel m = lab::ModelLoop(undecoded);
    ASSERT_EQ(m.why, "");
    EXPECT_TRUE(m.decodedByLlvm);
    ASSERT_EQ(m.instructions.size(), 8u);
    EXPECT_EQ(m.instructions[1].text, "paddusb mm0, qword ptr [rdx]");
}

// An instruction LLVM does not take: its first words of error, whole.
TEST_F(RealModel, PassesOnWhyItRejectsALoop)
{
    lab::Disassembly bad = loop;
    bad.instructions[loop.loop->first + 1].mnemonic = "quorvexop";
    const lab::LoopModel m = lab::ModelLoop(bad);
    EXPECT_NE(m.why.find("error: invalid instruction mnemonic 'quorvexop'"), std::string::npos) << m.why;
}

}  // namespace
