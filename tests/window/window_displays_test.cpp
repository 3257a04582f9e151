// The displays of the real window: the widest texts the meter's readings
// make, in every mode, stay inside their displays, clear of the N and S
// letters beside them; the File Name box names the data file that was
// written, and only that, also after the meter's power-off ended the run;
// while the trigger is armed the title says how to capture.
#include <QLabel>
#include <QMessageBox>
#include <QAbstractButton>
#include <QTimer>
#include <QFileDialog>
#include <QTest>
#include <memory>

#include "tests/support/shown_message_box.h"
#include "tests/support/window_rig.h"

namespace vx {
namespace {

using Frames = std::vector<uint8_t>;
using test::operator+;

struct Display {
    int text, north, south;
};
constexpr Display kReading{DISPLAY_READING, INDICATOR_READING_N, INDICATOR_READING_S};
constexpr Display kCapture{DISPLAY_CAPTURE, INDICATOR_CAPTURE_N, INDICATOR_CAPTURE_S};

// What is wrong with the display, if anything: its text is to be `expected`,
// drawn whole inside it, with its right edge where the table puts it.
QString misfit(test::WindowRig& rig, const Display& display, const QString& expected) {
    auto& label = static_cast<QLabel&>(rig.widget(display.text));
    if (label.text() != expected) return "shows " + label.text();
    const ControlDef& d = *find_control(display.text);
    if (label.geometry().right() + 1 != d.left + d.width) return QString("right edge %1").arg(label.geometry().right());
    const int width = QFontMetrics(label.font()).horizontalAdvance(label.text());
    if (width > label.contentsRect().width()) return QString("%1 pixels of text in %2").arg(width).arg(label.width());
    for (int letter : {display.north, display.south})
        if (label.geometry().intersects(rig.widget(letter).geometry())) return find_control(letter)->constant;
    return {};
}

constexpr const char* kDataDir = "/data/VX-350lab/";
constexpr const char* kRunFile = "R240303-0905-07.csv";

QString shown_file(test::WindowRig& rig) { return static_cast<QLabel&>(rig.widget(DISPLAY_FILE_NAME)).text(); }

// A trigger-only run with one capture, by the window's own gestures: the
// file is named as it begins, "_N" and all where its name is taken.
void record_one_capture(test::WindowRig& rig, const QString& fileName = kRunFile) {
    rig.receive(test::statusFrame(test::onFlags()));
    QTest::mouseClick(&rig.widget(CHECK_TRIG_ONLY), Qt::LeftButton);
    QTest::mouseClick(&rig.widget(SW_RECORD), Qt::LeftButton);
    rig.receive(test::readingFrame(1234));
    QTest::keyClick(&rig.window(), Qt::Key_F9);
    QCOMPARE(rig.session->run().sampleCount, 1);
    QCOMPARE(shown_file(rig), fileName);
}

}  // namespace

class WindowDisplaysTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::WindowRig> rig;

private slots:
    void init() {
        rig = std::make_unique<test::WindowRig>();
        QVERIFY(QTest::qWaitForWindowExposed(&rig->window()));
    }
    void cleanup() { rig.reset(); }

    void widestTextsFit_data() {
        using test::onFlags, test::readingFrame, test::statusFrame;
        QTest::addColumn<Frames>("frames");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("captured");  // a capture shows the same text
        QTest::newRow("DC x1 north") << statusFrame(onFlags(MODE_DC_X1)) + readingFrame(32700) << "3270.0" << true;
        QTest::newRow("DC x1 south") << statusFrame(onFlags(MODE_DC_X1)) + readingFrame(-32700) << "3270.0" << true;
        QTest::newRow("DC x10") << statusFrame(onFlags(MODE_DC_X10)) + readingFrame(-32700) << "327.00" << true;
        QTest::newRow("AC x1 range") << statusFrame(onFlags(MODE_AC_X1)) + readingFrame(15000, true) << "1500.0"
                                     << true;
        QTest::newRow("AC x10 range") << statusFrame(onFlags(MODE_AC_X10)) + readingFrame(15000) << "150.00" << true;
        QTest::newRow("over range") << statusFrame(onFlags(MODE_DC_X1)) + readingFrame(32701) << "-----" << true;
        QTest::newRow("meter error") << statusFrame(onFlags(MODE_DC_X1), 255) << "Err255" << false;
    }
    void widestTextsFit() {
        QFETCH(Frames, frames);
        QFETCH(QString, shown);
        QFETCH(bool, captured);
        rig->receive(frames);
        const QString readingFault = misfit(*rig, kReading, shown);
        QVERIFY2(readingFault.isEmpty(), qPrintable(readingFault));
        if (!captured) return;

        QTest::mouseClick(&rig->widget(SW_TRIGGER), Qt::LeftButton);
        QTest::keyClick(&rig->window(), Qt::Key_F9);
        const QString captureFault = misfit(*rig, kCapture, shown);
        QVERIFY2(captureFault.isEmpty(), qPrintable(captureFault));
    }

    // Two presses with no tick between them, as a double-click gives: one run,
    // which the next press stops once it has brought a reading. The rig ticks
    // by hand, so the lock holds however slowly the presses come.
    void aDoubleClickOnRecStartsOneRun() {
        auto caption = [&] { return static_cast<QLabel&>(rig->widget(CAPTION_RECORD_ACTION)).text(); };
        rig->receive(test::statusFrame(test::onFlags()));
        QTest::mouseClick(&rig->widget(SW_RECORD), Qt::LeftButton);
        QTest::mouseClick(&rig->widget(SW_RECORD), Qt::LeftButton);
        QVERIFY(rig->session->recording());
        QCOMPARE(caption(), QString("STOP"));

        rig->receive(test::readingFrame(1234));
        QVERIFY(rig->session->recording());
        QTest::mouseClick(&rig->widget(SW_RECORD), Qt::LeftButton);
        QVERIFY(!rig->session->recording());
        QCOMPARE(caption(), QString("START"));
    }

    void shortTextsKeepTheTablesSize() {
        rig->receive(test::statusFrame(test::onFlags(MODE_DC_X1)) + test::readingFrame(1234));
        QCOMPARE(static_cast<QLabel&>(rig->widget(DISPLAY_READING)).text(), QString("123.4"));
        QCOMPARE(rig->widget(DISPLAY_READING).font().pixelSize(), find_control(DISPLAY_READING)->pointSize);
    }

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
        if (nameTaken) rig->files.files[std::string(kDataDir) + kRunFile] = "older run";
        rig->files.failWrite = writeFails;
        record_one_capture(*rig, nameTaken ? "R240303-0905-07_2.csv" : kRunFile);
        // The file the data folder did not take: the user lets its samples go.
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, &user, [] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) dialog->reject();
            if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->windowTitle() == "Samples not saved")
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == "Discard") button->click();
        });
        user.start(10);

        QTest::mouseClick(&rig->widget(SW_RECORD), Qt::LeftButton);
        user.stop();

        // A failed write is a notice: it holds nothing up.
        QMessageBox* notice = test::shown_message_box();
        QCOMPARE(notice ? notice->windowTitle() : QString(), QString(writeFails ? "File error" : ""));
        if (notice) notice->close();
        QCOMPARE(shown_file(*rig).trimmed(), shown);
        if (!shown.isEmpty()) QVERIFY(rig->files.files.count(kDataDir + shown.toStdString()));
    }

    void keepsTheFileThePowerOffSaved() {
        record_one_capture(*rig);
        rig->receive(test::statusFrame(0x00));

        QVERIFY(!rig->widget(SW_RECORD).isEnabled());
        QVERIFY(rig->files.files.count(std::string(kDataDir) + kRunFile));
        QCOMPARE(shown_file(*rig), QString(kRunFile));
    }

    void theTitleSaysHowToCaptureWhileTheTriggerIsArmed() {
        rig->receive(test::statusFrame(test::onFlags()));
        QTest::mouseClick(&rig->widget(SW_TRIGGER), Qt::LeftButton);
        QCOMPARE(rig->window().windowTitle(), QString("VX-350lab — trigger armed: F9 or right click captures"));
        QTest::mouseClick(&rig->widget(SW_TRIGGER), Qt::LeftButton);
        QCOMPARE(rig->window().windowTitle(), QString("VX-350lab"));
    }
};

}  // namespace vx

QTEST_MAIN(vx::WindowDisplaysTest)
#include "window_displays_test.moc"
