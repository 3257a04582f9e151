/*
 * Turns a program's option table into getopt's form, lets getopt_long walk the words and maps each
 * result back to a table row or a one-line error. Option values are passed on as text, unchecked.
 * Parsing runs on getopt's global variables, so two calls must not overlap.
 */
#include "options/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "record/echoed_text.h"

namespace vx {
namespace {

std::string dashed(const OptionRow& row) { return std::string("--") + row.name; }

// The options an abbreviation could stand for, for the error.
std::string candidates(std::span<const OptionRow> table, std::string_view word) {
    // Only the part before '=' is compared: "--re=5" looks for names that start with "re".
    std::string_view name = word.substr(0, word.find('='));
    while (name.starts_with('-')) name.remove_prefix(1);
    std::string list;
    for (const OptionRow& row : table)
        if (row.help && std::string_view(row.name).starts_with(name)) list += (list.empty() ? "" : ", ") + dashed(row);
    return list;
}

CommandLine failed(std::string error, bool unknown) {
    // Options read before the error are not handed over: the line returned has an empty `given`.
    CommandLine line;
    line.error = std::move(error);
    line.unknownOption = unknown;
    return line;
}

}  // namespace

CommandLine read_command_line(std::span<const OptionRow> table, const std::vector<std::string>& args,
                              OptionDashes dashes, bool shortHelp) {
    std::vector<option> longOptions;
    // Each row's code is 1000 plus its place, clear of the character codes short options return:
    // row 3 comes back as 1003.
    for (std::size_t i = 0; i < table.size(); ++i)
        longOptions.push_back({table[i].name, table[i].argument ? required_argument : no_argument, nullptr,
                               static_cast<int>(1000 + i)});
    // getopt_long finds the end of the table by this all-zero row.
    longOptions.push_back({nullptr, 0, nullptr, 0});
    const auto help = std::find_if(table.begin(), table.end(), [](const OptionRow& s) { return !std::strcmp(s.name, "help"); });

    // getopt starts at the second word, so a placeholder fills the program name's place.
    std::vector<std::string> words{"program"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of `words`, which must not grow or change from here on.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    // '+': the first argument that is no option ends the options, and is an error;
    // ':': a missing value is told apart from an unknown option.
    const char* shortOptions = shortHelp && help != table.end() ? "+:h" : "+:";
    CommandLine line;
    optind = 0;  // glibc: start afresh, as for a new program
    // getopt prints no messages of its own; the errors are worded below.
    opterr = 0;
    const int argc = static_cast<int>(words.size());
    for (;;) {
        int index = -1;
        const int found = dashes == OptionDashes::OneOrTwo
                              ? getopt_long_only(argc, argv.data(), shortOptions, longOptions.data(), &index)
                              : getopt_long(argc, argv.data(), shortOptions, longOptions.data(), &index);
        if (found == -1) break;
        // The word getopt has just finished with, which the long-option errors below quote.
        const std::string_view word = argv[optind - 1];
        if (found == 'h' || found >= 1000) {
            const std::size_t option = found == 'h' ? static_cast<std::size_t>(help - table.begin())
                                                    : static_cast<std::size_t>(found - 1000);
            line.given.push_back({option, optarg && found != 'h' ? optarg : ""});
            const std::string_view name = table[option].name;
            // Words after help or version are not read, so an error further on goes unreported.
            if (name == "help" || name == "version") return line;
        } else if (found == ':') {
            // The short options take no values, so a missing value belongs to a long option and
            // optopt holds its row's code.
            const OptionRow& row = table[static_cast<std::size_t>(optopt - 1000)];
            return failed(dashed(row) + ": expected " + (row.expected ? row.expected : row.argument) +
                              ", got nothing",
                          false);
        } else if (optopt > 0 && optopt < 1000) {
            // An optopt below 1000 is the character of an unknown short option.
            return failed("unknown option " + quoted(std::string("-") + static_cast<char>(optopt)), true);
        } else if (optopt >= 1000) {
            // Only a switch given a value comes here with the option known.
            const OptionRow& row = table[static_cast<std::size_t>(optopt - 1000)];
            const auto equals = word.find('=');
            // The cut is at the first '=', so "--name=a=b" reports "a=b".
            return failed(dashed(row) + ": takes no value, got " + quoted(word.substr(equals + 1)), false);
        } else {
            // glibc leaves optopt at 0 for both unknown and ambiguous long options; the candidate
            // list tells them apart.
            const std::string list = candidates(table, word);
            // A comma means at least two listed candidates. Rows without help are not counted, so
            // they are not revealed here.
            if (word.starts_with("--") && list.find(',') != std::string::npos)
                return failed("ambiguous option " + quoted(word) + ": " + list, true);
            return failed("unknown option " + quoted(word), true);
        }
    }
    // Words can also be left after a "--"; a "--" at the very end is accepted.
    if (optind < argc) return failed("unexpected argument " + quoted(argv[optind]), true);
    return line;
}

std::string options_help(std::span<const OptionRow> table, std::size_t column) {
    std::string text;
    for (const OptionRow& row : table) {
        if (!row.help) continue;
        std::string left = "  " + dashed(row);
        if (row.argument) left += std::string(" ") + row.argument;
        // At column 20, "  --out FILE" is padded from 12 to 20 characters, while a left part of 19
        // grows to 21 to keep two blanks.
        left.resize(std::max(left.size() + 2, column), ' ');
        text += left + row.help + "\n";
    }
    return text;
}

}  // namespace vx
