// The reader of saved runs against texts made by mutating real ones and the
// shapes that broke it before (a number beyond a double, a negative time,
// huge arrays, wrong types, deep nesting, a file cut short): every text is
// either read, into results that hold only what can be, or refused in one
// line that is the reader's own, never the JSON library's. The same check
// runs for as long as one likes under libFuzzer (results_json_fuzzer, built
// with clang: make fuzz); here a fixed number of mutations keeps it short.
// QUORVEX_MUTATIONS=N runs N a shape instead.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "json_shapes.h"
#include "lab/report/json.h"

namespace {

int Mutations()
{
    const char* asked = std::getenv("QUORVEX_MUTATIONS");
    return asked ? std::atoi(asked) : 150;
}

// What a mutation puts in: the tokens that make numbers out of range or
// negative, open or close containers, change a type, or end a string.
const char* const kTokens[] = {"1e400", "-1e400", "-1", "-0", "1e308", "18446744073709551616", "-9223372036854775809",
                               "[", "]", "{", "}", "\"", ",", ":", "null", "true", "\"x\"", "0.5", "[[[[[[[[",
                               "\\u0000", "\\ud800", "\xff", "2147483648", "16385", "NaN"};

std::string Mutate(std::string text, std::mt19937_64& rng)
{
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits && !text.empty(); ++e) {
        const std::size_t at = rng() % text.size();
        switch (rng() % 6) {
        case 0: text[at] = static_cast<char>(rng()); break;
        case 1: text.insert(at, kTokens[rng() % std::size(kTokens)]); break;
        case 2: text.erase(at, 1 + rng() % 16); break;
        case 3: text.resize(at); break;  // cut short
        case 4: {
            // A number made negative or large: the digits of a field changed.
            const std::size_t digit = text.find_first_of("0123456789", at);
            if (digit != std::string::npos)
                text.insert(digit, rng() % 2 ? "-" : "99999999999");
            break;
        }
        case 5: {
            // A piece of the text repeated: arrays and objects grow.
            const std::size_t length = std::min<std::size_t>(1 + rng() % 256, text.size() - at);
            const std::string piece = text.substr(at, length);
            for (int i = 0, n = 1 + static_cast<int>(rng() % 8); i < n; ++i)
                text.insert(at, piece);
            break;
        }
        }
    }
    return text;
}

TEST(ResultsJsonMutations, EveryTextIsReadAsWhatCanBeOrRefusedInTheReadersOwnWords)
{
    std::mt19937_64 rng(20261225);
    const int mutations = Mutations();
    int read = 0, refused = 0;
    for (const lab_test::Shape& shape : lab_test::Shapes()) {
        for (int m = 0; m <= mutations; ++m) {
            const std::string text = m == 0 ? shape.text : Mutate(shape.text, rng);
            const lab::LoadedResults loaded = lab::FromJson(text);
            const std::string fault = lab_test::FaultOf(loaded);
            ASSERT_TRUE(fault.empty()) << shape.what << ", mutation " << m << ": " << fault;
            ++(loaded.ok() ? read : refused);
        }
    }
    // Both ways were taken: the mutations neither break every text nor none.
    EXPECT_GT(read, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
