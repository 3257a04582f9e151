// The recorder program for scripts, against the simulated meter program: part
// IDs from standard input, the results log on the disk, and the stream of
// samples and captures on standard output or in a file.
#include <signal.h>

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/e2e/fault_rig.h"

namespace vx::e2e {
namespace {

constexpr int kStartMs = 5000;

// The simulated meter reading 23.4 mT, and the recorder on it with its data folder beside it.
struct Scene {
    Scene(const QTemporaryDir& dir, const QString& name)
        : folder(subfolder(dir, name)), data(folder + "/data"), meter(folder) {}

    bool start(const QStringList& options) {
        if (!meter.start({"--value", "23.4"})) return false;
        recorder.start(VX_RECORD_PATH, QStringList{"--port", meter.link(), "--dir", data} + options);
        return recorder.waitForStarted(kStartMs);
    }
    bool said(const QString& text) {
        return QTest::qWaitFor(
            [&] {
                errors += QString::fromUtf8(recorder.readAllStandardError());
                return errors.contains(text);
            },
            kStartMs);
    }
    QStringList resultsLog() const {
        return lines_of(data + "/results-" + QDate::currentDate().toString("yyyy-MM-dd") + ".csv");
    }
    QStringList dataFileNames() const { return QDir(data).entryList({"R*.csv"}, QDir::Files | QDir::CaseSensitive); }

    const QString folder, data;
    SimMeter meter;
    QProcess recorder;
    QString errors;
};

}  // namespace

class ResultsProgramTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void partIdsFromAPipeEndTheRunWithThreeJsonCapturesAndThreeLogLines() {
        Scene scene(dir, "pipe");
        const QDateTime before = QDateTime::currentDateTime();
        QVERIFY(scene.start({"--trigger-only", "--judge", "10:50", "--output", "-", "--format", "jsonl"}));
        scene.recorder.write("A-1\nA-2\n\n");
        scene.recorder.closeWriteChannel();
        QVERIFY(scene.recorder.waitForFinished(10000));
        const QDateTime after = QDateTime::currentDateTime();
        QCOMPARE(scene.recorder.exitStatus(), QProcess::NormalExit);
        QCOMPARE(scene.recorder.exitCode(), 0);

        const QStringList names = scene.dataFileNames();
        QCOMPARE(names.size(), 1);
        // Standard output holds the three captures and nothing else.
        const QList<QByteArray> out = scene.recorder.readAllStandardOutput().split('\n');
        QCOMPARE(out.size(), 4);
        QVERIFY(out[3].isEmpty());
        const QStringList parts{"A-1", "A-2", ""};
        for (int i = 0; i < 3; ++i) {
            QJsonParseError error;
            const QJsonObject line = QJsonDocument::fromJson(out[i], &error).object();
            QVERIFY2(error.error == QJsonParseError::NoError, out[i].constData());
            QCOMPARE(line["part"].toString(), parts[i]);
            QCOMPARE(line["capture"].toBool(), true);
            QCOMPARE(line["value_mT"].toDouble(), 23.4);
            QCOMPARE(line["verdict"].toString(), QString("OK"));
            QCOMPARE(line["data_file"].toString(), names[0]);
            QCOMPARE(line["index"].toInt(), i + 1);
        }
        // The status and the messages went to standard error.
        const QString errors = QString::fromUtf8(scene.recorder.readAllStandardError());
        QVERIFY2(errors.contains("capture A-2: N 23.4 mT OK"), qPrintable(errors));
        QVERIFY2(errors.contains("3 samples recorded into") && errors.contains("3 captures, OK 3, NG 0, yield 100.0 %"),
                 qPrintable(errors));

        const QStringList log = scene.resultsLog();
        QCOMPARE(log.size(), 4);
        QCOMPARE(log[0], QString("time,station,part,value_mT,pole,mode,over_range,judgment,lower_mT,upper_mT,verdict,"
                                 "data_file"));
        QDateTime previous = before.addSecs(-1);
        for (int i = 0; i < 3; ++i) {
            const QStringList fields = log[i + 1].split(',');
            QCOMPARE(fields.size(), 12);
            QCOMPARE(fields[2], parts[i]);
            QCOMPARE(fields.mid(3), (QStringList{"23.4", "N", "DCx1", "0", "magnitude", "10.0", "50.0", "OK", names[0]}));
            const QDateTime time = QDateTime::fromString(fields[0], Qt::ISODateWithMs);
            QVERIFY2(time.isValid() && fields[0].size() == 29, qPrintable(fields[0]));
            QVERIFY(time > previous);
            QVERIFY(time >= before.addMSecs(-1) && time <= after);
            previous = time;
        }
    }

    void theLogKeepsACaptureKilledRightAfter() {
        Scene scene(dir, "kill");
        QVERIFY(scene.start({"--trigger-only", "--station", "bench_7"}));
        QVERIFY(scene.said("recording into"));
        scene.recorder.write("K-1\n");
        QVERIFY(scene.said("capture K-1:"));
        ::kill(static_cast<pid_t>(scene.recorder.processId()), SIGKILL);
        QVERIFY(scene.recorder.waitForFinished(kStartMs));
        const QStringList log = scene.resultsLog();
        QCOMPARE(log.size(), 2);
        QVERIFY2(log[1].contains(",bench_7,K-1,23.4,N,DCx1,0,off,,,,R"), qPrintable(log[1]));
    }

    void aStreamFileInCsvHasTheSamplesAndTheCaptureInOrder() {
        Scene scene(dir, "csv");
        const QString stream = scene.folder + "/stream.csv";
        QVERIFY(scene.start({"--cycle", "0.1", "--samples", "12", "--output", stream}));
        QVERIFY(scene.said("recording into"));
        scene.recorder.write("C-9\n");
        QVERIFY(scene.recorder.waitForFinished(10000));
        QCOMPARE(scene.recorder.exitCode(), 0);
        QVERIFY(scene.recorder.readAllStandardOutput().isEmpty());
        const QStringList lines = lines_of(stream);
        QCOMPARE(lines.size(), 13);
        QCOMPARE(lines[0], QString("time,station,data_file,index,value_mT,pole,mode,over_range,capture,part,verdict"));
        int captures = 0;
        for (int i = 1; i < lines.size(); ++i) {
            const QStringList fields = lines[i].split(',');
            QCOMPARE(fields[3], QString::number(i));
            QCOMPARE(fields.mid(4, 4), (QStringList{"23.4", "N", "DCx1", "0"}));
            if (fields[8] != "1") continue;
            ++captures;
            QCOMPARE(fields[9], QString("C-9"));
        }
        QCOMPARE(captures, 1);
    }

    void aStationThatIsNoNameIsRefusedWithItsReason() {
        QProcess recorder;
        recorder.start(VX_RECORD_PATH, {"--station", "line 3"});
        QVERIFY(recorder.waitForFinished(kStartMs));
        QCOMPARE(recorder.exitCode(), 2);
        const QString errors = QString::fromUtf8(recorder.readAllStandardError());
        QVERIFY2(errors.contains("--station: expected letters, digits, '-' and '_' only"), qPrintable(errors));
    }
};

}  // namespace vx::e2e

QTEST_MAIN(vx::e2e::ResultsProgramTest)
#include "results_program_test.moc"
