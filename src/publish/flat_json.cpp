/*
 * Parses one JSON object without nesting in a single pass over the text. The reader holds a
 * position that each successful step moves forward, and the first mismatch gives up the whole
 * parse, so a partly filled object never reaches the caller. Blanks are skipped before punctuation
 * and values, and nothing but blanks may follow the closing brace. The reader only views the text,
 * which must stay alive during the call.
 */
#include "publish/flat_json.h"

#include <charconv>

namespace vx {
namespace {

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    std::optional<FlatObject> object() {
        FlatObject members;
        if (!take('{')) return std::nullopt;
        // The empty object is handled apart because the loop below demands a member after "{" and
        // after each comma, which also refuses a trailing comma.
        if (take('}')) return end() ? std::optional(members) : std::nullopt;
        do {
            std::string name;
            JsonValue value;
            if (!string(name) || !take(':') || !read(value)) return std::nullopt;
            // A name that comes twice keeps its last value.
            members[std::move(name)] = std::move(value);
        } while (take(','));
        if (!take('}') || !end()) return std::nullopt;
        return members;
    }

private:
    void skipSpace() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    bool take(char c) {
        skipSpace();
        if (at_ < text_.size() && text_[at_] == c) return ++at_, true;
        return false;
    }
    bool word(std::string_view w) {
        if (text_.substr(at_, w.size()) != w) return false;
        at_ += w.size();
        return true;
    }
    bool end() {
        skipSpace();
        return at_ == text_.size();
    }

    bool read(JsonValue& value) {
        skipSpace();
        if (at_ >= text_.size()) return false;
        const char c = text_[at_];
        if (c == '"') return value.kind = JsonValue::Kind::Text, string(value.text);
        if (word("true")) return value.kind = JsonValue::Kind::Flag, value.flag = true, true;
        if (word("false")) return value.kind = JsonValue::Kind::Flag, value.flag = false, true;
        if (word("null")) return value.kind = JsonValue::Kind::Null, true;
        const char* begin = text_.data() + at_;
        // Conversion stops at the first character that is not part of a number. For 12abc it
        // yields 12, and object() then fails on the "a", where it expects a comma or a brace.
        const auto [end, error] = std::from_chars(begin, text_.data() + text_.size(), value.number);
        if (error != std::errc{} || end == begin) return false;
        value.kind = JsonValue::Kind::Number;
        value.text.assign(begin, end);
        at_ += static_cast<size_t>(end - begin);
        return true;
    }

    bool string(std::string& out) {
        if (!take('"')) return false;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') return true;
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) return false;
            const char e = text_[at_++];
            switch (e) {
            case '"': case '\\': case '/': out += e; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': if (!codePoint(out)) return false; break;
            default: return false;
            }
        }
        return false;
    }

    // \uXXXX as UTF-8; a surrogate pair is not joined (the stations send none).
    bool codePoint(std::string& out) {
        unsigned value = 0;
        if (at_ + 4 > text_.size()) return false;
        const auto [end, error] = std::from_chars(text_.data() + at_, text_.data() + at_ + 4, value, 16);
        // Comparing end makes sure that all four digits were used: 00g1 would otherwise pass as 0
        // after two.
        if (error != std::errc{} || end != text_.data() + at_ + 4) return false;
        at_ += 4;
        if (value < 0x80) {
            out += static_cast<char>(value);
        } else if (value < 0x800) {
            // Two bytes: 00E9 becomes C3 A9.
            out += static_cast<char>(0xC0 | (value >> 6));
            out += static_cast<char>(0x80 | (value & 0x3F));
        } else {
            // Three bytes: 20AC becomes E2 82 AC.
            out += static_cast<char>(0xE0 | (value >> 12));
            out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (value & 0x3F));
        }
        return true;
    }

    std::string_view text_;
    size_t at_ = 0;
};

}  // namespace

std::optional<FlatObject> read_flat_object(std::string_view text) { return Reader(text).object(); }

}  // namespace vx
