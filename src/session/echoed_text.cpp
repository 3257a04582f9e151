/*
 * Puts text in single quotes with control bytes spelled out, so a newline shows as \x0A; bytes
 * from 0x80 up pass unchanged, which keeps UTF-8 whole.
 */
#include "session/echoed_text.h"

#include <cstdio>

namespace vx {

std::string quoted(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control bytes.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            out += c;
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        out += escaped;
    }
    return out + "'";
}

}  // namespace vx
