#pragma once
// A JSON text read into a tree with bounds, and its values read back with the
// path of each, so that a file that is not what it should be is refused in one
// line naming the field ("kernels[3].timing.samples[17] is -1, not a time"),
// never with the JSON library's words, and never by a crash: a number out of
// range (1e400), a nesting too deep for a run of ours, a tree that would take
// more memory than a saved run can need are all refused while parsing.
// Private to the report: it is the only place that sees nlohmann's types.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace lab::json_tree {

using Json = nlohmann::json;

// A run of ours nests eight deep (kernels[].inputs[].timing.counters[]);
// the margin is for fields a later version may add. Deeper is refused before
// it is built, so no depth of brackets reaches the stack or the heap.
inline constexpr std::size_t kMaxDepth = 64;

// What parsing came to: the tree, or why there is none.
struct Parsed {
    enum class Failure {
        none,
        syntax,     // not JSON
        truncated,  // JSON that ends inside a value
        refused,    // JSON we do not build: `error` says why, naming the field
        cancelled,
    };
    Json tree;
    Failure failure = Failure::none;
    std::string error;  // with `refused`
};

// Parses `text` whole (nothing may follow the value). `maxTreeBytes` bounds
// the memory the tree may take, as counted by the parser as it builds it.
// `cancel`, when raised, stops the parse at its next few thousand values.
Parsed Parse(const std::string& text, std::size_t maxTreeBytes, const std::atomic<bool>* cancel = nullptr);

// Thrown by Value's readers: the message names the field and what is wrong.
struct FieldError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A value of the tree and where it is in it. Each reader checks the value's
// type and range and throws FieldError with the path when it does not fit.
class Value {
public:
    Value(const Json& json, std::string path) : m_json(&json), m_path(std::move(path)) {}

    const std::string& Path() const { return m_path; }
    const Json& Raw() const { return *m_json; }

    Value At(const char* key) const;                  // a field that must be there
    std::optional<Value> Find(const char* key) const; // one that may be absent (null is absent)
    // An array's elements.
    std::size_t Size() const;
    Value operator[](std::size_t index) const;

    std::string String() const;
    bool Bool() const;
    double Number() const;                            // any finite number
    double Time() const;                              // seconds: finite and not negative
    double NonNegative(const char* what) const;       // finite and not negative: "a rate", "a size"
    // A whole number from min to max; `what` names it in a refusal: "a count".
    std::int64_t Integer(std::int64_t min, std::int64_t max, const char* what) const;
    std::uint64_t Unsigned(const char* what) const;   // any whole number from 0

    // "<path> is <value>, not <what>"
    [[noreturn]] void Refuse(const std::string& what) const;

private:
    void Need(bool isType, const char* what) const;

    const Json* m_json;
    std::string m_path;
};

// The value as a refusal quotes it: a number or a short string as written,
// "an object" or "an array" for the others.
std::string Shown(const Json& json);

}  // namespace lab::json_tree
