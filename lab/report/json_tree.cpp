#include "lab/report/json_tree.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace lab::json_tree {

namespace {

// What the tree's parts take on the heap, rounded up as the allocator does:
// a value in an array (with the array's room to grow), a field of an object
// (its node, its name, its value), the array or object itself, a string's
// characters. Near what malloc reports for a saved run, and above it for the
// shapes that cost most per byte of text ("[[],[],...]", "[{},{},...]").
constexpr std::size_t kArrayElementBytes = 2 * sizeof(Json);
constexpr std::size_t kObjectFieldBytes = 96;
constexpr std::size_t kContainerBytes = 64;
constexpr std::size_t kStringBytes = 48;
constexpr std::size_t kShortString = 15;  // kept inside std::string itself

constexpr std::size_t kEventsBetweenCancelChecks = 4096;
constexpr std::size_t kShownLength = 40;

// Builds the tree from the parser's events, as nlohmann's own builder does,
// and keeps the path of each container so that a refusal can name the field.
class Builder {
public:
    Builder(std::size_t maxBytes, const std::atomic<bool>* cancel) : m_maxBytes(maxBytes), m_cancel(cancel) {}

    bool null() { return Put(Json(nullptr)); }
    bool boolean(bool value) { return Put(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return Put(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return Put(Json(value)); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return Put(Json(value)); }
    bool string(Json::string_t& value)
    {
        if (!Spend(kStringBytes + (value.size() > kShortString ? value.size() : 0)))
            return false;
        return Put(Json(std::move(value)));
    }
    bool binary(Json::binary_t&) { return Refuse(NextPath() + " is binary data, not JSON text"); }
    bool start_object(std::size_t) { return Open(Json::object()); }
    bool start_array(std::size_t) { return Open(Json::array()); }
    bool key(Json::string_t& name)
    {
        m_key = std::move(name);
        return Spend(kObjectFieldBytes + (m_key.size() > kShortString ? m_key.size() : 0));
    }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e)
    {
        // 406: a number the lexer read as infinite, "1e400" or "-1e400".
        if (e.id == 406) {
            m_parsed.error = NextPath() + " is " + Cut(token) + ", a number out of range";
            return false;
        }
        m_position = position;
        m_syntax = true;
        return false;
    }

    Parsed Finish(bool ok, const std::string& text)
    {
        using Failure = Parsed::Failure;
        if (m_syntax)  // an error at the very end of the text is a text cut short
            m_parsed.failure = m_position >= text.size() && !text.empty() ? Failure::truncated : Failure::syntax;
        else if (m_cancelled)
            m_parsed.failure = Failure::cancelled;
        else if (!m_parsed.error.empty())
            m_parsed.failure = Failure::refused;
        else if (!ok)
            m_parsed.failure = Failure::syntax;
        if (m_parsed.failure != Failure::none)
            m_parsed.tree = Json();
        return std::move(m_parsed);
    }

private:
    struct Open_ {
        Json* container;
        std::string path;
    };

    static std::string Cut(const std::string& token)
    {
        return token.size() > kShownLength ? token.substr(0, kShownLength) + "..." : token;
    }

    // A field's name as a path shows it: a plain name as it is, any other
    // (a dot, a bracket, a control character, a long one) quoted and cut, so
    // that a refusal stays one readable line.
    static std::string Field(const std::string& parent, const std::string& key)
    {
        const bool plain = !key.empty() && key.size() <= kShownLength &&
                           key.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") ==
                               std::string::npos;
        if (plain)
            return parent.empty() ? key : parent + "." + key;
        return parent + "[" + Shown(Json(key)) + "]";
    }

    // The path of the value the next event puts in place.
    std::string NextPath() const
    {
        if (m_open.empty())
            return "the file";
        const Open_& parent = m_open.back();
        if (parent.container->is_array())
            return parent.path + "[" + std::to_string(parent.container->size()) + "]";
        return Field(parent.path, m_key);
    }

    bool Refuse(std::string why)
    {
        m_parsed.error = std::move(why);
        return false;
    }

    bool Spend(std::size_t bytes)
    {
        m_bytes += bytes;
        if (m_bytes > m_maxBytes)
            return Refuse("too large to read: its values would take more than " +
                          std::to_string(m_maxBytes >> 20) + " MiB of memory");
        if (++m_events % kEventsBetweenCancelChecks == 0 && m_cancel && m_cancel->load(std::memory_order_relaxed)) {
            m_cancelled = true;
            return false;
        }
        return true;
    }

    Json* Place(Json&& value)
    {
        if (m_open.empty()) {
            m_parsed.tree = std::move(value);
            return &m_parsed.tree;
        }
        Json& parent = *m_open.back().container;
        if (parent.is_array()) {
            auto& array = parent.get_ref<Json::array_t&>();
            array.push_back(std::move(value));
            return &array.back();
        }
        Json& slot = parent.get_ref<Json::object_t&>()[m_key];
        slot = std::move(value);
        return &slot;
    }

    bool Put(Json&& value)
    {
        if (!m_open.empty() && m_open.back().container->is_array() && !Spend(kArrayElementBytes))
            return false;
        Place(std::move(value));
        return true;
    }

    bool Open(Json&& container)
    {
        std::string path = NextPath();
        if (m_open.size() >= kMaxDepth) {
            // Named by the field at the top whose value nests so deep: the
            // whole path would be the brackets 64 times over.
            const std::string top = m_open.size() > 1 ? m_open[1].path : "the file";
            return Refuse(top + " is nested more than " + std::to_string(kMaxDepth) + " deep");
        }
        if (!Spend(kContainerBytes) ||
            (!m_open.empty() && m_open.back().container->is_array() && !Spend(kArrayElementBytes)))
            return false;
        Json* placed = Place(std::move(container));
        m_open.push_back({placed, m_open.empty() ? std::string() : std::move(path)});
        return true;
    }

    bool Close()
    {
        m_open.pop_back();
        return true;
    }

    std::size_t m_maxBytes;
    const std::atomic<bool>* m_cancel;
    std::size_t m_bytes = 0, m_events = 0;
    std::vector<Open_> m_open;
    std::string m_key;
    Parsed m_parsed;
    bool m_syntax = false, m_cancelled = false;
    std::size_t m_position = 0;
};

}  // namespace

Parsed Parse(const std::string& text, std::size_t maxTreeBytes, const std::atomic<bool>* cancel)
{
    Builder builder(maxTreeBytes, cancel);
    const bool ok = Json::sax_parse(text, &builder, Json::input_format_t::json, /*strict=*/true);
    return builder.Finish(ok, text);
}

std::string Shown(const Json& json)
{
    if (json.is_object())
        return "an object";
    if (json.is_array())
        return "an array";
    if (json.is_string()) {
        std::string text = json.get<std::string>();
        if (text.size() > kShownLength) {
            std::size_t cut = kShownLength;
            while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
                --cut;  // at a whole UTF-8 character
            text = text.substr(0, cut) + "...";
        }
        return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    return json.dump();  // a number, true, false or null
}

void Value::Refuse(const std::string& what) const
{
    throw FieldError((m_path.empty() ? std::string("the file") : m_path) + " is " + Shown(*m_json) + ", not " + what);
}

void Value::Need(bool isType, const char* what) const
{
    if (!isType)
        Refuse(what);
}

Value Value::At(const char* key) const
{
    Need(m_json->is_object(), "an object");
    const std::string path = m_path.empty() ? std::string(key) : m_path + "." + key;
    const auto it = m_json->find(key);
    if (it == m_json->end())
        throw FieldError(path + " is missing");
    return Value(*it, path);
}

std::optional<Value> Value::Find(const char* key) const
{
    Need(m_json->is_object(), "an object");
    const auto it = m_json->find(key);
    if (it == m_json->end() || it->is_null())
        return std::nullopt;
    return Value(*it, m_path.empty() ? std::string(key) : m_path + "." + key);
}

std::size_t Value::Size() const
{
    Need(m_json->is_array(), "an array");
    return m_json->size();
}

Value Value::operator[](std::size_t index) const
{
    Need(m_json->is_array(), "an array");
    return Value((*m_json)[index], m_path + "[" + std::to_string(index) + "]");
}

std::string Value::String() const
{
    Need(m_json->is_string(), "a string");
    return m_json->get<std::string>();
}

bool Value::Bool() const
{
    Need(m_json->is_boolean(), "true or false");
    return m_json->get<bool>();
}

double Value::Number() const
{
    Need(m_json->is_number(), "a number");
    const double value = m_json->get<double>();
    Need(std::isfinite(value), "a finite number");
    return value;
}

double Value::Time() const
{
    return NonNegative("a time");
}

double Value::NonNegative(const char* what) const
{
    Need(m_json->is_number(), what);
    const double value = m_json->get<double>();
    Need(std::isfinite(value) && value >= 0, what);
    return value;
}

std::int64_t Value::Integer(std::int64_t min, std::int64_t max, const char* what) const
{
    Need(m_json->is_number_integer(), what);
    if (m_json->is_number_unsigned()) {
        const auto value = m_json->get<std::uint64_t>();
        Need(value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) &&
                 static_cast<std::int64_t>(value) <= max && static_cast<std::int64_t>(value) >= min,
             what);
        return static_cast<std::int64_t>(value);
    }
    const auto value = m_json->get<std::int64_t>();
    Need(value >= min && value <= max, what);
    return value;
}

std::uint64_t Value::Unsigned(const char* what) const
{
    Need(m_json->is_number_unsigned() || (m_json->is_number_integer() && m_json->get<std::int64_t>() >= 0), what);
    return m_json->get<std::uint64_t>();
}

}  // namespace lab::json_tree
