// A routine of this process is found by any address within it, in the
// program (its own symbols, loaded anywhere) and in a shared library.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "lab/inspect/disassembly.h"
#include "lab/inspect/routine.h"
#include "lab/kernels/kernel.h"
#include "lab/kernels/placed_loops.h"

namespace {

// Not exported: only the program's full symbol table knows it.
[[gnu::noinline]] int LocalRoutine(int x)
{
    asm volatile("" : "+r"(x));
    return x * 3 + 1;
}

TEST(RoutineAt, FindsAProgramsOwnRoutineFromAnyAddressInIt)
{
    const auto* entry = reinterpret_cast<const std::uint8_t*>(&LocalRoutine);
    const std::optional<lab::Routine> r = lab::RoutineAt(entry);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->start, entry);
    EXPECT_GT(r->size, 2u);
    EXPECT_NE(r->name.find("LocalRoutine(int)"), std::string::npos) << r->name;
    EXPECT_EQ(r->file, "/proc/self/exe");
    const std::optional<lab::Routine> inside = lab::RoutineAt(entry + r->size - 1);
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->start, entry);
    EXPECT_EQ(inside->size, r->size);
}

TEST(RoutineAt, FindsARoutineOfASharedLibrary)
{
    void* library = dlopen(EXAMPLE_KERNEL_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    void* fn = dlsym(library, "saturating_add");
    ASSERT_NE(fn, nullptr);
    const std::optional<lab::Routine> r = lab::RoutineAt(static_cast<std::uint8_t*>(fn) + 1);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->start, fn);
    EXPECT_EQ(r->name, "saturating_add");
    EXPECT_EQ(r->file, EXAMPLE_KERNEL_PATH);
    const lab::Disassembly d = lab::Disassemble(r->start, r->size);
    EXPECT_TRUE(d.loop) << lab::FormatListing(d);
    EXPECT_EQ(d.instructions.back().address + d.instructions.back().size,
              reinterpret_cast<std::uintptr_t>(r->start) + r->size);
}

TEST(RoutineAt, FindsNoRoutineWhereThereIsNoCode)
{
    int onTheStack = 0;
    EXPECT_FALSE(lab::RoutineAt(&onTheStack));
    static const std::vector<std::uint8_t> onTheHeap(64);
    EXPECT_FALSE(lab::RoutineAt(onTheHeap.data()));
}

#if defined(__x86_64__)
// The loops of Run Asm and Run MMX, built at every offset of a line: each is
// found in its routine, whole, at exactly the offset it was built at.
class PlacedLoopListing : public testing::TestWithParam<LoopKind> {};

TEST_P(PlacedLoopListing, ShowsTheLoopAtTheOffsetItWasBuiltAt)
{
    const std::vector<std::string> body = GetParam() == LoopKind::Byte
        ? std::vector<std::string>{"mov", "add", "jae", "mov", "mov", "inc", "inc", "dec", "jne"}
        : std::vector<std::string>{"movq", "movq", "paddusb", "movq", "add", "add", "dec", "jne"};
    for (int offset = 0; offset < kLineBytes; ++offset) {
        const PlacedLoop loop = LoopAt(GetParam(), offset);
        const std::optional<lab::Routine> r = lab::RoutineAt(reinterpret_cast<const void*>(loop));
        ASSERT_TRUE(r) << "offset " << offset;
        const lab::Disassembly d = lab::Disassemble(r->start, r->size);
        ASSERT_TRUE(d.loop) << "offset " << offset << "\n" << lab::FormatListing(d);
        EXPECT_EQ(d.loop->lineOffset, offset);
        EXPECT_EQ(d.loop->lineOffset, LineOffsetOf(loop));
        std::vector<std::string> found;
        for (std::size_t i = d.loop->first; i <= d.loop->last; ++i)
            found.push_back(d.instructions[i].mnemonic);
        EXPECT_EQ(found, body) << "offset " << offset;
    }
}

INSTANTIATE_TEST_SUITE_P(Lab, PlacedLoopListing, testing::Values(LoopKind::Byte, LoopKind::Mmx),
                         [](const auto& info) { return info.param == LoopKind::Byte ? "Asm" : "Mmx"; });
#endif

}  // namespace

// What the probe program prints, one line an address: "what: start size" and
// the routine's name apart.
struct ProbeLine {
    std::string what, range, name;
};

std::vector<ProbeLine> RunProbe(const std::string& path, const std::string& debugDirectory)
{
    std::vector<ProbeLine> lines;
    const std::string command = path + " '" + debugDirectory + "'";
    FILE* out = popen(command.c_str(), "r");
    if (!out)
        return lines;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, out)) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        const std::size_t colon = line.find(": "), quote = line.find(" \"");
        ProbeLine p;
        p.what = line.substr(0, colon);
        p.range = line.substr(colon + 2, quote == std::string::npos ? std::string::npos : quote - colon - 2);
        if (quote != std::string::npos)
            p.name = line.substr(quote + 2, line.size() - quote - 3);
        lines.push_back(p);
    }
    EXPECT_EQ(pclose(out), 0) << path;
    return lines;
}

// The package installs the program stripped: its routines are still found,
// from the call-frame table, each exactly as its symbol would give it; named
// when its debug package is installed.
TEST(RoutineAt, FindsTheSameRoutinesInAStrippedProgramAsItsSymbolsGive)
{
    const std::string none = PROBE_DEBUG_DIRECTORY "/missing";
    const std::vector<ProbeLine> truth = RunProbe(ROUTINE_PROBE_PATH, none);
    const std::vector<ProbeLine> stripped = RunProbe(STRIPPED_ROUTINE_PROBE_PATH, none);
    const std::vector<ProbeLine> named = RunProbe(STRIPPED_ROUTINE_PROBE_PATH, PROBE_DEBUG_DIRECTORY);
    ASSERT_GE(truth.size(), 16u);
    ASSERT_EQ(stripped.size(), truth.size());
    ASSERT_EQ(named.size(), truth.size());
    for (std::size_t i = 0; i < truth.size(); ++i) {
        SCOPED_TRACE(truth[i].what);
        EXPECT_EQ(stripped[i].what, truth[i].what);
        EXPECT_EQ(stripped[i].range, truth[i].range);
        EXPECT_EQ(named[i].range, truth[i].range);
        if (truth[i].range == "none")
            continue;
        // The names show which table answered.
        EXPECT_FALSE(truth[i].name.empty());
        EXPECT_EQ(stripped[i].name, "");
        EXPECT_EQ(named[i].name, truth[i].name);
    }
    EXPECT_EQ(truth.back().what, "data");
    EXPECT_EQ(truth.back().range, "none");
}
