/*
 * Checks the pairs of input planes that the lab makes from names such as "random" or
 * "saturate=37". A name goes through ParseInputs, which turns it into a request or throws a
 * LabFailure, and MakeInput then fills planes a and b for that request, a size and a seed. The
 * tests mostly judge the planes by how many pairs add up to more than 255, and compare the
 * "patterns" planes byte for byte with the document's own.
 */
#include "lab/inputs/inputs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "core/quorvex_doc.h"
#include "lab/session/engine.h"

namespace {

constexpr int kSide = 1024;
constexpr std::size_t kPixels = static_cast<std::size_t>(kSide) * kSide;

lab::InputPlanes Make(const std::string& name, std::uint64_t seed = 7)
{
    return lab::MakeInput(lab::ParseInputs({name}, {}).at(0), kSide, kSide, seed, {});
}

std::size_t Saturating(const lab::InputPlanes& p, std::size_t from = 0, std::size_t to = kPixels)
{
    // The bytes are promoted to int before they are added, so 200 + 100 is compared as 300 and not
    // as a wrapped 44. The range is half open: `to` itself is not counted.
    std::size_t count = 0;
    for (std::size_t i = from; i < to; ++i)
        count += p.a[i] + p.b[i] > 255;
    return count;
}

TEST(Inputs, PatternsAreTheDocumentsOwnPlanes)
{
    const auto doc = std::make_unique<CQuorvexDoc>();
    const lab::InputPlanes p = lab::MakeInput(lab::ParseInputs({"patterns"}, {}).at(0), doc->m_nWidth,
                                              doc->m_nHeight, 1, {});
    // This stops the test on a mismatch, because the memcmp calls below take their lengths from
    // the made planes and would read past the document's if those were longer.
    ASSERT_EQ(p.a.size(), static_cast<std::size_t>(doc->m_nSize));
    EXPECT_EQ(std::memcmp(p.a.data(), doc->m_pSrc1, p.a.size()), 0);
    EXPECT_EQ(std::memcmp(p.b.data(), doc->m_pSrc2, p.b.size()), 0);
}

TEST(Inputs, NoNamesMeanPatternsAndRandom)
{
    const std::vector<lab::InputRequest> r = lab::ParseInputs({}, {});
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].name, "patterns");
    EXPECT_EQ(r[1].name, "random");
}

// Exactly round(P% of n) sums above 255, for shares at both ends and between.
class SaturateShare : public testing::TestWithParam<int> {};

TEST_P(SaturateShare, SaturatesThatShareOfTheSumsAtRandomPlaces)
{
    const int percent = GetParam();
    const lab::InputPlanes p = Make("saturate=" + std::to_string(percent));
    // The plane has 1048576 pairs, so 37% is 387973.12 and gives 387973, while 1% is 10485.76 and
    // gives 10486.
    const std::size_t want = static_cast<std::size_t>(std::llround(percent * static_cast<double>(kPixels) / 100));
    EXPECT_EQ(lab::SaturatingCount(percent, kPixels), want);
    EXPECT_EQ(Saturating(p), want);
    // Spread over the plane, not heaped at one end: each half holds about half of them.
    const double firstHalf = static_cast<double>(Saturating(p, 0, kPixels / 2));
    // At 50% the first half should hold about 262144 of the 524288 saturating pairs, give or take
    // 5244; pairs heaped at the front would give 524288.
    EXPECT_NEAR(firstHalf, want / 2.0, 0.01 * kPixels / 2 + 1);
    EXPECT_EQ(p.name, "saturate=" + std::to_string(percent));
}

INSTANTIATE_TEST_SUITE_P(Percents, SaturateShare, testing::Values(0, 1, 37, 50, 99, 100));

TEST(Inputs, FullSaturatesEverySumAndZerosNone)
{
    const lab::InputPlanes full = Make("full");
    EXPECT_EQ(Saturating(full), kPixels);
    // Not only 255 + 255: the pairs differ, so a routine that gets one pair wrong shows.
    std::size_t distinctA = 0;
    std::vector<bool> seen(256);
    for (const std::uint8_t a : full.a)
        if (!seen[a]) {
            seen[a] = true;
            ++distinctA;
        }
    EXPECT_GT(distinctA, 200u);
    const lab::InputPlanes zeros = Make("zeros");
    EXPECT_EQ(std::count(zeros.a.begin(), zeros.a.end(), 0) + std::count(zeros.b.begin(), zeros.b.end(), 0),
              static_cast<std::ptrdiff_t>(2 * kPixels));
}

TEST(Inputs, RandomPlanesFollowTheSeed)
{
    const lab::InputPlanes one = Make("random", 11), again = Make("random", 11), other = Make("random", 12);
    EXPECT_EQ(one.a, again.a);
    EXPECT_EQ(one.b, again.b);
    EXPECT_NE(one.a, other.a);
    EXPECT_NE(one.a, one.b);
    // For independent, even bytes, a value a has a partners that take the sum above 255, so 0 + 1
    // + ... + 255 = 32640 of the 65536 pairs saturate, which is 255/512.
    EXPECT_NEAR(static_cast<double>(Saturating(one)) / kPixels, 255.0 / 512, 0.01);
    EXPECT_NE(one.description.find("seed 11"), std::string::npos) << one.description;
}

struct BadRequest {
    const char* label;
    std::vector<std::string> inputs, images;
    const char* words;  // in the message
};

class BadInputs : public testing::TestWithParam<BadRequest> {};

TEST_P(BadInputs, AreARequestThatCannotBeCarriedOut)
{
    const BadRequest& c = GetParam();
    try {
        lab::ParseInputs(c.inputs, c.images);
        // Reached only when ParseInputs returns, so a bad request that is accepted fails the test.
        FAIL() << "accepted";
    } catch (const lab::LabFailure& f) {
        EXPECT_EQ(f.status, 2);
        EXPECT_NE(f.message.find(c.words), std::string::npos) << f.message;
    }
}

// The labels become part of the test names, where GoogleTest takes only letters, digits and
// underscores. "onePicture" asks for patterns alone, so the number of pictures is checked even
// when no input uses them.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadInputs,
    testing::Values(BadRequest{"unknown", {"patterns", "noise"}, {}, "unknown input 'noise'"},
                    BadRequest{"above100", {"saturate=101"}, {}, "0 to 100"},
                    BadRequest{"negative", {"saturate=-1"}, {}, "0 to 100"},
                    BadRequest{"notANumber", {"saturate=half"}, {}, "0 to 100"},
                    BadRequest{"trailing", {"saturate=50%"}, {}, "0 to 100"},
                    BadRequest{"empty", {"saturate="}, {}, "0 to 100"},
                    BadRequest{"imagesWithoutPictures", {"images"}, {}, "needs --images A B"},
                    BadRequest{"onePicture", {"patterns"}, {"a.png"}, "two pictures, not 1"},
                    BadRequest{"threePictures", {"images"}, {"a.png", "b.png", "c.png"}, "two pictures, not 3"}),
    [](const testing::TestParamInfo<BadRequest>& info) { return std::string(info.param.label); });

}  // namespace
