// Stations and the collector, the real programs, on a real broker: whatever
// happens between them (the broker killed and started without what it saved,
// the database locked by another program, the collector killed in a flood, a
// damaged record in a station's outbox), the database ends up holding each
// record of the stations' data files and results logs once, and loses only
// what the station says it lost.
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

#include "tests/e2e/delivery_rig.h"

namespace vx::e2e {
namespace {

constexpr int kLongMs = 90000;

// The seqs of a run's samples and captures in the database.
QList<int> stored_seqs(const QString& database, const QString& run) {
    QList<int> seqs;
    for (const QString& seq : query(database,
                                    "SELECT seq FROM samples WHERE run = ?1 UNION ALL "
                                    "SELECT seq FROM captures WHERE run = ?1 ORDER BY seq",
                                    {run}))
        seqs << seq.toInt();
    return seqs;
}

QList<int> one_to(int last) {
    QList<int> all;
    for (int i = 1; i <= last; ++i) all << i;
    return all;
}

}  // namespace

class DeliveryTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void aBrokerKilledAndStartedWithoutItsSavedStateLosesNothing() {
        DeliveryScene scene(subfolder(dir, "killed-broker"), "st-1");
        QVERIFY(scene.start({"--cycle", "0.1", "--duration", "16", "--publish-wait", "60"}));
        auto& [database, broker, collector, station] = scene;
        QVERIFY(station.said("recording into"));
        station.capture("P-1");
        QVERIFY(QTest::qWaitFor([&] { return records_stored(database, "st-1") >= 20; }, kLongMs));
        // What the broker keeps for the collector while it is stopped goes with the broker.
        QVERIFY2(collector.stop(), qPrintable(collector.errors()));
        const int atStop = station.journalRecords();
        QVERIFY(QTest::qWaitFor([&] { return station.journalRecords() >= atStop + 30; }, kLongMs));
        broker.killAndForget();
        QVERIFY(station.said("publishing: lost the broker"));
        station.capture("P-2");
        QVERIFY(station.said("capture P-2"));
        const int atKill = station.journalRecords();
        QVERIFY(QTest::qWaitFor([&] { return station.journalRecords() >= atKill + 20; }, kLongMs));
        QVERIFY(broker.start());
        QVERIFY(collector.start(broker));
        QVERIFY2(station.ended(kLongMs), qPrintable(station.errors()));

        QCOMPARE(station.dataFiles().size(), 1);
        QCOMPARE(station.resultsLog().filter(QRegularExpression("^capture,")).size(), 2);
        QCOMPARE(database_differs(database, station), QString());
        QVERIFY2(!station.errors().contains("wait for a collector"), qPrintable(station.errors()));
        QVERIFY2(collector.stop(), qPrintable(collector.errors()));
    }

    // Another program holds the database's write lock for 10 s while the station records on.
    void aDatabaseLockedByAnotherProgramIsWaitedOutAndNothingIsLost() {
        DeliveryScene scene(subfolder(dir, "locked"), "st-2");
        QVERIFY(scene.start({"--cycle", "0.1", "--duration", "18", "--publish-wait", "60"}));
        auto& [database, broker, collector, station] = scene;
        QVERIFY(QTest::qWaitFor([&] { return records_stored(database, "st-2") >= 20; }, kLongMs));

        sqlite3* other = other_program(database, "BEGIN EXCLUSIVE");
        QVERIFY(!sqlite3_get_autocommit(other));
        QElapsedTimer locked;
        locked.start();
        station.capture("L-1");
        QVERIFY2(QTest::qWaitFor([&] { return collector.count("locked by another program") > 0; }, kLongMs),
                 qPrintable(collector.errors()));
        QVERIFY(QTest::qWaitFor([&] { return !collector.running() || locked.elapsed() >= 10000; }, 20000));
        QVERIFY2(collector.running(), qPrintable(collector.errors()));
        QCOMPARE(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);

        QVERIFY2(station.ended(kLongMs), qPrintable(station.errors()));
        QCOMPARE(database_differs(database, station), QString());
        QVERIFY2(!station.errors().contains("wait for a collector"), qPrintable(station.errors()));
        QVERIFY2(collector.stop(), qPrintable(collector.errors()));
        QCOMPARE(collector.count("cannot store into"), 1);
        QCOMPARE(collector.count("takes messages again"), 1);
    }

    // Three stations record while the collector is away; when it comes back,
    // the broker's queue for its session and the stations' own backlogs come
    // at once, and it is killed while they do.
    void aCollectorKilledInAFloodAndStartedAgainLosesNothing() {
        const QString folder = subfolder(dir, "flood");
        const QString database = folder + "/results.db";
        Broker broker(folder);
        QVERIFY(broker.start());
        auto collector = std::make_unique<CollectorProcess>(database);
        // Its session on the broker, kept while it is away.
        QVERIFY(collector->start(broker));
        QVERIFY(collector->stop());

        std::vector<std::unique_ptr<RecordingStation>> stations;
        for (const QString name : {"fl-1", "fl-2", "fl-3"}) {
            stations.push_back(std::make_unique<RecordingStation>(folder, name));
            QVERIFY(stations.back()->start(broker, {"--cycle", "0.1", "--duration", "30", "--publish-wait", "60"}));
        }
        for (auto& station : stations) {
            QVERIFY(station->said("recording into"));
            station->capture("F-" + station->name());
        }
        const auto stored = [&] {
            int all = 0;
            for (auto& station : stations) all += records_stored(database, station->name());
            return all;
        };
        const auto recorded = [&] {
            int all = 0;
            for (auto& station : stations) all += station->journalRecords();
            return all;
        };
        QVERIFY(QTest::qWaitFor([&] { return recorded() >= 450; }, kLongMs));

        collector = std::make_unique<CollectorProcess>(database);
        QVERIFY(collector->start(broker));
        // Killed as soon as a hundred are stored: in the broker's queue, or in the
        // stations' sending again of what the first acknowledgements showed missing.
        QElapsedTimer flood;
        flood.start();
        while (stored() < 100 && flood.elapsed() < kLongMs) {}
        collector->kill();
        // Where the kill fell depends on how the flood came in batches.
        qInfo("killed with %d of the %d records taken stored", stored(), recorded());

        collector = std::make_unique<CollectorProcess>(database);
        QVERIFY(collector->start(broker));
        for (auto& station : stations) {
            QVERIFY2(station->ended(kLongMs), qPrintable(station->errors()));
            QCOMPARE(database_differs(database, *station), QString());
            QVERIFY2(!station->errors().contains("wait for a collector"), qPrintable(station->errors()));
        }
        QVERIFY2(collector->stop(), qPrintable(collector->errors()));
    }

    // A run with no broker leaves its messages in the outbox; one byte of one
    // of them is flipped before the next start.
    void aFlippedByteInTheOutboxCostsThatMessageOnly() {
        const QString folder = subfolder(dir, "flipped");
        const QString database = folder + "/results.db";
        Broker broker(folder);  // made, not started: nothing listens on its port
        RecordingStation station(folder, "st-4");
        QVERIFY(station.start(broker, {"--cycle", "0.1", "--samples", "20", "--publish-wait", "0"}));
        QVERIFY2(station.ended(kLongMs), qPrintable(station.errors()));
        const QString outbox = station.outbox();
        // The run's judgment, its 20 samples in batches of a second, and its file.
        const QRegularExpression waitLine("publishing: (\\d+) messages wait for a collector's acknowledgement in " +
                                          QRegularExpression::escape(outbox) + "; they go out at the next start");
        const QRegularExpressionMatch waitMatch = waitLine.match(station.errors());
        QVERIFY2(waitMatch.hasMatch(), qPrintable(station.errors()));
        const int waiting = waitMatch.captured(1).toInt();
        QVERIFY2(waiting >= 4 && waiting < 22, qPrintable(waitMatch.captured(0)));

        // Message 2, the run's first batch, was kept anew with each sample; a byte of its last form is flipped.
        QFile file(outbox);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        const auto seqs_of_form = [&](qsizetype end) {
            const qsizetype start = bytes.lastIndexOf("{\"station\"", end);
            QList<int> seqs;
            for (const QJsonValue& sample :
                 QJsonDocument::fromJson(bytes.mid(start, end + 8 - start)).object()["samples"].toArray())
                seqs << sample["seq"].toInt();
            return seqs;
        };
        const qsizetype at = bytes.lastIndexOf("\"msg\":2}");
        const qsizetype before = bytes.lastIndexOf("\"msg\":2}", at - 1);
        QVERIFY(before > 0);
        QList<int> lost = seqs_of_form(at);
        for (const int seq : seqs_of_form(before)) lost.removeOne(seq);
        QCOMPARE(lost.size(), 1);
        bytes[at - 3] = static_cast<char>(bytes[at - 3] ^ 0x20);
        file.seek(0);
        file.write(bytes);
        file.close();

        QVERIFY(broker.start());
        CollectorProcess collector(database);
        QVERIFY(collector.start(broker));
        QVERIFY(station.start(broker, {"--cycle", "0.1", "--samples", "3"}));
        QVERIFY2(station.ended(kLongMs), qPrintable(station.errors()));
        const QRegularExpression told(
            "publishing: the outbox " + QRegularExpression::escape(outbox) +
            " had 1 damaged record \\(\\d+ bytes\\), lost with it: the last change of message 2; the damaged file is "
            "kept as " +
            QRegularExpression::escape(outbox + ".damaged") + "; the other " + QString::number(waiting) +
            " messages wait");
        QVERIFY2(told.match(station.errors()).hasMatch(), qPrintable(station.errors()));
        QCOMPARE(QFile(outbox + ".damaged").size(), bytes.size());
        QVERIFY2(!station.errors().contains("wait for a collector"), qPrintable(station.errors()));

        // The first run's samples but the one the lost change added, both files, and the second run whole.
        const QStringList runs = query(database, "SELECT run, samples FROM files ORDER BY samples DESC");
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs[0].section('|', 1), QString("20"));
        QList<int> expected = one_to(20);
        expected.removeOne(lost[0]);
        QCOMPARE(stored_seqs(database, runs[0].section('|', 0, 0)), expected);
        QCOMPARE(stored_seqs(database, runs[1].section('|', 0, 0)), one_to(3));

        // Acknowledged, nothing goes again at a later start.
        Subscriber subscriber;
        QVERIFY(subscriber.start(broker, "vx350/st-4/#"));
        QVERIFY(station.start(broker, {"--cycle", "0.1", "--samples", "1"}));
        QVERIFY2(station.ended(kLongMs), qPrintable(station.errors()));
        QVERIFY(QTest::qWaitFor([&] { return subscriber.of("file").size() == 1; }, kLongMs));
        QCOMPARE(subscriber.of("sample").size(), 1);
        QCOMPARE(subscriber.of("sample")[0].payload["seq"].toInt(), 1);
        QVERIFY2(!station.errors().contains("outbox"), qPrintable(station.errors()));
        QVERIFY2(collector.stop(), qPrintable(collector.errors()));
    }
};

}  // namespace vx::e2e

QTEST_MAIN(vx::e2e::DeliveryTest)
#include "delivery_test.moc"
