/*
 * Turns a run into the lines of a journal and reads such lines back into a run. Lines of free
 * length are closed by journal_line with a 32-bit check, the 18-byte records by seal with the low
 * byte of the same check. Reading begins in read_journal, which stops at a header fault and
 * otherwise lets RecordReading walk the rest, filling the run's samples and counting what it
 * skips. Writer and reader share the order of the header's fields and the offsets within a record,
 * so a change on one side needs the same change on the other.
 */
#include "record/journal_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "record/file_name.h"
#include "record/record_cycle.h"

namespace vx {
namespace {

// Version 2 adds the line of the file a journal became; version 1 journals,
// which have none, read as ever.
constexpr std::string_view kFormatName = "VX350-journal ";
constexpr char kVersion = '2';
constexpr std::string_view kVersionsRead = "12";
constexpr std::string_view kCheckKey = " crc=";
constexpr std::string_view kBecame = "became ";
// "NNNNN +DDDDDDD": the sample's number in its file and the sample, marks and all.
constexpr std::size_t kCheckedBytes = 14;
// Eight letters fill a record's body exactly, like a sign and seven digits. A sample's body opens
// with its sign, so the two cannot be confused.
constexpr std::string_view kContinued = "continue";
constexpr char kHex[] = "0123456789ABCDEF";

// The common reflected CRC-32, bit by bit without a table. 0u - (crc & 1u) is all ones when the
// lowest bit is set and zero otherwise, which applies the polynomial without a branch. The text
// 123456789 gives CBF43926.
uint32_t crc32(std::string_view bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Fills exactly `width` characters from the right, with leading zeros and no terminator: 42 at
// width 5 becomes 00042. Higher digits are dropped, so the value has to fit.
void put_digits(char* at, uint32_t value, int width) {
    for (int i = width - 1; i >= 0; --i, value /= 10) at[i] = static_cast<char>('0' + value % 10);
}

void put_hex(char* at, uint32_t value, int width) {
    for (int i = width - 1; i >= 0; --i, value >>= 4) at[i] = kHex[value & 0xF];
}

// Spaces, check and line end around what put_digits and the body put in.
void seal(JournalRecord& record) {
    // Set before the check is computed, because the check covers the first 14 bytes, this space
    // among them.
    record[5] = ' ';
    record[kCheckedBytes] = ' ';
    put_hex(record + kCheckedBytes + 1, crc32({record, kCheckedBytes}) & 0xFF, 2);
    record[kJournalRecordBytes - 1] = '\n';
}

}  // namespace

// The check covers the text in front of the key, not the key itself. Key, eight hex digits and
// line end add 14 bytes to the text.
std::string journal_line(std::string line) {
    char check[8];
    put_hex(check, crc32(line), 8);
    line += kCheckKey;
    line.append(check, sizeof check);
    line += '\n';
    return line;
}

namespace {

void put_number(std::string& out, int value, int width) {
    char digits[16];
    put_digits(digits, static_cast<uint32_t>(value), width);
    out.append(digits, static_cast<std::size_t>(width));
}

// Without a precision, to_chars gives the shortest text that from_chars reads back as the same
// float, so a value survives the journal unchanged.
void put_float(std::string& out, float value) {
    char text[32];
    out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

void put_field(std::string& out, std::string_view key) {
    out += ' ';
    out += key;
    out += '=';
}

// The whole text has to be the number: empty text, a trailing character as in 12x, or a value
// beyond the type's range gives nothing.
template <typename Number>
std::optional<Number> number_in(std::string_view text) {
    Number value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<uint32_t> digits_in(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    return number_in<uint32_t>(text);
}

// Only a name as the run gives it: nothing that leads out of the data directory.
std::optional<std::string_view> file_name_in(std::string_view name) {
    if (!is_run_file_name(name)) return std::nullopt;
    return name;
}

bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month is checked first because it indexes kDays. Hour, minute and second need no lower
// bound, as time_in builds them from unsigned digits. February 29 passes in 2024 and 2000, not in
// 1900 or 2023.
bool is_date(const LocalTime& t) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t.month < 1 || t.month > 12 || t.day < 1) return false;
    const int days = kDays[t.month - 1] + (t.month == 2 && leap_year(t.year) ? 1 : 0);
    return t.day <= days && t.hour < 24 && t.minute < 60 && t.second < 60;
}

// "2024-03-03T09:05:07", a date there is
std::optional<LocalTime> time_in(std::string_view text) {
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':')
        return std::nullopt;
    const auto year = digits_in(text.substr(0, 4)), month = digits_in(text.substr(5, 2)),
               day = digits_in(text.substr(8, 2)), hour = digits_in(text.substr(11, 2)),
               minute = digits_in(text.substr(14, 2)), second = digits_in(text.substr(17, 2));
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    const LocalTime time{static_cast<int>(*year),   static_cast<int>(*month),  static_cast<int>(*day),
                         static_cast<int>(*hour),   static_cast<int>(*minute), static_cast<int>(*second)};
    if (!is_date(time)) return std::nullopt;
    return time;
}

// The range is tested in negated form so that a NaN, which from_chars accepts as text, is refused
// too: its comparison with the longest cycle is false. The 1e-6 absorbs float rounding at the
// shortest cycle.
std::optional<float> cycle_in(std::string_view text) {
    const auto cycle = number_in<float>(text);
    // A cycle the window could not have held; checked in whole tenths.
    if (!cycle || !(cut_to_tenths(*cycle) >= kShortestCycle - 1e-6f && *cycle <= kLongestCycle)) return std::nullopt;
    return cycle;
}

std::optional<float> limit_in(std::string_view text) {
    const auto limit = number_in<float>(text);
    if (!limit || !std::isfinite(*limit)) return std::nullopt;
    return limit;
}

std::optional<bool> flag_in(std::string_view text) {
    if (text == "0" || text == "1") return text == "1";
    return std::nullopt;
}

// The header's fields in their order, each "key=value".
class HeaderFields {
public:
    // Keeps views into `fields`, so that text has to outlive this object. Two spaces in a row, or
    // one at the end, give an empty field, and the header is then refused.
    explicit HeaderFields(std::string_view fields) {
        for (std::size_t start = 0; start <= fields.size();) {
            const std::size_t space = std::min(fields.find(' ', start), fields.size());
            fields_.push_back(fields.substr(start, space - start));
            start = space + 1;
        }
    }
    // The value of the next field, which must be `key`, as `parse` reads it.
    template <typename Parse>
    auto next(std::string_view key, Parse parse) -> decltype(parse(key)) {
        if (at_ >= fields_.size()) return std::nullopt;
        const std::string_view field = fields_[at_++];
        // The length test keeps field[key.size()] inside the field. The = has to follow the key at
        // once, so min does not match minimum=5.
        if (field.size() <= key.size() || field.substr(0, key.size()) != key || field[key.size()] != '=')
            return std::nullopt;
        return parse(field.substr(key.size() + 1));
    }
    bool allRead() const { return at_ == fields_.size(); }

private:
    std::vector<std::string_view> fields_;
    std::size_t at_ = 0;
};

// The file's name, start, kind and settings from the header's fields.
std::string read_header_fields(std::string_view text, RecordingRun& run) {
    HeaderFields fields(text);
    // The calls keep the order in which journal_header writes the fields. Each one uses up a field
    // whether or not it matched, so one missing field makes the later ones fail as well.
    const auto name = fields.next("name", file_name_in);
    const auto start = fields.next("start", time_in);
    const auto mode = fields.next("mode", digits_in);
    const auto triggerOnly = fields.next("trigger-only", flag_in);
    const auto cycle = fields.next("cycle", cycle_in);
    const auto judge = fields.next("judge", flag_in);
    const auto minimum = fields.next("min", limit_in);
    const auto maximum = fields.next("max", limit_in);
    const auto byPolarity = fields.next("polarity", flag_in);
    if (!name) return "no data file name in the header";
    if (!start || !mode || *mode > 3 || !triggerOnly || !cycle || !judge || !minimum || !maximum || !byPolarity ||
        !fields.allRead())
        return "the header's fields are not those of a journal, or out of their range";
    // Reached only when every field was good, so a faulty header leaves the run's name and
    // settings alone. is_run_file_name has fixed the length at 19, so 20 bytes are written with
    // the terminator.
    std::memcpy(run.fileName, name->data(), name->size());
    run.fileName[name->size()] = '\0';
    run.fileStart = *start;
    run.file = FileSettings{RunSettings{*cycle, *triggerOnly}, static_cast<uint8_t>(*mode), Judgment{}};
    run.file.judgment.on = *judge;
    run.file.judgment.byPolarity = *byPolarity;
    run.file.judgment.minimum = *minimum;
    run.file.judgment.maximum = *maximum;
    run.settings = run.file.run;
    return {};
}

// What comes before " crc=XXXXXXXX" when the check matches.
std::optional<std::string_view> checked_line(std::string_view line) {
    // The last occurrence counts, since a path in the checked text may contain the key itself.
    const std::size_t check = line.rfind(kCheckKey);
    if (check == std::string_view::npos) return std::nullopt;
    const std::string_view hex = line.substr(check + kCheckKey.size());
    uint32_t expected = 0;
    const char* hexEnd = hex.data() + hex.size();
    if (hex.size() != 8 || std::from_chars(hex.data(), hexEnd, expected, 16).ptr != hexEnd ||
        expected != crc32(line.substr(0, check)))
        return std::nullopt;
    return line.substr(0, check);
}

std::string read_header(std::string_view line, RecordingRun& run, bool& laterVersion) {
    if (line.rfind(kCheckKey) == std::string_view::npos) return "no check in the header";
    const auto checked = checked_line(line);
    if (!checked) return "the header's check does not match";
    const std::size_t opening = kFormatName.size() + 2;  // the name, the version's digit, a space
    if (checked->size() < opening || checked->substr(0, kFormatName.size()) != kFormatName ||
        (*checked)[opening - 1] != ' ')
        return "not a journal";
    // Looked at only after the check matched, so that a damaged version digit is reported as
    // damage and not as a later version.
    if (kVersionsRead.find((*checked)[opening - 2]) == std::string_view::npos) {
        laterVersion = true;
        return "a journal of a later version of this program";
    }
    return read_header_fields(checked->substr(opening), run);
}

// A record whose spaces, line end and check are right; its number and body.
bool whole_record(std::string_view record, uint32_t& number, std::string_view& body) {
    // The caller passes all 18 bytes. The body is left unjudged, since it may be a sample or the
    // continue word; takeRecord decides which.
    if (record[5] != ' ' || record[kCheckedBytes] != ' ' || record[kJournalRecordBytes - 1] != '\n') return false;
    uint32_t check = 0;
    const char* hex = record.data() + kCheckedBytes + 1;
    if (std::from_chars(hex, hex + 2, check, 16).ptr != hex + 2 ||
        check != (crc32(record.substr(0, kCheckedBytes)) & 0xFF))
        return false;
    const auto digits = digits_in(record.substr(0, 5));
    if (!digits) return false;
    number = *digits;
    body = record.substr(6, kCheckedBytes - 6);
    return true;
}

// +0001234 gives 1234 and -0000005 gives -5. Seven digits reach 9,999,999 at most, so neither the
// cast nor the negation overflows.
std::optional<int32_t> sample_in(std::string_view body) {
    if (body[0] != '+' && body[0] != '-') return std::nullopt;
    const auto magnitude = digits_in(body.substr(1));
    if (!magnitude) return std::nullopt;
    const auto value = static_cast<int32_t>(*magnitude);
    return body[0] == '-' ? -value : value;
}

// The journal's records from `at` on, as a run reads them: every intact
// record in its place, damaged ones passed over, up to the line of the file
// it became.
class RecordReading {
public:
    RecordReading(std::string_view bytes, RecordingRun& run, JournalReading& reading)
        : bytes_(bytes), run_(run), reading_(reading) {}

    // Returns where the last intact record or line ended.
    std::size_t readFrom(std::size_t at) {
        run_.sampleCount = 0;
        // Stays behind `at` while damage is skipped. The bytes between the two count as damaged
        // records only once something intact follows; otherwise they remain the unread end.
        std::size_t intactEnd = at;
        while (at < bytes_.size()) {
            const std::size_t next = takeRecord(at);
            if (next == at) {
                at = nextChance(at);
                continue;
            }
            // Rounded up to whole records: a gap of 36 bytes counts as 2, one of 20 bytes also as
            // 2, a single stray byte as 1.
            if (intactEnd != at)
                reading_.damagedRecords +=
                    static_cast<int>((at - intactEnd + kJournalRecordBytes - 1) / kJournalRecordBytes);
            at = intactEnd = next;
            if (!reading_.became.empty()) break;
        }
        return intactEnd;
    }

private:
    // After a damaged record: where the next would be when the damage kept
    // the records' places (a flipped bit, even in a line end), else the next line.
    std::size_t nextChance(std::size_t at) const {
        // When the line end itself is damaged, searching for the next one would also skip the
        // following record; an intact record 18 bytes on shows that the places still hold. Each
        // result lies beyond `at`, so the loop in readFrom ends.
        const std::size_t next = at + kJournalRecordBytes;
        uint32_t number = 0;
        std::string_view body;
        if (next <= bytes_.size() && (bytes_[next - 1] == '\n' || (bytes_.size() - next >= kJournalRecordBytes &&
                                                                  whole_record(bytes_.substr(next, kJournalRecordBytes),
                                                                               number, body))))
            return next;
        const std::size_t lineEnd = bytes_.find('\n', at);
        return lineEnd == std::string_view::npos ? bytes_.size() : lineEnd + 1;
    }

    // Where the intact record or line at `at` ends; `at` when there is none.
    std::size_t takeRecord(std::size_t at) {
        // Tried first, because this line may also follow a continue record, after which no further
        // record is accepted.
        if (const std::size_t end = takeBecame(at); end != at) return end;
        if (continued_ || bytes_.size() - at < kJournalRecordBytes) return at;
        uint32_t number = 0;
        std::string_view body;
        if (!whole_record(bytes_.substr(at, kJournalRecordBytes), number, body)) return at;
        if (body == kContinued) {
            // The number repeats that of the last sample. If that sample was lost the two differ,
            // the record is passed over and the file name keeps its letter.
            if (number != lastNumber_ || number == 0) return at;
            run_.fileName[0] = 'C';
            continued_ = true;
            return at + kJournalRecordBytes;
        }
        const auto sample = sample_in(body);
        // Numbers must rise but may leave gaps: 1, 2, 5 give three samples stored side by side,
        // and a repeated number is passed over. Rising from 1 to at most kFileSamples, they also
        // keep sampleCount within kFileSamples.
        if (!sample || number <= lastNumber_ || number > static_cast<uint32_t>(kFileSamples)) return at;
        run_.samples[run_.sampleCount++] = *sample;
        lastNumber_ = number;
        return at + kJournalRecordBytes;
    }

    std::size_t takeBecame(std::size_t at) {
        if (bytes_.substr(at, kBecame.size()) != kBecame) return at;
        const std::size_t lineEnd = bytes_.substr(0, at + kBecameLineMax).find('\n', at);
        if (lineEnd == std::string_view::npos) return at;
        const auto checked = checked_line(bytes_.substr(at, lineEnd - at));
        if (!checked || checked->size() == kBecame.size()) return at;
        reading_.became = std::string(checked->substr(kBecame.size()));
        return lineEnd + 1;
    }

    std::string_view bytes_;
    RecordingRun& run_;
    JournalReading& reading_;
    uint32_t lastNumber_ = 0;
    bool continued_ = false;
};

}  // namespace

// The date parts have fixed widths because time_in finds them by position. The finished line has
// to fit in kJournalHeaderMax bytes, since read_journal looks no further for its end.
std::string journal_header(const RecordingRun& run) {
    std::string line(kFormatName);
    line += kVersion;
    put_field(line, "name");
    line += run.fileName;
    put_field(line, "start");
    const LocalTime& t = run.fileStart;
    put_number(line, t.year, 4), line += '-', put_number(line, t.month, 2), line += '-', put_number(line, t.day, 2);
    line += 'T';
    put_number(line, t.hour, 2), line += ':', put_number(line, t.minute, 2), line += ':', put_number(line, t.second, 2);
    put_field(line, "mode");
    put_number(line, run.file.mode, 1);
    put_field(line, "trigger-only");
    put_number(line, run.file.run.triggerOnly, 1);
    put_field(line, "cycle");
    put_float(line, run.file.run.cycleSeconds);
    put_field(line, "judge");
    put_number(line, run.file.judgment.on, 1);
    put_field(line, "min");
    put_float(line, run.file.judgment.minimum);
    put_field(line, "max");
    put_float(line, run.file.judgment.maximum);
    put_field(line, "polarity");
    put_number(line, run.file.judgment.byPolarity, 1);
    return journal_line(line);
}

// Sample -42 at index 3 becomes "00003 -0000042" before seal adds the check. The magnitude has to
// fit seven digits.
void sample_journal_record(const RecordingRun& run, int index, JournalRecord& record) {
    const int32_t sample = run.samples[index - 1];
    put_digits(record, static_cast<uint32_t>(index), 5);
    record[6] = sample < 0 ? '-' : '+';
    // Widened before negation, as the lowest int32_t has no positive counterpart in 32 bits.
    put_digits(record + 7, static_cast<uint32_t>(sample < 0 ? -static_cast<int64_t>(sample) : sample), 7);
    seal(record);
}

void continuation_record(const RecordingRun& run, JournalRecord& record) {
    // This count is also the number of the last sample's record, which takeRecord compares it
    // with.
    put_digits(record, run.sampleCount, 5);
    std::memcpy(record + 6, kContinued.data(), kContinued.size());
    seal(record);
}

std::string became_line(std::string_view path) {
    // A line end in a name would end the line early: it cannot be read back.
    std::string line(kBecame);
    for (char c : path) line += c == '\n' ? '?' : c;
    // Leaves at most 512 - 5 - 10 = 497 bytes; journal_line adds 14, so the line is 511 bytes at
    // most and takeBecame finds its end. A longer path is cut, and the check is computed over the
    // cut text, so it still matches.
    return journal_line(line.substr(0, kBecameLineMax - kCheckKey.size() - 10));
}

JournalReading read_journal(std::string_view bytes, uint64_t size, RecordingRun& run) {
    JournalReading reading;
    // Cleared before the header is read, so that a run used for several journals shows none of the
    // previous samples when this header fails.
    run.sampleCount = 0;
    const std::size_t lineEnd = bytes.substr(0, kJournalHeaderMax).find('\n');
    reading.headerFault = lineEnd == std::string_view::npos
                              ? "no header line"
                              : read_header(bytes.substr(0, lineEnd), run, reading.laterVersion);
    if (!reading.headerFault.empty()) return reading;
    RecordReading records(bytes.substr(0, kJournalBytesMax), run, reading);
    // `size` is that of the whole journal, so bytes beyond the part handed in count as unread too.
    // It must not be less than the length of `bytes`.
    reading.unreadBytes = size - records.readFrom(lineEnd + 1);
    return reading;
}

}  // namespace vx
