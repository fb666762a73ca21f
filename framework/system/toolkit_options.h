#pragma once
// The options every program on Qt takes from its command line ("-style
// fusion", "-reverse", "-platform offscreen", "-display :1", ...): the
// application object takes them, the program's own parsing leaves them be.

#include <string_view>

namespace framework {

struct ToolkitOption {
    std::string_view name;  // without its dashes and any "=value"
    int words = 0;          // words it takes from the command line: 0 when argv[i] is not one
    bool valueMissing = false;  // one that takes a value came last (or before "--")
};

// The Qt option at argv[i], if it is one. Like Qt, "--style" is "-style";
// "-style=fusion" is one word where Qt allows it.
ToolkitOption ToolkitOptionAt(int argc, const char* const* argv, int i);

}  // namespace framework
