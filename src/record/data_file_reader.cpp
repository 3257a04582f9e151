/*
 * Reads the text of a data file back into settings and samples, and names the first line at fault.
 * Reader walks the text once, line by line: the header in its fixed order, then the samples, whose
 * meaning depends on the mode and judgment read before them. The first problem stops the reading,
 * and what was read up to then stays in the result. When Reader finds no fault, the text is
 * written anew from what was read and compared with the original, which catches lines that are
 * well formed but do not agree with the samples.
 */
#include "record/data_file_reader.h"

#include <charconv>
#include <cstdlib>
#include <optional>

#include "meter/shown_reading.h"
#include "record/csv_text.h"
#include "record/sample.h"

namespace vx {
namespace {

// These must match the writer's lines character for character, less the line break that nextLine
// takes off.
constexpr std::string_view kTitleLine = "VX-350lab Tesla Meter measured data file,";
constexpr std::string_view kColumnsLine = "[No.],[Polarity],[value-mT],[Judgment],[Mark],";
constexpr std::string_view kRuleLine = "-------------------------------,";
constexpr uint8_t kFileModes[] = {MODE_DC_X1, MODE_DC_X10, MODE_AC_X1};

// Takes off spaces only; a tab or carriage return stays and makes the field fail its check.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Accepts a number only when it fills the whole text: "12" passes, while "12x", " 12" and an empty
// text give none.
template <class Number>
std::optional<Number> number_of(std::string_view text) {
    Number value{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// "12.5" with exactly `decimals` digits after the point, as counts of that step.
std::optional<int32_t> counts_of(std::string_view text, int decimals) {
    const bool negative = text.starts_with('-');
    if (negative) text.remove_prefix(1);
    const auto point = text.find('.');
    // At least one digit place must stand before the point, and the places after it must be
    // exactly as many as the mode shows: with one decimal, "12.5" goes on, but ".5", "12" and
    // "12.50" do not.
    if (point == std::string_view::npos || point == 0 || text.size() - point - 1 != static_cast<size_t>(decimals))
        return std::nullopt;
    const auto whole = number_of<int32_t>(text.substr(0, point));
    const auto fraction = number_of<int32_t>(text.substr(point + 1));
    // The bound on the whole part keeps the multiplication below within an int32_t.
    if (!whole || !fraction || *whole > 100000) return std::nullopt;
    // "12.5" at one decimal gives 12 * 10 + 5 = 125, and "1.05" at two gives 1 * 100 + 5 = 105.
    // The sign was taken off first, so that "-0.5" does not lose it with a whole part of 0.
    const int32_t counts = *whole * (decimals == 1 ? 10 : 100) + *fraction;
    return negative ? -counts : counts;
}

// The text between a fixed start and a fixed end of a line, or none.
std::optional<std::string_view> between(std::string_view line, std::string_view start, std::string_view end) {
    // The length check keeps start and end from sharing characters: "Data Counts:," both starts
    // with "Data Counts:," and ends with ",", yet has no room for a value between them.
    if (!line.starts_with(start) || !line.ends_with(end) || line.size() < start.size() + end.size())
        return std::nullopt;
    return line.substr(start.size(), line.size() - start.size() - end.size());
}

// Holds the unread rest of the text, the number of the line last taken and the result so far. It
// is good for one call of read, which moves the result out. The views it hands around point into
// the caller's text, which must outlive it.
class Reader {
public:
    explicit Reader(std::string_view text) : rest_(text) {}

    DataFileRead read() {
        if (!readHeader()) return std::move(read_);
        read_.headerWhole = true;
        while (!rest_.empty() && read_.problem.empty()) {
            const std::string_view line = nextLine();
            // A line that nextLine found cut off is not taken as a sample, even if its fields look
            // complete.
            if (read_.problem.empty()) readSample(line);
        }
        const size_t declared = static_cast<size_t>(read_.declaredCount);
        if (read_.problem.empty() && read_.samples.size() < declared)
            fail(lineNumber_ + 1, "the file ends after " + std::to_string(read_.samples.size()) +
                                      " samples, but its \"Data Counts:\" line says " + std::to_string(declared));
        if (read_.problem.empty() && read_.samples.size() > declared)
            fail(kDataFileHeaderLines + static_cast<int>(declared) + 1,
                 "a sample beyond the " + std::to_string(declared) + " its \"Data Counts:\" line says");
        return std::move(read_);
    }

private:
    std::string_view nextLine() {
        // Counted before the line is looked at, so that lineNumber_ names the line being checked
        // in every message about it.
        ++lineNumber_;
        const auto end = rest_.find('\n');
        // The writer ends each line with a line break, so a last line without one means that the
        // end of the file is lost.
        if (end == std::string_view::npos) {
            fail(lineNumber_, "the line is cut off: the file ends in it");
            const std::string_view line = rest_;
            rest_ = {};
            return line;
        }
        const std::string_view line = rest_.substr(0, end);
        rest_.remove_prefix(end + 1);
        return line;
    }

    void fail(int line, const std::string& what) {
        // Only the first problem is kept, since later ones may merely follow from it.
        if (read_.problem.empty()) read_.problem = "line " + std::to_string(line) + ": " + what;
    }

    // The next header line, or none once the file has failed.
    std::optional<std::string_view> headerLine() {
        if (rest_.empty()) {
            fail(lineNumber_ + 1, "the file ends inside its header of " + std::to_string(kDataFileHeaderLines) +
                                      " lines");
            return std::nullopt;
        }
        const std::string_view line = nextLine();
        if (!read_.problem.empty()) return std::nullopt;
        return line;
    }

    // For lines with a fixed text; the message quotes both the wanted and the found line.
    bool expect(std::string_view wanted, const char* what) {
        const auto line = headerLine();
        if (!line) return false;
        if (*line == wanted) return true;
        fail(lineNumber_, std::string(what) + ": " + quoted(wanted) + " expected, " + quoted(*line) + " found");
        return false;
    }

    bool readHeader() {
        const auto first = headerLine();
        if (!first) return false;
        if (*first != kTitleLine) {
            fail(1, "not a data file of this program: it does not begin with " + quoted(kTitleLine));
            return false;
        }
        // The && chain reads the lines in the order the writer puts them and stops at the first
        // that fails. The order also matters to the steps themselves: readMeasuredTime needs the
        // kind of run that readCycle finds.
        return expect(std::string(45, '*') + ",", "the title's rule") && readStart() &&
               expect("Unit:,  mT[milli-Tesla],", "the unit") && readMode() && readCycle() && readCount() &&
               readMeasuredTime() && readMax() && readJudgment() && expect(std::string(35, '*') + ",", "the rule") &&
               expect(kColumnsLine, "the column names");
    }

    // Returns false, so that a header step can record the problem and give up in one statement.
    bool bad(std::string_view line, const char* what) {
        fail(lineNumber_, std::string(what) + ": " + quoted(line));
        return false;
    }

    bool readStart() {
        const auto line = headerLine();
        if (!line) return false;
        const auto time = between(*line, "Start Time:,", ",");
        // 2024.03.03 09:05
        if (!time || time->size() != 16) return bad(*line, "not a start time");
        // The length of 16 was checked first, so each piece cut here lies inside the text.
        const auto field = [&](size_t at, size_t length) { return number_of<int>(time->substr(at, length)); };
        const auto year = field(0, 4), month = field(5, 2), day = field(8, 2), hour = field(11, 2),
                   minute = field(14, 2);
        if (!year || !month || !day || !hour || !minute || (*time)[4] != '.' || (*time)[7] != '.' ||
            (*time)[10] != ' ' || (*time)[13] != ':' || *month < 1 || *month > 12 || *day < 1 || *day > 31 ||
            *hour > 23 || *minute > 59)
            return bad(*line, "not a start time");
        // The file holds no seconds, milliseconds or offset from UTC, so these are 0 in the
        // result.
        read_.start = LocalTime{*year, *month, *day, *hour, *minute, 0};
        return true;
    }

    bool readMode() {
        const auto line = headerLine();
        if (!line) return false;
        const auto name = between(*line, "Mode:, ", ",");
        for (const uint8_t mode : kFileModes)
            if (name && *name == mode_rules(mode).fileName) {
                read_.mode = mode;
                return true;
            }
        return bad(*line, "not a measuring mode");
    }

    bool readCycle() {
        const auto line = headerLine();
        if (!line) return false;
        if (*line == "Record Cycle:, Disable,") {
            read_.run.triggerOnly = true;
            return true;
        }
        const auto text = between(*line, "Record Cycle:,", " [SEC],");
        const auto seconds = text ? number_of<double>(*text) : std::nullopt;
        // The bounds lie just outside 0.1 and 60, so both of these pass, while 0.05 or 61 is
        // refused.
        if (!seconds || *seconds < 0.09 || *seconds > 60.01) return bad(*line, "not a record cycle");
        read_.run.cycleSeconds = static_cast<float>(*seconds);
        return true;
    }

    bool readCount() {
        const auto line = headerLine();
        if (!line) return false;
        const auto text = between(*line, "Data Counts:,", ",");
        const auto count = text ? number_of<int>(*text) : std::nullopt;
        if (!count || *count < 0) return bad(*line, "not a count of samples");
        // Kept for the comparison with the samples actually found, which read makes once the text
        // is used up.
        read_.declaredCount = *count;
        return true;
    }

    // Said again by the samples: only its form is checked.
    bool readMeasuredTime() {
        const auto line = headerLine();
        if (!line) return false;
        // A run with captures only has a fixed text here, a periodic one minutes and seconds;
        // triggerOnly was set by readCycle.
        if (read_.run.triggerOnly ? *line == "Measured Time:,Random(Triger only),"
                                  : between(*line, "Measured Time:,", " [Sec],").has_value())
            return true;
        return bad(*line, "not a measured time for this kind of run");
    }

    bool readMax() {
        const auto line = headerLine();
        if (!line) return false;
        // Only the form is checked, as the samples that decide the value are still to come; the
        // comparison at the end checks the value.
        if (between(*line, "MAX value:,", " [mT],")) return true;
        return bad(*line, "not a largest value");
    }

    bool readJudgment() {
        const auto line = headerLine();
        if (!line) return false;
        // With judgment off, two rules stand where the limits and the polarity would be, so the
        // header has 14 lines either way.
        if (*line == "Judgment:,disable,") return expect(kRuleLine, "the rule") && expect(kRuleLine, "the rule");
        if (*line != "Judgment:,enable,") return bad(*line, "not a judgment line");
        read_.judgment.on = true;
        const auto limits = headerLine();
        if (!limits) return false;
        const auto text = between(*limits, "Jud.min:,", " [mT],");
        const auto middle = text ? text->find(" [mT],Jud.max:,") : std::string_view::npos;
        const auto minimum = middle != std::string_view::npos ? number_of<float>(text->substr(0, middle)) : std::nullopt;
        // The separator is 15 characters long. In "10.0 [mT],Jud.max:,20.0" it begins at 4, so the
        // maximum is read from 19 on. The two lengths must change together.
        const auto maximum =
            middle != std::string_view::npos ? number_of<float>(text->substr(middle + 15)) : std::nullopt;
        if (!minimum || !maximum) return bad(*limits, "not the judgment's limits");
        read_.judgment.minimum = *minimum;
        read_.judgment.maximum = *maximum;
        const auto polarity = headerLine();
        if (!polarity) return false;
        if (*polarity == "Determine POL.:, None,") return true;
        if (*polarity != "Determine, POL.:, +(N)-(S),") return bad(*polarity, "not a choice of polarity");
        read_.judgment.byPolarity = true;
        return true;
    }

    // Checks one line and adds its sample only at the very end, so a line at fault leaves nothing
    // behind.
    void readSample(std::string_view line) {
        // " 12, N , 15.0 , OK , T ," : five fields, each closed by a comma.
        std::string_view fields[5];
        std::string_view rest = line;
        for (std::string_view& field : fields) {
            const auto comma = rest.find(',');
            if (comma == std::string_view::npos) return void(bad(line, "not a sample line of five fields"));
            field = trimmed(rest.substr(0, comma));
            rest.remove_prefix(comma + 1);
        }
        // Text after the fifth comma is an error too, so a line with a sixth field is not taken.
        if (!rest.empty()) return void(bad(line, "not a sample line of five fields"));
        const size_t number = read_.samples.size() + 1;
        // Samples are numbered from 1 without gaps, so a lost or doubled line shows up here. The
        // comparison is by text, which also refuses "012" for 12.
        if (fields[0] != std::to_string(number))
            return void(bad(line, ("not sample number " + std::to_string(number)).c_str()));

        const ModeRules& rules = mode_rules(read_.mode);
        const Pole pole = fields[1] == "N" ? Pole::N : fields[1] == "S" ? Pole::S : Pole::None;
        if (!fields[1].empty() && pole == Pole::None) return void(bad(line, "not a polarity of N, S or none"));
        Sample sample;
        sample.captured = fields[4] == "T";
        if (!sample.captured && !fields[4].empty()) return void(bad(line, "not a mark of T or none"));
        if (fields[2] == "-----") {
            sample.overRange = true;
            // An over-range line has no number to carry a sign, so the pole is the only sign of
            // direction left.
            sample.negative = pole == Pole::S;
        } else {
            const auto counts = counts_of(fields[2], rules.decimals);
            if (!counts)
                return void(bad(line, ("a value that is not a number with " + std::to_string(rules.decimals) +
                                       (rules.decimals == 1 ? " decimal" : " decimals"))
                                          .c_str()));
            // The same condition as in the writer's sample_line; if the two differ, signs are read
            // wrongly.
            const bool signedShown = rules.hasPole && read_.judgment.byPolarity && read_.judgment.on;
            // A value shown with its sign is taken as it stands. Otherwise an S makes it negative:
            // S with 15.0 at one decimal becomes -150 counts.
            sample.counts = signedShown || pole != Pole::S ? *counts : -*counts;
            // A minus is refused where values are shown without a sign, and the pole worked out
            // from the counts must be the one the line names.
            if ((!signedShown && *counts < 0) || pole_of(sample.counts, read_.mode) != pole)
                return void(bad(line, "a polarity that does not go with its value"));
        }
        // The verdict is taken from the line and not judged here. The comparison at the end judges
        // the sample again, so an OK that the limits do not bear out is found there.
        ReadSample read{encode_sample(sample), Verdict::None};
        if (fields[3] == "OK") read.verdict = Verdict::Ok;
        else if (fields[3] == "NG") read.verdict = Verdict::Ng;
        else if (!fields[3].empty()) return void(bad(line, "not a judgment of OK, NG or none"));
        read_.samples.push_back(read);
    }

    std::string_view rest_;
    int lineNumber_ = 0;
    DataFileRead read_;
};

// Lines such as "Measured Time:" and "MAX value:" follow from the samples: a
// file whose lines say otherwise is damaged at the first that does.
void check_lines_follow_from_samples(std::string_view text, DataFileRead& read) {
    std::vector<int32_t> stored;
    stored.reserve(read.samples.size());
    for (const ReadSample& sample : read.samples) stored.push_back(sample.stored);
    // Goes through the writer itself, so derived lines, spacing and verdicts are all checked by
    // one comparison, without a second copy of their rules.
    const std::string written = data_file_text(FileSettings{read.run, read.mode, read.judgment}, read.start, stored);
    if (written == text) return;
    // Walks over the part both texts share and counts its line breaks, which gives the number of
    // the first line that differs.
    size_t at = 0;
    int line = 1;
    while (at < text.size() && at < written.size() && text[at] == written[at]) line += text[at++] == '\n';
    // Steps back to the start of that line to quote it whole. In "ab\ncd" with a difference at 4,
    // the break is found at 2, so the quote runs from 3 and gives "cd". At 0 there is nothing to
    // step back over.
    const size_t start = text.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t from = start == std::string_view::npos || at == 0 ? 0 : start + 1;
    read.problem = "line " + std::to_string(line) + ": does not follow from the file's samples: " +
                   quoted(text.substr(from, text.find('\n', from) - from));
}

}  // namespace

DataFileRead read_data_file(std::string_view text) {
    DataFileRead read = Reader(text).read();
    // Comparing makes sense only after a reading without a problem: with samples missing, the
    // derived lines would differ and hide the real fault.
    if (read.problem.empty()) check_lines_follow_from_samples(text, read);
    return read;
}

}  // namespace vx
