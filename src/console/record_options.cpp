/*
 * Defines the recorder's command line in one table that pairs each option's help row with the
 * function that takes its value. Reading goes through the given options in turn and stores each
 * value, then checks what the options say only in combination. Whether the limits suit the meter
 * is checked a second time, once its measuring mode is known. The help text is made from the same
 * table, so parsing and help cannot drift apart.
 */
#include "console/record_options.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "meter/measure_mode.h"
#include "record/result_record.h"
#include "console/option_values.h"
#include "options/command_line.h"
#include "record/echoed_text.h"

namespace vx {
namespace {

// Takes the option's argument (empty for a switch); false when it does not fit.
using Take = bool (*)(RecordOptions&, std::string_view);

// The row describes the option to the command-line reader and the help; the taker stores its value
// in the options.
struct Option {
    OptionRow row;
    Take take;
};

// The field is a template argument, so each switch gets a plain function that fits Take and can
// stand in the constant table.
template <bool RecordOptions::*Field>
bool set(RecordOptions& o, std::string_view) {
    o.*Field = true;
    return true;
}

// The path is stored even when it is empty and refused. That does no harm, because a refusal ends
// the reading with an error and the program exits without using the options.
template <std::string RecordOptions::*Field>
bool set_path(RecordOptions& o, std::string_view path) {
    o.*Field = path;
    return !path.empty();
}

template <std::string PublishOptions::*Field>
bool set_publish_file(RecordOptions& o, std::string_view path) {
    o.publishing.*Field = path;
    return !path.empty();
}

bool set_trigger_only(RecordOptions& o, std::string_view) {
    o.run.triggerOnly = true;
    return true;
}

bool set_by_polarity(RecordOptions& o, std::string_view) {
    o.judgment.byPolarity = true;
    return true;
}

// A refused cycle leaves the default in place.
bool take_cycle(RecordOptions& o, std::string_view text) {
    const auto cycle = read_cycle(text);
    if (cycle) o.run.cycleSeconds = *cycle;
    return cycle.has_value();
}

// Decimals are limited to two here, whatever the mode; the mode may allow fewer later. The larger
// count of the two is kept for that check and for messages: "10:50.25" gives 2 and is shown as
// '10.00:50.25'.
bool take_judge(RecordOptions& o, std::string_view text) {
    const auto limits = read_limits(text);
    if (!limits || limits->minimum.decimals > 2 || limits->maximum.decimals > 2) return false;
    o.judgment.on = true;
    o.judgment.minimum = static_cast<float>(limits->minimum.value);
    o.judgment.maximum = static_cast<float>(limits->maximum.value);
    o.limitDecimals = std::max(limits->minimum.decimals, limits->maximum.decimals);
    return true;
}

// The problem text only decides here; the user is told the row's expected text instead.
bool take_station(RecordOptions& o, std::string_view text) {
    o.station = text;
    return station_problem(text).empty();
}

template <std::string RecordOptions::*Field>
bool take_label(RecordOptions& o, std::string_view text) {
    o.*Field = text;
    return label_problem(text).empty();
}

template <std::string VerdictContext::*Field>
bool take_context_label(RecordOptions& o, std::string_view text) {
    o.context.*Field = text;
    return label_problem(text).empty();
}

// An unreadable date leaves the optional empty, which is also how the refusal is told.
bool take_calibration_due(RecordOptions& o, std::string_view text) {
    o.context.calibrationDue = read_date(text);
    return o.context.calibrationDue.has_value();
}

bool take_format(RecordOptions& o, std::string_view text) {
    if (text == "csv") o.format = StreamFormat::Csv;
    else if (text == "jsonl") o.format = StreamFormat::Jsonl;
    else return false;
    return true;
}

// The URL is kept as well as the parsed address: a URL that is not empty is what turns publishing
// on in the run.
bool take_publish(RecordOptions& o, std::string_view text) {
    o.publishing.url = text;
    return read_broker_address(text, o.publishing.broker).empty();
}

// A duration must be above zero, so "0", meaning no wait at the end, is accepted by its exact
// text. "0s" goes to read_duration and is refused.
bool take_publish_wait(RecordOptions& o, std::string_view text) {
    const auto ms = text == "0" ? std::optional<int64_t>(0) : read_duration(text);
    if (ms) o.publishing.acknowledgementWaitMs = *ms;
    return ms.has_value();
}

bool take_duration(RecordOptions& o, std::string_view text) {
    o.durationMs = read_duration(text);
    return o.durationMs.has_value();
}

bool take_samples(RecordOptions& o, std::string_view text) {
    o.samples = read_count(text);
    return o.samples.has_value();
}

// A row holds the name, the argument's name, the help text and what a value must look like. A null
// argument name marks a switch, which has no expected text either. Parsed options refer to rows by
// their index, and the help is built from the rows too.
constexpr Option kOptions[] = {
    {{"port", "PATH", "the meter's serial device (default: VX350_PORT, else the USB bridge 10C4:EA60)", "a path"}, set_path<&RecordOptions::port>},
    {{"dir", "DIR", "where the data files go (default: $HOME/VX-350lab)", "a folder"}, set_path<&RecordOptions::directory>},
    {{"cycle", "SECONDS", "a sample every SECONDS, 0.1 to 60 in tenths (default: 1.0)", "seconds from 0.1 to 60 in tenths"}, take_cycle},
    {{"trigger-only", nullptr, "no periodic samples: captures only", nullptr}, set_trigger_only},
    {{"judge", "MIN:MAX", "judge the readings OK or NG against MIN and MAX in mT, both inclusive", "limits MIN:MAX in mT such as 10:50, with at most two decimals"}, take_judge},
    {{"polarity", nullptr, "judge the signed value, not the magnitude (DC only)", nullptr}, set_by_polarity},
    {{"station", "NAME", "the station name in the results log and the stream (default: the host name)", "letters, digits, '-' and '_' only, 1 to 64 of them"}, take_station},
    {{"operator", "NAME", "who takes the captures, named in every record and the summary at the end", "1 to 64 printable characters"}, take_context_label<&VerdictContext::operatorName>},
    {{"meter", "ID", "the meter's identity, such as its serial number", "1 to 64 printable characters"}, take_context_label<&VerdictContext::meterId>},
    {{"calibration-due", "DATE", "the date the meter's calibration is due; told at start when it has passed", "a date YYYY-MM-DD"}, take_calibration_due},
    {{"lot", "NAME", "the lot the captures of this run belong to", "1 to 64 printable characters"}, take_label<&RecordOptions::lot>},
    {{"output", "FILE", "write every sample and capture as it is stored to FILE, or - for standard output", "a file, or - for standard output"}, set_path<&RecordOptions::output>},
    {{"format", "FORMAT", "the format of --output: csv (default) or jsonl, a JSON object a line", "csv or jsonl"}, take_format},
    {{"publish", "URL", "publish the status, readings, samples, captures, judgments and files to the MQTT broker at URL", "mqtt://HOST[:PORT] or mqtts://HOST[:PORT]"}, take_publish},
    {{"publish-ca", "FILE", "the CA certificate an mqtts:// broker's certificate is checked against", "a file"}, set_publish_file<&PublishOptions::caFile>},
    {{"publish-cert", "FILE", "this station's client certificate for an mqtts:// broker", "a file"}, set_publish_file<&PublishOptions::certFile>},
    {{"publish-key", "FILE", "the private key of --publish-cert", "a file"}, set_publish_file<&PublishOptions::keyFile>},
    {{"publish-credentials", "FILE", "the broker's user name and password, from a file only its owner can read", "a file"}, set_publish_file<&PublishOptions::credentialsFile>},
    {{"publish-wait", "TIME", "at the end, wait up to TIME for a collector to acknowledge what was published (default: 10 s); what is not acknowledged then goes out at the next start", "a time such as 10, 30s or 2m, or 0"}, take_publish_wait},
    {{"duration", "TIME", "stop after TIME: 90, 90s, 5m, 2h", "a time above 0 such as 90, 90s, 5m or 2h"}, take_duration},
    {{"samples", "N", "stop after N samples", "a whole number, 1 or more"}, take_samples},
    {{"zero", nullptr, "press the meter's ZERO key before starting", nullptr}, set<&RecordOptions::zero>},
    {{"reconnect", nullptr, "when the meter is lost, wait for it to come back and go on in a new file", nullptr}, set<&RecordOptions::reconnect>},
    {{"no-wait", nullptr, "exit with status 1 when the meter is off or in error at start", nullptr}, set<&RecordOptions::noWait>},
    {{"quiet", nullptr, "print errors only", nullptr}, set<&RecordOptions::quiet>},
    {{"help", nullptr, "print this text and exit (also -h)", nullptr}, set<&RecordOptions::help>},
    {{"version", nullptr, "print the version and exit", nullptr}, set<&RecordOptions::version>},
};

// Built from the table on the first call and kept for the whole run. Row i must describe
// kOptions[i], since the index of a given option is used on both.
const std::vector<OptionRow>& option_rows() {
    static const std::vector<OptionRow> rows = rows_of(kOptions);
    return rows;
}

// A URL says what is wrong with it; other values say what they take.
std::string value_problem(const Option& option, std::string_view value) {
    BrokerAddress unused;
    // The address is parsed again only for its message; the result is thrown away.
    if (option.take == take_publish) return read_broker_address(value, unused);
    // The expected text is null for switches, so a switch's taker must always return true and
    // never lead here. Each of those in the table does.
    return std::string("expected ") + option.row.expected;
}

// Shows the limits as stored, both with the same number of decimals, so "5:7.5" reads '5.0:7.5'.
// The user's own spelling is not kept.
std::string limits_text(const RecordOptions& o) {
    char text[64];
    std::snprintf(text, sizeof text, "'%.*f:%.*f'", o.limitDecimals, static_cast<double>(o.judgment.minimum),
                  o.limitDecimals, static_cast<double>(o.judgment.maximum));
    return text;
}

std::string range_text(const LimitRange& range) {
    char text[96];
    std::snprintf(text, sizeof text, "from %.*f to %.*f mT in steps of %s mT", range.digits, range.minimum,
                  range.digits, range.maximum, range.digits == 1 ? "0.1" : "0.01");
    return text;
}

// What one option says only together with the others.
std::string check_together(const RecordOptions& o, bool cycleGiven, bool formatGiven) {
    const JudgmentSettings& j = o.judgment;
    // The cycle has a default, so its value cannot tell whether the user gave one; the flag from
    // the reading loop does. The same holds for the format.
    if (o.run.triggerOnly && cycleGiven) return "--cycle: a trigger-only run takes no periodic samples";
    if (j.byPolarity && !j.on) return "--polarity: judges against the limits of --judge, which is missing";
    if (formatGiven && o.output.empty()) return "--format: is the format of --output, which is missing";
    if (const std::string misfit = publish_options_problem(o.publishing); !misfit.empty()) return misfit;
    // Without limits there is nothing left to compare.
    if (!j.on) return "";
    // Equal limits pass.
    if (j.minimum > j.maximum) return "--judge: MIN must not be above MAX, got " + limits_text(o);
    // The widest range, DC x1's; the mode narrows it once the meter tells it.
    const LimitRange widest = limit_range(MODE_DC_X1, j.byPolarity);
    // Both ends of the range are allowed. This check needs no meter, so limits that no mode could
    // hold are refused before the port is opened.
    if (j.minimum >= widest.minimum && j.maximum <= widest.maximum) return "";
    char text[160];
    // The length written is where the hint about polarity is appended. The hint is given only to a
    // run judging magnitudes, because judging signed values moves the minimum.
    const int length =
        std::snprintf(text, sizeof text, "--judge: limits from %g to %g mT", widest.minimum, widest.maximum);
    if (!j.byPolarity)
        std::snprintf(text + length, sizeof text - length, ", or from %g with --polarity",
                      limit_range(MODE_DC_X1, true).minimum);
    return text + (", got " + limits_text(o));
}

// The range the limits will have in the mode: its own, or, where a mode
// keeps everything, the one the session holds once the polarity is chosen.
LimitRange range_in_mode(const JudgmentSettings& j, uint8_t mode, Judgment held) {
    // For most rules the range follows from the mode and the polarity alone. Only a mode that
    // keeps everything depends on what was held before.
    if (mode_rules(mode).limitRule != LimitRule::KeepsEverything) return limit_range(mode, j.byPolarity);
    // The judgment came in by value, so the switch of polarity is tried on a copy and the
    // session's own stays as it is. When the polarity already agrees, the held range is returned
    // unchanged.
    if (j.byPolarity && !held.byPolarity) judge_signed_values(held, mode);
    if (!j.byPolarity && held.byPolarity) judge_magnitudes(held, mode);
    return held.range;
}

}  // namespace

// Stops at the first thing that does not fit, with its message in error. An unknown option is told
// apart from a bad value because only the former makes the caller print the usage.
OptionsRead read_record_options(const std::vector<std::string>& args, RecordOptions& options, std::string& error) {
    // Starts from the defaults, so nothing from an earlier use of the same object remains.
    options = RecordOptions{};
    const CommandLine line = read_command_line(option_rows(), args);
    if (!line.error.empty()) {
        error = line.error;
        return line.unknownOption ? OptionsRead::UnknownOption : OptionsRead::BadValue;
    }
    bool cycleGiven = false, formatGiven = false;
    for (const GivenOption& given : line.given) {
        const Option& option = kOptions[given.option];
        if (!option.take(options, given.value)) {
            error = "--" + std::string(option.row.name) + ": " + value_problem(option, given.value) + ", got " +
                    quoted(given.value);
            return OptionsRead::BadValue;
        }
        // The taker's address tells which option this was, so these two takers must not be shared
        // with other rows.
        cycleGiven = cycleGiven || option.take == take_cycle;
        formatGiven = formatGiven || option.take == take_format;
    }
    // Asking for help or the version skips the combined checks, so "--help --polarity" still
    // prints the help. A bad value among the options has already been refused above.
    if (options.help || options.version) return OptionsRead::Fine;
    error = check_together(options, cycleGiven, formatGiven);
    return error.empty() ? OptionsRead::Fine : OptionsRead::BadValue;
}

// Returns an empty text when the options fit the mode. The polarity is checked first and even
// without limits; the limits are then held against the range for this mode and the judgment
// already held.
std::string check_options_for_mode(const RecordOptions& o, uint8_t mode, const Judgment& held) {
    const JudgmentSettings& j = o.judgment;
    if (j.byPolarity && mode_rules(mode).limitRule == LimitRule::ForcesMagnitude)
        return "--polarity: judges DC only, and the meter measures AC";
    if (!j.on) return "";
    const LimitRange range = range_in_mode(j, mode, held);
    // Precision counts as well as size: 10.25 has two decimals and is refused where the range has
    // one digit, even when it lies inside the range.
    if (j.minimum < range.minimum || j.maximum > range.maximum || o.limitDecimals > range.digits)
        return "--judge: in " + std::string(mode_name(mode)) + " the limits go " + range_text(range) + ", got " +
               limits_text(o);
    return "";
}

std::string record_usage() {
    std::string text =
        "usage: vx350-record [OPTIONS]\n"
        "Records the readings of the VX-350 teslameter into the window's CSV data files, without a window.\n\n";
    // The list comes from the option table, so a new row shows up here without a change to this
    // text.
    text += options_help(option_rows(), 22);
    text +=
        "\nA line on standard input (Enter) captures the reading, with the line's text as the part ID;\n"
        "the signal SIGUSR1 captures without one. In a --trigger-only run the end of standard input\n"
        "ends the run (status 0): printf 'A-1\\nA-2\\n' | vx350-record --trigger-only. Give it\n"
        "</dev/null to capture by SIGUSR1 only.\n"
        "Every capture is added to results-YYYY-MM-DD.csv in the data folder.\n"
        "Standard output carries the --output - stream only; the status and all messages go to\n"
        "standard error.\n"
        "Ctrl+C, SIGTERM and SIGHUP end the run with its file saved.\n"
        "Exit status: 0 done, 1 error, 2 wrong usage, 3 the link to the meter was lost.\n";
    return text;
}

// VX_VERSION is joined to its neighbours by the compiler, so the build must define it as a quoted
// string.
std::string record_version() { return "vx350-record " VX_VERSION "\n"; }

}  // namespace vx
