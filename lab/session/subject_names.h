#pragma once
// The names --kernels takes, for `quorvex --bench` and the lab window alike:
// a subject's name in lower case with dashes for spaces ("Run MMX" is
// "run-mmx"), and the one message for a name no subject has; the names of
// the subjects the lab makes of its own.

#include <string>
#include <vector>

#include "lab/session/engine.h"

namespace lab {

// The subjects the lab's own figures are set against or made of.
inline constexpr const char* kBasicName = "Run Basic";  // the program's baseline: vs_basic
inline constexpr const char* kThreadedName = "threaded";
inline constexpr const char* kFloorName = "copy";
inline constexpr const char* kThreadedFloorName = "copy-threads";

std::string ListName(const std::string& name);

// "unknown kernel 'nosuch' in --kernels; known: run-basic, ..." for the first
// of `names` that is none of the subjects', or empty when all are known.
std::string UnknownKernel(const std::vector<SubjectInfo>& subjects, const std::vector<std::string>& names);

}  // namespace lab
