#pragma once
// The page's own script and style, built into the program from web/page/.
#include <string_view>

namespace vx {

std::string_view page_script();
std::string_view page_style();

}  // namespace vx
