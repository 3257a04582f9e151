/*
 * Picks out of a results log's text the captures that belong to one data file. The text is cut
 * into lines, the header line gives the position of each column, and the rows then pass a filter.
 * Where the log has kind, run and file number columns, a first pass gathers the run and number
 * pairs under which the file is named, and a second takes the captures that bear such a pair; in
 * other logs the row's own file name decides. Captures that come out with index 0 can be numbered
 * afterwards from the data file's capture positions.
 */
#include "record/results_log_reader.h"

#include <algorithm>
#include <charconv>

#include "record/result_record.h"

namespace vx {
namespace {

// The views point into the caller's text, which must outlive them. A newline at the very end adds
// no empty line, but an empty line in between is kept: a, CR LF, LF, b, LF gives "a", "" and "b".
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        // Without this break npos + 1 would wrap to 0, nothing would be removed and the last line
        // would be read for ever.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace

// Begins with one empty field, so an empty line gives one field and not none. Within quotes a
// comma is plain text and a doubled quote stands for one: a,"b,""c""" gives a and b,"c".
std::vector<std::string> csv_fields(std::string_view line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c != '"') fields.back() += c;
            else if (i + 1 < line.size() && line[i + 1] == '"') fields.back() += line[++i];
            else quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

std::vector<LoggedCapture> logged_captures_of(std::string_view logText, std::string_view fileName) {
    const std::vector<std::string_view> lines = lines_of(logText);
    std::vector<LoggedCapture> captures;
    if (lines.empty()) return captures;
    const std::vector<std::string> header = csv_fields(lines.front());
    // A missing column is given as header.size(), one past the last position, so the tests below
    // need a single comparison.
    const auto column = [&header](RecordField field) {
        const auto at = std::find(header.begin(), header.end(), field_name(field));
        return at == header.end() ? header.size() : static_cast<size_t>(at - header.begin());
    };
    const size_t time = column(RecordField::Time), part = column(RecordField::Part),
                 value = column(RecordField::Value), verdict = column(RecordField::Verdict),
                 file = column(RecordField::DataFile), index = column(RecordField::Index),
                 kind = column(RecordField::Kind), run = column(RecordField::Run),
                 fileNumber = column(RecordField::FileNumber);
    if (std::max({time, part, value, verdict, file}) >= header.size()) return captures;
    // Columns are only ever added at the end: a line of a later program in a
    // day's log begun by an earlier one is read by the columns both know.
    size_t widthRead = 0;
    // The rows are indexed without a check further down, so each must reach the rightmost column
    // found here. With known columns at 0 to 6 the width is 7: a row of 9 fields stays, a row of 5
    // is dropped.
    for (const size_t at : {time, part, value, verdict, file, index, kind, run, fileNumber})
        if (at < header.size()) widthRead = std::max(widthRead, at + 1);
    std::vector<std::vector<std::string>> rows;
    for (size_t i = 1; i < lines.size(); ++i)
        if (std::vector<std::string> fields = csv_fields(lines[i]); fields.size() >= widthRead)
            rows.push_back(std::move(fields));
    // A log of records names a capture's file by run and number; the file's own lines give its name.
    const bool keyed = std::max({kind, run, fileNumber}) < header.size();
    // Gathered over all rows before any capture is looked at, because the line that names a file
    // can come after its captures.
    std::vector<std::pair<std::string, std::string>> keys;
    if (keyed)
        for (const auto& fields : rows)
            if (fields[kind].starts_with("file_") && fields[file] == fileName)
                keys.emplace_back(fields[run], fields[fileNumber]);
    for (const auto& fields : rows) {
        if (keyed) {
            if (fields[kind] != kind_name(RecordKind::Capture) ||
                std::find(keys.begin(), keys.end(), std::pair{fields[run], fields[fileNumber]}) == keys.end())
                continue;
        } else if (fields[file] != fileName) {
            continue;
        }
        LoggedCapture capture{0, fields[time], fields[part], fields[value], fields[verdict]};
        if (index < header.size()) {
            const std::string& n = fields[index];
            // An empty, overflowing or non-numeric index, or one below 1, drops the row, so with
            // an index column no capture comes out as 0.
            if (std::from_chars(n.data(), n.data() + n.size(), capture.index).ec != std::errc{} || capture.index < 1)
                continue;
        }
        captures.push_back(std::move(capture));
    }
    return captures;
}

// Unequal counts leave the whole list as it was, and an index already known is not replaced.
void number_in_order(std::vector<LoggedCapture>& logged, const std::vector<int>& captureIndexes) {
    if (logged.size() != captureIndexes.size()) return;
    for (size_t i = 0; i < logged.size(); ++i)
        if (logged[i].index == 0) logged[i].index = captureIndexes[i];
}

}  // namespace vx
