/*
 * Copies text byte by byte and spells out control bytes, so a tab becomes \x09.
 */
#include "record/echoed_text.h"

#include <cstdio>

namespace vx {

std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // Unsigned, since a signed char would make UTF-8 bytes negative and escape them.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            out += c;
            continue;
        }
        char code[8];
        std::snprintf(code, sizeof code, "\\x%02X", byte);
        out += code;
    }
    return out;
}

std::string quoted(std::string_view text) { return "'" + escaped(text) + "'"; }

}  // namespace vx
