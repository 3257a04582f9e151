#include "record/file_name.h"

#include <cstdio>

namespace vx {

void read_start_time(Context& ctx) {
    const LocalTime t = ctx.clock.now();
    auto& st = ctx.st;
    st.mon = t.mon, st.day = t.day, st.year = t.year;
    st.hr = t.hr, st.min = t.min, st.sec = t.sec;
}

void build_file_name(MonitorState& st, char letter) {
    std::snprintf(st.file_name, sizeof st.file_name, "%c%02d%02d%02d-%02d%02d-%02d.csv", letter, st.year % 100,
                  st.mon, st.day, st.hr, st.min, st.sec);
}

std::string numbered_name(const std::string& name, int number) {
    const auto dot = name.rfind('.');
    const std::string stem = name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    return stem + "_" + std::to_string(number) + extension;
}

}  // namespace vx
