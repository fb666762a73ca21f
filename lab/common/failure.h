#pragma once
// A request that cannot be carried out, as every part of the lab reports it.

#include <string>

namespace lab {

// Status 2 for the request itself, 1 for a file that cannot be read or
// written; the message has no program name.
struct LabFailure {
    int status = 2;
    std::string message;
};

}  // namespace lab
