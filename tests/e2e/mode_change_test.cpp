// The meter's own MODE key during a run, end to end on the whole program and
// the meter model on a pseudo-terminal: the samples so far are written in
// their own mode, and the run goes on in a continuation file in the new one.
#include "tests/e2e/fault_rig.h"

namespace vx::e2e {

// How a file of one mode shows the meter's fixed field.
struct ModeLines {
    QString mode, max, value;
};

}  // namespace vx::e2e

Q_DECLARE_METATYPE(vx::e2e::ModeLines)

namespace vx::e2e {
namespace {

constexpr int kSamplesPerMode = 20;

int shown_count(QWidget& window) { return widget_of<QLabel>(window, DISPLAY_DATA_COUNT)->text().toInt(); }
QString shown_file(QWidget& window) { return widget_of<QLabel>(window, DISPLAY_FILE_NAME)->text(); }

// What is wrong with a file that should show every sample as `lines` say, if anything.
QString fileFault(const DataFile& file, const ModeLines& lines) {
    if (!file.name.startsWith('C') || !file.complete() || file.dataCount() < kSamplesPerMode)
        return file.name + ": not a whole continuation file of enough samples";
    if (file.lines[4] != lines.mode || file.lines[8] != lines.max) return file.name + ": " + file.lines[4] + " " + file.lines[8];
    if (file.field(2) != QStringList(file.dataCount(), lines.value)) return file.name + ": a value in another scale";
    return {};
}

}  // namespace

class ModeChangeTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void modeKeyOfTheMeterSplitsTheRunIntoAFilePerMode_data() {
        QTest::addColumn<int>("startMode");
        QTest::addColumn<double>("field");
        QTest::addColumn<ModeLines>("before");
        QTest::addColumn<ModeLines>("after");
        QTest::newRow("DC x1 to DC x10")
            << static_cast<int>(sim::MeterMode::DcX1) << 123.4
            << ModeLines{"Mode:, DCx1,", "MAX value:, [N]123.4 [mT],", "123.4"}
            << ModeLines{"Mode:, DCx10,", "MAX value:, [N]123.40 [mT],", "123.40"};
        QTest::newRow("AC to DC x1")
            << static_cast<int>(sim::MeterMode::Ac) << 200.0
            << ModeLines{"Mode:, AC-Auto,", "MAX value:,200.0 [mT],", "200.00"}
            << ModeLines{"Mode:, DCx1,", "MAX value:, [N]200.0 [mT],", "200.0"};
    }

    void modeKeyOfTheMeterSplitsTheRunIntoAFilePerMode() {
        QFETCH(int, startMode);
        QFETCH(double, field);
        QFETCH(ModeLines, before);
        QFETCH(ModeLines, after);
        const QString folder = subfolder(dir, QTest::currentDataTag());
        sim::SimOptions options;
        options.mode = static_cast<sim::MeterMode>(startMode);
        options.fixedMilliTesla = field;
        ModelMeter meter(options, folder + "/meter");
        QVERIFY(meter.start());
        const QString data = folder + "/data";

        enum class Step { Start, ChangeMode, Close } step = Step::Start;
        QString firstFile;
        const ProgramRun run = run_program(folder + "/meter", data, [&](QWidget& window) {
            if (step == Step::Start && start_periodic_run(window, 0.1)) step = Step::ChangeMode;
            if (step == Step::ChangeMode && shown_count(window) >= kSamplesPerMode) {
                firstFile = shown_file(window);
                meter.press(CMD_MODE);
                step = Step::Close;
            }
            if (step == Step::Close && shown_file(window) != firstFile && shown_count(window) >= kSamplesPerMode)
                window.close();
        }, 20000);

        QCOMPARE(run.status, 0);
        QCOMPARE(run.popups, QStringList{});
        QCOMPARE(QDir(data).entryList({"*.journal"}, QDir::Files), QStringList{});
        const QList<DataFile> files = data_files(data);
        QCOMPARE(files.size(), 2);
        QCOMPARE(files[0].name, "C" + firstFile.mid(1));
        for (const auto& [file, lines] : {std::pair{files[0], before}, std::pair{files[1], after}}) {
            const QString fault = fileFault(file, lines);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
    }
};

}  // namespace vx::e2e

QTEST_MAIN(vx::e2e::ModeChangeTest)
#include "mode_change_test.moc"
