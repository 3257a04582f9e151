/*
 * Escapes text byte by byte for element content, quoted attributes and URL parts. The two HTML
 * forms share one routine and differ only in whether quotes are replaced.
 */
#include "line/page_text.h"

#include <cstdio>

namespace vx {
namespace {

std::string escaped(std::string_view text, bool attribute) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += attribute ? "&quot;" : "\""; break;
        case '\'': out += attribute ? "&#39;" : "'"; break;
        case '\0': out += "\xEF\xBF\xBD"; break;  // U+FFFD: a NUL has no place in a page
        default: out += c;
        }
    }
    return out;
}

}  // namespace

std::string html_text(std::string_view text) { return escaped(text, false); }
std::string html_attribute(std::string_view text) { return escaped(text, true); }

std::string url_part(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // Unsigned, because a negative char would print as FFFFFFC3 rather than C3.
        const auto byte = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += c;
        } else {
            // Room for the percent sign, two digits and the ending zero; a two-byte UTF-8 letter
            // becomes two such groups.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", byte);
            out += hex;
        }
    }
    return out;
}

}  // namespace vx
