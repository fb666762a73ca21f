// The decoder lists what the bytes are and finds the loop a learner means,
// at the place in its line where it really is.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "lab/inspect/disassembly.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<std::string> Mnemonics(const lab::Disassembly& d)
{
    std::vector<std::string> out;
    for (const lab::Instruction& in : d.instructions)
        out.push_back(in.mnemonic);
    return out;
}

// Code copied to `offset` bytes after the start of a 64-byte-aligned buffer.
class PlacedCode {
public:
    PlacedCode(const Bytes& code, std::size_t offset)
        : m_buffer(static_cast<std::uint8_t*>(std::aligned_alloc(64, 256))), m_at(m_buffer + offset)
    {
        std::memset(m_buffer, 0xcc, 256);
        std::memcpy(m_at, code.data(), code.size());
    }
    ~PlacedCode() { std::free(m_buffer); }
    PlacedCode(const PlacedCode&) = delete;
    PlacedCode& operator=(const PlacedCode&) = delete;
    const std::uint8_t* at() const { return m_at; }

private:
    std::uint8_t* m_buffer;
    std::uint8_t* m_at;
};

// xor eax, eax; then the loop: add al, [rsi]; jnc +2; mov al, 0xff;
// inc rsi; dec rcx; jnz back; and ret.
const Bytes kByteLoop = {0x31, 0xc0, 0x02, 0x06, 0x73, 0x02, 0xb0, 0xff, 0x48, 0xff,
                         0xc6, 0x48, 0xff, 0xc9, 0x75, 0xf2, 0xc3};
constexpr std::size_t kHead = 2;  // the loop's first byte in kByteLoop

class LoopPlacement : public testing::TestWithParam<std::pair<int, const char*>> {};

TEST_P(LoopPlacement, IsFoundAtItsOffsetInItsLine)
{
    const auto [lineOffset, says] = GetParam();
    const PlacedCode code(kByteLoop, 64 + lineOffset - kHead);
    const lab::Disassembly d = lab::Disassemble(code.at(), kByteLoop.size());
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(Mnemonics(d), (std::vector<std::string>{"xor", "add", "jae", "mov", "inc", "dec", "jne", "ret"}));
    EXPECT_EQ(d.instructions[1].operands, "al, byte ptr [rsi]");
    EXPECT_EQ(d.instructions[1].bytes, "02 06");
    ASSERT_TRUE(d.loop);
    EXPECT_EQ(d.loop->first, 1u);
    EXPECT_EQ(d.loop->last, 6u);
    EXPECT_EQ(d.loop->start, reinterpret_cast<std::uintptr_t>(code.at()) + kHead);
    EXPECT_EQ(d.loop->lineOffset, lineOffset);
    EXPECT_NE(lab::DescribeLoop(d).find(says), std::string::npos) << lab::DescribeLoop(d);
}

INSTANTIATE_TEST_SUITE_P(Lab, LoopPlacement,
                         testing::Values(std::pair{0, "offset 0 in its 64-byte line (starts a line)"},
                                         std::pair{16, "offset 16 in its 64-byte line (the whole loop is in that line)"},
                                         std::pair{56, "offset 56 in its 64-byte line: the loop runs on into the next line"},
                                         std::pair{62, "offset 62 in its 64-byte line: the loop runs on into the next line"},
                                         std::pair{63, "offset 63 in its 64-byte line: the loop's first instruction straddles a line"}),
                         [](const auto& info) { return "Offset" + std::to_string(info.param.first); });

// Which loop of several is the hot one (and none where there is no loop).
struct LoopCase {
    const char* name;
    Bytes code;
    std::optional<std::pair<std::size_t, std::size_t>> loop;  // first and last instruction
};

class HotLoopRule : public testing::TestWithParam<LoopCase> {};

TEST_P(HotLoopRule, ChoosesTheLoopALearnerMeans)
{
    const LoopCase& c = GetParam();
    const lab::Disassembly d = lab::Disassemble(c.code.data(), c.code.size());
    ASSERT_EQ(d.error, "");
    if (!c.loop) {
        EXPECT_FALSE(d.loop);
        EXPECT_EQ(lab::DescribeLoop(d), "no loop in this routine");
        return;
    }
    ASSERT_TRUE(d.loop);
    EXPECT_EQ(d.loop->first, c.loop->first);
    EXPECT_EQ(d.loop->last, c.loop->second);
}

INSTANTIATE_TEST_SUITE_P(
    Lab, HotLoopRule,
    testing::Values(
        // mov ecx,4; outer: mov edx,8; inner: add al,[rsi]; dec edx; jnz inner; dec ecx; jnz outer; ret
        LoopCase{"InnerOfNested",
                 {0xb9, 0x04, 0, 0, 0, 0xba, 0x08, 0, 0, 0, 0x02, 0x06, 0xff, 0xca, 0x75, 0xfa, 0xff, 0xc9, 0x75, 0xf1, 0xc3},
                 std::pair<std::size_t, std::size_t>{2, 4}},
        // a byte loop, then a loop on xmm registers
        LoopCase{"VectorOverScalar",
                 {0x02, 0x06, 0x48, 0xff, 0xc6, 0x48, 0xff, 0xc9, 0x75, 0xf6, 0x48, 0x89, 0xd1, 0xf3, 0x0f, 0x6f, 0x06,
                  0x66, 0x0f, 0xdc, 0x07, 0x48, 0x83, 0xc6, 0x10, 0x48, 0xff, 0xc9, 0x75, 0xef, 0xc3},
                 std::pair<std::size_t, std::size_t>{5, 9}},
        // a loop around a call, then one without
        LoopCase{"NoCallOverCall",
                 {0xe8, 0xfb, 0xff, 0xff, 0xff, 0x48, 0xff, 0xc9, 0x75, 0xf6, 0x48, 0xff, 0xc0, 0x48, 0xff, 0xc9, 0x75,
                  0xf8, 0xc3},
                 std::pair<std::size_t, std::size_t>{3, 5}},
        // two jumps back to one head (a loop with a continue) are one loop
        // head: inc rax; jz head; dec rcx; jnz head; ret
        LoopCase{"OneHeadTwoJumps", {0x48, 0xff, 0xc0, 0x74, 0xfb, 0x48, 0xff, 0xc9, 0x75, 0xf6, 0xc3},
                 std::pair<std::size_t, std::size_t>{0, 3}},
        // test rcx,rcx; jz over; inc rax; over: ret
        LoopCase{"ForwardJumpOnly", {0x48, 0x85, 0xc9, 0x74, 0x03, 0x48, 0xff, 0xc0, 0xc3}, std::nullopt},
        // mov eax, 0; jnz into that mov's immediate; ret
        LoopCase{"JumpIntoAnInstruction", {0xb8, 0, 0, 0, 0, 0x75, 0xfa, 0xc3}, std::nullopt},
        // dec rcx; jnz to 11 bytes before the routine; ret
        LoopCase{"JumpBackOutOfTheRoutine", {0x48, 0xff, 0xc9, 0x75, 0xf0, 0xc3}, std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(Disassembly, ListsAByteThatIsNoInstructionAndGoesOn)
{
    const Bytes code = {0x06, 0x90, 0xc3};  // push es does not exist in 64-bit code
    const lab::Disassembly d = lab::Disassemble(code.data(), code.size());
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(Mnemonics(d), (std::vector<std::string>{".byte", "nop", "ret"}));
    EXPECT_EQ(d.instructions[1].address, reinterpret_cast<std::uintptr_t>(code.data()) + 1);
    EXPECT_EQ(d.undecoded, 1u);
}

TEST(Disassembly, SaysWhyWhenThereIsNothingToDecode)
{
    const lab::Disassembly d = lab::Disassemble(nullptr, 16);
    EXPECT_TRUE(d.instructions.empty());
    EXPECT_NE(d.error, "");
    EXPECT_EQ(lab::DescribeLoop(d), d.error);
}

TEST(Disassembly, ListingMarksTheLoopAndGivesEachLineItsOffset)
{
    const PlacedCode code(kByteLoop, 64 + 40 - kHead);
    const lab::Disassembly d = lab::Disassemble(code.at(), kByteLoop.size());
    std::istringstream listing(lab::FormatListing(d));
    std::string line;
    std::size_t i = 0;
    for (; std::getline(listing, line); ++i) {
        ASSERT_LT(i, d.instructions.size());
        const lab::Instruction& in = d.instructions[i];
        const bool inLoop = i >= 1 && i <= 6;
        EXPECT_EQ(line.substr(0, 2), inLoop ? "> " : "  ") << line;
        char expected[64];
        std::snprintf(expected, sizeof expected, "0x%012llx  +%02d  %s", static_cast<unsigned long long>(in.address),
                      static_cast<int>(in.address % 64), in.bytes.c_str());
        EXPECT_NE(line.find(expected), std::string::npos) << line;
        EXPECT_NE(line.find(in.mnemonic + (in.operands.empty() ? "" : " " + in.operands)), std::string::npos) << line;
    }
    EXPECT_EQ(i, d.instructions.size());
}

}  // namespace
