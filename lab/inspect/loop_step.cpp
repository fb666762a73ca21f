/*
 * Works out how far one pass of a routine's hot loop advances, from the text of its instructions.
 * StepOf goes through the loop once, collecting the registers that address memory and the
 * constants added to registers or memory operands, and only then sorts those moves into pointers,
 * counts and counters in memory. The first of these groups that is not empty goes to Agreed, which
 * gives a step when its members moved by the same size and otherwise a sentence listing the sizes.
 * Both collections name registers through Whole, without which an add to eax would not be matched
 * with an address using rax.
 */
#include "lab/inspect/loop_step.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

namespace lab {

namespace {

// "eax", "si", "r9d" and "r9b" are parts of rax, rsi and r9: a pointer moved
// through one of its parts moves all the same.
std::string Whole(const std::string& reg)
{
    static const std::map<std::string, std::string> parts = {
        {"eax", "rax"}, {"ax", "rax"}, {"al", "rax"}, {"ebx", "rbx"}, {"bx", "rbx"}, {"bl", "rbx"},
        {"ecx", "rcx"}, {"cx", "rcx"}, {"cl", "rcx"}, {"edx", "rdx"}, {"dx", "rdx"}, {"dl", "rdx"},
        {"esi", "rsi"}, {"si", "rsi"}, {"sil", "rsi"}, {"edi", "rdi"}, {"di", "rdi"}, {"dil", "rdi"},
        {"ebp", "rbp"}, {"bp", "rbp"}, {"bpl", "rbp"}, {"esp", "rsp"}, {"sp", "rsp"}, {"spl", "rsp"}};
    if (const auto it = parts.find(reg); it != parts.end())
        return it->second;
    if (reg.size() > 2 && reg[0] == 'r' && std::isdigit(static_cast<unsigned char>(reg[1]))) {
        // Starts after the "r" and stops at the first character that is no digit: "r10d" gives 3,
        // so "r10" is kept. For a plain "r10" it is npos and the whole name stays.
        const std::size_t digits = reg.find_first_not_of("0123456789", 1);
        return reg.substr(0, digits);  // r9d, r9w, r9b: r9
    }
    return reg;
}

std::string Trim(const std::string& s)
{
    // An operand of spaces alone has no first character to cut from, and gives an empty string.
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The general registers named inside an operand's brackets.
void AddressRegisters(const std::string& operands, std::set<std::string>& into)
{
    // From "qword ptr [rdx + rax*8 + 0x10]" this takes rdx and rax: the operators become spaces,
    // and words that start with a digit, the scale and the displacement, are passed over. Text
    // outside the brackets is not read.
    for (std::size_t open = operands.find('['); open != std::string::npos; open = operands.find('[', open + 1)) {
        const std::size_t close = operands.find(']', open);
        std::string inside = operands.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
        for (char& c : inside)
            if (c == '+' || c == '-' || c == '*')
                c = ' ';
        std::size_t at = 0;
        while (at < inside.size()) {
            const std::size_t start = inside.find_first_not_of(' ', at);
            if (start == std::string::npos)
                break;
            const std::size_t end = inside.find(' ', start);
            const std::string word = inside.substr(start, end - start);
            if (!word.empty() && std::isalpha(static_cast<unsigned char>(word[0])))
                into.insert(Whole(word));
            // At the last word `end` is npos, which is past any size and so ends the loop.
            at = end;
        }
    }
}

// Gives the number only when the whole text is one, in decimal or with 0x; a register or an
// expression gives nothing.
std::optional<std::int64_t> Immediate(const std::string& text)
{
    const std::string t = Trim(text);
    if (t.empty() || !(std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '-'))
        return std::nullopt;
    char* end = nullptr;
    const bool negative = t[0] == '-';
    // Read as unsigned, with the sign taken off by hand, because a signed read would clamp
    // 0xfffffffffffffff0 to the largest positive value instead of letting it become -16.
    const unsigned long long v = std::strtoull(t.c_str() + (negative ? 1 : 0), &end, 0);
    if (!end || *end != '\0')
        return std::nullopt;
    const auto value = static_cast<std::int64_t>(v);  // 0xfff...f0 is -16
    return negative ? -value : value;
}

// What an instruction adds to its first operand, when that is a constant.
struct Move {
    std::string target;  // a register's whole name, or the memory operand's text
    bool memory = false;
    std::int64_t by = 0;
};

// Reads "sub rcx, 8" as rcx by -8 and "inc rax" as rax by 1. Nothing is returned when the amount
// is not a constant, as in "add rax, rbx".
std::optional<Move> ConstantMove(const Instruction& in)
{
    const std::size_t comma = in.operands.find(',');
    const std::string first = Trim(in.operands.substr(0, comma));
    const std::string second = comma == std::string::npos ? "" : Trim(in.operands.substr(comma + 1));
    Move m;
    m.memory = first.find('[') != std::string::npos;
    // A memory operand is known by its text alone, so two moves of it are joined only when they
    // are written alike.
    m.target = m.memory ? first : Whole(first);
    if (in.mnemonic == "inc" || in.mnemonic == "dec") {
        m.by = in.mnemonic == "inc" ? 1 : -1;
        return m;
    }
    if (in.mnemonic == "add" || in.mnemonic == "sub") {
        const std::optional<std::int64_t> v = Immediate(second);
        if (!v)
            return std::nullopt;
        m.by = in.mnemonic == "add" ? *v : -*v;
        return m;
    }
    if (in.mnemonic == "lea" && !m.memory) {
        // lea r, [r + imm]: r moved by imm
        const std::string prefix = "[" + m.target + " + ";
        const std::size_t at = second.find('[');
        // The npos test comes first, so back() is not called on an empty operand. The base has to
        // be the target itself: "lea rax, [rbx + 8]" sets rax anew and moves nothing.
        if (at == std::string::npos || second.compare(at, prefix.size(), prefix) != 0 || second.back() != ']')
            return std::nullopt;
        // In "[rax + 0x40]", 12 characters less the prefix's 7 and the closing bracket leave the 4
        // of "0x40". An index register in that place is not a number and is turned down.
        const std::optional<std::int64_t> v =
            Immediate(second.substr(at + prefix.size(), second.size() - at - prefix.size() - 1));
        if (!v)
            return std::nullopt;
        m.by = *v;
        return m;
    }
    return std::nullopt;
}

// Three names come out as "rax, rdx and rsi", two as "rax and rdx".
std::string Names(const std::vector<std::string>& names)
{
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return out;
}

// The one step the moves agree on, or none with both steps said.
LoopStep Agreed(const std::vector<std::pair<std::string, std::int64_t>>& moves, const std::string& what)
{
    std::map<std::int64_t, std::vector<std::string>> bySize;
    // Grouped by size without direction, so a pointer going up 16 and one going down 16 agree on a
    // step of 16.
    for (const auto& [name, by] : moves)
        bySize[by < 0 ? -by : by].push_back(name);
    LoopStep step;
    if (bySize.size() == 1) {
        const auto& [bytes, names] = *bySize.begin();
        step.bytes = bytes;
        step.how = Names(names) + (names.size() > 1 ? " move " : " moves ") + std::to_string(bytes) +
                   (bytes == 1 ? " byte" : " bytes") + what;
        return step;
    }
    std::vector<std::string> each;
    for (const auto& [bytes, names] : bySize)
        each.push_back(Names(names) + " by " + std::to_string(bytes));
    // `bytes` stays unset here, and the sizes are listed from the smallest up: "no one step: rdx
    // by 8 and rax by 16". StepOf calls this only with at least one move.
    step.how = "no one step: " + Names(each);
    return step;
}

}  // namespace

LoopStep StepOf(const Disassembly& d)
{
    if (!d.loop)
        return {std::nullopt, "no loop in this routine"};
    std::set<std::string> addressing;
    std::vector<Move> moves;
    // `last` is itself part of the loop; the second test keeps the index inside the listing.
    for (std::size_t i = d.loop->first; i <= d.loop->last && i < d.instructions.size(); ++i) {
        const Instruction& in = d.instructions[i];
        // A register used only inside a lea therefore ends up among the counts, not the pointers.
        if (in.mnemonic != "lea")  // lea computes an address, it does not read one
            AddressRegisters(in.operands, addressing);
        if (const std::optional<Move> m = ConstantMove(in); m && m->by != 0) {
            // A pointer moved twice in one pass (a loop unrolled) moves by both.
            const auto same = std::find_if(moves.begin(), moves.end(), [&m](const Move& other) {
                return other.target == m->target && other.memory == m->memory;
            });
            // Two "add rax, 32" in one pass become a single move of 64.
            if (same != moves.end())
                same->by += m->by;
            else
                moves.push_back(*m);
        }
    }
    // Sorted only after the whole loop has been read, since a register may be moved before the
    // first instruction that addresses memory with it.
    std::vector<std::pair<std::string, std::int64_t>> pointers, counts, stored;
    for (const Move& m : moves) {
        // Moves that cancel out, such as 8 added and 8 taken away, leave the register where it was
        // and would otherwise show as a step of 0.
        if (m.by == 0)
            continue;
        if (m.memory)
            stored.emplace_back(m.target, m.by);
        else if (addressing.count(m.target))
            pointers.emplace_back(m.target, m.by);
        else
            counts.emplace_back(m.target, m.by);
    }
    // Pointers come first so that a trip counter going down by 1 beside a pointer moving 64 does
    // not count as a disagreement.
    if (!pointers.empty())
        return Agreed(pointers, " an iteration");
    if (!counts.empty())
        return Agreed(counts, " an iteration, a count the addresses are made from");
    if (!stored.empty())
        return Agreed(stored, " an iteration, a counter kept in memory");
    return {std::nullopt, "no pointer or count in the loop moves by a constant"};
}

}  // namespace lab
