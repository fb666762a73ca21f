// Every subject of the lab window shows the code it really runs, and the
// loops of Run Asm and Run MMX are where the program put them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/benchmark.h"
#include "app/lab_bench.h"
#include "core/quorvex_doc.h"
#include "lab/inspect/disassembly.h"
#include "lab/kernels/kernel.h"
#include "lab/session/subject_code.h"

#if defined(__x86_64__)
// Checks that the code shown for a lab subject is the routine the lab calls, and that its hot loop
// can be found in it. A subject's name is turned into a code span, the span is disassembled, and
// the detected loop is compared with what is known independently: kernel function pointers,
// expected instructions, or these two labels. The labels are declared as arrays so that their
// names are addresses; nothing is read through them. The threaded subject needs a measurement
// first, because only its results name the routine that ran.
extern "C" const unsigned char AddSaturateAsmLoop[];
extern "C" const unsigned char AddSaturateMmxLoop[];
#endif

namespace {

// Needs d.loop to be set, so callers assert that first. Both ends are instruction indexes and last
// is included: first 3 and last 6 give four mnemonics.
std::vector<std::string> LoopMnemonics(const lab::Disassembly& d)
{
    std::vector<std::string> out;
    for (std::size_t i = d.loop->first; i <= d.loop->last; ++i)
        out.push_back(d.instructions[i].mnemonic);
    return out;
}

// Looks the subject up without an engine, so a learner's routine is found only through the
// libraries passed here.
lab::CodeSpan LabSubjectCode(const std::string& subject, const std::vector<std::string>& userKernels)
{
    return lab::SubjectCode(BenchCommands(RUNTIME_CLASS(CQuorvexDoc)), subject, userKernels);
}

// Compares whole mnemonics, so "paddusb" is not found in a loop that has only "vpaddusb".
bool Mentions(const std::vector<std::string>& mnemonics, const std::string& m)
{
    return std::find(mnemonics.begin(), mnemonics.end(), m) != mnemonics.end();
}

TEST(LabCode, EverySubjectShowsARoutineWithALoopOrSaysWhatItRuns)
{
    lab::Engine engine = QuorvexLabEngine();
    lab::LabOptions options;
    options.userKernels = {EXAMPLE_KERNEL_PATH};
    const std::vector<lab::SubjectInfo> subjects = engine.subjects(options);
    // Without a user row the loop below would pass and never reach the case where the bytes come
    // with the span.
    ASSERT_TRUE(std::any_of(subjects.begin(), subjects.end(),
                            [](const lab::SubjectInfo& s) { return s.kind == lab::KernelResult::Kind::user; }));
    for (const lab::SubjectInfo& s : subjects) {
        // Only the name is passed here; the learner's library was given to subjects(), which
        // therefore has to come first.
        const lab::CodeSpan span = engine.code(s.name);
        if (s.kind == lab::KernelResult::Kind::floor) {
            EXPECT_EQ(span.start, nullptr) << s.name;
            EXPECT_NE(span.symbol.find("memcpy"), std::string::npos) << s.name;
            continue;
        }
        if (s.kind == lab::KernelResult::Kind::threaded) {  // its builtin is named by its run's results
            EXPECT_EQ(span.start, nullptr) << s.name;
            EXPECT_NE(span.symbol, "") << s.name;
            continue;
        }
        // Stops the test here, since the disassembler would otherwise be handed a null address.
        ASSERT_NE(span.start, nullptr) << s.name;
        EXPECT_GT(span.size, 0u) << s.name;
        EXPECT_NE(span.symbol, "") << s.name;
        // A learner's routine is read in its own process: its bytes come with it.
        EXPECT_EQ(s.kind == lab::KernelResult::Kind::user, !span.bytes.empty()) << s.name;
        // Bytes that came with the span are decoded from the copy but numbered from the routine's
        // own start, so that loop addresses are those of its process and not of the copy's buffer.
        const lab::Disassembly d =
            span.bytes.empty() ? lab::Disassemble(span.start, span.size)
                               : lab::Disassemble(span.bytes.data(), span.bytes.size(),
                                                  reinterpret_cast<std::uintptr_t>(span.start));
        EXPECT_EQ(d.error, "") << s.name;
        EXPECT_TRUE(d.loop) << s.name << "\n" << lab::FormatListing(d);
    }
}

TEST(LabCode, BuiltinsAndALearnersRoutineAreTheFunctionsTheLabCalls)
{
    for (const lab::Kernel& k : lab::BuiltinKernels()) {
        const lab::CodeSpan span = LabSubjectCode(k.name, {});
        if (k.fn)
            EXPECT_EQ(span.start, reinterpret_cast<const void*>(k.fn)) << k.name;
        else  // this processor cannot run it, but its code is there to read
            EXPECT_NE(span.start, nullptr) << k.name;
    }
    const lab::CodeSpan user = LabSubjectCode("saturating_add", {EXAMPLE_KERNEL_PATH});
    EXPECT_NE(user.start, nullptr);
    EXPECT_EQ(user.symbol, "saturating_add");
    // The part after the colon picks one routine of that library. With two entries, each name must
    // lead to its own routine, whichever place its library has in the list.
    const std::vector<std::string> two = {EXAMPLE_KERNEL_PATH, FAULTY_KERNELS_PATH ":wrapping_add"};
    EXPECT_EQ(LabSubjectCode("wrapping_add", two).symbol, "wrapping_add");
    EXPECT_EQ(LabSubjectCode("saturating_add", two).symbol, "saturating_add");
    EXPECT_EQ(LabSubjectCode("saturating_add", {}).start, nullptr);  // no library asked for
    EXPECT_EQ(LabSubjectCode("Run Nothing", {}).start, nullptr);
}

// The threaded row names the builtin it ran, and that builtin's code is what
// its row shows: the run's own choice, not one made again.
TEST(LabCode, ThreadedShowsTheBuiltinItsRunRan)
{
    const lab::Engine engine = QuorvexLabEngine();
    lab::LabOptions o;
    o.kernels = {"threaded"};
    o.rounds = 1;
    o.inputs = {"random"};
    const std::optional<lab::LabResults> r = engine.measure(o, lab::RunControl{});
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(r->kernels.size(), 1u);
    const lab::KernelResult& threaded = r->kernels[0];
    ASSERT_NE(threaded.routine, "");
    // For a routine named sse2 the title has to begin "sse2 over ".
    EXPECT_TRUE(threaded.title.starts_with(threaded.routine + " over ")) << threaded.title;
    const std::optional<lab::Kernel> builtin = lab::BuiltinKernel(threaded.routine);
    ASSERT_TRUE(builtin && builtin->fn) << threaded.routine << " is a builtin that runs here";
    EXPECT_EQ(engine.code(threaded.routine).start, reinterpret_cast<const void*>(builtin->fn));
}

#if defined(__x86_64__)
TEST(LabCode, TheLoopsOfRunAsmAndRunMmxStartTheirLine)
{
    const struct {
        const char* subject;
        const unsigned char* label;
        const char* step;  // an instruction only that loop has
    } cases[] = {{"Run Asm", AddSaturateAsmLoop, "jae"}, {"Run MMX", AddSaturateMmxLoop, "paddusb"}};
    for (const auto& c : cases) {
        const lab::CodeSpan span = LabSubjectCode(c.subject, {});
        const lab::Disassembly d = lab::Disassemble(span.start, span.size);
        ASSERT_TRUE(d.loop) << c.subject;
        EXPECT_EQ(d.loop->start, reinterpret_cast<std::uintptr_t>(c.label)) << c.subject << "\n" << lab::FormatListing(d);
        // An offset of 0 means that the loop's address is a multiple of 64, as 0x1240 is (73 times
        // 64).
        EXPECT_EQ(d.loop->lineOffset, 0) << c.subject;
        EXPECT_TRUE(Mentions(LoopMnemonics(d), c.step)) << c.subject;
        EXPECT_NE(lab::DescribeLoop(d).find("offset 0 in its 64-byte line (starts a line)"), std::string::npos);
    }
}

// The code is only read, never run, so the avx2 case holds on a processor without AVX2 too.
// Finding some loop is not enough: it must contain the saturating vector add, so picking another
// loop of the routine fails.
TEST(LabCode, AVectorBuiltinShowsItsVectorLoop)
{
    const struct {
        const char* subject;
        const char* step;
    } cases[] = {{"sse2", "paddusb"}, {"avx2", "vpaddusb"}};  // Capstone 4 knows no AVX-512BW VPADDUSB
    for (const auto& c : cases) {
        const lab::CodeSpan span = LabSubjectCode(c.subject, {});
        const lab::Disassembly d = lab::Disassemble(span.start, span.size);
        ASSERT_TRUE(d.loop) << c.subject;
        EXPECT_TRUE(Mentions(LoopMnemonics(d), c.step)) << c.subject << "\n" << lab::FormatListing(d);
    }
}
#endif

}  // namespace
