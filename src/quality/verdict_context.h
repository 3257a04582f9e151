#pragma once
// Who judged with which meter: the operator, the meter's identity and the
// date its calibration is due, as the user gives them. A verdict from a
// meter past its calibration date is told, not refused.
#include <compare>
#include <optional>
#include <string>
#include <string_view>

#include "record/result_record.h"

namespace vx {

struct CalendarDate {
    int year = 1970, month = 1, day = 1;
    auto operator<=>(const CalendarDate&) const = default;
};

// "2027-03-31"; none for anything else, 2027-02-30 included.
std::optional<CalendarDate> read_date(std::string_view text);
std::string date_text(const CalendarDate& date);

struct VerdictContext {
    std::string operatorName;
    std::string meterId;
    std::optional<CalendarDate> calibrationDue;

    bool operator==(const VerdictContext&) const = default;
};

// Empty when `text` may name an operator, a meter or a lot: one line of 1 to
// 64 printable characters, no leading or trailing space; else why not.
std::string label_problem(std::string_view text);

// "operator Ann, meter VX-0042, calibration due 2027-03-31", the parts given only.
std::string context_text(const VerdictContext& context);

// As every record carries it, with the lot's name.
RecordContext record_context(const VerdictContext& context, std::string_view lot);

// Empty while the calibration is not past due on `today`, else what to tell.
std::string calibration_notice(const VerdictContext& context, const LocalTime& today);

}  // namespace vx
