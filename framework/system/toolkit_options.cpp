/*
 * Tells whether one word of an argument list is an option that Qt takes for itself, by looking its
 * name up in a fixed table. It keeps no state and leaves the arguments alone; an empty result
 * means no match.
 */
#include "framework/system/toolkit_options.h"

namespace framework {

namespace {

struct Known {
    std::string_view name;
    bool takesValue;
    bool joinedValue;  // also "-name=value"
};

// QGuiApplication's and QApplication's options, and those Qt's X11 platform
// reads as X programs always have.
constexpr Known kKnown[] = {
    {"platform", true, false},      {"platformpluginpath", true, false}, {"platformtheme", true, false},
    {"plugin", true, false},        {"qmljsdebugger", true, true},       {"qwindowgeometry", true, false},
    {"qwindowicon", true, false},   {"qwindowtitle", true, false},       {"reverse", false, false},
    {"session", true, false},       {"style", true, true},               {"stylesheet", true, true},
    {"widgetcount", false, false},  {"display", true, false},            {"geometry", true, false},
    {"name", true, false},          {"title", true, false},              {"icon", true, false},
    {"visual", true, false},        {"nograb", false, false},            {"dograb", false, false},
};

}  // namespace

ToolkitOption ToolkitOptionAt(int argc, const char* const* argv, int i)
{
    if (i <= 0 || i >= argc || !argv[i])
        return {};
    std::string_view word = argv[i];
    // One dash or two make no difference. A bare "--" leaves an empty name, which matches no
    // entry.
    if (word.starts_with("--"))
        word.remove_prefix(2);
    else if (word.starts_with('-'))
        word.remove_prefix(1);
    else
        return {};
    const size_t equals = word.find('=');
    const std::string_view name = word.substr(0, equals);
    for (const Known& known : kKnown) {
        if (known.name != name)
            continue;
        // "-style=x" is one word, complete in itself; "-platform=x" is not recognised, as its
        // entry has joinedValue false.
        if (equals != std::string_view::npos)
            return known.joinedValue ? ToolkitOption{known.name, 1} : ToolkitOption{};
        if (!known.takesValue)
            return {known.name, 1};
        // The value is absent at the end of the list or before "--". Another word with a dash
        // still counts as the value: "-title -x" gives 2.
        if (i + 1 >= argc || !argv[i + 1] || std::string_view(argv[i + 1]) == "--")
            return {known.name, 1, true};
        return {known.name, 2};
    }
    return {};
}

}  // namespace framework
