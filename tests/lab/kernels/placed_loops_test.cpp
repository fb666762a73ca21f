// The loops of Run Asm and Run MMX exist at every offset of a line and give the sum.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "lab/kernels/placed_loops.h"

namespace {

class PlacedLoops : public testing::TestWithParam<LoopKind> {};

TEST_P(PlacedLoops, StartAtTheOffsetAskedForAndGiveTheSum)
{
    std::mt19937 rng(5);
    std::vector<std::uint8_t> dest(1000), src(1000), want(1000);
    for (int offset = 0; offset < kLineBytes; ++offset) {
        const PlacedLoop loop = LoopAt(GetParam(), offset);
        EXPECT_EQ(LineOffsetOf(loop), offset);
        for (std::size_t i = 0; i < dest.size(); ++i) {
            dest[i] = static_cast<std::uint8_t>(rng());
            src[i] = static_cast<std::uint8_t>(rng());
            want[i] = static_cast<std::uint8_t>(std::min(255, dest[i] + src[i]));
        }
        const std::uint8_t last = dest[992];
        loop(dest.data(), src.data(), 992, nullptr);  // a multiple of 8, for the MMX loop
        ASSERT_TRUE(std::equal(want.begin(), want.begin() + 992, dest.begin())) << "offset " << offset;
        EXPECT_EQ(dest[992], last) << "offset " << offset;
    }
}

INSTANTIATE_TEST_SUITE_P(Lab, PlacedLoops, testing::Values(LoopKind::Byte, LoopKind::Mmx),
                         [](const auto& info) { return info.param == LoopKind::Byte ? "Asm" : "Mmx"; });

}  // namespace
