// The File Name box of the real window names the data file that was written,
// and only that: not a name that was never written, and still after the
// meter's power-off ended the run.
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <memory>

#include "tests/support/modal_dialogs.h"
#include "tests/support/window_rig.h"

namespace vx {
namespace {

constexpr const char* kDataDir = "/data/VX-350lab/";
constexpr const char* kRunFile = "R240303-0905-07.csv";

QString shown_file(test::WindowRig& rig) { return static_cast<QLabel&>(rig.widget(DISPLAY_FILE_NAME)).text(); }

// A trigger-only run with one capture, by the window's own gestures.
void record_one_capture(test::WindowRig& rig) {
    // The order matters: the meter reports itself on first, trigger-only is set before recording
    // starts, and F9 comes after the reading it is to store.
    rig.receive(test::statusFrame(test::onFlags()));
    QTest::mouseClick(&rig.widget(CHECK_TRIG_ONLY), Qt::LeftButton);
    QTest::mouseClick(&rig.widget(SW_RECORD), Qt::LeftButton);
    rig.receive(test::readingFrame(1234));
    QTest::keyClick(&rig.window(), Qt::Key_F9);
    // The reading alone adds nothing; the one sample comes from F9. A failed QCOMPARE leaves only
    // this helper, so the calling test goes on.
    QCOMPARE(rig.session->run.sampleCount, 1);
    // Shown while the run goes on, even when that name is already taken or the write is going to
    // fail; the stop settles what stays.
    QCOMPARE(shown_file(rig), QString(kRunFile));
}

}  // namespace

class FileNameBoxTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::WindowRig> rig;

private slots:
    // Runs before each data row too, so the fake files of one row do not reach the next.
    void init() {
        rig = std::make_unique<test::WindowRig>();
        QVERIFY(QTest::qWaitForWindowExposed(&rig->window()));
    }
    void cleanup() { rig.reset(); }

    void namesTheFileTheStopWrote_data() {
        QTest::addColumn<bool>("nameTaken");
        QTest::addColumn<bool>("writeFails");
        QTest::addColumn<QString>("shown");
        QTest::newRow("written") << false << false << kRunFile;
        QTest::newRow("written under a number") << true << false << "R240303-0905-07_2.csv";
        QTest::newRow("not written") << false << true << "";
        QTest::newRow("not written under a number") << true << true << "";
    }
    void namesTheFileTheStopWrote() {
        QFETCH(bool, nameTaken);
        QFETCH(bool, writeFails);
        QFETCH(QString, shown);
        // Takes the run's name beforehand, so that the stop has to write under _2.
        if (nameTaken) rig->files.files[std::string(kDataDir) + kRunFile] = "older run";
        rig->files.failWrite = writeFails;
        record_one_capture(*rig);

        QString popup;
        // Set up before the stop, whose error box would otherwise wait for an answer. Where the
        // write succeeds no box is expected and popup stays empty.
        test::when_modal([&](QWidget* w) {
            popup = w->windowTitle();
            static_cast<QMessageBox*>(w)->accept();
        });
        QTest::mouseClick(&rig->widget(SW_RECORD), Qt::LeftButton);

        QCOMPARE(popup, QString(writeFails ? "File error" : ""));
        QCOMPARE(shown_file(*rig).trimmed(), shown);
        if (!shown.isEmpty()) QVERIFY(rig->files.files.count(kDataDir + shown.toStdString()));
    }

    void keepsTheFileThePowerOffSaved() {
        record_one_capture(*rig);
        // No stop is clicked: the status without flags alone ends the run and writes the file. The
        // disabled record switch shows that the window took in the power-off.
        rig->receive(test::statusFrame(0x00));

        QVERIFY(!rig->widget(SW_RECORD).isEnabled());
        QVERIFY(rig->files.files.count(std::string(kDataDir) + kRunFile));
        QCOMPARE(shown_file(*rig), QString(kRunFile));
    }
};

}  // namespace vx

QTEST_MAIN(vx::FileNameBoxTest)
#include "file_name_box_test.moc"
