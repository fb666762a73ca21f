#pragma once
// What the kernels add: the document's patterns, seeded random planes, planes
// of zeros, planes whose every sum saturates, random planes in which a chosen
// share of the sums saturates, and two pictures.

#include <cstdint>
#include <string>
#include <vector>

#include "lab/inputs/pictures.h"

namespace lab {

// One name of --inputs: "patterns", "random", "zeros", "full", "saturate=P"
// (P a whole percent from 0 to 100), "images".
struct InputRequest {
    enum class Kind { patterns, random, zeros, full, saturate, images };
    Kind kind = Kind::patterns;
    int percent = 0;   // of saturate: the share of the sums above 255
    std::string name;  // as the reports show it: "saturate=37"
};

// The names in order; none: patterns and random. Throws LabFailure (status 2)
// for an unknown name, a percent outside 0-100, "images" without two pictures,
// or pictures given other than two.
std::vector<InputRequest> ParseInputs(const std::vector<std::string>& names, const std::vector<std::string>& images);

// The two planes of one input, width x height bytes each.
struct InputPlanes {
    std::string name, description;
    std::vector<std::uint8_t> a, b;
};

// The planes of one input. The random kinds draw from `seed`; images takes
// the two pictures, already of this size (ReadPicture).
InputPlanes MakeInput(const InputRequest& request, int width, int height, std::uint64_t seed,
                      const std::vector<Picture>& pictures);

// How many of n sums saturate=P makes exceed 255: round(P% of n).
std::size_t SaturatingCount(int percent, std::size_t n);

}  // namespace lab
