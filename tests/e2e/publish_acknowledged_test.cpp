// The station keeps each sample, capture and file message in its outbox until
// a collector acknowledges it: a broker killed and started again without what
// it saved loses nothing, a damaged outbox record costs that record only, and
// what was acknowledged never goes out again.
#include <signal.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "tests/e2e/fault_rig.h"
#include "tests/e2e/mqtt_broker.h"

namespace vx::e2e {
namespace {

constexpr int kStartMs = 5000;

// A recorder on the simulated meter; the acknowledger is polled while it waits.
struct Station {
    explicit Station(const QString& folder) : data(folder + "/data"), meter(folder) {}

    bool start(const QStringList& options) {
        if (!meter.running() && !meter.start()) return false;
        recorder.start(VX_RECORD_PATH, QStringList{"--port", meter.link(), "--dir", data} + options);
        return recorder.waitForStarted(kStartMs);
    }
    bool said(const QString& text, Acknowledger* acknowledger = nullptr, int ms = kStartMs) {
        return QTest::qWaitFor(
            [&] {
                if (acknowledger) acknowledger->poll();
                errors += QString::fromUtf8(recorder.readAllStandardError());
                return errors.contains(text);
            },
            ms);
    }
    bool ended(int ms, Acknowledger* acknowledger = nullptr) {
        const bool done = QTest::qWaitFor(
            [&] {
                if (acknowledger) acknowledger->poll();
                return recorder.state() == QProcess::NotRunning;
            },
            ms);
        errors += QString::fromUtf8(recorder.readAllStandardError());
        return done && recorder.exitStatus() == QProcess::NormalExit && recorder.exitCode() == 0;
    }
    QStringList resultsLog() const {
        return lines_of(data + "/results-" + QDate::currentDate().toString("yyyy-MM-dd") + ".csv");
    }
    QString outbox() const {
        const QStringList found = QDir(data + "/mqtt-outbox").entryList({"*.outbox"}, QDir::Files);
        return found.size() == 1 ? data + "/mqtt-outbox/" + found[0] : QString();
    }

    const QString data;
    SimMeter meter;
    QProcess recorder;
    QString errors;
};

// The seq numbers of one run's samples and captures the acknowledger stored.
QList<int> stored_seqs(Acknowledger& acknowledger, const QString& run) {
    QList<int> seqs;
    for (const Message& m : acknowledger.stored())
        if ((m.topic.endsWith("/sample") || m.topic.endsWith("/capture")) && m.payload["run"].toString() == run)
            seqs << m.payload["seq"].toInt();
    std::sort(seqs.begin(), seqs.end());
    return seqs;
}

QList<int> one_to(int last) {
    QList<int> all;
    for (int i = 1; i <= last; ++i) all << i;
    return all;
}

}  // namespace

class PublishAcknowledgedTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void aBrokerKilledAndStartedWithoutItsSavedStateLosesNothing() {
        const QString folder = subfolder(dir, "killed-broker");
        Broker broker(folder);
        QVERIFY(broker.start());
        Acknowledger acknowledger;
        QVERIFY(acknowledger.start(broker, "ack-1"));
        Station station(folder);
        QVERIFY(station.start({"--cycle", "0.1", "--duration", "14", "--station", "ack-1", "--publish", broker.url()}));
        QVERIFY(station.said("recording into", &acknowledger));
        station.recorder.write("P-1\n");
        QVERIFY(station.said("capture P-1", &acknowledger));
        // Kept by the broker but not yet by the collector: the kill throws it away.
        QVERIFY(QTest::qWaitFor([&] { return !acknowledger.of("capture").isEmpty(); }, kStartMs));
        broker.killAndForget();
        QVERIFY(station.said("publishing: lost the broker", &acknowledger));
        station.recorder.write("P-2\n");
        QVERIFY(station.said("capture P-2", &acknowledger));
        QTest::qWait(3000);
        QVERIFY(broker.start());
        QVERIFY2(station.ended(40000, &acknowledger), qPrintable(station.errors));

        const QList<DataFile> files = data_files(station.data);
        QCOMPARE(files.size(), 1);
        const QList<Message> captures = acknowledger.of("capture"), written = acknowledger.of("file");
        QCOMPARE(written.size(), 1);
        QCOMPARE(written[0].payload["name"].toString(), files[0].name);
        const QString run = written[0].payload["run"].toString();
        // Every sample of the data file and both captures, once each.
        QCOMPARE(stored_seqs(acknowledger, run), one_to(files[0].dataCount()));
        QCOMPARE(captures.size(), 2);
        QStringList parts;
        for (const Message& m : captures) parts << m.payload["part"].toString();
        std::sort(parts.begin(), parts.end());
        QCOMPARE(parts, (QStringList{"P-1", "P-2"}));
        // The header, the run's judgment, the file begun and written, and the two captures.
        const QStringList log = station.resultsLog();
        QCOMPARE(log.size(), 6);
        QCOMPARE(log.filter(QRegularExpression("^capture,")).size(), 2);
        QVERIFY2(!station.errors.contains("wait for a collector"), qPrintable(station.errors));
    }

    // A run with no broker leaves its messages in the outbox; one byte of one
    // of them is flipped before the next start.
    void aFlippedByteInTheOutboxCostsThatMessageOnly() {
        const QString folder = subfolder(dir, "flipped");
        Broker broker(folder);  // made, not started: nothing listens on its port
        Station station(folder);
        QVERIFY(station.start({"--cycle", "0.1", "--samples", "20", "--publish-wait", "0", "--station", "ack-2",
                               "--publish", broker.url()}));
        QVERIFY2(station.ended(20000), qPrintable(station.errors));
        const QString outbox = station.outbox();
        // The run's judgment, its 20 samples and its file.
        QVERIFY2(station.errors.contains("publishing: 22 messages wait for a collector's acknowledgement in " + outbox +
                                         "; they go out at the next start"),
                 qPrintable(station.errors));

        QFile file(outbox);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        const qsizetype at = bytes.indexOf("\"msg\":7}");
        QVERIFY(at > 0);
        bytes[at - 3] = static_cast<char>(bytes[at - 3] ^ 0x20);
        file.seek(0);
        file.write(bytes);
        file.close();

        QVERIFY(broker.start());
        Acknowledger acknowledger;
        QVERIFY(acknowledger.start(broker, "ack-2"));
        station.errors.clear();
        QVERIFY(station.start({"--cycle", "0.1", "--samples", "3", "--station", "ack-2", "--publish", broker.url()}));
        QVERIFY2(station.ended(30000, &acknowledger), qPrintable(station.errors));
        QVERIFY2(station.errors.contains(QString("publishing: the outbox %1 had 1 damaged record (").arg(outbox)),
                 qPrintable(station.errors));
        const QRegularExpression lost(
            "had 1 damaged record \\(\\d+ bytes\\), lost with it: message 7; the damaged file is kept as " +
            QRegularExpression::escape(outbox + ".damaged") + "; the other 21 messages wait");
        QVERIFY2(lost.match(station.errors).hasMatch(), qPrintable(station.errors));
        QCOMPARE(QFile(outbox + ".damaged").size(), bytes.size());

        // The first run's samples but the sixth (message 7: the run's judgment went first), its file, and the
        // second run whole.
        const QList<Message> written = acknowledger.of("file");
        QCOMPARE(written.size(), 2);
        const QString first = written[0].payload["samples"].toInt() == 20 ? written[0].payload["run"].toString()
                                                                          : written[1].payload["run"].toString();
        QList<int> expected = one_to(20);
        expected.removeOne(6);
        QCOMPARE(stored_seqs(acknowledger, first), expected);
        const QString second = written[0].payload["run"].toString() == first ? written[1].payload["run"].toString()
                                                                            : written[0].payload["run"].toString();
        QCOMPARE(stored_seqs(acknowledger, second), one_to(3));

        // Acknowledged, nothing goes again at a later start.
        Subscriber subscriber;
        QVERIFY(subscriber.start(broker, "vx350/ack-2/#"));
        station.errors.clear();
        QVERIFY(station.start({"--cycle", "0.1", "--samples", "1", "--station", "ack-2", "--publish", broker.url()}));
        QVERIFY2(station.ended(30000, &acknowledger), qPrintable(station.errors));
        QVERIFY(QTest::qWaitFor([&] { return subscriber.of("file").size() == 1; }, kStartMs));
        QCOMPARE(subscriber.of("sample").size(), 1);
        QCOMPARE(subscriber.of("sample")[0].payload["seq"].toInt(), 1);
        QVERIFY2(!station.errors.contains("outbox"), qPrintable(station.errors));
    }
};

}  // namespace vx::e2e

QTEST_MAIN(vx::e2e::PublishAcknowledgedTest)
#include "publish_acknowledged_test.moc"
