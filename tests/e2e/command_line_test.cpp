// Both programs' command lines, answered without a display and before
// anything is started: help, version, wrong usage, and the first checks.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace vx {
namespace {

// A limit in milliseconds for each process, not for the whole test. A program that stays running
// instead of answering ends the wait here.
constexpr int kAnswerMs = 5000;

// A status still at -1 means there was no proper answer: the program did not start, ran past the
// limit or crashed. No row expects -1, so such a run cannot pass.
struct Answer {
    int status = -1;
    QString out, err;
};

// A program run to its end without any display to open but those `settings`
// ("NAME=VALUE") name.
Answer run_without_display(const QString& program, const QStringList& args, const QStringList& settings) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // These go before the settings are inserted, so that a row's own DISPLAY or QT_QPA_PLATFORM
    // survives and nothing from the session running the test reaches the program.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
    // Split at the first '=' only: "DISPLAY=:999" gives the name DISPLAY and the value ":999", and
    // a further '=' would stay in the value.
    for (const QString& setting : settings) environment.insert(setting.section('=', 0, 0), setting.section('=', 1));
    QProcess proc;
    proc.setProcessEnvironment(environment);
    proc.start(program, args);
    Answer answer;
    // The wait also fails when the program could not be started. The exit code means something
    // only after a normal exit, so a crash leaves by this way too.
    if (!proc.waitForFinished(kAnswerMs) || proc.exitStatus() != QProcess::NormalExit) return answer;
    answer.status = proc.exitCode();
    answer.out = QString::fromUtf8(proc.readAllStandardOutput());
    answer.err = QString::fromUtf8(proc.readAllStandardError());
    return answer;
}

}  // namespace

// Qt Test runs the _data slot once, then the slot of the same name once for each row. Both use the
// one temporary folder, which is removed with the object.
class CommandLineTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void answersWithoutADisplay_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");  // the start of standard output
        QTest::addColumn<QString>("err");  // the start of standard error
        QTest::addColumn<QStringList>("environment");
        const QString monitor = VX_MONITOR_PATH;
        const QString record = VX_RECORD_PATH;
        // Only the path is made here; the test body creates plain-file. A folder below a regular
        // file cannot be made even by root, whom permission bits would not stop.
        const QString unwritable = dir.filePath("plain-file") + "/data";
        struct Row {
            const char* name;
            QString program;
            QStringList args;
            int status;
            QString out, err;
            QStringList environment = {};
        };
        // Expected texts are prefixes, so a row can stop before the part that varies by system, as
        // after "X999: ". The row with both a bad folder and a bad port expects the folder's
        // message, which pins the order of the two checks; the last row has a usable folder and so
        // reaches the port.
        const Row rows[] = {
            {"monitor: no display", monitor, {}, 1, "",
             "vx350-monitor: no display: neither DISPLAY nor WAYLAND_DISPLAY is set; to record without a window, "
             "use vx350-record (see vx350-record --help)\n"},
            // The toolkit would abort at these; the program ends with one line first.
            {"monitor: a display no server answers", monitor, {}, 1, "",
             "vx350-monitor: no X server answers on the display :999 (/tmp/.X11-unix/X999: ", {"DISPLAY=:999"}},
            {"monitor: a platform that is not there", monitor, {"-platform", "nonesuch"}, 1, "",
             "vx350-monitor: the platform nonesuch is not available: no libqnonesuch.so in ", {"DISPLAY=:999"}},
            {"monitor: a platform variable that names none", monitor, {}, 1, "",
             "vx350-monitor: the platform bogus is not available: no libqbogus.so in ",
             {"DISPLAY=:999", "QT_QPA_PLATFORM=bogus"}},
            {"monitor: help", monitor, {"--help"}, 0, "usage: vx350-monitor", ""},
            {"monitor: help after Qt's options", monitor, {"-platform", "xcb", "--help"}, 0, "usage: vx350-monitor", ""},
            {"monitor: version", monitor, {"--version"}, 0, "vx350-monitor 1.0.0\n", ""},
            {"monitor: unknown option", monitor, {"--bogus"}, 2, "",
             "vx350-monitor: unknown option '--bogus'\nusage: vx350-monitor"},
            {"recorder: help", record, {"--help"}, 0, "usage: vx350-record", ""},
            {"recorder: version", record, {"--version"}, 0, "vx350-record 1.0.0\n", ""},
            {"recorder: unknown option", record, {"--bogus"}, 2, "",
             "vx350-record: unknown option '--bogus'\nusage: vx350-record"},
            {"recorder: a cycle too short", record, {"--cycle", "0.05"}, 2, "",
             "vx350-record: --cycle: expected seconds from 0.1 to 60 in tenths, got '0.05'\n"},
            {"recorder: a data folder it cannot write, before the port", record,
             {"--dir", unwritable, "--port", "/nonexistent"}, 1, "",
             "vx350-record: cannot write the data files into " + unwritable + ": Not a directory\n"},
            {"recorder: a port that cannot be opened", record,
             {"--dir", dir.filePath("data"), "--port", "/nonexistent"}, 1, "",
             "vx350-record: Connect error: Check USB cable connection! /nonexistent: no such device\n"},
        };
        // The values must follow the order and the types of the columns added above.
        for (const Row& r : rows)
            QTest::newRow(r.name) << r.program << r.args << r.status << r.out << r.err << r.environment;
    }

    void answersWithoutADisplay() {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(QStringList, environment);
        // Needed for the "Not a directory" row. Opening it again for each row merely truncates it,
        // and the temporary QFile closes it at the end of the statement.
        QFile(dir.filePath("plain-file")).open(QIODevice::WriteOnly);

        const Answer answer = run_without_display(program, args, environment);
        // One line, and nothing of the toolkit's own.
        if (status == 1) QCOMPARE(answer.err.count('\n'), 1);

        QCOMPARE(answer.status, status);
        // Nothing expected: nothing there.
        QVERIFY2(out.isEmpty() ? answer.out.isEmpty() : answer.out.startsWith(out), qPrintable(answer.out));
        // Every string starts with the empty one, so an empty expectation needs its own test.
        QVERIFY2(err.isEmpty() ? answer.err.isEmpty() : answer.err.startsWith(err), qPrintable(answer.err));
    }

    // ldd also lists libraries needed indirectly, so Qt brought in by another shared library is
    // found too.
    void recorderLinksNoQt() {
        QProcess ldd;
        ldd.start("ldd", {VX_RECORD_PATH});
        QVERIFY(ldd.waitForFinished(kAnswerMs));
        // Without this a failed ldd with no output would pass the check below.
        QCOMPARE(ldd.exitCode(), 0);
        const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
        QVERIFY2(!libraries.contains("libQt"), qPrintable(libraries));
    }
};

}  // namespace vx

// The guiless main creates a QCoreApplication, so the test itself needs no display either.
QTEST_GUILESS_MAIN(vx::CommandLineTest)
#include "command_line_test.moc"
