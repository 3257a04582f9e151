// The collector stopped for a minute while a station records at 0.1 s, on a
// broker that keeps at most 20 messages for a client away (a second of
// samples goes in one message, some 60 in the minute): the broker drops
// most of them, and the station, which still holds them, sends them again
// once the collector is back. A program of its own: its minute runs beside
// the other tests.
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "tests/e2e/delivery_rig.h"

namespace vx::e2e {

class CollectorAwayTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void aMinuteAwayBehindAQueueOfTwentyLosesNothing() {
        DeliveryScene scene(subfolder(dir, "away"), "away-1", 20);
        QVERIFY(scene.start({"--cycle", "0.1", "--duration", "75", "--publish-wait", "60"}));
        auto& [database, broker, collector, station] = scene;
        QVERIFY(QTest::qWaitFor([&] { return records_stored(database, "away-1") >= 20; }, 30000));

        QVERIFY2(collector.stop(), qPrintable(collector.errors()));
        QElapsedTimer away;
        away.start();
        station.capture("A-1");
        QVERIFY(station.said("capture A-1"));
        QVERIFY(QTest::qWaitFor([&] { return station.errors(), away.elapsed() >= 60000; }, 70000));
        station.capture("A-2");
        QVERIFY(station.said("capture A-2"));
        // Sixty messages came for a queue of twenty.
        QVERIFY(lines_of(broker.folder() + "/broker.log").filter("Outgoing messages are being dropped for client collector-1").size() > 0);
        QVERIFY(collector.start(broker));

        QVERIFY2(station.ended(120000), qPrintable(station.errors()));
        QCOMPARE(database_differs(database, station), QString());
        QVERIFY2(!station.errors().contains("wait for a collector"), qPrintable(station.errors()));
        QVERIFY2(collector.stop(), qPrintable(collector.errors()));
    }
};

}  // namespace vx::e2e

QTEST_MAIN(vx::e2e::CollectorAwayTest)
#include "collector_away_test.moc"
