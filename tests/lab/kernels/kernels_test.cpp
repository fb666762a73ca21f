// Every built-in routine that runs here gives the saturated sum; one that
// cannot run says why.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "lab/kernels/cpu_features.h"
#include "lab/kernels/kernel.h"
#include "lab/kernels/verify.h"

namespace lab {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// Kernel; without it a failing case would show the parameter in GoogleTest's fallback form, not by
// its name.
void PrintTo(const Kernel& k, std::ostream* os)
{
    *os << k.name;
}
}  // namespace lab

namespace {

// The tests below call fn without looking at it first, so entries whose fn is null are dropped
// here.
std::vector<lab::Kernel> Runnable()
{
    std::vector<lab::Kernel> out;
    for (const lab::Kernel& k : lab::BuiltinKernels())
        if (k.fn)
            out.push_back(k);
    // The reference goes through the same cases, so the suite has a parameter even where no
    // built-in routine can run.
    out.push_back({"reference", "", "", &lab::ReferenceSum, ""});
    return out;
}

class BuiltinKernel : public testing::TestWithParam<lab::Kernel> {};

TEST_P(BuiltinKernel, GivesTheSaturatedSumOnEveryPairSizeAndOffset)
{
    // An empty result means no fault was found. The message dereferences m, which holds since
    // GoogleTest builds it only when the expectation fails.
    const auto m = lab::VerifyKernel(GetParam().fn);
    EXPECT_FALSE(m) << GetParam().name << ": " << lab::Describe(*m);
}

// Planes one after another in one buffer, at sizes and offsets VerifyKernel
// does not use, a second, independent view of the same property.
TEST_P(BuiltinKernel, RandomOddSizesAtEveryOffsetWithinALine)
{
    std::mt19937 rng(7);
    // Room for the largest case: 63 + 3 * 4097 + 7 + 13 bytes up to the end of d and 32 more to
    // watch make 12406 of the 15192.
    std::vector<std::uint8_t> buffer(3 * 5000 + 3 * 64);
    for (std::size_t n : {3u, 45u, 99u, 257u, 1001u, 4097u}) {
        for (int off = 0; off < 64; off += 9) {
            for (auto& x : buffer)
                x = static_cast<std::uint8_t>(rng());
            std::uint8_t* a = buffer.data() + off;
            // The uneven gaps put the planes at different places in a line: with n = 45, b starts
            // 52 bytes after a, and d 58 after b.
            std::uint8_t* b = a + n + 7;
            std::uint8_t* d = b + n + 13;
            // Taken after the fill and before the call, to compare with once the routine has run.
            std::vector<std::uint8_t> after(d + n, d + n + 32);
            GetParam().fn(d, a, b, n);
            // The bytes are added as int, so 200 + 100 is 300 and is held to 255, not wrapped to
            // 44.
            for (std::size_t i = 0; i < n; ++i)
                ASSERT_EQ(d[i], std::min(255, a[i] + b[i])) << GetParam().name << " n=" << n << " off=" << off << " i=" << i;
            ASSERT_TRUE(std::equal(after.begin(), after.end(), d + n)) << GetParam().name << " wrote past n=" << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lab, BuiltinKernel, testing::ValuesIn(Runnable()),
                         [](const auto& info) {
                             // A test's name may not hold a dash: basic-O3-v3 becomes basic_O3_v3.
                             std::string s = info.param.name;
                             std::replace(s.begin(), s.end(), '-', '_');
                             return s;
                         });

TEST(BuiltinKernels, AreListedInTheStatedOrderEachRunnableOrSaidWhyNot)
{
    const std::vector<std::string> order = {"basic-O0", "optimise-O0", "basic-O3-v3", "optimise-O3-v3",
                                            "optimise-vectorised", "sse2", "avx2", "avx512bw"};
    const auto kernels = lab::BuiltinKernels();
    // Stops the test here on a mismatch, as the loop indexes both lists by the same i.
    ASSERT_EQ(kernels.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(kernels[i].name, order[i]);
        EXPECT_FALSE(kernels[i].title.empty());
        // Holds when exactly one is there, a function or a reason for its absence.
        EXPECT_NE(kernels[i].fn == nullptr, kernels[i].skipped.empty()) << kernels[i].name;
    }
}

TEST(BuiltinKernels, HowNamesTheFlagsEachFileIsBuiltWith)
{
    const auto kernels = lab::BuiltinKernels();
    const auto how = [&](const std::string& name) {
        // The name has to be a listed one, since the iterator is dereferenced at once.
        return std::find_if(kernels.begin(), kernels.end(), [&](const auto& k) { return k.name == name; })->how;
    };
    EXPECT_EQ(how("basic-O0"), "-O0");
    EXPECT_EQ(how("optimise-O0"), "-O0");
#if defined(__x86_64__)
    EXPECT_EQ(how("basic-O3-v3"), "-O3 -march=x86-64-v3");
    EXPECT_EQ(how("optimise-O3-v3"), "-O3 -march=x86-64-v3");
    // From here on only one flag is looked for, so others may stand beside it.
    EXPECT_NE(how("optimise-vectorised").find("-O3"), std::string::npos);
    EXPECT_NE(how("sse2").find("-msse2"), std::string::npos);
    EXPECT_NE(how("avx2").find("-mavx2"), std::string::npos);
    EXPECT_NE(how("avx512bw").find("-mavx512bw"), std::string::npos);
#endif
}

TEST(BuiltinKernels, OnesTheProcessorLacksAreSkippedWithWhy)
{
    const lab::CpuFeatures& cpu = lab::ProcessorFeatures();
    const auto kernels = lab::BuiltinKernels();
    // Positions follow the order tested above: 7 is avx512bw, 6 avx2 and 2 basic-O3-v3.
    const lab::Kernel& avx512 = kernels[7];
    EXPECT_EQ(avx512.fn != nullptr, cpu.avx512bw);
    if (!cpu.avx512bw) {
        EXPECT_EQ(avx512.skipped, cpu.whyNoAvx512bw);
    }
    EXPECT_EQ(kernels[6].fn != nullptr, cpu.avx2);
    EXPECT_EQ(kernels[2].fn != nullptr, cpu.missingV3.empty());
    if (!cpu.missingV3.empty()) {
        EXPECT_NE(kernels[2].skipped.find(cpu.missingV3), std::string::npos);
    }
}

TEST(CopyBytes, CopiesExactlyNBytes)
{
    // dst is longer than the copy, so a byte written just past 999 lands in the 0xEE filling and
    // shows.
    std::vector<std::uint8_t> src(1000), dst(1010, 0xEE);
    std::mt19937 rng(3);
    for (auto& x : src)
        x = static_cast<std::uint8_t>(rng());
    lab::CopyBytes(dst.data(), src.data(), 999);
    EXPECT_TRUE(std::equal(src.begin(), src.begin() + 999, dst.begin()));
    EXPECT_EQ(dst[999], 0xEE);
    lab::CopyBytes(nullptr, nullptr, 0);  // nothing to move: no call into memcpy with null
}

}  // namespace
