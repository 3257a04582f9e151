/*
 * Reads and writes the program's settings as an INI file. Reading starts from default settings and
 * passes values through Reader, which takes those that are valid and gathers a complaint about
 * each one it refuses, so one bad entry does not cost the rest. Writing clears the file and stores
 * the present settings under the same keys. The key list, the reading and the writing have to be
 * kept in step.
 */
#include "desktop/monitor_settings.h"

#include <QSettings>
#include <QStandardPaths>
#include <charconv>
#include <cmath>
#include <utility>

#include "record/result_record.h"

namespace vx {
namespace {

// Wider than any mode's range: the meter's mode narrows them once it is known.
constexpr double kLimitMax = 3000.0;
// In seconds, both ends allowed.
constexpr double kCycleMin = 0.1, kCycleMax = 60.0;
constexpr int kPartMax = 256;

// A key that is written but missing here would be reported as "no setting" the next time the file
// is read.
const QStringList kKnownKeys{
    "judgment/on",      "judgment/byPolarity", "judgment/lower",   "judgment/upper",    "record/cycle",
    "record/triggerOnly", "captures/station",  "captures/nextPart", "captures/lot",     "context/operator",
    "context/meter",    "context/calibrationDue", "windows/trend",  "windows/captures", "windows/trendOpen",
    "windows/capturesOpen", "publish/broker",  "publish/ca",       "publish/cert",      "publish/key",
    "publish/credentials"};

// What was read; each value that could not be, named.
struct Reader {
    QSettings& file;
    QStringList problems;

    // An absent key keeps the default and is no problem. Only the exact words true and false are
    // taken, so "True" or "1" is reported.
    void flag(const char* key, bool& into) {
        const QVariant value = file.value(key);
        if (!value.isValid()) return;
        const QString text = value.toString();
        if (text == "true" || text == "false") into = text == "true";
        else problems << QString("%1 is not true or false").arg(key);
    }
    // A refused value leaves the default in place: a cycle of 75 lies outside 0.1 to 60, is
    // reported, and does not change the setting. The finite check also keeps out "nan" and "inf".
    void number(const char* key, float& into, double lowest, double highest) {
        const QVariant value = file.value(key);
        if (!value.isValid()) return;
        bool ok = false;
        const double number = value.toString().toDouble(&ok);
        if (ok && std::isfinite(number) && number >= lowest && number <= highest) into = static_cast<float>(number);
        else problems << QString("%1 is no number from %2 to %3").arg(key).arg(lowest).arg(highest);
    }
    // Takes up to 256 characters without a line break. An over-long text is reported and not cut,
    // and the target keeps what it had.
    void text(const char* key, std::string& into) {
        const QVariant value = file.value(key);
        if (!value.isValid()) return;
        const QString text = value.toString();
        if (text.size() <= kPartMax && !text.contains('\n')) into = text.toStdString();
        else problems << QString("%1 is no single short line").arg(key);
    }
    // A text that must pass `problem_of` to be taken.
    template <typename Check>
    void checked(const char* key, std::string& into, const char* what, Check problem_of) {
        // The check returns true for a text that passes. An absent, empty or over-long entry
        // leaves read empty, which skips the check and empties the target; a text that fails the
        // check leaves the target as it was.
        std::string read;
        text(key, read);
        if (read.empty() || problem_of(read)) into = read;
        else problems << QString("%1 is no %2").arg(key, what);
    }
};

// The shortest text that reads back as the same float: 0.1, not 0.10000000149011612.
QString float_text(float value) {
    // to_chars writes no terminating zero, so the length is taken from the end pointer it returns.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return QString::fromLatin1(text, static_cast<int>(end - text));
}

}  // namespace

QString monitor_settings_path() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/vx350-monitor/vx350-monitor.conf";
}

// Returns usable settings in every case. problem ends up empty when nothing was wrong, else it
// holds the complaints joined by semicolons.
MonitorSettings read_monitor_settings(const QString& path, QString& problem) {
    QSettings file(path, QSettings::IniFormat);
    MonitorSettings s;
    // A file that cannot be read or parsed gives the defaults alone, with no attempt at single
    // values.
    if (file.status() != QSettings::NoError) {
        problem = "it is not a settings file";
        return s;
    }
    Reader read{file, {}};
    // Unknown keys are reported, cut to 40 characters to keep the message short, but do not stop
    // the reading.
    for (const QString& key : file.allKeys())
        if (!kKnownKeys.contains(key)) read.problems << QString("%1 is no setting").arg(key.left(40));
    read.flag("judgment/on", s.judgment.on);
    read.flag("judgment/byPolarity", s.judgment.byPolarity);
    read.number("judgment/lower", s.judgment.minimum, -kLimitMax, kLimitMax);
    read.number("judgment/upper", s.judgment.maximum, -kLimitMax, kLimitMax);
    read.number("record/cycle", s.cycleSeconds, kCycleMin, kCycleMax);
    read.flag("record/triggerOnly", s.triggerOnly);
    read.checked("captures/station", s.station, "station name",
                 [](const std::string& v) { return station_problem(v).empty(); });
    read.text("captures/nextPart", s.nextPart);
    const auto label = [](const std::string& v) { return label_problem(v).empty(); };
    read.checked("captures/lot", s.lot, "lot name", label);
    read.checked("context/operator", s.context.operatorName, "operator's name", label);
    read.checked("context/meter", s.context.meterId, "meter's identity", label);
    std::string due;
    // The date is checked as text first and then read again for its value; without an entry
    // calibrationDue keeps its default.
    read.checked("context/calibrationDue", due, "date YYYY-MM-DD",
                 [](const std::string& v) { return read_date(v).has_value(); });
    if (!due.empty()) s.context.calibrationDue = read_date(due);
    s.trendPlace = file.value("windows/trend").toByteArray();
    s.capturesPlace = file.value("windows/captures").toByteArray();
    read.flag("windows/trendOpen", s.trendOpen);
    read.flag("windows/capturesOpen", s.capturesOpen);
    PublishOptions& p = s.publishing;
    // The check also fills p.broker with the parts of the address, so the URL and its parts are
    // taken in one step.
    read.checked("publish/broker", p.url, "broker's URL",
                 [&p](const std::string& v) { return read_broker_address(v, p.broker).empty(); });
    // With no URL in force the parts are reset, so nothing a refused address may have left in them
    // remains.
    if (p.url.empty()) p.broker = {};
    read.text("publish/ca", p.caFile);
    read.text("publish/cert", p.certFile);
    read.text("publish/key", p.keyFile);
    read.text("publish/credentials", p.credentialsFile);
    problem = read.problems.join("; ");
    return s;
}

bool write_monitor_settings(const QString& path, const MonitorSettings& s) {
    QSettings file(path, QSettings::IniFormat);
    // Empty texts and window places are not written below, so without the clearing an emptied
    // setting would keep its old value in the file. Keys the program does not know go as well.
    file.clear();
    file.setValue("judgment/on", s.judgment.on);
    file.setValue("judgment/byPolarity", s.judgment.byPolarity);
    // Stored as the shortest text, so that a limit or cycle of 0.1 stays legible in the file.
    file.setValue("judgment/lower", float_text(s.judgment.minimum));
    file.setValue("judgment/upper", float_text(s.judgment.maximum));
    file.setValue("record/cycle", float_text(s.cycleSeconds));
    file.setValue("record/triggerOnly", s.triggerOnly);
    file.setValue("windows/trendOpen", s.trendOpen);
    file.setValue("windows/capturesOpen", s.capturesOpen);
    if (!s.trendPlace.isEmpty()) file.setValue("windows/trend", s.trendPlace);
    if (!s.capturesPlace.isEmpty()) file.setValue("windows/captures", s.capturesPlace);
    const std::pair<const char*, std::string> texts[] = {
        {"captures/station", s.station},
        {"captures/nextPart", s.nextPart},
        {"captures/lot", s.lot},
        {"context/operator", s.context.operatorName},
        {"context/meter", s.context.meterId},
        {"context/calibrationDue", s.context.calibrationDue ? date_text(*s.context.calibrationDue) : ""},
        {"publish/broker", s.publishing.url},
        {"publish/ca", s.publishing.caFile},
        {"publish/cert", s.publishing.certFile},
        {"publish/key", s.publishing.keyFile},
        {"publish/credentials", s.publishing.credentialsFile}};
    for (const auto& [key, value] : texts)
        if (!value.empty()) file.setValue(key, QString::fromStdString(value));
    // Writes to disk now, so that the status below covers the write itself; left to the
    // destructor, a failure could not be returned.
    file.sync();
    return file.status() == QSettings::NoError;
}

}  // namespace vx
