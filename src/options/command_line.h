#pragma once
// One reader for the command lines of every program: `--name value`,
// `--name=value`, `-h`, and unambiguous abbreviations, through getopt_long.
// What a value means each program checks in its own table.
#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace vx {

struct OptionRow {
    const char* name;      // without its dashes
    const char* argument;  // nullptr for a switch: "SECONDS", "FILE"
    const char* help;      // nullptr: taken, but not listed in the usage
    const char* expected = nullptr;  // what the value must be, for an error; nullptr: `argument`
};

struct GivenOption {
    std::size_t option;  // its place in the table
    std::string value;   // empty for a switch
};

struct CommandLine {
    // In the order given; reading ends at "help" or "version", which answer alone.
    std::vector<GivenOption> given;
    // One line when the words are no command line of this table: an unknown or
    // ambiguous option, a value missing or one a switch cannot take, an argument.
    std::string error;
    bool unknownOption = false;  // the error names no option of the table
};

enum class OptionDashes { Two, OneOrTwo };

// `shortHelp`: -h stands for the table's "help". With OneOrTwo, -name is --name too.
CommandLine read_command_line(std::span<const OptionRow> table, const std::vector<std::string>& args,
                              OptionDashes dashes = OptionDashes::Two, bool shortHelp = true);

// The option rows of a program's table, whose entries each hold one as `row`.
template <typename Option, std::size_t N>
std::vector<OptionRow> rows_of(const Option (&options)[N]) {
    std::vector<OptionRow> rows;
    for (const Option& option : options) rows.push_back(option.row);
    return rows;
}

// The listed options, a line each, their help starting at `column` or after two blanks.
std::string options_help(std::span<const OptionRow> table, std::size_t column);

}  // namespace vx
