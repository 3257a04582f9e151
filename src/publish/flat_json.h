#pragma once
// A JSON object of plain members, as the stations publish them: strings,
// numbers, true, false and null, no nesting.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

struct JsonValue {
    enum class Kind { Null, Text, Number, Flag } kind = Kind::Null;
    std::string text;  // a string's text, or a number as written
    double number = 0.0;
    bool flag = false;
};

using FlatObject = std::map<std::string, JsonValue, std::less<>>;

// Nothing when `text` is no such object.
std::optional<FlatObject> read_flat_object(std::string_view text);

}  // namespace vx
