#pragma once
// A value from outside (an option, a name), quoted for a message: its
// control characters shown as \xNN, so that none acts on the terminal or
// breaks the message's line.
#include <string>
#include <string_view>

namespace vx {

std::string quoted(std::string_view text);
// The same without the quotes, for a path in a message.
std::string escaped(std::string_view text);

}  // namespace vx
