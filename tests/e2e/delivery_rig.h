#pragma once
// The real programs of a delivery, each in its own process: recorders
// publishing on simulated meters, the collector storing into a SQLite file,
// and what the database holds compared with each station's data files and
// results log.
#include <signal.h>

#include <QDate>
#include <QDir>
#include <QProcess>
#include <QTest>

#include <cmath>

#include "tests/e2e/fault_rig.h"
#include "tests/e2e/mqtt_broker.h"
#include "tests/e2e/sqlite_file.h"

namespace vx::e2e {

// A recorder publishing as `name`, on a simulated meter of its own.
class RecordingStation {
public:
    RecordingStation(const QString& folder, QString name)
        : name_(std::move(name)), data_(folder + "/" + name_), meter_(data_) {
        QDir().mkpath(data_);
    }

    bool start(const Broker& broker, const QStringList& options) {
        if (!meter_.running() && !meter_.start()) return false;
        errors_.clear();
        recorder_.start(VX_RECORD_PATH, QStringList{"--port", meter_.link(), "--dir", data_ + "/data", "--station",
                                                    name_, "--publish", broker.url()} +
                                            options);
        return recorder_.waitForStarted(5000);
    }
    // A capture taken with this part ID, as a scanner types it.
    void capture(const QString& part) { recorder_.write(part.toUtf8() + "\n"); }
    bool said(const QString& text, int ms = 30000) {
        return QTest::qWaitFor([&] { return errors().contains(text); }, ms);
    }
    // Ended by itself with status 0.
    bool ended(int ms) {
        const bool done = QTest::qWaitFor([&] { return recorder_.state() == QProcess::NotRunning; }, ms);
        errors();
        return done && recorder_.exitStatus() == QProcess::NormalExit && recorder_.exitCode() == 0;
    }
    void kill() {
        ::kill(static_cast<pid_t>(recorder_.processId()), SIGKILL);
        recorder_.waitForFinished(5000);
    }
    const QString& errors() {
        errors_ += QString::fromUtf8(recorder_.readAllStandardError());
        return errors_;
    }
    QString outbox() const {
        const QString folder = data_ + "/data/mqtt-outbox";
        const QStringList found = QDir(folder).entryList({"*.outbox"}, QDir::Files);
        return found.size() == 1 ? folder + "/" + found[0] : QString();
    }
    QList<DataFile> dataFiles() const { return data_files(data_ + "/data"); }
    // The samples its runs still going have taken.
    int journalRecords() const { return journal_records(data_ + "/data"); }
    QStringList resultsLog() const {
        return lines_of(data_ + "/data/results-" + QDate::currentDate().toString("yyyy-MM-dd") + ".csv");
    }
    const QString& name() const { return name_; }

private:
    QString name_, data_;
    SimMeter meter_;
    QProcess recorder_;
    QString errors_;
};

// vx350-collect into a SQLite file, with a session of its own on the broker.
class CollectorProcess {
public:
    CollectorProcess(QString database, QString clientId = "collector-1")
        : database_(std::move(database)), clientId_(std::move(clientId)) {}
    ~CollectorProcess() { kill(); }

    // Running once the broker has taken its four subscriptions.
    bool start(const Broker& broker) {
        const int before = broker.subscriptions();
        proc_.start(VX_COLLECT_PATH, {"--broker", broker.url(), "--database", database_, "--client-id", clientId_});
        return proc_.waitForStarted(5000) &&
               QTest::qWaitFor([&] { return broker.subscriptions() >= before + 4 || !running(); }, 10000) &&
               running();
    }
    bool running() const { return proc_.state() == QProcess::Running; }
    // Stopped as a service is: true when it ended with status 0.
    bool stop() {
        if (running()) proc_.terminate();
        const bool done = proc_.waitForFinished(15000);
        errors();
        return done && proc_.exitStatus() == QProcess::NormalExit && proc_.exitCode() == 0;
    }
    void kill() {
        if (!running()) return;
        ::kill(static_cast<pid_t>(proc_.processId()), SIGKILL);
        proc_.waitForFinished(5000);
        errors();
    }
    const QString& errors() {
        errors_ += QString::fromUtf8(proc_.readAllStandardError());
        return errors_;
    }
    int count(const QString& text) { return static_cast<int>(errors().count(text)); }

private:
    QString database_, clientId_;
    QProcess proc_;
    QString errors_;
};

// A broker, the collector into results.db and one station, in a folder.
struct DeliveryScene {
    // `queuedMessages`: what the broker keeps for a client away (0: no bound).
    DeliveryScene(const QString& folder, const QString& stationName, int queuedMessages = 0)
        : database(folder + "/results.db"), broker(folder, {}, queuedMessages), collector(database),
          station(folder, stationName) {}
    // All three running, the station recording with `options`.
    bool start(const QStringList& options) {
        return broker.start() && collector.start(broker) && station.start(broker, options);
    }

    QString database;
    Broker broker;
    CollectorProcess collector;
    RecordingStation station;
};

// Samples and captures of the station in the database.
inline int records_stored(const QString& database, const QString& station) {
    return query(database,
                 "SELECT (SELECT count(*) FROM samples WHERE station = ?1) + "
                 "(SELECT count(*) FROM captures WHERE station = ?1)",
                 {station})
        .value(0)
        .toInt();
}

// Samples and captures in the station's data files.
inline int records_written(const RecordingStation& station) {
    int total = 0;
    for (const DataFile& file : station.dataFiles()) total += file.dataCount();
    return total;
}

// What the database lacks, holds twice or holds wrong of the station's
// records: each line of its data files once, as a sample or a capture with
// the line's seq, index and value; each file with its count; each capture of
// its results log with its part. Empty when it holds them all as they are.
inline QString database_differs(const QString& database, const RecordingStation& station) {
    const QStringList stationOnly{station.name()};
    QStringList differences;
    int lines = 0;
    const QList<DataFile> files = station.dataFiles();
    for (const DataFile& file : files) {
        lines += file.dataCount();
        const QStringList row =
            query(database, "SELECT run, samples FROM files WHERE station = ? AND name = ?", {station.name(), file.name});
        if (row.size() != 1 || row[0].section('|', 1).toInt() != file.dataCount()) {
            differences << QString("file %1 of %2 samples: %3").arg(file.name).arg(file.dataCount()).arg(row.join(", "));
            continue;
        }
        const QStringList records = query(database,
                                          "SELECT seq, sample_index, pole, value_mT FROM samples "
                                          "WHERE station = ?1 AND run = ?2 UNION ALL "
                                          "SELECT seq, sample_index, pole, value_mT FROM captures "
                                          "WHERE station = ?1 AND run = ?2 ORDER BY seq",
                                          {station.name(), row[0].section('|', 0, 0)});
        const QStringList poles = file.field(1), values = file.field(2);
        if (records.size() != file.dataCount())
            differences << QString("%1: %2 records of %3").arg(file.name).arg(records.size()).arg(file.dataCount());
        for (int i = 0; i < std::min<int>(records.size(), file.dataCount()); ++i) {
            const QStringList r = records[i].split('|');
            const int decimals = static_cast<int>(values[i].section('.', 1).size());
            // An over-range reading has no value.
            const QString value = r[3].isEmpty() ? values[i] : QString::number(std::abs(r[3].toDouble()), 'f', decimals);
            if (r[0].toInt() != i + 1 || r[1].toInt() != i + 1 || (!r[3].isEmpty() && r[2] != poles[i]) ||
                value != values[i]) {
                differences << QString("%1 line %2 (%3 %4) as %5").arg(file.name).arg(i + 1).arg(poles[i], values[i], records[i]);
                break;
            }
        }
    }
    if (query(database, "SELECT count(*) FROM files WHERE station = ?", stationOnly).value(0).toInt() != files.size())
        differences << "files: " + query(database, "SELECT name FROM files WHERE station = ?", stationOnly).join(", ");
    if (const int stored = records_stored(database, station.name()); stored != lines)
        differences << QString("%1 records stored, %2 in the data files").arg(stored).arg(lines);
    QStringList logged;
    for (const QString& line : station.resultsLog()) {
        const QStringList fields = line.split(',');
        if (fields[0] == "capture") logged << QStringList{fields[3], fields[4], fields[7]}.join('|');
    }
    logged.sort();
    const QStringList captured =
        query(database, "SELECT run, seq, part FROM captures WHERE station = ? ORDER BY run, seq", stationOnly);
    if (captured != logged) differences << "captures " + captured.join(", ") + " against the log's " + logged.join(", ");
    return differences.join("; ");
}

}  // namespace vx::e2e
