/*
 * Turns the names given to --inputs into requests, and each request into two equal planes of bytes
 * to be added pixel by pixel. ParseInputs settles names, percents and the number of pictures
 * before any plane is made; MakeInput then fills the planes and words their description. The
 * random kinds draw from one generator in a fixed order, so changing the order or number of draws
 * changes the planes a seed gives.
 */
#include "lab/inputs/inputs.h"

#include <charconv>
#include <cmath>
#include <random>

#include "core/test_patterns.h"
#include "lab/common/failure.h"

namespace lab {

namespace {

// Shown in the error for an unknown name; keep it in step with the names ParseInputs compares.
constexpr const char* kKnown = "patterns, random, zeros, full, saturate=P, images";

// A pair of bytes drawn evenly from those whose sum saturates, or from those
// whose sum does not: drawn until one fits, about two draws a pair.
void DrawPair(std::mt19937_64& rng, bool saturates, std::uint8_t& a, std::uint8_t& b)
{
    for (;;) {
        const std::uint64_t bits = rng();
        // Two bytes of one draw, widened to int so that the sum does not wrap: 200 + 100 is 300,
        // above 255. Of the 65536 pairs 32640 saturate, so either wish is met about every second
        // draw.
        const int x = static_cast<int>(bits & 0xff), y = static_cast<int>((bits >> 8) & 0xff);
        if ((x + y > 255) == saturates) {
            a = static_cast<std::uint8_t>(x);
            b = static_cast<std::uint8_t>(y);
            return;
        }
    }
}

// Exactly `count` of the n sums saturate, at places chosen at random: each
// pixel saturates with the chance of the count still to place over the pixels left.
void SaturatingPlanes(std::mt19937_64& rng, std::size_t count, InputPlanes& p)
{
    const std::size_t n = p.a.size();
    std::size_t left = count;
    for (std::size_t i = 0; i < n; ++i) {
        // With n = 4 and count = 2, the first pixel draws from 0 to 3 and saturates on 0 or 1.
        // Once left equals the pixels remaining, every draw is below it, and once left is 0
        // nothing more is drawn, so the count comes out exact. This needs count <= n.
        const bool saturates = left > 0 && std::uniform_int_distribution<std::size_t>(0, n - i - 1)(rng) < left;
        left -= saturates;
        DrawPair(rng, saturates, p.a[i], p.b[i]);
    }
}

std::string SeedWords(std::uint64_t seed)
{
    return "seed " + std::to_string(seed);
}

}  // namespace

std::size_t SaturatingCount(int percent, std::size_t n)
{
    // Halves round away from zero: 50% of 5 is 2.5 and gives 3; 37% of 10 gives 4.
    return static_cast<std::size_t>(std::llround(static_cast<double>(percent) * static_cast<double>(n) / 100.0));
}

std::vector<InputRequest> ParseInputs(const std::vector<std::string>& names, const std::vector<std::string>& images)
{
    // Checked even when 'images' is not among the names.
    if (!images.empty() && images.size() != 2)
        throw LabFailure{2, "--images takes two pictures, not " + std::to_string(images.size())};
    const std::vector<std::string> given = names.empty() ? std::vector<std::string>{"patterns", "random"} : names;
    std::vector<InputRequest> out;
    for (const std::string& name : given) {
        InputRequest r;
        r.name = name;
        if (name == "patterns") {
            r.kind = InputRequest::Kind::patterns;
        } else if (name == "random") {
            r.kind = InputRequest::Kind::random;
        } else if (name == "zeros") {
            r.kind = InputRequest::Kind::zeros;
        } else if (name == "full") {
            r.kind = InputRequest::Kind::full;
        } else if (name == "images") {
            if (images.empty())
                throw LabFailure{2, "the input 'images' needs --images A B"};
            r.kind = InputRequest::Kind::images;
        } else if (name.starts_with("saturate=")) {
            const std::string value = name.substr(9);
            int percent = -1;
            // from_chars stops at the first character that is no part of the number, so end must
            // reach the end of the text: "50%" and "5.5" are refused.
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), percent);
            if (value.empty() || ec != std::errc() || end != value.data() + value.size() || percent < 0 ||
                percent > 100)
                throw LabFailure{2, "'" + name + "' in --inputs: saturate= takes a whole percent from 0 to 100"};
            r.kind = InputRequest::Kind::saturate;
            r.percent = percent;
            // Rebuilt from the number, so that "saturate=05" is reported as "saturate=5".
            r.name = "saturate=" + std::to_string(percent);
        } else {
            throw LabFailure{2, "unknown input '" + name + "' in --inputs; known: " + kKnown};
        }
        // A name given twice makes two requests.
        out.push_back(r);
    }
    return out;
}

InputPlanes MakeInput(const InputRequest& request, int width, int height, std::uint64_t seed,
                      const std::vector<Picture>& pictures)
{
    // Widened before multiplying, so that the product is not limited to int.
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    InputPlanes p;
    p.name = request.name;
    // The zeros kind relies on this fill, and SaturatingPlanes takes its pixel count from the size
    // set here.
    p.a.assign(n, 0);
    p.b.assign(n, 0);
    // Each kind its own stream of the one seed, so that random and saturate=50 are not the same bytes.
    std::mt19937_64 rng(seed ^ (0x9e3779b97f4a7c15ull * (static_cast<std::uint64_t>(request.kind) * 101 +
                                                         static_cast<std::uint64_t>(request.percent) + 1)));
    // The seed's multiplier is kind * 101 + percent + 1; as percent stays within 0 to 100, no two
    // requests share one: random gives 102, saturate=50 gives 455. Reordering Kind would change
    // the planes of a given seed.
    switch (request.kind) {
    case InputRequest::Kind::patterns:
        DrawTestPatterns(p.a.data(), p.b.data(), width, height);
        p.description = "the document's two test patterns: lines of 255 ten pixels apart, and bands of 0 to 255";
        break;
    case InputRequest::Kind::random:
        // Plane a is filled whole before b, with the low byte of each draw.
        for (std::vector<std::uint8_t>* plane : {&p.a, &p.b})
            for (std::uint8_t& byte : *plane)
                byte = static_cast<std::uint8_t>(rng());
        p.description = "random bytes, " + SeedWords(seed) + " (about half the sums exceed 255)";
        break;
    case InputRequest::Kind::zeros:
        p.description = "both planes all zeros: no sum saturates";
        break;
    case InputRequest::Kind::full:
        // With count equal to n, left matches the pixels remaining throughout, so each one
        // saturates.
        SaturatingPlanes(rng, n, p);
        p.description = "random pairs whose every sum exceeds 255, " + SeedWords(seed);
        break;
    case InputRequest::Kind::saturate:
        SaturatingPlanes(rng, SaturatingCount(request.percent, n), p);
        p.description = "random pairs, " + std::to_string(request.percent) + "% of the sums exceed 255 (" +
                        std::to_string(SaturatingCount(request.percent, n)) + " of " + std::to_string(n) +
                        ") at random places, " + SeedWords(seed);
        break;
    case InputRequest::Kind::images:
        // Nothing is scaled here: both pictures must already have n pixels.
        if (pictures.size() != 2 || pictures[0].gray.size() != n || pictures[1].gray.size() != n)
            throw LabFailure{2, "the input 'images' needs --images A B"};
        p.a = pictures[0].gray;
        p.b = pictures[1].gray;
        p.description = pictures[0].description + " + " + pictures[1].description;
        break;
    }
    return p;
}

}  // namespace lab
