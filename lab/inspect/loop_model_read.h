#pragma once
// Reading what llvm-mca printed: its JSON (--json), and the critical
// sequence of its bottleneck analysis, which only its text view has. Private
// to the loop model.

#include <cstddef>
#include <string>
#include <vector>

#include "lab/inspect/loop_model.h"

namespace lab::mca {

// Fills the model's figures, its instructions and its resource pressure
// from the JSON of one code region of `count` instructions; false, with
// `model.why`, for text that is not JSON or JSON without those fields.
bool ReadJson(const std::string& text, std::size_t count, LoopModel& model);

// The loop's instructions on the critical sequence of the text view
// (--bottleneck-analysis), in loop order; none when it shows none.
std::vector<std::size_t> CriticalSequence(const std::string& text, std::size_t count);

// Sets model.limit from its figures: the chain when the simulation took
// longer than both the resources and the dispatch width allow.
void ChooseLimit(LoopModel& model);

// Whether a chain is what limits the loop, before its instructions are known.
bool LimitedByChain(const LoopModel& model);

// The phrase of each limit, for a sentence.
std::string LimitPhrase(const LoopLimit& limit);

// The processor whose scheduling model LLVM used, by the names of its
// resources ("Zn4ALU0" -> "znver4"); empty when its names are not known here.
std::string ModelByResources(const std::vector<std::string>& resources);

}  // namespace lab::mca
