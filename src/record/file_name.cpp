/*
 * Builds data file names from a letter and a start time, and tests names against the same fixed
 * shape, position by position. The tests look at digits and separators only, so a month of 99
 * still passes.
 */
#include "record/file_name.h"

#include <cstdio>

namespace vx {

void build_file_name(char* name, std::size_t size, char letter, const LocalTime& start) {
    std::snprintf(name, size, "%c%02d%02d%02d-%02d%02d-%02d.csv", letter, start.year % 100, start.month, start.day,
                  start.hour, start.minute, start.second);
}

std::string numbered_name(const std::string& name, int number) {
    const auto dot = name.rfind('.');
    // Without a dot, rfind gives npos: the stem is then the whole name and the extension stays
    // empty.
    const std::string stem = name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    return stem + "_" + std::to_string(number) + extension;
}

namespace {

constexpr std::string_view kNameShape = "X000000-0000-00.csv";  // X: R or C, 0: a digit

bool digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

bool is_run_file_name(std::string_view name) {
    if (name.size() != kNameShape.size() || (name[0] != kFirstFileLetter && name[0] != kContinuationFileLetter))
        return false;
    for (std::size_t i = 1; i < name.size(); ++i)
        if (kNameShape[i] == '0' ? !digits(name.substr(i, 1)) : name[i] != kNameShape[i]) return false;
    return true;
}

bool is_data_file_name(std::string_view name) {
    constexpr std::size_t kStem = kNameShape.size() - 4;  // without ".csv"
    // The stem has 15 characters. R240303-0905-07_2.csv has 21, which leaves 21 - 15 - 5 = 1 digit
    // for the number; with no digit after the underscore, digits() refuses the empty text.
    if (name.size() <= kStem + 4 || name.substr(kStem, 1) != "_") return is_run_file_name(name);
    return is_run_file_name(std::string(name.substr(0, kStem)) + ".csv") && name.ends_with(".csv") &&
           digits(name.substr(kStem + 1, name.size() - kStem - 5));
}

}  // namespace vx
