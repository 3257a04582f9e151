// The recorder publishing to a real broker, and the collector storing what
// the stations publish: every sample and capture arrives once, across a
// broker restart and a recorder killed while its messages wait.
#include <signal.h>
#include <sqlite3.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/e2e/documented_queries.h"
#include "tests/e2e/fault_rig.h"
#include "tests/e2e/mqtt_broker.h"
#include "tests/e2e/delivery_rig.h"

namespace vx::e2e {
namespace {

// Runs the recorder, the collector and the window as separate processes against a broker and a
// simulated meter, and compares what arrives with what was written to disk. Samples go from the
// meter to the recorder, which writes its journal, data file and results log and publishes through
// the broker; a Subscriber or the collector's database shows what came out. Station wraps one
// recorder and gathers its error output, and the tests wait for lines of it to put their steps in
// order. A listener has to be subscribed before the process it must hear connects. The last test
// needs no broker: it checks how the three programs turn down a bad command line.
constexpr int kStartMs = 5000;
// Only a fault waits this long for what a 0.1 s cycle brings in a few seconds.
constexpr int kLongMs = 30000;

// The simulated meter with its moving magnet, and a recorder on it.
struct Station {
    // The recorder's files go to a folder below the one given, so the meter and the broker can use
    // the outer one without mixing with them.
    Station(const QString& folder) : data(folder + "/data"), meter(folder) {}

    // May be called again once the recorder has ended: the meter then keeps running and the new
    // recorder finds the same data folder. True means that the process started, not that it
    // records yet; said() waits for that.
    bool start(const QStringList& options) {
        if (!meter.running() && !meter.start()) return false;
        // Without this, said() would find a line of the run before and return at once.
        errors.clear();
        recorder.start(VX_RECORD_PATH, QStringList{"--port", meter.link(), "--dir", data} + options);
        return recorder.waitForStarted(kStartMs);
    }
    // Looks through all that the recorder has written since start(), so a line that came before
    // the call counts too. For the same reason it cannot wait for a second occurrence of the same
    // text.
    bool said(const QString& text, int ms = kStartMs) {
        return QTest::qWaitFor(
            [&] {
                // Reading empties the process's buffer, so the pieces are appended: a line split
                // between two reads is still found, and a failed check can print the whole output.
                errors += QString::fromUtf8(recorder.readAllStandardError());
                return errors.contains(text);
            },
            ms);
    }
    // Blocks until the recorder ends, and is true just for an end in time with status 0. Call it
    // while QProcess still counts the recorder as running: waitForFinished returns false for an
    // end it has already seen.
    bool ended(int ms) {
        const bool done = recorder.waitForFinished(ms);
        // Takes what was written after the last said(), so checks on errors that follow see the
        // output to its end.
        errors += QString::fromUtf8(recorder.readAllStandardError());
        return done && recorder.exitCode() == 0;
    }
    // The file name carries the date of the call, not that of the run's start.
    QStringList resultsLog() const {
        return lines_of(data + "/results-" + QDate::currentDate().toString("yyyy-MM-dd") + ".csv");
    }

    const QString data;
    SimMeter meter;
    // Declared after the meter, so it is destroyed first: a recorder still running when a check
    // fails is killed by QProcess's destructor while its meter is still there.
    QProcess recorder;
    QString errors;
};

// The data file's sample lines, by their index.
struct FileSample {
    QString pole, value, mark;
};
// Takes columns 1, 2 and 4, counted from 0, of the data lines. A sample's place in the list is its
// index in the file less one, which compare_with_file relies on.
QList<FileSample> file_samples(const DataFile& file) {
    QList<FileSample> samples;
    const QStringList poles = file.field(1), values = file.field(2), marks = file.field(4);
    for (int i = 0; i < values.size(); ++i) samples.append({poles[i], values[i], marks[i]});
    return samples;
}

// A sample or capture message says what its line in the data file says.
void compare_with_file(const QJsonObject& m, const QList<FileSample>& samples) {
    // The index counts from 1, so it is checked before it is used: index 1 reads samples[0]. A
    // failed check returns from this function and not from the test that called it; that test is
    // still marked as failed.
    const int index = m["index"].toInt();
    QVERIFY2(index >= 1 && index <= samples.size(), qPrintable(QString::number(index)));
    const FileSample& line = samples[index - 1];
    // An over-range sample has no number to compare: its value must be null, and its pole is left
    // unchecked.
    if (m["over_range"].toBool()) {
        QVERIFY(m["value_mT"].isNull());
        return;
    }
    QCOMPARE(m["pole"].toString(), line.pole);
    // The message's value may carry a sign where the file has a magnitude and a pole, hence the
    // abs. The decimals follow the file's text: for "12.3" the part after the point has one digit,
    // so -12.3 becomes "12.3"; for "12.30" it would become "12.30".
    QCOMPARE(QString::number(std::abs(m["value_mT"].toDouble()), 'f', line.value.section('.', 1).size()), line.value);
}

// A statement that changes the database.
void execute(const QString& database, const QString& sql) {
    // sqlite3_exec runs several statements divided by semicolons, so one call can change more than
    // one table.
    sqlite3* db = nullptr;
    if (sqlite3_open(database.toUtf8().constData(), &db) == SQLITE_OK)
        QVERIFY2(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK, sqlite3_errmsg(db));
    // Also reached after a failed open: SQLite may hand out a handle even then, which has to be
    // closed, and closing a null handle does nothing.
    sqlite3_close(db);
}

// Seq numbers 1, 2, 3, ... in the order given.
bool without_gaps(const QList<int>& seqs) {
    // A number missing, doubled or out of order fails at its place: 1, 2, 4 stops at i = 2, where
    // 3 is expected, and so does 1, 2, 2.
    for (int i = 0; i < seqs.size(); ++i)
        if (seqs[i] != i + 1) return false;
    // An empty list does not pass, or a test to which nothing came would succeed.
    return !seqs.isEmpty();
}

// The collector into `database`, once it has subscribed to every kind it keeps.
bool start_collector(QProcess& collector, const Broker& broker, const QString& database) {
    collector.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    collector.start(VX_COLLECT_PATH, {"--broker", broker.url(), "--database", database});
    // A message that is not retained does not reach a client that subscribes after it was
    // published, so the callers start no station before this is true. Both call it on a new broker
    // without another subscriber, so the count is the collector's own.
    return QTest::qWaitFor([&] { return broker.subscriptions() >= 5; }, kStartMs);
}

}  // namespace

// Each test with a broker works in its own subfolder of one temporary directory, so files, logs
// and databases do not mix between tests. Qt Test runs the private slots in the order of their
// declaration and takes the rows of a test from the slot with the same name and _data at the end.
class PublishProgramTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    // Takes the messages in the order of their arrival and holds each sample and capture against
    // its line in the data file, and each capture also against its line in the results log. The
    // order matters: it is what shows the seq numbers to be whole and in sequence.
    void aShortRunArrivesCompleteWithTheValuesOfTheDataFileAndTheResultsLog() {
        const QString folder = subfolder(dir, "run");
        Broker broker(folder);
        QVERIFY(broker.start());
        // Subscribed before the recorder starts, so that it also gets the run's first messages.
        Subscriber subscriber;
        QVERIFY(subscriber.start(broker, "vx350/line-1/#"));
        Station station(folder);
        // No collector acknowledges: the end does not wait, and nothing goes twice.
        QVERIFY(station.start({"--cycle", "0.1", "--duration", "3", "--judge", "0:50", "--station", "line-1",
                               "--publish", broker.url(), "--publish-wait", "0"}));
        QVERIFY(station.said("recording into"));
        // Each line on the recorder's standard input names a part to capture. Both go in one
        // write, so the recorder has to split them itself.
        station.recorder.write("A-1\nA-2\n");
        QVERIFY2(station.ended(15000), qPrintable(station.errors));
        QVERIFY2(station.errors.contains("publishing: connected to the broker at " + broker.url()),
                 qPrintable(station.errors));

        const QList<DataFile> files = data_files(station.data);
        QCOMPARE(files.size(), 1);
        const QList<FileSample> samples = file_samples(files[0]);
        // The last message of the run is its file; the station then says it goes offline.
        QVERIFY(QTest::qWaitFor([&] { return !subscriber.of("file").isEmpty(); }, kStartMs));
        QList<int> seqs;
        QString run;
        int captures = 0;
        for (const Message& m : subscriber.messages()) {
            // Samples and captures share one run of seq numbers; other kinds would upset the count
            // below.
            if (!m.topic.endsWith("/sample") && !m.topic.endsWith("/capture")) continue;
            seqs << m.payload["seq"].toInt();
            // The first message sets the run's name, and each later one must carry the same.
            run = run.isEmpty() ? m.payload["run"].toString() : run;
            QCOMPARE(m.payload["run"].toString(), run);
            QCOMPARE(m.payload["file_number"].toInt(), 1);
            QCOMPARE(m.payload["judgment"].toString(), QString("magnitude"));
            // The 50 is the upper limit from --judge 0:50.
            QCOMPARE(m.payload["upper_mT"].toDouble(), 50.0);
            compare_with_file(m.payload, samples);
            if (!m.topic.endsWith("/capture")) continue;
            // The same record as the results log's line, after the lines of its run's judgment and its file's start.
            const QStringList log = station.resultsLog();
            // Three lines come before the captures, so the first capture reads log[3] and needs at
            // least four lines, the second reads log[4] and needs five.
            QVERIFY(log.size() > captures + 3);
            const QStringList fields = log[3 + captures++].split(',');
            QCOMPARE(fields[0], QString("capture"));
            QCOMPARE(m.payload["time"].toString(), fields[1]);
            QCOMPARE(m.payload["station"].toString(), fields[2]);
            QCOMPARE(m.payload["run"].toString(), fields[3]);
            // Compared as numbers, since the log holds text and the message a JSON number.
            QCOMPARE(m.payload["seq"].toInt(), fields[4].toInt());
            QCOMPARE(m.payload["part"].toString(), fields[7]);
            QCOMPARE(m.payload["verdict"].toString(), fields[15]);
            QCOMPARE(m.payload["mode"].toString(), fields[10]);
        }
        QVERIFY2(without_gaps(seqs), qPrintable(QString::number(seqs.size())));
        // A capture is one of the data file's samples, sent as a capture instead of as a sample:
        // the two kinds together make up the file's lines.
        QCOMPARE(seqs.size(), samples.size());
        QCOMPARE(captures, 2);
        const QJsonObject file = subscriber.of("file").first().payload;
        QCOMPARE(file["name"].toString(), files[0].name);
        QCOMPARE(file["samples"].toInt(), samples.size());
        QCOMPARE(file["run"].toString(), run);
        QCOMPARE(file["file_number"].toInt(), 1);
        // The first status says the station is online and the one at its end that it is not. The
        // last may arrive after the file message, so it is waited for.
        QVERIFY(QTest::qWaitFor([&] { return subscriber.of("status").size() >= 2; }, kStartMs));
        QCOMPARE(subscriber.of("status").last().payload["online"].toBool(), false);
        // Readings are checked for their presence alone; how many come depends on timing.
        QVERIFY(!subscriber.of("reading").isEmpty());
    }

    // The broker is stopped while a 0.1 s cycle takes fifty samples (the way
    // a service is stopped and started again): they wait in the outbox.
    void theCollectorHoldsEverySampleAndCaptureOnceAcrossABrokerRestart() {
        // The collector is subscribed first, then the broker is stopped and started under a
        // running recorder. The data file, which does not depend on the broker, gives the number
        // of rows the database must reach.
        const QString folder = subfolder(dir, "restart");
        Broker broker(folder);
        QVERIFY(broker.start());
        const QString database = folder + "/results.db";
        QProcess collector;
        QVERIFY(start_collector(collector, broker, database));
        // A captured sample is a row of captures and not of samples, so the sum of both tables is
        // what compares with the lines of the data file.
        const QString count = "SELECT (SELECT count(*) FROM samples) + (SELECT count(*) FROM captures)";
        // An empty answer counts as 0, so it can be polled before there is anything to read.
        const auto stored = [&] { return query(database, count).value(0).toInt(); };

        Station station(folder);
        QVERIFY(station.start({"--cycle", "0.1", "--samples", "150", "--station", "line-2", "--publish", broker.url()}));
        QVERIFY(station.said("recording into"));
        station.recorder.write("B-1\n");
        // Some rows must be stored before the stop, so that a working connection is broken and not
        // one still being made.
        QVERIFY(QTest::qWaitFor([&] { return stored() >= 5; }, kLongMs));
        broker.stop();
        QVERIFY(station.said("publishing: lost the broker"));
        station.recorder.write("B-2\n");
        // The journal grows with each sample whether or not the broker is there, so it measures
        // the time of the outage in samples: from 40 at the loss, the wait ends at 90. The run's
        // 150 leave room for that.
        const int atLoss = journal_records(station.data);
        QVERIFY(QTest::qWaitFor([&] { return journal_records(station.data) >= atLoss + 50; }, kLongMs));
        QVERIFY(broker.start());
        QVERIFY2(station.ended(kLongMs), qPrintable(station.errors));

        const QList<DataFile> files = data_files(station.data);
        QCOMPARE(files.size(), 1);
        const int total = files[0].dataCount();
        const bool allStored = QTest::qWaitFor([&] { return stored() == total; }, kLongMs);
        // The broker's log lies in the temporary directory, which is removed at the end, so a
        // failure prints it here.
        if (!allStored) qWarning().noquote() << station.errors << lines_of(broker.folder() + "/broker.log").join('\n');
        QVERIFY2(allStored, qPrintable(QString("%1 of %2").arg(stored()).arg(total)));
        // Ended before rows are deleted further down, so that the test alone writes to the
        // database then.
        collector.terminate();
        QVERIFY(collector.waitForFinished(kStartMs));
        QCOMPARE(collector.exitStatus(), QProcess::NormalExit);
        QCOMPARE(collector.exitCode(), 0);

        // Once each, in seq order the data file's order, with the captures among them.
        const QStringList rows = query(database,
                                       "SELECT seq, sample_index, part FROM samples UNION ALL "
                                       "SELECT seq, sample_index, part FROM captures ORDER BY seq");
        QCOMPARE(rows.size(), total);
        // Both %1 take the same number, so row 6 must begin with "7|7": with a single file in the
        // run, a sample's index equals its seq. A message stored twice would shift the rows after
        // it.
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(rows[i].section('|', 0, 1), QString("%1|%1").arg(i + 1));
        QCOMPARE(query(database, "SELECT part FROM captures ORDER BY seq"), (QStringList{"B-1", "B-2"}));
        QCOMPARE(query(database, "SELECT count(DISTINCT run) FROM samples").value(0), QString("1"));
        QCOMPARE(query(database, "SELECT name, samples FROM files"),
                 QStringList{files[0].name + "|" + QString::number(total)});

        // The documented check for messages that never arrived finds none, and finds two taken out.
        const QString holes = documented_holes_query();
        // Makes sure the text taken from the documentation is the query meant. Another one could
        // also return no rows, and the next check would prove nothing.
        QVERIFY(holes.contains("lag(seq"));
        QCOMPARE(query(database, holes), QStringList{});
        const QString run = query(database, "SELECT run FROM samples LIMIT 1").value(0);
        // The three numbers are deleted from both tables, since a capture may hold any of them.
        // Number 1 tests a hole at the start, with no row before it, and 7 and 8 test that
        // neighbours are reported as one hole from 7 to 8.
        execute(database, "DELETE FROM samples WHERE seq IN (1, 7, 8); DELETE FROM captures WHERE seq IN (1, 7, 8)");
        QCOMPARE(query(database, holes), (QStringList{"line-2|" + run + "|1|1", "line-2|" + run + "|7|8"}));
    }

    void aRecorderKilledWhileTheBrokerIsDownSendsWhatWaitsAtItsNextStart() {
        // One recorder runs without a broker and is killed, then a second one starts in the same
        // data folder with the broker up. What the Subscriber gets must begin with the killed run.
        const QString folder = subfolder(dir, "killed");
        Broker broker(folder);  // made, not started: nothing listens on its port
        Station station(folder);
        QVERIFY(station.start({"--cycle", "0.1", "--station", "line-3", "--publish", broker.url()}));
        QVERIFY(station.said("publishing: cannot connect to the broker"));
        QVERIFY(station.said("recording into"));
        station.recorder.write("K-1\n");
        // The line shows that the capture was taken before the kill, so it can be asked for at the
        // end.
        QVERIFY(station.said("capture K-1"));
        QVERIFY(QTest::qWaitFor([&] { return journal_records(station.data) >= 12; }, kLongMs));
        ::kill(static_cast<pid_t>(station.recorder.processId()), SIGKILL);
        // The same QProcess starts the next recorder, which it refuses while the old one still
        // counts as running.
        QVERIFY(station.recorder.waitForFinished(kStartMs));

        QVERIFY(broker.start());
        Subscriber subscriber;
        QVERIFY(subscriber.start(broker, "vx350/line-3/#"));
        // Its end waits for the acknowledgements: a short run may end before it has connected.
        CollectorProcess collector(folder + "/results.db");
        QVERIFY(collector.start(broker));
        QVERIFY(station.start({"--cycle", "0.1", "--samples", "3", "--station", "line-3", "--publish", broker.url()}));
        QVERIFY2(station.ended(15000), qPrintable(station.errors));
        // One file is the killed run's and the other is that of the new three-sample run.
        QVERIFY(QTest::qWaitFor([&] { return subscriber.of("file").size() == 2; }, kStartMs));

        // The killed run's file, saved from its journal at the start, is announced first.
        const QList<DataFile> files = data_files(station.data);
        QCOMPARE(files.size(), 2);
        const QJsonObject recovered = subscriber.of("file").first().payload;
        // Found by its name, since the order of the list need not be the order of the
        // announcements.
        const auto saved = std::find_if(files.begin(), files.end(),
                                        [&](const DataFile& f) { return f.name == recovered["name"].toString(); });
        QVERIFY2(saved != files.end(), qPrintable(recovered["name"].toString()));
        QCOMPARE(recovered["samples"].toInt(), saved->dataCount());
        QVERIFY(recovered.contains("msg"));

        // The killed run's messages first, without a gap, its capture among them.
        const QList<Message> records = subscriber.of("sample") + subscriber.of("capture");
        // The first sample to arrive tells which run came first. If the new run's went out before
        // the waiting ones, this would name the wrong run and the checks below would fail.
        const QString killedRun = subscriber.messages().isEmpty() ? "" : records.value(0).payload["run"].toString();
        QList<int> seqs;
        bool captured = false;
        for (const Message& m : subscriber.messages()) {
            // The file and judgment messages carry the run's name too but are not part of the
            // sample count, so they are left out.
            if (m.payload["run"].toString() != killedRun || m.topic.endsWith("/file") || m.topic.endsWith("/judgment"))
                continue;
            seqs << m.payload["seq"].toInt();
            captured = captured || m.payload["part"].toString() == "K-1";
        }
        // The floor of 10 lies below the 12 journal records waited for before the kill, so the
        // last ones may be missing, but a gap before them may not.
        QVERIFY2(seqs.size() >= 10 && without_gaps(seqs), qPrintable(QString::number(seqs.size())));
        QVERIFY(captured);
        // And the new run's after them.
        QCOMPARE(subscriber.of("file").last().payload["samples"].toInt(), 3);
        QVERIFY(subscriber.of("file").last().payload["run"].toString() != killedRun);
    }

    // Two programs publishing as one station from two computers: the broker
    // lets one of them in at a time, and each says so instead of a bare loss.
    void twoProgramsOfOneStationSayThatAnotherTookTheirPlace() {
        const QString folder = subfolder(dir, "twins");
        Broker broker(folder);
        QVERIFY(broker.start());
        // Each has its own data folder and meter, so the station name is the one thing they
        // compete for.
        Station first(subfolder(dir, "twins/first")), second(subfolder(dir, "twins/second"));
        // With no collector to acknowledge, the wait at the end is set to 0; otherwise the
        // messages left over would hold up the stop below.
        const QStringList options{"--cycle", "0.1", "--duration", "30", "--station", "twin", "--publish", broker.url(),
                                  "--publish-wait", "0"};
        QVERIFY(first.start(options));
        QVERIFY(first.said("publishing: connected to the broker"));
        QVERIFY(second.start(options));
        const QString line = "another client connected as station twin to the broker at " + broker.url();
        // An MQTT broker drops a connected client when another connects under the same client
        // name. The one dropped connects again and drops the other in turn, so both come to print
        // the line.
        QVERIFY2(first.said(line, 20000), qPrintable(first.errors));
        QVERIFY2(second.said(line, 20000), qPrintable(second.errors));
        for (Station* station : {&first, &second}) {
            station->recorder.terminate();
            QVERIFY(station->ended(kStartMs));
            // The two keep replacing each other, yet the line must stand once in each output.
            // ended() has read the output to its end, so a later repeat would be counted.
            QVERIFY2(station->errors.count(line) == 1, qPrintable(station->errors));
        }
    }

    // The meter's MODE key steps the limits of a judged run: the change is a
    // line of the results log and, through the broker and the collector, a
    // row of the judgments table after the run's first, with who judged
    // with which meter on which lot in every row.
    void aChangeOfTheJudgmentReachesTheResultsLogAndTheJudgmentsTable() {
        // A fixed field gives steady samples, and one key press halfway changes the mode. The same
        // change is then looked for in the database, in the documented query's answer and in the
        // results log.
        const QString folder = subfolder(dir, "judgment");
        Broker broker(folder);
        QVERIFY(broker.start());
        const QString database = folder + "/results.db";
        QProcess collector;
        QVERIFY(start_collector(collector, broker, database));
        sim::SimOptions options;
        options.fixedMilliTesla = 123.4;
        ModelMeter meter(options, folder + "/meter");
        QVERIFY(meter.start());
        const QString data = folder + "/data";
        QProcess station;
        station.start(VX_RECORD_PATH, {"--port", folder + "/meter", "--dir", data, "--cycle", "0.1", "--samples", "40",
                                       "--judge", "10:500", "--operator", "Ann", "--meter", "VX-0042",
                                       "--calibration-due", "2027-03-31", "--lot", "L7", "--station", "line-5",
                                       "--publish", broker.url()});
        // Ten of the 40 samples are taken under the first limits; the rest leave about three
        // seconds for the key to take effect before the run ends.
        QVERIFY(QTest::qWaitFor([&] { return journal_records(data) >= 10; }, kLongMs));
        meter.press(CMD_MODE);
        // qWaitFor keeps this process's event loop running during the wait, which waitForFinished
        // would not.
        QVERIFY(QTest::qWaitFor([&] { return station.state() == QProcess::NotRunning; }, kLongMs));
        QCOMPARE(station.exitCode(), 0);

        const QString context = "Ann|VX-0042|2027-03-31|L7";
        // The first row has no earlier judgment, so its four old_ columns are empty, which gives
        // the five bars in a row. In the second, the upper limit went from 500.0 to 300.0 with the
        // step to DCx10, and the old columns repeat the first row's mode and limits.
        const QStringList expected{"1|DCx1|magnitude|10.0|500.0|||||" + context,
                                   "2|DCx10|magnitude|10.0|300.0|DCx1|magnitude|10.0|500.0|" + context};
        const QString judgments = "SELECT seq, mode, judgment, lower_mT, upper_mT, old_mode, old_judgment, "
                                  "old_lower_mT, old_upper_mT, operator, meter, calibration_due, lot FROM judgments "
                                  "WHERE station = 'line-5' ORDER BY seq";
        QVERIFY2(QTest::qWaitFor([&] { return query(database, judgments) == expected; }, kLongMs),
                 qPrintable(query(database, judgments).join('\n')));
        // IS NOT also counts a row whose lot or operator is null; with <> such a row would drop
        // out of the count unnoticed.
        QCOMPARE(query(database, "SELECT count(*) FROM samples WHERE lot IS NOT 'L7' OR operator IS NOT 'Ann'"),
                 QStringList{"0"});
        // The README's question for the changes finds the one change, not the run's first judgment.
        const QStringList changes = query(database, documented_sql("README.md", "The changes of the judgment"));
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes[0].section('|', 2), QString("Ann|L7|magnitude|10.0|500.0|magnitude|10.0|300.0|DCx10"));
        const QStringList log = lines_of(data + "/results-" + QDate::currentDate().toString("yyyy-MM-dd") + ".csv");
        QStringList logged;
        for (const QString& line : log)
            if (line.startsWith("judgment,")) logged << line.section(',', 10);
        // Field 10 is the mode, so the time, run and other changing fields before it are cut off.
        // The log writes limits with the decimals of their mode: 300.00 in DCx10, but the old
        // 500.0 still as in DCx1.
        QCOMPARE(logged, (QStringList{"DCx1,,magnitude,10.0,500.0,,,,Ann,VX-0042,2027-03-31,L7,,,,",
                                      "DCx10,,magnitude,10.00,300.00,,,,Ann,VX-0042,2027-03-31,L7,DCx1,magnitude,10.0,500.0"}));
        collector.terminate();
        QVERIFY(collector.waitForFinished(kStartMs));
    }

    // The window's broker and station come from its settings, or from its
    // command line over them; it goes offline in order when it ends.
    void theWindowPublishesWhatItsSettingsOrCommandLineSay() {
        const QString folder = subfolder(dir, "window");
        Broker broker(folder);
        QVERIFY(broker.start());
        Subscriber subscriber;
        QVERIFY(subscriber.start(broker, "vx350/#"));
        SimMeter meter(folder);
        QVERIFY(meter.start());
        // The settings must be on disk before the window starts, since it reads them from there.
        QDir().mkpath(folder + "/config/vx350-monitor");
        QFile settings(folder + "/config/vx350-monitor/vx350-monitor.conf");
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[captures]\nstation=from-settings\n[publish]\nbroker=" + broker.url().toUtf8() + "\n");
        settings.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", folder);
        // Points the window at the test's own settings, so those of the user who runs the test are
        // neither read nor changed.
        environment.insert("XDG_CONFIG_HOME", folder + "/config");
        environment.insert("VX350_PORT", meter.link());

        const struct {
            QStringList options;
            QString station;
        } cases[] = {{{}, "from-settings"}, {{"--station", "from-line"}, "from-line"}};
        // One Subscriber hears both windows, so the checks below look at the topics of the case's
        // own station.
        for (const auto& c : cases) {
            QProcess window;
            window.setProcessEnvironment(environment);
            window.start(VX_MONITOR_PATH, QStringList{"-platform", "offscreen"} + c.options);
            QVERIFY(window.waitForStarted(kStartMs));
            const QString topic = "vx350/" + c.station + "/";
            // Goes backwards to find the newest status of this station. Before one has come it
            // gives an empty object, whose fields match neither "on" nor false, so the waits go
            // on.
            auto status = [&] {
                const QList<Message> all = subscriber.of("status");
                for (auto it = all.rbegin(); it != all.rend(); ++it)
                    if (it->topic == topic + "status") return it->payload;
                return QJsonObject{};
            };
            QVERIFY2(QTest::qWaitFor([&] { return status()["meter"].toString() == "on"; }, 10000),
                     qPrintable(QJsonDocument(status()).toJson() + window.readAllStandardError()));
            QVERIFY(QTest::qWaitFor(
                [&] {
                    for (const Message& m : subscriber.of("reading"))
                        if (m.topic == topic + "reading" && m.payload["station"].toString() == c.station) return true;
                    return false;
                },
                kStartMs));
            window.terminate();
            QVERIFY(window.waitForFinished(10000));
            QCOMPARE(window.exitCode(), 0);
            QVERIFY(QTest::qWaitFor([&] { return status()["online"] == false; }, kStartMs));
        }
        // The settings keep their own station: the command line's was for one run.
        QVERIFY(settings.open(QIODevice::ReadOnly));
        // Read after the second window, whose --station would have replaced this line if it had
        // been saved.
        QVERIFY(settings.readAll().contains("station=from-settings"));
    }

    // Each row gives a program, its arguments and the text its first error line must contain. A
    // reason may be just the start or a part of that line, so it need not repeat the wording after
    // it.
    void badInputEndsWithStatusTwoAndItsReason_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        const QString record = VX_RECORD_PATH, collect = VX_COLLECT_PATH, monitor = VX_MONITOR_PATH;
        QTest::newRow("a slash in the station") << record << QStringList{"--station", "a/b"}
                                                << "--station: expected letters, digits, '-' and '_' only";
        QTest::newRow("a hash in the station") << record << QStringList{"--station", "line#1"}
                                               << "--station: expected letters, digits, '-' and '_' only";
        QTest::newRow("a plus in the station") << record << QStringList{"--station", "+"}
                                               << "--station: expected letters, digits, '-' and '_' only";
        QTest::newRow("an unknown scheme") << record << QStringList{"--publish", "http://broker.lab"}
                                           << "--publish: unknown scheme 'http', expected mqtt:// or mqtts://";
        QTest::newRow("no scheme") << record << QStringList{"--publish", "broker.lab:1883"}
                                   << "--publish: expected mqtt://HOST[:PORT] or mqtts://HOST[:PORT]";
        QTest::newRow("no host") << record << QStringList{"--publish", "mqtt://:1883"}
                                 << "--publish: the URL names no host";
        QTest::newRow("a port out of range") << record << QStringList{"--publish", "mqtt://broker.lab:70000"}
                                             << "--publish: the port '70000' is not a number from 1 to 65535, got";
        QTest::newRow("a CA for a plain broker")
            << record << QStringList{"--publish", "mqtt://broker.lab", "--publish-ca", "ca.pem"}
            << "--publish-ca: needs an mqtts:// broker";
        QTest::newRow("the window's station with a slash")
            << monitor << QStringList{"--station", "a/b"}
            << "--station: a station name takes letters, digits, '-' and '_' only, got 'a/b'";
        QTest::newRow("the window's unknown scheme") << monitor << QStringList{"--publish", "http://broker.lab"}
                                                     << "--publish: unknown scheme 'http'";
        QTest::newRow("the window's key without its certificate")
            << monitor << QStringList{"--publish", "mqtts://broker.lab", "--publish-key", "k.pem"}
            << "--publish-cert and --publish-key go together";
        QTest::newRow("the collector's unknown scheme")
            << collect << QStringList{"--broker", "tcp://broker.lab", "--database", "x.db"}
            << "--broker: unknown scheme 'tcp'";
        QTest::newRow("the collector without a database")
            << collect << QStringList{"--broker", "mqtt://broker.lab"} << "--database: is missing";
    }

    void badInputEndsWithStatusTwoAndItsReason() {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        QProcess process;
        process.start(program, arguments);
        // A program that took the bad value and went on running would time out here.
        QVERIFY(process.waitForFinished(kStartMs));
        QCOMPARE(process.exitCode(), 2);
        const QStringList lines = QString::fromUtf8(process.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        // The reason must be in the first line that is not empty; the check for an empty list
        // comes first because lines[0] needs an element.
        QVERIFY2(!lines.isEmpty() && lines[0].contains(reason), qPrintable(lines.join('\n')));
    }
};

}  // namespace vx::e2e

// The macro supplies main with the application object that the processes and timed waits need. The
// moc output is included after it because the Q_OBJECT class is defined in this source and not in
// a header.
QTEST_MAIN(vx::e2e::PublishProgramTest)
#include "publish_program_test.moc"
