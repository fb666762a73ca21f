// The hot loop's step read from its code: the pointers' constant step, a
// count's, a counter kept in memory, and none where the code does not say.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lab/inspect/disassembly.h"
#include "lab/inspect/loop_step.h"

namespace {

struct StepCase {
    const char* name;
    std::vector<std::uint8_t> code;
    std::optional<std::int64_t> bytes;
    const char* how;
};

class LoopStepRule : public testing::TestWithParam<StepCase> {};

TEST_P(LoopStepRule, IsReadFromTheLoopsCode)
{
    const StepCase& c = GetParam();
    const lab::Disassembly d = lab::Disassemble(c.code.data(), c.code.size());
    ASSERT_EQ(d.error, "");
    const lab::LoopStep step = lab::StepOf(d);
    EXPECT_EQ(step.bytes, c.bytes);
    EXPECT_EQ(step.how, c.how);
}

INSTANTIATE_TEST_SUITE_P(
    Lab, LoopStepRule,
    testing::Values(
        // movq mm0,[rsi]; paddusb mm0,[rdi]; movq [rdi],mm0; add rsi,8; add rdi,8; dec rdx; jne; ret:
        // the count of groups moves by one, the pointers by eight
        StepCase{"PointersOverACount",
                 {0x0f, 0x6f, 0x06, 0x0f, 0xdc, 0x07, 0x0f, 0x7f, 0x07, 0x48, 0x83, 0xc6, 0x08, 0x48, 0x83, 0xc7, 0x08,
                  0x48, 0xff, 0xca, 0x75, 0xea, 0xc3},
                 8, "rsi and rdi move 8 bytes an iteration"},
        // three ymm moves at [reg + rax - 0x40]; lea rax,[rax+0x40]; cmp rax,rcx; jb; ret: an index, unrolled twice
        StepCase{"AnIndexMovedByLea",
                 {0xc5, 0xfe, 0x6f, 0x44, 0x06, 0xc0, 0xc5, 0xfd, 0xdc, 0x44, 0x02, 0xc0, 0xc5, 0xfe, 0x7f, 0x44, 0x07,
                  0xc0, 0x48, 0x8d, 0x40, 0x40, 0x48, 0x39, 0xc8, 0x72, 0xe5, 0xc3},
                 64, "rax moves 64 bytes an iteration"},
        // movdqu xmm0,[rsi+rcx]; movdqu [rdi+rcx],xmm0; sub rcx,16; jae; ret: counting down
        StepCase{"AnIndexCountingDown",
                 {0xf3, 0x0f, 0x6f, 0x04, 0x0e, 0xf3, 0x0f, 0x7f, 0x04, 0x0f, 0x48, 0x83, 0xe9, 0x10, 0x73, 0xf0, 0xc3},
                 16, "rcx moves 16 bytes an iteration"},
        // imul eax,r9d; add eax,ecx; movzx esi,[rsi+rax]; add ecx,1; cmp r10d,ecx; jg; ret:
        // the address is made from a count of pixels
        StepCase{"ACountTheAddressIsMadeFrom",
                 {0x41, 0x0f, 0xaf, 0xc1, 0x01, 0xc8, 0x0f, 0xb6, 0x34, 0x06, 0x83, 0xc1, 0x01, 0x41, 0x39, 0xca, 0x7f,
                  0xee, 0xc3},
                 1, "rcx moves 1 byte an iteration, a count the addresses are made from"},
        // mov rax,[rbp-8]; movzx eax,[rsi+rax]; add qword ptr [rbp-8],1; cmp rax,rcx; jb; ret
        StepCase{"ACounterKeptInMemory",
                 {0x48, 0x8b, 0x45, 0xf8, 0x0f, 0xb6, 0x04, 0x06, 0x48, 0x83, 0x45, 0xf8, 0x01, 0x48, 0x39, 0xc8, 0x72,
                  0xee, 0xc3},
                 1, "qword ptr [rbp - 8] moves 1 byte an iteration, a counter kept in memory"},
        // movdqu xmm0,[rsi]; movdqu [rdi],xmm0; add rsi,16; add rdi,32; dec rdx; jne; ret
        StepCase{"PointersThatDisagree",
                 {0xf3, 0x0f, 0x6f, 0x06, 0xf3, 0x0f, 0x7f, 0x07, 0x48, 0x83, 0xc6, 0x10, 0x48, 0x83, 0xc7, 0x20, 0x48,
                  0xff, 0xca, 0x75, 0xeb, 0xc3},
                 std::nullopt, "no one step: rsi by 16 and rdi by 32"},
        // movdqu xmm0,[rsi]; add rsi,16; movdqu xmm1,[rsi]; add rsi,16; dec rdx; jne; ret: unrolled, 32 a pass
        StepCase{"APointerMovedTwiceAPass",
                 {0xf3, 0x0f, 0x6f, 0x06, 0x48, 0x83, 0xc6, 0x10, 0xf3, 0x0f, 0x6f, 0x0e, 0x48, 0x83, 0xc6, 0x10, 0x48,
                  0xff, 0xca, 0x75, 0xeb, 0xc3},
                 32, "rsi moves 32 bytes an iteration"},
        // mov rsi,[rsi]; test rsi,rsi; jne; ret: a list walked, no constant step
        StepCase{"NoConstantStep", {0x48, 0x8b, 0x36, 0x48, 0x85, 0xf6, 0x75, 0xf8, 0xc3}, std::nullopt,
                 "no pointer or count in the loop moves by a constant"},
        // test rcx,rcx; jz over; inc rax; over: ret
        StepCase{"NoLoop", {0x48, 0x85, 0xc9, 0x74, 0x03, 0x48, 0xff, 0xc0, 0xc3}, std::nullopt,
                 "no loop in this routine"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
