#pragma once
// One capture as a quality record: when, where, which part, what the meter
// read and how it was judged, and the data file that keeps it. The results
// log, the recorder's stream and a publisher all write it; its fields are
// named and turned into text here only.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "judge/judgment.h"
#include "meter/shown_reading.h"
#include "record/sample.h"

namespace vx {

// A local wall-clock time to the millisecond, with the offset in force then.
struct CaptureTime {
    int year = 1970, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    int utcOffsetSeconds = 0;  // east of Greenwich positive
};

class CaptureClock {
public:
    virtual ~CaptureClock() = default;
    virtual CaptureTime now() = 0;
};

enum class JudgmentKind : uint8_t { Off, Signed, Magnitude };

struct CaptureRecord {
    CaptureTime time;
    std::string station;
    std::string part;
    ShownReading reading;
    Pole pole = Pole::None;
    JudgmentKind judgment = JudgmentKind::Off;
    float lower = 0.0f, upper = 0.0f;  // mT; meaningful with judgment on
    int limitDigits = 1;
    Verdict verdict = Verdict::None;
    std::string dataFile;  // empty when no run kept it
    int sampleIndex = 0;   // in the data file, 1 for its first; 0 when not stored
    bool captured = true;  // false for a periodic sample of a run
};

// The record of a reading judged with the judgment as it stands.
CaptureRecord judged_record(const ShownReading& reading, const Judgment& judgment);
// The record of a periodic sample a run stored in its file, untimed.
CaptureRecord sample_record(const Sample& sample, uint8_t mode, const Judgment& judgment, std::string_view dataFile,
                            int index);

enum class RecordField : uint8_t {
    Time, Station, Part, Value, Pole, Mode, OverRange, Judgment, Lower, Upper, Verdict, DataFile, Index, Captured,
};

// The columns of the results log, and of the recorder's stream of samples and captures.
std::span<const RecordField> results_log_fields();
std::span<const RecordField> stream_fields();

std::string_view field_name(RecordField field);
// The field as text: empty where it has no value.
std::string field_text(const CaptureRecord& record, RecordField field);

std::string csv_header(std::span<const RecordField> fields);
// One line, its fields quoted where CSV needs it, with its line end.
std::string csv_line(const CaptureRecord& record, std::span<const RecordField> fields);
// One JSON object on one line, with its line end: numbers and flags as such, no value as null.
std::string json_line(const CaptureRecord& record, std::span<const RecordField> fields);
// The members of that object, without its braces: `"time":"…","station":"…"`.
std::string json_members(const CaptureRecord& record, std::span<const RecordField> fields);
// A JSON string with its quotes.
std::string json_text(std::string_view text);

// A point as decimal separator whatever the locale.
std::string fixed_text(double value, int digits);
// "2026-12-15T10:27:41.123+01:00"
std::string iso_time_text(const CaptureTime& time);
// The value with its pole as sign, in the mode's decimals; empty over range.
std::string value_text(const ShownReading& reading);
std::string_view mode_log_name(uint8_t mode);
std::string_view verdict_text(Verdict verdict);

// "results-2026-12-15.csv": one file a local day.
std::string results_log_name(const CaptureTime& time);

// The next part ID: a trailing number counts up by one in at least its width
// ("A-0099" -> "A-0100"); an ID without one stays as it is.
std::string next_part_id(std::string_view part);

// Empty when `name` is a station name (letters, digits, '-' and '_', 1 to 64
// of them), else why not.
std::string station_problem(std::string_view name);
// A station name made of a host name: its first label, other characters as '-'.
std::string station_from_host_name(std::string_view hostName);

}  // namespace vx
