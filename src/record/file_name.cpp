#include "record/file_name.h"

#include <cstdio>

namespace vx {

void build_file_name(char* name, std::size_t size, char letter, const LocalTime& start) {
    std::snprintf(name, size, "%c%02d%02d%02d-%02d%02d-%02d.csv", letter, start.year % 100, start.month, start.day,
                  start.hour, start.minute, start.second);
}

std::string numbered_name(const std::string& name, int number) {
    const auto dot = name.rfind('.');
    const std::string stem = name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    return stem + "_" + std::to_string(number) + extension;
}

}  // namespace vx
