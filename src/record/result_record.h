#pragma once
// The record of a result: when, where, which part, what the meter read and
// how it was judged, and the run, file and place that keep it. The results
// log, the recorder's stream and a publisher all write it; its fields are
// named and turned into text here only.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "judge/judgment.h"
#include "meter/shown_reading.h"
#include "record/clock.h"

namespace vx {

enum class JudgmentKind : uint8_t { Off, Signed, Magnitude };

// What a record tells: a stored sample, a capture (stored or not), a data
// file of a run begun or written, or the judgment a run's verdicts are given by.
enum class RecordKind : uint8_t { Sample, Capture, FileStarted, FileWritten, Judgment };

// Who gave the verdicts, with which meter, on which lot, as the user named
// them; every record carries them, empty where the user gave none.
struct RecordContext {
    std::string operatorName;
    std::string meter;
    std::string calibrationDue;  // "2027-03-31"
    std::string lot;             // its name; empty for a lot only numbered

    bool operator==(const RecordContext&) const = default;
};

// What readings are judged against: the kind of judgment and, with it on,
// the limits and the mode whose scale and step they keep.
struct JudgedBy {
    JudgmentKind kind = JudgmentKind::Off;
    uint8_t mode = 0;
    float lower = 0.0f, upper = 0.0f;  // mT
    int digits = 1;
};

JudgedBy judged_by(const Judgment& judgment, uint8_t mode);
// A verdict given by one is given by the other: with judgment off, mode and
// limits play no part; AC's two ranges are one mode.
bool same_judgment(const JudgedBy& a, const JudgedBy& b);

// One result, complete, as the session makes it: every front end only writes
// it in its own form. A file is known by its run and its number in the run;
// only its own records name it, as it was begun and as it was written.
struct ResultRecord {
    RecordKind kind = RecordKind::Capture;
    LocalTime time;
    std::string station;
    RecordContext context;
    std::string part;
    std::string run;  // the run's id, or the program's for captures outside a run
    // Counts the samples and captures of the run from 1, and apart from them
    // its judgment records; 0 for a file's record.
    int64_t seq = 0;
    ShownReading reading;
    Pole pole = Pole::None;
    JudgmentKind judgment = JudgmentKind::Off;
    float lower = 0.0f, upper = 0.0f;  // mT; meaningful with judgment on
    int limitDigits = 1;
    Verdict verdict = Verdict::None;
    int fileNumber = 0;  // 1 for the run's first file; 0 when no file keeps it
    int index = 0;       // in the file, 1 for its first sample; 0 when not stored
    std::string dataFile;  // a file's record only: its name, as begun or as written
    int samples = 0;       // a written file's record only
    // A judgment record only: what it replaced; none for the first of its run.
    std::optional<JudgedBy> previous;
};

// The judgment as a record gives it, and the verdict on a reading by it.
void set_judgment(ResultRecord& record, const Judgment& judgment);
// The reading, its pole and its verdict by the judgment already set.
void set_reading(ResultRecord& record, const ShownReading& reading, Pole pole, Verdict verdict);
// A judgment record's new values.
void set_judged_by(ResultRecord& record, const JudgedBy& judgedBy);

enum class RecordField : uint8_t {
    Kind, Time, Station, Run, Seq, FileNumber, Index, Part, Value, Pole, Mode, OverRange, Judgment, Lower, Upper,
    Verdict, DataFile, Samples, Operator, Meter, CalibrationDue, Lot, OldMode, OldJudgment, OldLower, OldUpper,
};

// The columns of the results log and of the recorder's stream: those added
// later at the end, so that a reader of the earlier ones reads them as before.
std::span<const RecordField> record_fields();
// A sample's or a capture's message: what the topic does not say.
std::span<const RecordField> message_fields();
// A judgment record's message.
std::span<const RecordField> judgment_message_fields();
// Who, with which meter, on which lot: in every message of a record.
std::span<const RecordField> context_fields();

std::string_view field_name(RecordField field);
std::string_view kind_name(RecordKind kind);
// The field as text: empty where it has no value.
std::string field_text(const ResultRecord& record, RecordField field);

std::string csv_header(std::span<const RecordField> fields);
// One line, its fields quoted where CSV needs it, with its line end.
std::string csv_line(const ResultRecord& record, std::span<const RecordField> fields);
// One JSON object on one line, with its line end: numbers and flags as such, no value as null.
std::string json_line(const ResultRecord& record, std::span<const RecordField> fields);
// The members of that object, without its braces: `"time":"…","station":"…"`.
std::string json_members(const ResultRecord& record, std::span<const RecordField> fields);
// "off", "signed", "magnitude", as records name the judgment.
std::string_view judgment_text(JudgmentKind kind);
// A CSV field, quoted where it holds a separator, a quote or a line end.
std::string csv_field(std::string_view text);
// A JSON string with its quotes.
std::string json_text(std::string_view text);

// "2026-12-15T10:27:41.123+01:00"
std::string iso_time_text(const LocalTime& time);
// A run's id: the time it began, and a tag that tells programs begun in the same second apart.
std::string run_id(const LocalTime& start, std::string_view tag);
// The value with its pole as sign, in the mode's decimals; empty over range.
std::string value_text(const ShownReading& reading);
std::string_view mode_log_name(uint8_t mode);
std::string_view verdict_name(Verdict verdict);
std::string_view pole_name(Pole pole);

// "results-2026-12-15.csv": one file a local day.
std::string results_log_name(const LocalTime& time);

// The next part ID: a trailing number counts up by one in at least its width
// ("A-0099" -> "A-0100"); an ID without one stays as it is.
std::string next_part_id(std::string_view part);

// Empty when `name` is a station name (letters, digits, '-' and '_', 1 to 64
// of them), else why not.
std::string station_problem(std::string_view name);
// A station name made of a host name: its first label, other characters as '-'.
std::string station_from_host_name(std::string_view hostName);

}  // namespace vx
