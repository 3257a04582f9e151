/*
 * Turns a filter into a database query and the captures found into a CSV text or an XLSX workbook.
 * The filter is checked by capture_filter_problem, a separate step that read_captures does not
 * repeat. The query, the CSV header and the workbook header all take their columns from
 * capture_kind, which keeps values and names in the same order. The CSV is built in memory, while
 * the workbook goes through a temporary file that is read back and removed.
 */
#include "web/captures_export.h"

#include <unistd.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "quality/verdict_context.h"
#include "record/result_record.h"
#include "web/line_history.h"

namespace vx {
namespace {

// Gives the first collected kind when no topic is called "capture", so the list must not be empty.
const MessageKind& capture_kind() {
    for (const MessageKind& kind : collected_kinds())
        if (kind.topicKind == "capture") return kind;
    return collected_kinds().front();
}

// A spreadsheet takes a cell that begins with one of these as a formula.
std::string spreadsheet_text(const std::string& text) {
    // The quote put in front becomes part of the exported text: =A1 is written as '=A1. An empty
    // text has no first character to look at and passes unchanged.
    return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos ? "'" + text
                                                                                                       : text;
}

std::string value_text_of(const FieldValue& value) {
    struct Text {
        std::string operator()(std::monostate) const { return ""; }
        std::string operator()(const std::string& text) const { return spreadsheet_text(text); }
        std::string operator()(int64_t number) const { return std::to_string(number); }
        std::string operator()(double number) const {
            char text[32];
            // Ten significant digits write 0.1 as 0.1, without the tail of its binary form.
            // Numbers do not pass through spreadsheet_text, so a negative one keeps its bare minus
            // sign.
            std::snprintf(text, sizeof text, "%.10g", number);
            return text;
        }
        std::string operator()(bool flag) const { return flag ? "1" : "0"; }
    };
    return std::visit(Text{}, value);
}

}  // namespace

std::string capture_filter_problem(const CaptureFilter& f) {
    if (!f.station.empty() && !station_problem(f.station).empty()) return "station: " + station_problem(f.station);
    if (!f.from.empty() && !read_date(f.from)) return "from: expected a date YYYY-MM-DD";
    if (!f.to.empty() && !read_date(f.to)) return "to: expected a date YYYY-MM-DD";
    if (f.part.size() > 256) return "part: longer than 256 characters";
    return "";
}

bool read_captures(ResultsStore& store, const CaptureFilter& f, std::vector<StationMessage>& captures,
                   std::string& error) {
    const MessageKind& kind = capture_kind();
    std::string where;
    std::vector<std::string> parameters;
    // Each condition ends in $ and gets the number of the parameter just pushed, so the push must
    // come first. A station and a part without dates give " WHERE station = $1 AND part = $2". The
    // filter's values travel as parameters and are not pasted into the SQL.
    auto add = [&](const std::string& condition, const std::string& value) {
        if (value.empty()) return;
        parameters.push_back(value);
        where += (where.empty() ? " WHERE " : " AND ") + condition + std::to_string(parameters.size());
    };
    add("station = $", f.station);
    add("substr(time, 1, 10) >= $", f.from);
    // Only the first ten characters, the date, are compared. The full time of a capture on the
    // last day sorts after the bare date, so comparing it whole would drop that day.
    add("substr(time, 1, 10) <= $", f.to);
    add("part = $", f.part);
    // One row more than allowed is asked for, so that getting 500,001 shows the period is too
    // large without a separate count.
    const std::string sql = "SELECT " + column_list(kind) + " FROM captures" + where +
                            " ORDER BY time, station, seq LIMIT " + std::to_string(kMostExported + 1);
    captures.clear();
    if (!store.read(sql, parameters, [&](const ResultsStore::Row& row) {
            captures.push_back(message_of_row(kind, row));
            return true;
        }, error))
        return false;
    // On the failure below, captures still holds the rows read, so the caller must go by the
    // return value.
    if (captures.size() <= kMostExported) return true;
    error = "the period holds more than " + std::to_string(kMostExported) + " captures: ask for a shorter one";
    return false;
}

std::string captures_csv(const std::vector<StationMessage>& captures) {
    const MessageKind& kind = capture_kind();
    std::string text;
    for (std::size_t i = 0; i < kind.fields.size(); ++i) text += (i ? "," : "") + std::string(kind.fields[i].column);
    text += "\r\n";
    for (const StationMessage& capture : captures) {
        for (std::size_t i = 0; i < capture.values.size(); ++i)
            text += (i ? "," : "") + csv_field(value_text_of(capture.values[i]));
        text += "\r\n";
    }
    return text;
}

std::string captures_xlsx(const std::vector<StationMessage>& captures, std::string& error) {
    std::string pathText = (std::filesystem::temp_directory_path() / "vx350-export-XXXXXX").string();
    char* path = pathText.data();
    // mkstemp creates the file and writes the chosen name over the X's inside pathText, which must
    // therefore stay alive and unchanged while path is in use. The descriptor is not needed after
    // that, as the workbook is opened by name.
    const int fd = ::mkstemp(path);
    if (fd < 0) return error = "cannot make a temporary file for the workbook", "";
    ::close(fd);
    const MessageKind& kind = capture_kind();
    lxw_workbook* workbook = workbook_new(path);
    lxw_worksheet* sheet = workbook ? workbook_add_worksheet(workbook, "captures") : nullptr;
    if (!sheet) {
        ::unlink(path);
        return error = "cannot make the workbook", "";
    }
    for (std::size_t c = 0; c < kind.fields.size(); ++c)
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), kind.fields[c].column, nullptr);
    // Row 0 holds the column names.
    lxw_row_t row = 1;
    for (const StationMessage& capture : captures) {
        for (std::size_t c = 0; c < capture.values.size(); ++c) {
            const auto column = static_cast<lxw_col_t>(c);
            // An empty value matches none of the branches below and leaves its cell unwritten.
            const FieldValue& value = capture.values[c];
            // Text as text, never as a formula; numbers as numbers.
            if (const auto* text = std::get_if<std::string>(&value))
                worksheet_write_string(sheet, row, column, text->c_str(), nullptr);
            else if (const auto* real = std::get_if<double>(&value))
                worksheet_write_number(sheet, row, column, *real, nullptr);
            else if (const auto* whole = std::get_if<int64_t>(&value))
                worksheet_write_number(sheet, row, column, static_cast<double>(*whole), nullptr);
            else if (const auto* flag = std::get_if<bool>(&value))
                worksheet_write_boolean(sheet, row, column, *flag, nullptr);
        }
        ++row;
    }
    // Closing writes the file and frees the workbook, so it comes after the last cell and before
    // the read, and sheet must not be used past it. Its result is checked only after the unlink,
    // so that the temporary file goes away on failure too.
    const lxw_error written = workbook_close(workbook);
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    ::unlink(path);
    if (written != LXW_NO_ERROR) return error = std::string("cannot write the workbook: ") + lxw_strerror(written), "";
    return bytes.str();
}

}  // namespace vx
