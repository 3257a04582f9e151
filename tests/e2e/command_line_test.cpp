// The monitor's command line, answered without a display and before any
// window is made: help, version, wrong usage, and the missing display.
#include <QProcess>
#include <QTest>

namespace vx {
namespace {

constexpr int kAnswerMs = 5000;

struct Answer {
    int status = -1;
    QString out, err;
};

// A program run to its end without any display to open.
Answer run_without_display(const QString& program, const QStringList& args) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
    QProcess proc;
    proc.setProcessEnvironment(environment);
    proc.start(program, args);
    Answer answer;
    if (!proc.waitForFinished(kAnswerMs) || proc.exitStatus() != QProcess::NormalExit) return answer;
    answer.status = proc.exitCode();
    answer.out = QString::fromUtf8(proc.readAllStandardOutput());
    answer.err = QString::fromUtf8(proc.readAllStandardError());
    return answer;
}

}  // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void answersWithoutADisplay_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");  // the start of standard output
        QTest::addColumn<QString>("err");  // the start of standard error
        const QString monitor = VX_MONITOR_PATH;
        struct Row {
            const char* name;
            QString program;
            QStringList args;
            int status;
            QString out, err;
        };
        const Row rows[] = {
            {"monitor: no display", monitor, {}, 1, "",
             "vx350-monitor: no display: neither DISPLAY nor WAYLAND_DISPLAY is set; to record without a window, "
             "use vx350-record (see vx350-record --help)\n"},
            {"monitor: help", monitor, {"--help"}, 0, "usage: vx350-monitor", ""},
            {"monitor: help after Qt's options", monitor, {"-platform", "xcb", "--help"}, 0, "usage: vx350-monitor", ""},
            {"monitor: version", monitor, {"--version"}, 0, "vx350-monitor 1.0.0\n", ""},
            {"monitor: unknown option", monitor, {"--bogus"}, 2, "",
             "vx350-monitor: unknown option '--bogus'\nusage: vx350-monitor"},
        };
        for (const Row& r : rows) QTest::newRow(r.name) << r.program << r.args << r.status << r.out << r.err;
    }

    void answersWithoutADisplay() {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Answer answer = run_without_display(program, args);

        QCOMPARE(answer.status, status);
        // Nothing expected: nothing there.
        QVERIFY2(out.isEmpty() ? answer.out.isEmpty() : answer.out.startsWith(out), qPrintable(answer.out));
        QVERIFY2(err.isEmpty() ? answer.err.isEmpty() : answer.err.startsWith(err), qPrintable(answer.err));
    }
};

}  // namespace vx

QTEST_GUILESS_MAIN(vx::CommandLineTest)
#include "command_line_test.moc"
