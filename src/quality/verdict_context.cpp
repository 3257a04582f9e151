/*
 * Reads and writes calendar dates, checks labels, and turns the operator, meter and calibration
 * date into text for people and for records. Dates are read strictly, so that what is read is a
 * real day and is written back the same. The calibration notice compares whole days only and
 * ignores the time of day. Parts that were not given are left out of the text but become empty
 * strings in a record.
 */
#include "quality/verdict_context.h"

#include <charconv>
#include <cstdio>

namespace vx {
namespace {

// 2000 is a leap year, 2100 is not.
bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12, as it indexes the table unchecked.
    return month == 2 && leap(year) ? 29 : kDays[month - 1];
}

bool digits(std::string_view text, int& value) {
    if (text.empty()) return false;
    // from_chars alone would take a minus sign and stop quietly at the first other character, so
    // "1x" would read as 1.
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc{};
}

}  // namespace

std::optional<CalendarDate> read_date(std::string_view text) {
    CalendarDate date;
    // The length is checked first, as the separators are read by position.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    if (!digits(text.substr(0, 4), date.year) || !digits(text.substr(5, 2), date.month) ||
        !digits(text.substr(8, 2), date.day))
        return std::nullopt;
    // The month is checked ahead of the day because days_in relies on it; the order of these
    // conditions matters.
    if (date.year < 1970 || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > days_in(date.year, date.month))
        return std::nullopt;
    return date;
}

std::string date_text(const CalendarDate& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

std::string label_problem(std::string_view text) {
    if (text.empty() || text.size() > 64) return "takes 1 to 64 characters";
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 letters, are not negative and taken for
    // control characters.
    for (const unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return "takes one line of printable characters";
    if (text.front() == ' ' || text.back() == ' ') return "takes no space at its start or end";
    return "";
}

std::string context_text(const VerdictContext& context) {
    std::string text;
    const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    if (!context.operatorName.empty()) add("operator " + context.operatorName);
    if (!context.meterId.empty()) add("meter " + context.meterId);
    if (context.calibrationDue) add("calibration due " + date_text(*context.calibrationDue));
    return text;
}

RecordContext record_context(const VerdictContext& context, std::string_view lot) {
    // Filled by position: the strings would still compile in another order but land in the wrong
    // fields.
    return RecordContext{context.operatorName, context.meterId,
                         context.calibrationDue ? date_text(*context.calibrationDue) : "", std::string(lot)};
}

std::string calibration_notice(const VerdictContext& context, const LocalTime& today) {
    if (!context.calibrationDue) return "";
    const CalendarDate now{today.year, today.month, today.day};
    // Compares year, then month, then day. The due day itself still passes: due on 2027-03-31, the
    // first notice comes on 2027-04-01.
    if (now <= *context.calibrationDue) return "";
    const std::string meter = context.meterId.empty() ? "The meter" : "The meter " + context.meterId;
    return meter + " was due for calibration on " + date_text(*context.calibrationDue) +
           ": its readings are not traceable until it is calibrated again.";
}

}  // namespace vx
