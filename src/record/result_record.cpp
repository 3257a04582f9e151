/*
 * Turns a ResultRecord into CSV, JSON and the small texts they are made of. The setters fill the
 * record; field_text then decides, from the record's kind and its judgment, which fields have a
 * value and gives that value as text. csv_line and json_members both go through field_text, so the
 * two forms agree on what is empty, and the field lists only choose which fields appear and in
 * what order. The rest makes names and ids: run ids, log file names, part ids and station names.
 */
#include "record/result_record.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "meter/reading_text.h"
#include "record/number_text.h"

namespace vx {
namespace {

// How json_members writes a field: Text is quoted and escaped, Number goes out bare, and Flag
// becomes true or false. An empty Number or Flag becomes null, while an empty Text stays "".
enum class Kind : uint8_t { Text, Number, Flag };

struct FieldInfo {
    std::string_view name;
    Kind kind;
};

// In the order of RecordField.
constexpr FieldInfo kFields[] = {
    {"kind", Kind::Text},        {"time", Kind::Text},       {"station", Kind::Text},     {"run", Kind::Text},
    {"seq", Kind::Number},       {"file_number", Kind::Number}, {"index", Kind::Number},  {"part", Kind::Text},
    {"value_mT", Kind::Number},  {"pole", Kind::Text},       {"mode", Kind::Text},        {"over_range", Kind::Flag},
    {"judgment", Kind::Text},    {"lower_mT", Kind::Number}, {"upper_mT", Kind::Number},  {"verdict", Kind::Text},
    {"data_file", Kind::Text},   {"samples", Kind::Number},
    {"operator", Kind::Text},    {"meter", Kind::Text},      {"calibration_due", Kind::Text}, {"lot", Kind::Text},
    {"old_mode", Kind::Text},    {"old_judgment", Kind::Text}, {"old_lower_mT", Kind::Number},
    {"old_upper_mT", Kind::Number},
};

using F = RecordField;
// The CSV header and the CSV lines are both made from this list, so a change of order here moves a
// column's name and its values together.
constexpr RecordField kRecordFields[] = {F::Kind,  F::Time,     F::Station,   F::Run,      F::Seq,   F::FileNumber,
                                         F::Index, F::Part,     F::Value,     F::Pole,     F::Mode,  F::OverRange,
                                         F::Judgment, F::Lower, F::Upper,     F::Verdict,  F::DataFile, F::Samples,
                                         F::Operator, F::Meter, F::CalibrationDue, F::Lot, F::OldMode,
                                         F::OldJudgment, F::OldLower, F::OldUpper};
// Leaves out the record's kind, the two fields that only file records fill, and the old judgment,
// which only judgment records have.
constexpr RecordField kMessageFields[] = {F::Time,  F::Station,   F::Run,   F::Seq,      F::FileNumber,
                                          F::Index, F::Part,      F::Value, F::Pole,     F::Mode,
                                          F::OverRange, F::Judgment, F::Lower, F::Upper, F::Verdict,
                                          F::Operator, F::Meter, F::CalibrationDue, F::Lot};
constexpr RecordField kJudgmentMessageFields[] = {F::Time,     F::Station,  F::Run,     F::Seq,     F::Operator,
                                                  F::Meter,    F::CalibrationDue, F::Lot, F::Mode,  F::Judgment,
                                                  F::Lower,    F::Upper,    F::OldMode, F::OldJudgment,
                                                  F::OldLower, F::OldUpper};
constexpr RecordField kContextFields[] = {F::Operator, F::Meter, F::CalibrationDue, F::Lot};

// The enum value is the index into kFields, unchecked. A new RecordField needs its entry at the
// same position, or the fields after it get the wrong names and kinds.
const FieldInfo& info(RecordField field) { return kFields[static_cast<size_t>(field)]; }


// Plain ASCII ranges, so the answer does not depend on the locale and bytes of accented letters
// are refused.
bool is_letter_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr size_t kStationMax = 64;

}  // namespace

std::string_view judgment_text(JudgmentKind kind) {
    switch (kind) {
    case JudgmentKind::Off: return "off";
    case JudgmentKind::Signed: return "signed";
    case JudgmentKind::Magnitude: return "magnitude";
    }
    return "";
}

// Text without a comma, quote or line end passes unchanged. Otherwise it is wrapped in quotes and
// each inner quote is doubled: a"b becomes "a""b".
std::string csv_field(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + '"';
}

// Limits, mode and digits are copied even with judgment off; same_judgment and field_text look at
// the kind before they use them.
JudgedBy judged_by(const Judgment& judgment, uint8_t mode) {
    const JudgmentKind kind = !judgment.on ? JudgmentKind::Off
                              : judgment.byPolarity ? JudgmentKind::Signed
                                                    : JudgmentKind::Magnitude;
    return JudgedBy{kind, mode, judgment.minimum, judgment.maximum, judgment.range.digits};
}

// Modes are compared by their log name, which is what makes AC's two ranges equal. The limits must
// match exactly; the number of digits shown is not compared.
bool same_judgment(const JudgedBy& a, const JudgedBy& b) {
    if (a.kind != b.kind) return false;
    return a.kind == JudgmentKind::Off ||
           (mode_log_name(a.mode) == mode_log_name(b.mode) && a.lower == b.lower && a.upper == b.upper);
}

// Overwrites the mode of the record's reading as well, since a judgment record has no reading of
// its own and field_text takes its mode from there.
void set_judged_by(ResultRecord& record, const JudgedBy& judgedBy) {
    record.judgment = judgedBy.kind;
    record.reading.mode = judgedBy.mode;
    record.lower = judgedBy.lower;
    record.upper = judgedBy.upper;
    record.limitDigits = judgedBy.digits;
}

// The reading's mode goes through judged_by and comes back unchanged, so this may be called before
// or after set_reading.
void set_judgment(ResultRecord& record, const Judgment& judgment) {
    set_judged_by(record, judged_by(judgment, record.reading.mode));
}

void set_reading(ResultRecord& record, const ShownReading& reading, Pole pole, Verdict verdict) {
    record.reading = reading;
    record.pole = pole;
    record.verdict = verdict;
}

std::span<const RecordField> record_fields() { return kRecordFields; }
std::span<const RecordField> message_fields() { return kMessageFields; }
std::span<const RecordField> judgment_message_fields() { return kJudgmentMessageFields; }
std::span<const RecordField> context_fields() { return kContextFields; }
std::string_view field_name(RecordField field) { return info(field).name; }

std::string_view kind_name(RecordKind kind) {
    switch (kind) {
    case RecordKind::Sample: return "sample";
    case RecordKind::Capture: return "capture";
    case RecordKind::FileStarted: return "file_started";
    case RecordKind::FileWritten: return "file_written";
    case RecordKind::Judgment: return "judgment";
    }
    return "";
}

// An empty result means that the field has no value for this record. The four flags below hold the
// rules: values belong to samples and captures, limits also to judgment records, and limits are
// left out while judgment is off.
std::string field_text(const ResultRecord& r, RecordField field) {
    const bool reading = r.kind == RecordKind::Sample || r.kind == RecordKind::Capture;
    const bool judgment = r.kind == RecordKind::Judgment;
    const bool judged = (reading || judgment) && r.judgment != JudgmentKind::Off;
    // False for a run's first judgment record, which has no previous one, and for a previous
    // judgment that was off. In the second case the old judgment still reads "off", while its mode
    // and limits stay empty.
    const bool judgedBefore = judgment && r.previous && r.previous->kind != JudgmentKind::Off;
    switch (field) {
    case F::Kind: return std::string(kind_name(r.kind));
    case F::Time: return iso_time_text(r.time);
    case F::Station: return r.station;
    case F::Run: return r.run;
    // Here and in the next two fields 0 stands for none and gives an empty text, as counting
    // starts at 1.
    case F::Seq: return r.seq > 0 ? std::to_string(r.seq) : "";
    case F::FileNumber: return r.fileNumber > 0 ? std::to_string(r.fileNumber) : "";
    case F::Index: return r.index > 0 ? std::to_string(r.index) : "";
    case F::Part: return r.part;
    case F::Value: return reading ? value_text(r.reading) : "";
    case F::Pole: return reading ? std::string(pole_name(r.pole)) : "";
    case F::Mode:
        // A judgment record names its mode only with judgment on, because the mode plays no part
        // otherwise.
        return reading || r.kind == RecordKind::FileWritten || (judgment && judged)
                   ? std::string(mode_log_name(r.reading.mode))
                   : "";
    // json_members compares with "1" to write true, so these two texts must stay in step with it.
    case F::OverRange: return !reading ? "" : r.reading.overRange ? "1" : "0";
    case F::Judgment: return reading || judgment ? std::string(judgment_text(r.judgment)) : "";
    case F::Lower: return judged ? fixed_text(r.lower, r.limitDigits) : "";
    case F::Upper: return judged ? fixed_text(r.upper, r.limitDigits) : "";
    case F::Verdict: return std::string(verdict_name(r.verdict));
    case F::DataFile: return r.dataFile;
    case F::Samples: return r.kind == RecordKind::FileWritten ? std::to_string(r.samples) : "";
    case F::Operator: return r.context.operatorName;
    case F::Meter: return r.context.meter;
    case F::CalibrationDue: return r.context.calibrationDue;
    case F::Lot: return r.context.lot;
    case F::OldMode: return judgedBefore ? std::string(mode_log_name(r.previous->mode)) : "";
    case F::OldJudgment: return judgment && r.previous ? std::string(judgment_text(r.previous->kind)) : "";
    case F::OldLower: return judgedBefore ? fixed_text(r.previous->lower, r.previous->digits) : "";
    case F::OldUpper: return judgedBefore ? fixed_text(r.previous->upper, r.previous->digits) : "";
    }
    return "";
}

std::string csv_header(std::span<const RecordField> fields) {
    std::string line;
    for (const RecordField field : fields) (line += line.empty() ? "" : ",") += field_name(field);
    return line + "\n";
}

std::string csv_line(const ResultRecord& record, std::span<const RecordField> fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        // The comma goes by position and not by whether the line is empty: an empty first field
        // must still be followed by its separator.
        if (i > 0) line += ',';
        line += csv_field(field_text(record, fields[i]));
    }
    return line + "\n";
}

std::string json_line(const ResultRecord& record, std::span<const RecordField> fields) {
    return "{" + json_members(record, fields) + "}\n";
}

std::string json_text(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and would
        // be escaped as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + '"';
}

std::string json_members(const ResultRecord& record, std::span<const RecordField> fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += ',';
        line += json_text(field_name(fields[i])) + ':';
        const std::string text = field_text(record, fields[i]);
        switch (info(fields[i]).kind) {
        case Kind::Text: line += json_text(text); break;
        // The text goes out without quotes, so field_text must give a plain number with a point
        // for each field of this kind.
        case Kind::Number: line += text.empty() ? "null" : text; break;
        case Kind::Flag: line += text.empty() ? "null" : text == "1" ? "true" : "false"; break;
        }
    }
    return line;
}

std::string iso_time_text(const LocalTime& t) {
    // The sign is written apart from the hours and minutes. For -1800 seconds this gives 30
    // minutes, so hour 0 and minute 30, and the text ends in "-00:30"; a signed hour of 0 would
    // lose the minus.
    const int offsetMinutes = std::abs(t.utcOffsetSeconds) / 60;
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.millisecond, t.utcOffsetSeconds < 0 ? '-' : '+', offsetMinutes / 60,
                  offsetMinutes % 60);
    return text;
}

// With a tag the id is the time, a slash and the tag; without one it is the time alone.
std::string run_id(const LocalTime& start, std::string_view tag) {
    return tag.empty() ? iso_time_text(start) : iso_time_text(start) + "/" + std::string(tag);
}

// The digits are made from the absolute counts and the sign comes from the pole alone: S gives a
// minus, anything else no sign. The empty text for over range becomes null in JSON.
std::string value_text(const ShownReading& reading) {
    if (reading.overRange) return "";
    const std::string magnitude = reading_text(std::abs(reading.counts), reading.mode, reading.acX1Range);
    return pole_of(reading) == Pole::S ? "-" + magnitude : magnitude;
}

// The data file's mode names, with AC's two ranges as one.
std::string_view mode_log_name(uint8_t mode) { return is_ac_mode(mode) ? "AC" : mode_rules(mode).fileName; }

std::string_view verdict_name(Verdict verdict) {
    return verdict == Verdict::Ok ? "OK" : verdict == Verdict::Ng ? "NG" : "";
}

std::string_view pole_name(Pole pole) { return pole == Pole::N ? "N" : pole == Pole::S ? "S" : ""; }

std::string results_log_name(const LocalTime& t) {
    char name[40];
    std::snprintf(name, sizeof name, "results-%04d-%02d-%02d.csv", t.year, t.month, t.day);
    return name;
}

// Works on the characters, so a number of any length cannot overflow. For "A-0099" the digits
// start at index 2; the loop turns both nines into zeros, and the 0 before them goes up to 1,
// which gives "A-0100".
std::string next_part_id(std::string_view part) {
    size_t start = part.size();
    while (start > 0 && is_digit(part[start - 1])) --start;
    if (start == part.size()) return std::string(part);
    std::string next(part);
    size_t i = next.size();
    while (i > start && next[i - 1] == '9') next[--i] = '0';
    // A digit below 9 was found and takes the carry. With none left, as in "A-99", the digits are
    // now "00" and a 1 goes in front of them: "A-100".
    if (i > start) ++next[i - 1];
    else next.insert(start, 1, '1');  // all nines: one digit more
    return next;
}

// The first rule broken decides the text. The length counts bytes, which equals characters for the
// names that pass.
std::string station_problem(std::string_view name) {
    if (name.empty()) return "a station name must not be empty";
    if (name.size() > kStationMax) return "a station name has at most " + std::to_string(kStationMax) + " characters";
    for (const char c : name)
        if (!is_letter_or_digit(c) && c != '-' && c != '_')
            return "a station name takes letters, digits, '-' and '_' only";
    return "";
}

std::string station_from_host_name(std::string_view hostName) {
    // Without a dot, find gives npos, and the minimum then cuts at the longest length allowed.
    std::string name(hostName.substr(0, std::min(hostName.find('.'), kStationMax)));
    for (char& c : name)
        if (!is_letter_or_digit(c) && c != '_') c = '-';
    // What is returned passes station_problem: "pc 7.lan" gives "pc-7", and a name that starts
    // with a dot gives "station".
    return name.empty() ? "station" : name;
}

}  // namespace vx
