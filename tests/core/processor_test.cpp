#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "core/processor.h"

namespace {

using Kernel = int (*)(BYTE*, const BYTE*, int, int);

struct KernelCase {
    const char* name;
    Kernel kernel;
};

const KernelCase kKernels[] = {
    {"Mmx", &AddSaturateMmx},
    {"Asm", &AddSaturateAsm},
};

void PrintTo(const KernelCase& c, std::ostream* os)
{
    *os << c.name;
}

class KernelTest : public testing::TestWithParam<KernelCase> {};

BYTE Saturated(int a, int b)
{
    return static_cast<BYTE>(std::min(255, a + b));
}

// A plane with guard bytes on both sides, so writes outside the count show.
struct GuardedPlane {
    static constexpr int kGuard = 16;
    std::vector<BYTE> bytes;
    int offset;
    GuardedPlane(int n, int misalign, BYTE fill) : bytes(n + 2 * kGuard + 8, fill), offset(kGuard + misalign)
    {
        std::fill(bytes.begin(), bytes.begin() + offset, 0xA5);
        std::fill(bytes.begin() + offset + n, bytes.end(), 0xA5);
    }
    BYTE* data() { return bytes.data() + offset; }
    bool GuardsIntact(int n) const
    {
        auto intact = [](BYTE b) { return b == 0xA5; };
        return std::all_of(bytes.begin(), bytes.begin() + offset, intact) &&
               std::all_of(bytes.begin() + offset + n, bytes.end(), intact);
    }
};

}  // namespace

TEST_P(KernelTest, BytePairsGiveTheSaturatedSum)
{
    struct Pair {
        int dest, src;
    };
    const Pair pairs[] = {
        {200, 100}, {100, 200}, {255, 1},   {255, 0},   {0, 0},     {0, 1},   {0, 128},
        {0, 255},   {127, 127}, {127, 128}, {128, 128}, {254, 1},   {1, 254}, {2, 254},
        {255, 255}, {128, 127}, {16, 239},  {16, 240},  {100, 155}, {100, 157},
    };
    // 27 bytes: three groups of eight and a tail of three, so both paths see every pair.
    constexpr int n = 27;
    for (const Pair& p : pairs) {
        std::vector<BYTE> dest(n, static_cast<BYTE>(p.dest)), src(n, static_cast<BYTE>(p.src));
        EXPECT_EQ(GetParam().kernel(dest.data(), src.data(), n, 1), 1);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(dest[i], Saturated(p.dest, p.src)) << p.dest << " + " << p.src << " at byte " << i;
    }
}

TEST_P(KernelTest, RandomPlanesOfManySizesMatchThePlainSum)
{
    std::mt19937 rng(20261222);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<int> sizes;
    for (int n = 1; n <= 70; ++n)
        sizes.push_back(n);
    for (int n : {255, 256, 257, 1000, 4095, 4096, 65537, 1024 * 1024 + 3})
        sizes.push_back(n);
    for (int n : sizes) {
        const int misalign = n % 8;  // the routines take any address
        GuardedPlane dest(n, misalign, 0), src(n, (misalign + 3) % 8, 0);
        std::vector<BYTE> expected(n);
        for (int i = 0; i < n; ++i) {
            dest.data()[i] = static_cast<BYTE>(byte(rng));
            src.data()[i] = static_cast<BYTE>(byte(rng));
            expected[i] = Saturated(dest.data()[i], src.data()[i]);
        }
        const std::vector<BYTE> srcBefore(src.bytes);
        GetParam().kernel(dest.data(), src.data(), n, 1);
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), dest.data())) << "count " << n;
        ASSERT_TRUE(dest.GuardsIntact(n)) << "count " << n;
        ASSERT_EQ(src.bytes, srcBefore) << "count " << n;
    }
}

TEST_P(KernelTest, CountIsWidthTimesHeight)
{
    // 3 x 5 = 15 bytes: one group of eight and a tail of seven, all of them added.
    GuardedPlane dest(15, 0, 200), src(15, 0, 100);
    GetParam().kernel(dest.data(), src.data(), 3, 5);
    EXPECT_TRUE(std::all_of(dest.data(), dest.data() + 15, [](BYTE b) { return b == 255; }));
    EXPECT_TRUE(dest.GuardsIntact(15));
}

TEST_P(KernelTest, EmptyOrNegativeCountWritesNothing)
{
    for (auto [w, h] : {std::pair{0, 0}, {1024, 0}, {0, 7}, {-1, 8}, {8, -1}}) {
        GuardedPlane dest(0, 0, 0), src(0, 0, 0);
        EXPECT_EQ(GetParam().kernel(dest.data(), src.data(), w, h), 1);
        EXPECT_TRUE(dest.GuardsIntact(0)) << w << " x " << h;
    }
}

TEST_P(KernelTest, FloatingPointWorksAfterwards)
{
    // MMX shares the x87 registers; without EMMS the next x87 operation fails.
    std::vector<BYTE> dest(64, 1), src(64, 2);
    GetParam().kernel(dest.data(), src.data(), 8, 8);
    volatile long double a = 1.5L, b = 2.0L;
    const long double product = a * b;
    EXPECT_EQ(product, 3.0L);
}

INSTANTIATE_TEST_SUITE_P(Routines, KernelTest, testing::ValuesIn(kKernels),
                         [](const testing::TestParamInfo<KernelCase>& info) { return info.param.name; });

TEST(IsSseAvailable, AnswersTheProcessorsFeatureBit)
{
    const int answer = IsSseAvailable();
#if defined(QUORVEX_TEST_PORTABLE) || !(defined(__x86_64__) || defined(__i386__))
    EXPECT_EQ(answer, 0);
#else
    __builtin_cpu_init();
    EXPECT_EQ(answer, __builtin_cpu_supports("sse") ? 1 : 0);
#endif
}

#if !defined(QUORVEX_TEST_PORTABLE) && (defined(__x86_64__) || defined(__i386__))
// The first instruction of each routine's loop, marked in its assembly.
extern "C" const unsigned char AddSaturateAsmLoop[];
extern "C" const unsigned char AddSaturateMmxLoop[];

// Unaligned, the same instructions took a third longer, so the time a command
// shows depended on where the linker happened to put them.
TEST(ProcessorLoops, StartOnA64ByteLine)
{
    const struct {
        const char* name;
        const unsigned char* loop;
    } loops[] = {{"Asm", AddSaturateAsmLoop}, {"Mmx", AddSaturateMmxLoop}};
    for (const auto& l : loops) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(l.loop) % 64, 0u) << l.name;
        // The mark is the loop's head: its closing short JNZ (0x75) branches back to it.
        bool closes = false;
        for (int i = 0; i + 1 < 64 && !closes; ++i)
            closes = l.loop[i] == 0x75 && l.loop + i + 2 + static_cast<signed char>(l.loop[i + 1]) == l.loop;
        EXPECT_TRUE(closes) << l.name;
    }
}
#endif
