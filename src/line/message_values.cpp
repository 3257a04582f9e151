/*
 * Reads the values of a stored message by column name and rebuilds a ResultRecord from them. The
 * typed readers share one lookup and return a value only when the field holds their type, so a
 * missing column and one of another type look the same to a caller. The record is built on those
 * readers, with a default wherever one comes back empty. Timestamps take a separate path, parsed
 * by fixed positions into seconds since 1970.
 */
#include "line/message_values.h"

#include <charconv>
#include <cmath>

namespace vx {
namespace {

// Fields and values are parallel lists; stopping at the shorter one makes a column without a value
// count as missing. The pointer leads into the message and lives no longer than it.
const FieldValue* value_of(const StationMessage& message, std::string_view column) {
    if (!message.kind) return nullptr;
    for (std::size_t i = 0; i < message.kind->fields.size() && i < message.values.size(); ++i)
        if (column == message.kind->fields[i].column) return &message.values[i];
    return nullptr;
}

// The whole text must be the number: "1x" parses as 1 but fails the end check.
bool read_int(std::string_view text, int& out) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long days_from_civil(int year, int month, int day) {
    // January and February count as the end of the year before, which puts the leap day last.
    year -= month <= 2;
    // Taking 399 off a negative year makes the division round down instead of toward zero.
    const long era = (year >= 0 ? year : year - 399) / 400;
    const long yearOfEra = year - era * 400;
    // Days since 1 March: 1 April gives (153 * 1 + 2) / 5 + 1 - 1 = 31.
    const long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days; 719468 is the count at 1970-01-01, which so becomes day
    // 0.
    return era * 146097 + dayOfEra - 719468;
}

}  // namespace

std::string text_of(const StationMessage& message, std::string_view column) {
    const FieldValue* value = value_of(message, column);
    return value && std::holds_alternative<std::string>(*value) ? std::get<std::string>(*value) : std::string();
}

std::optional<double> number_of(const StationMessage& message, std::string_view column) {
    const FieldValue* value = value_of(message, column);
    if (!value) return std::nullopt;
    if (const auto* real = std::get_if<double>(value)) return *real;
    if (const auto* whole = std::get_if<int64_t>(value)) return static_cast<double>(*whole);
    return std::nullopt;
}

std::optional<bool> flag_of(const StationMessage& message, std::string_view column) {
    const FieldValue* value = value_of(message, column);
    if (const auto* flag = value ? std::get_if<bool>(value) : nullptr) return *flag;
    return std::nullopt;
}

std::optional<uint8_t> mode_of_name(std::string_view name) {
    for (const uint8_t mode : {MODE_DC_X1, MODE_DC_X10, MODE_AC_X10})
        if (name == mode_log_name(mode)) return mode;
    return std::nullopt;
}

ResultRecord record_of(const StationMessage& message) {
    ResultRecord record;
    record.station = message.station;
    record.run = text_of(message, "run");
    record.seq = static_cast<int64_t>(number_of(message, "seq").value_or(0));
    record.part = text_of(message, "part");
    record.context = {text_of(message, "operator"), text_of(message, "meter"), text_of(message, "calibration_due"),
                      text_of(message, "lot")};
    // The mode also sets the scale of the counts and the decimals of the limits below, so an
    // unknown name makes both those of DC x1.
    const uint8_t mode = mode_of_name(text_of(message, "mode")).value_or(MODE_DC_X1);
    record.reading.mode = mode;
    record.reading.overRange = flag_of(message, "over_range").value_or(false);
    // Rounded, not cut, since the product can land just under a whole count.
    if (const auto value = number_of(message, "value_mT"))
        record.reading.counts = static_cast<int32_t>(std::lround(*value * mode_rules(mode).countsPerMillitesla));
    else
        record.reading.overRange = true;  // a reading without a value is past the range
    // Derived from the reading, so it has to follow the mode, counts and range flag.
    record.pole = pole_of(record.reading);
    const std::string judgment = text_of(message, "judgment");
    record.judgment = judgment == "magnitude" ? JudgmentKind::Magnitude
                      : judgment == "signed"  ? JudgmentKind::Signed
                                              : JudgmentKind::Off;
    record.lower = static_cast<float>(number_of(message, "lower_mT").value_or(0.0));
    record.upper = static_cast<float>(number_of(message, "upper_mT").value_or(0.0));
    record.limitDigits = mode_rules(mode).decimals;
    const std::string verdict = text_of(message, "verdict");
    record.verdict = verdict == "OK" ? Verdict::Ok : verdict == "NG" ? Verdict::Ng : Verdict::None;
    return record;
}

std::optional<double> epoch_seconds(std::string_view t) {
    // YYYY-MM-DDTHH:MM:SS[.fff](+|-)HH:MM, or Z for UTC
    if (t.size() < 20 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':') return std::nullopt;
    int year, month, day, hour, minute, second, offsetHours, offsetMinutes;
    if (!read_int(t.substr(0, 4), year) || !read_int(t.substr(5, 2), month) || !read_int(t.substr(8, 2), day) ||
        !read_int(t.substr(11, 2), hour) || !read_int(t.substr(14, 2), minute) || !read_int(t.substr(17, 2), second))
        return std::nullopt;
    // The index just past the seconds; the size check above guarantees a character there.
    std::size_t at = 19;
    double fraction = 0.0;
    if (t[at] == '.') {
        const std::size_t start = ++at;
        while (at < t.size() && t[at] >= '0' && t[at] <= '9') ++at;
        if (at == start) return std::nullopt;
        double scale = 0.1;
        // ".123" adds 0.1, 0.02 and 0.003.
        for (std::size_t i = start; i < at; ++i, scale /= 10) fraction += (t[i] - '0') * scale;
    }
    // The zone must end the text; the size is tested first, which keeps the indexes after it in
    // range.
    if (t.size() == at + 1 && t[at] == 'Z') {
        offsetHours = offsetMinutes = 0;
    } else if (t.size() != at + 6 || (t[at] != '+' && t[at] != '-') || t[at + 3] != ':' ||
               !read_int(t.substr(at + 1, 2), offsetHours) || !read_int(t.substr(at + 4, 2), offsetMinutes)) {
        return std::nullopt;
    }
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    // The sign covers hours and minutes alike: "-03:30" is -12600 seconds. Subtracting the offset
    // gives UTC, so 10:27 at +01:00 becomes 09:27.
    const int offset = (t[at] == '-' ? -1 : 1) * (offsetHours * 3600 + offsetMinutes * 60);
    return static_cast<double>(days_from_civil(year, month, day)) * 86400.0 + hour * 3600 + minute * 60 + second +
           fraction - offset;
}

}  // namespace vx
