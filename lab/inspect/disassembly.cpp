/*
 * Decodes machine code into a listing, picks one hot loop from it and puts both into words.
 * Disassemble steps through the bytes with Capstone, keeping a Flow beside each instruction
 * because the printed text alone does not say which ones call or jump. FindHotLoop then pairs
 * backward jumps with their heads and ranks the innermost loops. FormatListing and DescribeLoop
 * work from the finished Disassembly alone, so they need neither Capstone nor the code bytes.
 */
#include "lab/inspect/disassembly.h"

#include <capstone/capstone.h>

#include <algorithm>
#include <cstdio>
#include <tuple>

namespace lab {

namespace {

std::string Hex(std::uint64_t v)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(v));
    return text;
}

std::string ByteText(const std::uint8_t* p, std::size_t n)
{
    std::string out;
    char two[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, i ? " %02x" : "%02x", p[i]);
        out += two;
    }
    return out;
}

// What the decoder needs beyond the text, to find the loops.
struct Flow {
    bool call = false;
    // Empty for a jump through a register or memory, whose destination the code bytes do not give.
    std::optional<std::uint64_t> jumpTarget;  // a direct jump's destination
};

// The widest registers an instruction names: 4 zmm, 3 ymm, 2 xmm, 1 MMX, 0 none.
int VectorWidth(const std::string& operands)
{
    // Searches the text for "mm" and judges by the character before it, so memory sizes count as
    // well as registers: "xmm0, ymmword ptr [rdi]" gives 3. A plain "mm0" counts as MMX only at
    // the start or after a space or comma.
    int widest = 0;
    for (std::size_t i = operands.find("mm"); i != std::string::npos; i = operands.find("mm", i + 2)) {
        const char before = i ? operands[i - 1] : ' ';
        const int width = before == 'z' ? 4 : before == 'y' ? 3 : before == 'x' ? 2 : (before == ' ' || before == ',') ? 1 : 0;
        widest = std::max(widest, width);
    }
    return widest;
}

// `flow` must run parallel to `ins`, and `ins` must be in rising address order for the binary
// search.
std::optional<HotLoop> FindHotLoop(const std::vector<Instruction>& ins, const std::vector<Flow>& flow)
{
    if (ins.empty())
        return std::nullopt;
    struct Candidate {
        std::size_t first, last;
    };
    std::vector<Candidate> loops;
    for (std::size_t j = 0; j < ins.size(); ++j) {
        const auto& target = flow[j].jumpTarget;
        // A jump to its own address passes this test and makes a loop of one instruction.
        if (!target || *target > ins[j].address)
            continue;
        // The range includes the jump itself, whose address is not below the target, so the search
        // cannot end past the last element and `head` can be dereferenced.
        const auto head = std::lower_bound(ins.begin(), ins.begin() + static_cast<std::ptrdiff_t>(j) + 1, *target,
                                           [](const Instruction& in, std::uint64_t a) { return in.address < a; });
        if (head->address != *target)
            continue;  // before the routine, or into the middle of an instruction: no loop head
        const auto f = static_cast<std::size_t>(head - ins.begin());
        // Several jumps back to one head are one loop, up to the last of them.
        auto same = std::find_if(loops.begin(), loops.end(), [f](const Candidate& c) { return c.first == f; });
        // `j` only rises, so overwriting `last` leaves the furthest jump back to this head.
        if (same == loops.end())
            loops.push_back({f, j});
        else
            same->last = j;
    }
    std::optional<HotLoop> best;
    std::tuple<bool, int, std::size_t> bestKey{};
    for (const Candidate& c : loops) {
        // A loop is dropped when another lies within its bounds: [2, 9] goes if [4, 6] exists.
        // Heads are unique after the merging above, so two loops cannot rule each other out. Loops
        // that merely overlap both stay.
        bool innermost = true;
        for (const Candidate& o : loops)
            if (&o != &c && o.first >= c.first && o.last <= c.last)
                innermost = false;
        if (!innermost)
            continue;
        bool call = false;
        int width = 0;
        for (std::size_t i = c.first; i <= c.last; ++i) {
            call = call || flow[i].call;
            width = std::max(width, VectorWidth(ins[i].operands));
        }
        // Greater is better: no call, wider registers, earlier.
        const std::tuple<bool, int, std::size_t> key{!call, width, ins.size() - c.first};
        if (!best || key > bestKey) {
            bestKey = key;
            const std::uint64_t start = ins[c.first].address;
            best = HotLoop{c.first, c.last, start, static_cast<int>(start % kCodeLineBytes)};
        }
    }
    return best;
}

}  // namespace

Disassembly Disassemble(const void* code, std::size_t size)
{
    return Disassemble(code, size, reinterpret_cast<std::uintptr_t>(code));
}

Disassembly Disassemble(const void* code, std::size_t size, std::uint64_t origin)
{
    Disassembly d;
    if (!code || size == 0) {
        d.error = "there is no code to decode";
        return d;
    }
#if defined(__x86_64__)
    const cs_arch arch = CS_ARCH_X86;
    const cs_mode mode = CS_MODE_64;
    const char* machine = "x86-64";
#elif defined(__i386__)
    const cs_arch arch = CS_ARCH_X86;
    const cs_mode mode = CS_MODE_32;
    const char* machine = "x86";
#elif defined(__aarch64__)
    const cs_arch arch = CS_ARCH_ARM64;
    const cs_mode mode = CS_MODE_ARM;
    const char* machine = "AArch64";
#else
    d.error = "Capstone is not set up for this processor in this build";
    return d;
#endif
#if defined(__x86_64__) || defined(__i386__) || defined(__aarch64__)
    csh handle = 0;
    if (const cs_err err = cs_open(arch, mode, &handle); err != CS_ERR_OK) {
        d.error = std::string("Capstone cannot decode ") + machine + ": " + cs_strerror(err);
        return d;
    }
    // This has to come before cs_malloc, which allocates the detail record only when the option is
    // on, and the loop below reads `insn->detail`.
    cs_option(handle, CS_OPT_DETAIL, CS_OPT_ON);  // the groups and operands that tell jumps and calls
    cs_insn* insn = cs_malloc(handle);
    if (!insn) {
        // The error is read while the handle is still open, since cs_errno needs it.
        d.error = std::string("Capstone cannot decode ") + machine + ": " + cs_strerror(cs_errno(handle));
        cs_close(&handle);
        return d;
    }
    std::vector<Flow> flow;
    const auto* base = static_cast<const std::uint8_t*>(code);
    const std::uint8_t* p = base;
    std::size_t left = size;
    std::uint64_t address = origin;
    while (left > 0) {
        const std::uint8_t* at = p;
        // On success Capstone advances `p`, `left` and `address` itself. On failure it leaves them
        // alone, so this branch steps one byte by hand, without which the loop would never end. It
        // also pushes an empty Flow to keep the two vectors in step.
        if (!cs_disasm_iter(handle, &p, &left, &address, insn)) {
            d.instructions.push_back({address, 1, ByteText(at, 1), ".byte", Hex(*at)});
            flow.push_back({});
            ++d.undecoded;
            ++p;
            --left;
            ++address;
            continue;
        }
        d.instructions.push_back({insn->address, insn->size, ByteText(insn->bytes, insn->size), insn->mnemonic, insn->op_str});
        Flow f;
        f.call = cs_insn_group(handle, insn, CS_GRP_CALL);
#if defined(__x86_64__) || defined(__i386__)
        // Capstone gives a direct jump's immediate as an absolute address counted from `origin`,
        // so it compares directly with the instruction addresses.
        if (cs_insn_group(handle, insn, CS_GRP_JUMP) && insn->detail->x86.op_count == 1
            && insn->detail->x86.operands[0].type == X86_OP_IMM)
            f.jumpTarget = static_cast<std::uint64_t>(insn->detail->x86.operands[0].imm);
#else
        // The destination is the last operand here, because a compare- or test-and-branch names
        // its register, and perhaps a bit number, first.
        if (cs_insn_group(handle, insn, CS_GRP_JUMP) && insn->detail->arm64.op_count >= 1) {
            const cs_arm64_op& last = insn->detail->arm64.operands[insn->detail->arm64.op_count - 1];
            if (last.type == ARM64_OP_IMM)
                f.jumpTarget = static_cast<std::uint64_t>(last.imm);
        }
#endif
        flow.push_back(f);
    }
    cs_free(insn, 1);
    cs_close(&handle);
    d.loop = FindHotLoop(d.instructions, flow);
#endif
    return d;
}

std::string FormatListing(const Disassembly& d)
{
    std::string out;
    char line[96];
    for (std::size_t i = 0; i < d.instructions.size(); ++i) {
        const Instruction& in = d.instructions[i];
        const bool inLoop = d.loop && i >= d.loop->first && i <= d.loop->last;
        // Only this fixed-form prefix goes through the buffer. Bytes and operands are appended to
        // the string, so their length is not bound by it.
        std::snprintf(line, sizeof line, "%s0x%012llx  +%02d  ", inLoop ? "> " : "  ",
                      static_cast<unsigned long long>(in.address), static_cast<int>(in.address % kCodeLineBytes));
        out += line;
        std::string bytes = in.bytes;
        // n bytes print as 3n - 1 characters, so 11 bytes (32) still fit the column. Longer text
        // is left whole and pushes the mnemonic right, as resizing it would cut bytes off.
        if (bytes.size() < 33)
            bytes.resize(33, ' ');
        out += bytes + " " + in.mnemonic;
        if (!in.operands.empty())
            out += " " + in.operands;
        out += '\n';
    }
    return out;
}

std::string DescribeLoop(const Disassembly& d)
{
    // A failed decode has no loop either, so the error must be tested first to be reported.
    if (!d.error.empty())
        return d.error;
    if (!d.loop)
        return "no loop in this routine";
    const HotLoop& l = *d.loop;
    const Instruction& first = d.instructions[l.first];
    const Instruction& last = d.instructions[l.last];
    // Counted to the end of the closing jump. A loop at 0x401030 whose 2-byte jump is at 0x40104e
    // has 32 bytes; its offset is 48, and 48 + 32 = 80 is over 64, so it runs on into the next
    // line.
    const std::uint64_t bytes = last.address + last.size - l.start;
    std::string text = "loop at " + Hex(l.start) + ", offset " + std::to_string(l.lineOffset) + " in its 64-byte line";
    // The order matters. Offset 0 is reported as starting a line even for a loop longer than 64
    // bytes, and a straddling first instruction also satisfies the run-on test, so it is checked
    // before that.
    if (l.lineOffset == 0)
        text += " (starts a line)";
    else if (l.lineOffset + first.size > kCodeLineBytes)
        text += ": the loop's first instruction straddles a line";
    else if (l.lineOffset + bytes > kCodeLineBytes)
        text += ": the loop runs on into the next line";
    else
        text += " (the whole loop is in that line)";
    return text + ", " + std::to_string(l.last - l.first + 1) + " instructions, " + std::to_string(bytes) + " bytes";
}

}  // namespace lab
