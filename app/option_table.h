#pragma once
// The program's options as one table: what the parser reads, what --help
// prints and what the man page's list of options says, all from the same row.

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "app/options.h"

// What the parser has gathered so far, beyond the options themselves.
struct OptionState {
    Options o;
    bool bench = false, labWindow = false, help = false, version = false;
    int formats = 0;          // of --json, --csv and --markdown
    bool chartSized = false;  // --chart-size was given
};

enum class OptionKind {
    operand,       // FILE: not an option; listed only
    endOfOptions,  // "--"
    mode,          // --help, --bench, ...: no value, and no request of the lab
    flag,          // a request of the lab without a value
    valued,        // a request with one value: "--name VALUE" or "--name=VALUE"
    pair,          // a request with two values: "--name A B"
};

// Reads an option into the state; an error message, or empty. `values` are
// the option's own words after its name (none, one or two).
using OptionAction = std::string (*)(OptionState& state, std::string_view name,
                                     std::span<const std::string_view> values);

struct OptionRow {
    std::array<std::string_view, 3> names;  // as typed; unused ones empty
    std::string_view value;                 // what --help shows after the names
    OptionKind kind;
    OptionAction action;       // null for the operand and "--"
    std::string_view missing;  // the error when a value is missing; empty: "option 'NAME' needs a value"
    std::string_view heading;  // a paragraph --help prints before the row
    std::string_view help;     // the row's text in --help, lines split by '\n'
    std::string_view man;      // the row's item in the man page, in roff: the tag line, then its text
};

// The rows, in the order --help and the man page list them.
std::span<const OptionRow> OptionTable();

// The row's names as --help and the man page show them ("-h, --help").
std::string ShownNames(const OptionRow& row);

// A text of the table with its figures written in: {rounds:1}, {rounds:2}, the
// lab's default rounds on one and on each of two inputs.
std::string Filled(std::string_view text);
