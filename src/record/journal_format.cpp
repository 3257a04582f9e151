#include "record/journal_format.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace vx {
namespace {

constexpr std::string_view kOpening = "VX350-journal 1";
constexpr std::string_view kCheckKey = " crc=";
constexpr std::size_t kHeaderMax = 512;
// "NNNNN +DDDDDDD": the sample's number in its file and the sample, marks and all.
constexpr std::size_t kCheckedBytes = 14;
constexpr std::string_view kContinued = "continue";
constexpr std::string_view kFileNameShape = "X000000-0000-00.csv";  // X: R or C, 0: a digit
constexpr char kHex[] = "0123456789ABCDEF";

uint32_t crc32(std::string_view bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void put_digits(char* at, uint32_t value, int width) {
    for (int i = width - 1; i >= 0; --i, value /= 10) at[i] = static_cast<char>('0' + value % 10);
}

void put_hex(char* at, uint32_t value, int width) {
    for (int i = width - 1; i >= 0; --i, value >>= 4) at[i] = kHex[value & 0xF];
}

// Spaces, check and line end around what put_digits and the body put in.
void seal(JournalRecord& record) {
    record[5] = ' ';
    record[kCheckedBytes] = ' ';
    put_hex(record + kCheckedBytes + 1, crc32({record, kCheckedBytes}) & 0xFF, 2);
    record[kJournalRecordBytes - 1] = '\n';
}

void put_number(std::string& out, int value, int width) {
    char digits[16];
    put_digits(digits, static_cast<uint32_t>(value), width);
    out.append(digits, static_cast<std::size_t>(width));
}

void put_float(std::string& out, float value) {
    char text[32];
    out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

void put_field(std::string& out, std::string_view key) {
    out += ' ';
    out += key;
    out += '=';
}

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
    if (name.size() != kFileNameShape.size() || (name[0] != 'R' && name[0] != 'C')) return std::nullopt;
    for (std::size_t i = 1; i < name.size(); ++i)
        if (kFileNameShape[i] == '0' ? (name[i] < '0' || name[i] > '9') : name[i] != kFileNameShape[i])
            return std::nullopt;
    return name;
}

// "2024-03-03T09:05:07"
std::optional<LocalTime> time_in(std::string_view text) {
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':')
        return std::nullopt;
    const auto year = digits_in(text.substr(0, 4)), month = digits_in(text.substr(5, 2)),
               day = digits_in(text.substr(8, 2)), hour = digits_in(text.substr(11, 2)),
               minute = digits_in(text.substr(14, 2)), second = digits_in(text.substr(17, 2));
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    return LocalTime{static_cast<int>(*year),   static_cast<int>(*month),  static_cast<int>(*day),
                     static_cast<int>(*hour),   static_cast<int>(*minute), static_cast<int>(*second)};
}

std::optional<bool> flag_in(std::string_view text) {
    if (text == "0" || text == "1") return text == "1";
    return std::nullopt;
}

// The header's fields in their order, each "key=value".
class HeaderFields {
public:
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
    const auto name = fields.next("name", file_name_in);
    const auto start = fields.next("start", time_in);
    const auto mode = fields.next("mode", digits_in);
    const auto triggerOnly = fields.next("trigger-only", flag_in);
    const auto cycle = fields.next("cycle", number_in<float>);
    const auto judge = fields.next("judge", flag_in);
    const auto minimum = fields.next("min", number_in<float>);
    const auto maximum = fields.next("max", number_in<float>);
    const auto byPolarity = fields.next("polarity", flag_in);
    if (!name) return "no data file name in the header";
    if (!start || !mode || *mode > 3 || !triggerOnly || !cycle || !judge || !minimum || !maximum || !byPolarity ||
        !fields.allRead())
        return "the header's fields are not those of a journal";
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

std::string read_header(std::string_view line, RecordingRun& run) {
    const std::size_t check = line.rfind(kCheckKey);
    if (check == std::string_view::npos) return "no check in the header";
    const std::string_view hex = line.substr(check + kCheckKey.size());
    uint32_t expected = 0;
    const char* hexEnd = hex.data() + hex.size();
    if (hex.size() != 8 || std::from_chars(hex.data(), hexEnd, expected, 16).ptr != hexEnd ||
        expected != crc32(line.substr(0, check)))
        return "the header's check does not match";
    if (line.substr(0, kOpening.size() + 1) != std::string(kOpening) + ' ') return "not a journal of this version";
    return read_header_fields(line.substr(kOpening.size() + 1, check - kOpening.size() - 1), run);
}

// A record whose spaces, line end and check are right; its number and body.
bool whole_record(std::string_view record, uint32_t& number, std::string_view& body) {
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

std::optional<int32_t> sample_in(std::string_view body) {
    if (body[0] != '+' && body[0] != '-') return std::nullopt;
    const auto magnitude = digits_in(body.substr(1));
    if (!magnitude) return std::nullopt;
    const auto value = static_cast<int32_t>(*magnitude);
    return body[0] == '-' ? -value : value;
}

// Every whole sample in order; the first record that is not whole, or out
// of its place, ends the reading. Returns where the reading stopped.
std::size_t read_records(std::string_view bytes, std::size_t at, RecordingRun& run) {
    run.sampleCount = 0;
    for (; bytes.size() - at >= kJournalRecordBytes; at += kJournalRecordBytes) {
        uint32_t number = 0;
        std::string_view body;
        if (!whole_record(bytes.substr(at, kJournalRecordBytes), number, body)) break;
        if (body == kContinued) {
            if (number != run.sampleCount) break;
            run.fileName[0] = 'C';
            return at + kJournalRecordBytes;
        }
        const auto sample = sample_in(body);
        if (!sample || number != run.sampleCount + 1u || run.sampleCount >= kFileSamples) break;
        run.samples[run.sampleCount++] = *sample;
    }
    return at;
}

}  // namespace

std::string journal_header(const RecordingRun& run) {
    std::string line(kOpening);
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
    char check[8];
    put_hex(check, crc32(line), 8);
    line += kCheckKey;
    line.append(check, sizeof check);
    line += '\n';
    return line;
}

void latest_sample_record(const RecordingRun& run, JournalRecord& record) {
    const int32_t sample = run.samples[run.sampleCount - 1];
    put_digits(record, run.sampleCount, 5);
    record[6] = sample < 0 ? '-' : '+';
    put_digits(record + 7, static_cast<uint32_t>(sample < 0 ? -static_cast<int64_t>(sample) : sample), 7);
    seal(record);
}

void continuation_record(const RecordingRun& run, JournalRecord& record) {
    put_digits(record, run.sampleCount, 5);
    std::memcpy(record + 6, kContinued.data(), kContinued.size());
    seal(record);
}

JournalReading read_journal(std::string_view bytes, RecordingRun& run) {
    JournalReading reading;
    const std::size_t lineEnd = bytes.substr(0, kHeaderMax).find('\n');
    reading.headerFault = lineEnd == std::string_view::npos ? "no header line"
                                                            : read_header(bytes.substr(0, lineEnd), run);
    if (!reading.headerFault.empty()) return reading;
    reading.unreadBytes = bytes.size() - read_records(bytes, lineEnd + 1, run);
    return reading;
}

}  // namespace vx
