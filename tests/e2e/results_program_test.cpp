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

// Runs the recorder as a child process on a simulated meter that reads 23.4 mT throughout, feeds
// it part IDs on standard input, and compares what comes out on standard output, on standard
// error, in a stream file and in the results log. A Scene keeps one recorder with its meter and
// folder. Tests start the Scene first, wait for words on standard error where timing matters, and
// read the files once the process has ended. The last test needs no meter and starts the recorder
// alone.
constexpr int kStartMs = 5000;

// The simulated meter reading 23.4 mT, and the recorder on it with its data folder beside it.
struct Scene {
    Scene(const QTemporaryDir& dir, const QString& name)
        : folder(subfolder(dir, name)), data(folder + "/data"), meter(folder) {}

    // The meter comes first because the recorder's port is the link the meter provides. A true
    // result means only that the process has started, not that it records yet; a test that depends
    // on recording waits with said("recording into").
    bool start(const QStringList& options) {
        if (!meter.start({"--value", "23.4"})) return false;
        recorder.start(VX_RECORD_PATH, QStringList{"--port", meter.link(), "--dir", data} + options);
        return recorder.waitForStarted(kStartMs);
    }
    // Reading standard error empties it, so each piece is added to errors and the search covers
    // all text collected so far. A message split over two reads is still found, and one that came
    // before the call matches at once.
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
    // The case matters here: QDir's name filters ignore it by default, and "R*.csv" would then
    // also match the results-<date>.csv log in the same folder.
    QStringList dataFileNames() const { return QDir(data).entryList({"R*.csv"}, QDir::Files | QDir::CaseSensitive); }

    // The order of these members counts. They are initialized as declared, and both data and meter
    // are built from folder.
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
        // Three lines make three captures, the empty one a capture without a part ID. Closing the
        // channel gives the recorder the end of its input, which ends this run; waitForFinished
        // depends on it.
        scene.recorder.write("A-1\nA-2\n\n");
        scene.recorder.closeWriteChannel();
        QVERIFY(scene.recorder.waitForFinished(10000));
        const QDateTime after = QDateTime::currentDateTime();
        QCOMPARE(scene.recorder.exitStatus(), QProcess::NormalExit);
        QCOMPARE(scene.recorder.exitCode(), 0);

        const QStringList names = scene.dataFileNames();
        QCOMPARE(names.size(), 1);
        // Standard output holds the run's judgment, the file begun, the three captures and the file written, nothing else.
        const QList<QByteArray> out = scene.recorder.readAllStandardOutput().split('\n');
        // Six records, each ended by a newline, split into seven pieces, the last one empty.
        QCOMPARE(out.size(), 7);
        QVERIFY(out[6].isEmpty());
        QList<QJsonObject> records;
        for (int i = 0; i < 6; ++i) {
            QJsonParseError error;
            records.push_back(QJsonDocument::fromJson(out[i], &error).object());
            QVERIFY2(error.error == QJsonParseError::NoError, out[i].constData());
        }
        const QString run = records[0]["run"].toString();
        QVERIFY2(!run.isEmpty(), out[0].constData());
        QCOMPARE(records[0]["kind"].toString(), QString("judgment"));
        QCOMPARE(records[0]["seq"].toInt(), 1);
        QCOMPARE(records[0]["judgment"].toString() + " " + records[0]["mode"].toString(), QString("magnitude DCx1"));
        QCOMPARE(records[0]["upper_mT"].toDouble(), 50.0);
        QCOMPARE(records[0]["old_judgment"].toString(), QString());
        QVERIFY(records[0]["old_upper_mT"].isNull());
        // With the judgment dropped, index 0 is file_started, 1 to 3 are the captures and 4 is
        // file_written.
        records.removeFirst();
        QCOMPARE(records[0]["kind"].toString(), QString("file_started"));
        QCOMPARE(records[0]["run"].toString(), run);
        QCOMPARE(records[0]["file_number"].toInt(), 1);
        // Each capture carries its judgment and both limits, its run, seq and file key.
        const QStringList parts{"A-1", "A-2", ""};
        for (int i = 0; i < 3; ++i) {
            const QJsonObject& line = records[i + 1];
            QCOMPARE(line["kind"].toString(), QString("capture"));
            QCOMPARE(line["part"].toString(), parts[i]);
            QCOMPARE(line["value_mT"].toDouble(), 23.4);
            QCOMPARE(line["judgment"].toString(), QString("magnitude"));
            QCOMPARE(line["lower_mT"].toDouble(), 10.0);
            QCOMPARE(line["upper_mT"].toDouble(), 50.0);
            QCOMPARE(line["verdict"].toString(), QString("OK"));
            QCOMPARE(line["run"].toString(), run);
            // The judgment record used up no number: its seq is 1, and so is the first capture's.
            QCOMPARE(line["seq"].toInt(), i + 1);
            QCOMPARE(line["file_number"].toInt(), 1);
            QCOMPARE(line["index"].toInt(), i + 1);
        }
        // The file's own record ties its number to the name it was written under.
        QCOMPARE(records[4]["kind"].toString(), QString("file_written"));
        QCOMPARE(records[4]["run"].toString(), run);
        QCOMPARE(records[4]["file_number"].toInt(), 1);
        QCOMPARE(records[4]["data_file"].toString(), names[0]);
        QCOMPARE(records[4]["samples"].toInt(), 3);
        // The status and the messages went to standard error.
        const QString errors = QString::fromUtf8(scene.recorder.readAllStandardError());
        QVERIFY2(errors.contains("capture A-2: N 23.4 mT OK"), qPrintable(errors));
        QVERIFY2(errors.contains("3 samples recorded into") && errors.contains("3 captures, OK 3, NG 0, yield 100.0 %"),
                 qPrintable(errors));

        const QStringList log = scene.resultsLog();
        // The header and the same six records: log[1] is the judgment, log[2] file_started, log[3]
        // to log[5] the captures, log[6] file_written.
        QCOMPARE(log.size(), 7);
        QCOMPARE(log[0], QString("kind,time,station,run,seq,file_number,index,part,value_mT,pole,mode,over_range,"
                                 "judgment,lower_mT,upper_mT,verdict,data_file,samples,operator,meter,calibration_due,lot,"
                                 "old_mode,old_judgment,old_lower_mT,old_upper_mT"));
        // The run's judgment first: the run begins with it, nothing replaced.
        QVERIFY2(log[1].startsWith("judgment,") && log[1].endsWith(",DCx1,,magnitude,10.0,50.0,,,,,,,,,,,"),
                 qPrintable(log[1]));
        // Counted from 0, file_number is column 5 and data_file column 16, so eleven commas stand
        // between them around ten empty columns. Nine more empty columns follow the name, up to
        // column 25. A new column in the header changes these tails.
        QVERIFY2(log[2].startsWith("file_started,") && log[2].endsWith(",1,,,,,,,,,,," + names[0] + ",,,,,,,,,"),
                 qPrintable(log[2]));
        QVERIFY2(log[6].startsWith("file_written,") && log[6].endsWith("," + names[0] + ",3,,,,,,,,"),
                 qPrintable(log[6]));
        // Starts a second early so that the first capture passes the strict comparison below;
        // after that each capture must be later than the one before it.
        QDateTime previous = before.addSecs(-1);
        for (int i = 0; i < 3; ++i) {
            const QStringList fields = log[i + 3].split(',');
            QCOMPARE(fields.size(), 26);
            QCOMPARE(fields[0], QString("capture"));
            QCOMPARE(fields[3], run);
            // Columns 4 to 7 are seq, file_number, index and part. Columns 8 to 17 run from
            // value_mT to samples, and the eight from 18 on, operator to old_upper_mT, are empty
            // in this run.
            QCOMPARE(fields.mid(4, 4), (QStringList{QString::number(i + 1), "1", QString::number(i + 1), parts[i]}));
            QCOMPARE(fields.mid(8, 10), (QStringList{"23.4", "N", "DCx1", "0", "magnitude", "10.0", "50.0", "OK", "", ""}));
            QCOMPARE(fields.mid(18), QStringList(8, ""));
            const QDateTime time = QDateTime::fromString(fields[1], Qt::ISODateWithMs);
            // 29 characters are a date and time with milliseconds and a UTC offset: 10 for the
            // date, 1 for the T, 12 for the time and 6 for an offset such as +02:00.
            QVERIFY2(time.isValid() && fields[1].size() == 29, qPrintable(fields[1]));
            QVERIFY(time > previous);
            QVERIFY(time >= before.addMSecs(-1) && time <= after);
            previous = time;
        }
    }

    // SIGKILL cannot be caught, so the recorder gets no chance to write anything on its way out.
    // The capture line must already have been in the log when its message appeared on standard
    // error.
    void theLogKeepsACaptureKilledRightAfter() {
        Scene scene(dir, "kill");
        QVERIFY(scene.start({"--trigger-only", "--station", "bench_7"}));
        QVERIFY(scene.said("recording into"));
        scene.recorder.write("K-1\n");
        QVERIFY(scene.said("capture K-1:"));
        ::kill(static_cast<pid_t>(scene.recorder.processId()), SIGKILL);
        QVERIFY(scene.recorder.waitForFinished(kStartMs));
        const QStringList log = scene.resultsLog();
        // Header, judgment, file_started and the capture; the killed run never came to
        // file_written.
        QCOMPARE(log.size(), 4);
        QVERIFY2(log[1].startsWith("judgment,") && log[1].contains(",bench_7,"), qPrintable(log[1]));
        QVERIFY2(log[2].startsWith("file_started,") && log[2].contains(",bench_7,"), qPrintable(log[2]));
        QVERIFY2(log[3].startsWith("capture,") && log[3].contains(",1,1,1,K-1,23.4,N,DCx1,0,off,,,,,"),
                 qPrintable(log[3]));
    }

    void aStreamFileInCsvHasTheSamplesAndTheCaptureInOrder() {
        Scene scene(dir, "csv");
        const QString stream = scene.folder + "/stream.csv";
        // The run ends by itself after twelve samples, so the input channel stays open here.
        QVERIFY(scene.start({"--cycle", "0.1", "--samples", "12", "--output", stream}));
        QVERIFY(scene.said("recording into"));
        scene.recorder.write("C-9\n");
        QVERIFY(scene.recorder.waitForFinished(10000));
        QCOMPARE(scene.recorder.exitCode(), 0);
        QVERIFY(scene.recorder.readAllStandardOutput().isEmpty());
        const QStringList lines = lines_of(stream);
        // Header, judgment, file_started, twelve readings and file_written make 16 lines.
        QCOMPARE(lines.size(), 16);
        QCOMPARE(lines[0], QString("kind,time,station,run,seq,file_number,index,part,value_mT,pole,mode,over_range,"
                                   "judgment,lower_mT,upper_mT,verdict,data_file,samples,operator,meter,calibration_due,lot,"
                                 "old_mode,old_judgment,old_lower_mT,old_upper_mT"));
        QVERIFY2(lines[1].startsWith("judgment,"), qPrintable(lines[1]));
        QVERIFY2(lines[2].startsWith("file_started,"), qPrintable(lines[2]));
        QVERIFY2(lines[15].startsWith("file_written,") && lines[15].endsWith(",12,,,,,,,,"), qPrintable(lines[15]));
        int captures = 0;
        for (int i = 3; i < 15; ++i) {
            const QStringList fields = lines[i].split(',');
            QCOMPARE(fields[4], QString::number(i - 2));  // seq
            QCOMPARE(fields[6], QString::number(i - 2));  // index
            QCOMPARE(fields.mid(8, 4), (QStringList{"23.4", "N", "DCx1", "0"}));
            if (fields[0] != "capture") continue;
            ++captures;
            QCOMPARE(fields[7], QString("C-9"));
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

// Generates main(), which runs the private slots as tests. The moc include below is needed because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(vx::e2e::ResultsProgramTest)
#include "results_program_test.moc"
