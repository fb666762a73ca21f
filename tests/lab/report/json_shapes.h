#pragma once
// The texts the reader of saved runs must stand up to, and what it may make
// of a text: for the mutation test and the fuzzer (results_json_fuzzer).

#include <string>
#include <vector>

#include "lab/report/json.h"

namespace lab_test {

struct Shape {
    std::string what, text;
};

// A saved run, and the shapes that broke the reader: a number beyond a
// double, negative times, counts and sizes, a huge array, wrong types, deep
// nesting, a file cut short, another program's JSON, nothing at all.
std::vector<Shape> Shapes();

// Empty when `loaded` is what the reader may give: results that hold only
// what can be (finite times and counts not below 0, planes of a sane size)
// and that are written and read back the same; or a refusal in one line, in
// the reader's words. Else what is wrong.
std::string FaultOf(const lab::LoadedResults& loaded);

}  // namespace lab_test
