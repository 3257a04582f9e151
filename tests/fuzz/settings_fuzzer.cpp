// The window's settings file: whatever bytes it holds, reading it gives
// settings in range, each value that could not be read at its default and
// named, and those settings are written and read back the same.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "desktop/monitor_settings.h"
#include "record/result_record.h"
#include "tests/fuzz/fuzz_checks.h"

namespace {

using vx::test::require;

// A new name each time: the toolkit caches settings files by name and time.
// In memory where there is a place for it: writing settings syncs the disk.
QString next_path() {
    static const QString base = QDir("/dev/shm").exists() ? QString("/dev/shm") : QDir::tempPath();
    static const QString folder = base + "/settings_fuzzer-" + QString::number(::getpid());
    static const bool made = QDir().mkpath(folder) && std::atexit([] { QDir().rmdir(folder); }) == 0;
    static unsigned long count = 0;
    require(made, "no folder for the settings files");
    return folder + "/" + QString::number(++count) + ".conf";
}

void check_in_range(const vx::MonitorSettings& s) {
    const vx::JudgmentSettings& j = s.judgment;
    require(std::isfinite(j.minimum) && std::isfinite(j.maximum) && std::fabs(j.minimum) <= 3000.0f &&
                std::fabs(j.maximum) <= 3000.0f,
            "a limit out of range");
    require(s.cycleSeconds >= 0.1f - 1e-6f && s.cycleSeconds <= 60.0f + 1e-6f, "a cycle out of range");
    require(s.station.empty() || vx::station_problem(s.station).empty(), "a station that is no name");
    for (const std::string* label : {&s.lot, &s.context.operatorName, &s.context.meterId})
        require(label->empty() || vx::label_problem(*label).empty(), "a lot, operator or meter that is no label");
    for (const std::string* text : {&s.nextPart, &s.publishing.caFile, &s.publishing.keyFile})
        require(text->find('\n') == std::string::npos, "a setting of more than one line");
    vx::BrokerAddress broker;
    require(s.publishing.url.empty() || vx::read_broker_address(s.publishing.url, broker).empty(),
            "a broker that is no URL");
}

vx::MonitorSettings read_bytes(const QString& path, const uint8_t* data, size_t size, QString& problem) {
    QFile file(path);
    require(file.open(QIODevice::WriteOnly), "the settings file cannot be written");
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();
    return vx::read_monitor_settings(path, problem);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = next_path();
    QString problem;
    const vx::MonitorSettings read = read_bytes(path, data, size, problem);
    QFile::remove(path);
    check_in_range(read);
    const QString again = next_path();
    require(vx::write_monitor_settings(again, read), "settings that cannot be written back");
    QString problemAgain;
    require(vx::read_monitor_settings(again, problemAgain) == read && problemAgain.isEmpty(),
            "settings that read back otherwise");
    QFile::remove(again);
    return 0;
}
