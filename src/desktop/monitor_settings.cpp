#include "desktop/monitor_settings.h"

#include <QSettings>
#include <QStandardPaths>
#include <cmath>
#include <utility>

#include "record/result_record.h"

namespace vx {
namespace {

// Wider than any mode's range: the meter's mode narrows them once it is known.
constexpr double kLimitMax = 3000.0;
constexpr double kCycleMin = 0.1, kCycleMax = 60.0;
constexpr int kPartMax = 256;

// What was read, or why not.
struct Reader {
    QSettings& file;
    QString problem;

    bool flag(const char* key, bool fallback) {
        const QVariant value = file.value(key);
        if (!value.isValid()) return fallback;
        const QString text = value.toString();
        if (text == "true" || text == "false") return text == "true";
        problem = QString("%1 is not true or false").arg(key);
        return fallback;
    }
    double number(const char* key, double fallback, double lowest, double highest) {
        const QVariant value = file.value(key);
        if (!value.isValid()) return fallback;
        bool ok = false;
        const double number = value.toString().toDouble(&ok);
        if (ok && std::isfinite(number) && number >= lowest && number <= highest) return number;
        problem = QString("%1 is no number from %2 to %3").arg(key).arg(lowest).arg(highest);
        return fallback;
    }
    std::string text(const char* key) {
        const QVariant value = file.value(key);
        if (!value.isValid()) return "";
        const QString text = value.toString();
        if (text.size() <= kPartMax && !text.contains('\n')) return text.toStdString();
        problem = QString("%1 is no single short line").arg(key);
        return "";
    }
};

}  // namespace

QString monitor_settings_path() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/vx350-monitor/vx350-monitor.conf";
}

MonitorSettings read_monitor_settings(const QString& path, QString& problem) {
    QSettings file(path, QSettings::IniFormat);
    const MonitorSettings defaults;
    if (file.status() != QSettings::NoError) {
        problem = "it is not a settings file";
        return defaults;
    }
    static const QStringList known{"judgment/on",      "judgment/byPolarity", "judgment/lower",   "judgment/upper",
                                   "record/cycle",     "record/triggerOnly",  "captures/station", "captures/nextPart",
                                   "windows/trend",    "windows/captures",    "publish/broker",   "publish/ca",
                                   "publish/cert",     "publish/key",         "publish/credentials"};
    for (const QString& key : file.allKeys()) {
        if (known.contains(key)) continue;
        problem = QString("it holds %1, which is no setting").arg(key.left(40));
        return defaults;
    }
    Reader read{file, {}};
    MonitorSettings s;
    s.judgment.on = read.flag("judgment/on", false);
    s.judgment.byPolarity = read.flag("judgment/byPolarity", false);
    s.judgment.minimum = static_cast<float>(read.number("judgment/lower", 0.0, -kLimitMax, kLimitMax));
    s.judgment.maximum = static_cast<float>(read.number("judgment/upper", 0.0, -kLimitMax, kLimitMax));
    s.cycleSeconds = static_cast<float>(read.number("record/cycle", defaults.cycleSeconds, kCycleMin, kCycleMax));
    s.triggerOnly = read.flag("record/triggerOnly", false);
    s.station = read.text("captures/station");
    if (!s.station.empty() && !station_problem(s.station).empty()) read.problem = "captures/station is no station name";
    s.nextPart = read.text("captures/nextPart");
    s.trendPlace = file.value("windows/trend").toByteArray();
    s.capturesPlace = file.value("windows/captures").toByteArray();
    PublishOptions& p = s.publishing;
    p.url = read.text("publish/broker");
    if (!p.url.empty() && !read_broker_address(p.url, p.broker).empty()) read.problem = "publish/broker is no broker's URL";
    p.caFile = read.text("publish/ca");
    p.certFile = read.text("publish/cert");
    p.keyFile = read.text("publish/key");
    p.credentialsFile = read.text("publish/credentials");
    if (!read.problem.isEmpty()) {
        problem = read.problem;
        return defaults;
    }
    return s;
}

bool write_monitor_settings(const QString& path, const MonitorSettings& s) {
    QSettings file(path, QSettings::IniFormat);
    file.clear();
    file.setValue("judgment/on", s.judgment.on);
    file.setValue("judgment/byPolarity", s.judgment.byPolarity);
    file.setValue("judgment/lower", static_cast<double>(s.judgment.minimum));
    file.setValue("judgment/upper", static_cast<double>(s.judgment.maximum));
    file.setValue("record/cycle", static_cast<double>(s.cycleSeconds));
    file.setValue("record/triggerOnly", s.triggerOnly);
    file.setValue("captures/station", QString::fromStdString(s.station));
    file.setValue("captures/nextPart", QString::fromStdString(s.nextPart));
    if (!s.trendPlace.isEmpty()) file.setValue("windows/trend", s.trendPlace);
    if (!s.capturesPlace.isEmpty()) file.setValue("windows/captures", s.capturesPlace);
    const std::pair<const char*, const std::string*> publishing[] = {
        {"publish/broker", &s.publishing.url},     {"publish/ca", &s.publishing.caFile},
        {"publish/cert", &s.publishing.certFile},  {"publish/key", &s.publishing.keyFile},
        {"publish/credentials", &s.publishing.credentialsFile}};
    for (const auto& [key, value] : publishing)
        if (!value->empty()) file.setValue(key, QString::fromStdString(*value));
    file.sync();
    return file.status() == QSettings::NoError;
}

}  // namespace vx
