/*
 * Turns what llvm-mca printed about one loop into the figures, instructions and limit of a
 * LoopModel. ReadJson parses the JSON, gathers the processor's units into groups first, then fills
 * the instructions and the pressure totals by those groups; a field it needs and cannot find is
 * thrown as Refused and comes out as false with model.why. LimitedByChain and ChooseLimit work on
 * the figures it stored and divide by the dispatch width it checked. CriticalSequence reads the
 * text view apart from this, and its result has to be in model.limit.chain before ChooseLimit runs
 * if the phrase is to count the chain's instructions.
 */
#include "lab/inspect/loop_model_read.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

namespace lab::mca {

namespace {

using Json = nlohmann::json;

// llvm-mca's JSON nests five deep; deeper is not built, so that no text
// given in its place can take the stack or the heap with brackets.
constexpr int kMostDepth = 16;

// A simulation that takes this much longer than the resources and dispatch
// allow was held back by something else: a chain carried from one
// iteration to the next. Below it, the start of the simulation and the
// scheduler's choices account for the difference.
constexpr double kChainMargin = 1.10;

// JSON that is not the analyser's: the reason, whole.
struct Refused {
    std::string why;
};

// ReadJson catches this by its base, so a missing field and a wrong instruction count reach
// model.why by the same way.
struct Missing : Refused {
    explicit Missing(const std::string& path) : Refused{"the model's JSON has no " + path} {}
};

// The reference points into the parsed tree, so the root has to outlive it. An empty path means
// the parent is the root, and the key is then reported without a dot before it.
const Json& Field(const Json& parent, const char* key, const std::string& path)
{
    // Tested before at(), which would throw the library's own exception, and ReadJson catches only
    // Refused.
    if (!parent.is_object() || !parent.contains(key))
        throw Missing(path + (path.empty() ? "" : ".") + key);
    return parent.at(key);
}

double Number(const Json& parent, const char* key, const std::string& path)
{
    const Json& v = Field(parent, key, path);
    if (!v.is_number())
        throw Missing(path + "." + key + " (a number)");
    return v.get<double>();
}

const Json& Array(const Json& parent, const char* key, const std::string& path)
{
    const Json& v = Field(parent, key, path);
    if (!v.is_array())
        throw Missing(path + "." + key + " (a list)");
    return v;
}

// A unit of a group is named "Zn4FP45.<n>" with n a control character: the
// group "Zn4FP45".
std::string GroupName(const std::string& name)
{
    // Exactly one character may follow the last dot, and it must be below 0x20: a unit numbered
    // with the byte 1 loses its suffix, while a name ending in a printed ".1" keeps it, the digit
    // being 0x31.
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot + 2 == name.size() && static_cast<unsigned char>(name[dot + 1]) < 0x20)
        return name.substr(0, dot);
    return name;
}

// The groups of the resources by index: which group each is, and its units.
struct Groups {
    // Indexed by the analyser's ResourceIndex; the value is a position in `list`.
    std::vector<std::size_t> of;
    std::vector<ResourceUse> list;  // cycles zero
};

// Three resources, "Zn4ALU0" and two units of "Zn4FP45", give a list of two groups with 1 and 2
// units, and `of` holds 0, 1, 1.
Groups ReadGroups(const Json& resources)
{
    Groups g;
    std::map<std::string, std::size_t> index;
    for (const Json& r : resources) {
        const std::string name = GroupName(r.is_string() ? r.get<std::string>() : "");
        // A name seen before keeps its first index, as emplace does not overwrite; a new one gets
        // the position its group is about to take in the list.
        const auto [at, added] = index.emplace(name, g.list.size());
        if (added)
            g.list.push_back({name, 0, 0});
        // Counts the first unit too, which is why a group is added with 0 units.
        ++g.list[at->second].units;
        g.of.push_back(at->second);
    }
    return g;
}

void ReadInstructions(const Json& region, std::size_t count, LoopModel& model)
{
    const Json& texts = Array(region, "Instructions", "CodeRegions[0]");
    const Json& info = Array(Field(region, "InstructionInfoView", "CodeRegions[0]"), "InstructionList",
                             "CodeRegions[0].InstructionInfoView");
    // Both lists must match the loop's count before anything is indexed, so that i means the same
    // instruction in the texts, the figures and model.instructions.
    if (texts.size() != count || info.size() != count)
        throw Refused{"the model's JSON lists " + std::to_string(texts.size()) + " instructions, not the loop's " +
                      std::to_string(count)};
    model.instructions.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string path = "InstructionList[" + std::to_string(i) + "]";
        ModelledInstruction& m = model.instructions[i];
        m.text = texts[i].is_string() ? texts[i].get<std::string>() : "";
        std::replace(m.text.begin(), m.text.end(), '\t', ' ');
        m.latency = static_cast<int>(Number(info[i], "Latency", path));
        m.throughput = Number(info[i], "RThroughput", path);
        m.uops = static_cast<int>(Number(info[i], "NumMicroOpcodes", path));
    }
}

// The pressure view: each instruction's use of each unit an iteration, and
// one row more (index `count`) with each unit's total.
void ReadPressure(const Json& region, const Groups& groups, std::size_t count, LoopModel& model)
{
    const Json& uses = Array(Field(region, "ResourcePressureView", "CodeRegions[0]"), "ResourcePressureInfo",
                             "CodeRegions[0].ResourcePressureView");
    model.pressure = groups.list;
    // The units of a group come as separate entries, so they are summed by group first: 0.50 on
    // each of two units becomes one use of 1.00 cycles over 2 units, whose Busy() is 0.50.
    std::vector<std::map<std::size_t, double>> byInstruction(count);
    for (const Json& use : uses) {
        const double i = Number(use, "InstructionIndex", "ResourcePressureInfo[]");
        const double r = Number(use, "ResourceIndex", "ResourcePressureInfo[]");
        const double cycles = Number(use, "ResourceUsage", "ResourcePressureInfo[]");
        // Checked while still doubles, since converting a negative value to an index is undefined.
        // An instruction index equal to `count` is let through because it marks the totals; a
        // resource index has no such extra value.
        if (i < 0 || i > static_cast<double>(count) || r < 0 || r >= static_cast<double>(groups.of.size()))
            throw Missing("ResourcePressureInfo[] within the loop's instructions and resources");
        const std::size_t group = groups.of[static_cast<std::size_t>(r)];
        if (static_cast<std::size_t>(i) == count)
            model.pressure[group].cycles += cycles;
        else
            byInstruction[static_cast<std::size_t>(i)][group] += cycles;
    }
    // Needs model.instructions already sized by ReadInstructions. The map's order lists each
    // instruction's groups in the order of groups.list.
    for (std::size_t i = 0; i < count; ++i)
        for (const auto& [group, cycles] : byInstruction[i])
            model.instructions[i].resources.push_back({groups.list[group].name, groups.list[group].units, cycles});
}

std::string Figure(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

}  // namespace

// On false the model may keep figures stored before the field that failed, so a caller should go
// by `why` alone.
bool ReadJson(const std::string& text, std::size_t count, LoopModel& model)
{
    bool tooDeep = false;
    // With exceptions turned off by the last argument, a syntax error gives a discarded value
    // instead of a throw.
    const Json root = Json::parse(
        text,
        [&tooDeep](int depth, Json::parse_event_t, Json&) {
            // Remembered outside the parser because returning false only drops the nested value:
            // the rest could still parse into an object that looks whole.
            tooDeep = tooDeep || depth > kMostDepth;
            return depth <= kMostDepth;
        },
        false);
    if (root.is_discarded() || tooDeep || !root.is_object()) {
        model.why = "the model's output is not its JSON" + std::string(tooDeep ? " (nested too deep)" : "");
        return false;
    }
    try {
        const Json& target = Field(root, "TargetInfo", "");
        const Groups groups = ReadGroups(Array(target, "Resources", "TargetInfo"));
        const Json& regions = Array(root, "CodeRegions", "");
        if (regions.size() != 1)
            throw Missing("CodeRegions (one region)");
        const Json& region = regions[0];
        const Json& summary = Field(region, "SummaryView", "CodeRegions[0]");
        const std::string at = "CodeRegions[0].SummaryView";
        const double iterations = Number(summary, "Iterations", at), cycles = Number(summary, "TotalCycles", at);
        const double uops = Number(summary, "TotaluOps", at);
        model.blockThroughput = Number(summary, "BlockRThroughput", at);
        model.limit.width = static_cast<int>(Number(summary, "DispatchWidth", at));
        // The iterations and the width are divisors, below and in LimitedByChain and ChooseLimit,
        // so zero has to be refused here.
        if (iterations < 1 || cycles <= 0 || model.limit.width < 1)
            throw Missing(at + " with iterations, cycles and a dispatch width");
        model.iterations = static_cast<int>(iterations);
        // 1510 cycles over 1000 iterations give 1.51, the slower start included.
        model.cyclesPerIteration = cycles / iterations;
        model.limit.uops = uops / iterations;
        ReadInstructions(region, count, model);
        ReadPressure(region, groups, count, model);
        const Json& cpu = Field(target, "CPUName", "TargetInfo");
        std::vector<std::string> names;
        for (const ResourceUse& r : groups.list)
            names.push_back(r.name);
        // The resource names come before CPUName because they show which scheduling model was
        // really used; CPUName stands in only when their prefix is not in the table.
        model.model = ModelByResources(names);
        if (model.model.empty())
            model.model = cpu.is_string() ? cpu.get<std::string>() : "";
    } catch (const Refused& r) {
        model.why = r.why;
        return false;
    }
    return true;
}

std::vector<std::size_t> CriticalSequence(const std::string& text, std::size_t count)
{
    // " +----> 1.    add	rax, rcx    ## REGISTER dependency:  rax": an
    // instruction the sequence passes through, marked by its arrow.
    static const std::regex marked(R"(^\s*\+----[<>]\s+(\d+)\.)");
    const std::size_t from = text.find("Critical sequence based on the simulation:");
    if (from == std::string::npos)
        return {};
    // A set, so that an instruction the sequence passes twice counts once and the result comes out
    // in loop order.
    std::set<std::size_t> on;
    std::istringstream lines(text.substr(from));
    std::string line;
    std::getline(lines, line);
    // The next section's heading ends the search, so that nothing after it can be taken for a
    // marked instruction.
    while (std::getline(lines, line) && line.rfind("Instruction Info:", 0) != 0) {
        std::smatch m;
        if (std::regex_search(line, m, marked))
            if (const std::size_t i = std::stoul(m[1].str()); i < count)
                on.insert(i);
    }
    return {on.begin(), on.end()};
}

// Example: 3.00 cycles on a group of 2 units keep it busy 1.50, and 8 uops at 6 a cycle take 1.33,
// so the larger bound is 1.50 and the threshold 1.65. A simulated 1.60 is put down to the
// resource, 4.00 to a chain.
bool LimitedByChain(const LoopModel& model)
{
    double resources = 0;
    for (const ResourceUse& r : model.pressure)
        resources = std::max(resources, r.Busy());
    const double dispatch = model.limit.uops / model.limit.width;
    return model.cyclesPerIteration > kChainMargin * std::max(resources, dispatch);
}

void ChooseLimit(LoopModel& model)
{
    LoopLimit& limit = model.limit;
    // Compares Busy(), not cycles: 3.00 cycles over 4 units weigh less than 1.00 on a single one.
    // With no groups this is end(), which is tested before it is used.
    const auto busiest = std::max_element(model.pressure.begin(), model.pressure.end(),
                                          [](const ResourceUse& a, const ResourceUse& b) { return a.Busy() < b.Busy(); });
    const double dispatch = limit.uops / limit.width;
    if (LimitedByChain(model)) {
        limit.kind = LoopLimit::Kind::chain;
        // A chain has no bound worked out from the figures, so the simulated mean itself is given.
        limit.cycles = model.cyclesPerIteration;
    } else if (busiest != model.pressure.end() && busiest->Busy() >= dispatch) {
        // A tie between the busiest group and the dispatch width goes to the resource, which names
        // something more definite.
        limit.kind = LoopLimit::Kind::resource;
        limit.resource = *busiest;
        limit.cycles = busiest->Busy();
    } else {
        limit.kind = LoopLimit::Kind::dispatch;
        limit.cycles = dispatch;
    }
    // Comes last, as the phrase is made from the kind and figures set above.
    limit.phrase = LimitPhrase(limit);
}

std::string LimitPhrase(const LoopLimit& limit)
{
    switch (limit.kind) {
    case LoopLimit::Kind::resource:
        return limit.resource.name +
               (limit.resource.units > 1 ? " (" + std::to_string(limit.resource.units) + " units)" : "") + ", busy " +
               Figure(limit.resource.Busy()) + " cycles an iteration";
    case LoopLimit::Kind::dispatch:
        return "dispatching " + Figure(limit.uops) + " uops an iteration, " + std::to_string(limit.width) +
               " a cycle";
    case LoopLimit::Kind::chain:
        // Without a critical sequence the chain is still reported, only without a number of
        // instructions.
        if (limit.chain.empty())
            return "a chain of dependent instructions, " + Figure(limit.cycles) + " cycles";
        return "a chain of " + std::to_string(limit.chain.size()) + " dependent instructions, " +
               Figure(limit.cycles) + " cycles";
    case LoopLimit::Kind::none:
        break;
    }
    return "";
}

std::string ModelByResources(const std::vector<std::string>& resources)
{
    // The prefix of the resources of each of LLVM 19's x86 scheduling
    // models, and the processor it is named after.
    static const std::pair<const char*, const char*> models[] = {
        {"Zn4", "znver4"},   {"Zn3", "znver3"},         {"Zn2", "znver2"},          {"Zn", "znver1"},
        {"SB", "sandybridge"}, {"HW", "haswell"},       {"BW", "broadwell"},        {"SKL", "skylake"},
        {"SKX", "skylake-avx512"}, {"ICX", "icelake-server"}, {"ADLP", "alderlake"}, {"SPR", "sapphirerapids"},
        {"SLM", "silvermont"},
    };
    if (resources.empty())
        return "";
    const char* best = nullptr;
    std::size_t longest = 0;
    for (const auto& [prefix, name] : models) {
        const std::string p = prefix;
        // The prefix must be followed by a capital, which keeps "Zn" from claiming a later
        // generation: in "Zn4ALU0" it is followed by "4" and fails, while "Zn4" is followed by "A"
        // and gives znver4. The size is tested before that character is read. Only the first
        // resource's name is looked at.
        if (resources[0].rfind(p, 0) == 0 && p.size() > longest && resources[0].size() > p.size() &&
            std::isupper(static_cast<unsigned char>(resources[0][p.size()]))) {
            best = name;
            longest = p.size();
        }
    }
    return best ? best : "";
}

}  // namespace lab::mca
