// The real serial backend against the real simulated meter over a pseudo-terminal.
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <vector>

#include "link/frame.h"
#include "posix/posix_serial_port.h"

namespace {

struct Frame {
    uint8_t type, d1, d2;
    // The high byte comes first and the cast brings the sign back: d1 = 0xFF and d2 = 0x9C give
    // 0xFF9C, which reads as -100.
    int reading() const { return static_cast<int16_t>(d1 << 8 | d2); }
};

// The simulated meter as a child process, linked and logging in a temporary folder.
class SimulatedMeter {
public:
    // Polls for the symbolic link, whose appearance is the sign that the device can be opened, so
    // a test may open the port as soon as this returns true. It gives up after about five seconds.
    bool start(const QStringList& options) {
        link = dir.filePath("ttyVX");
        log = dir.filePath("commands.log");
        process.start(VX_SIM_PATH, QStringList{"--link", link, "--log", log} + options);
        for (int waited = 0; waited < 5000; waited += 20) {
            if (QFileInfo(link).isSymLink()) return true;
            // A child that has already ended will not make the link any more, so the rest of the
            // wait is skipped and its error output is reported.
            if (process.state() == QProcess::NotRunning) break;
            QTest::qWait(20);
        }
        qWarning() << "simulated meter did not start:" << process.readAllStandardError();
        return false;
    }
    // Waits with qWait rather than a plain sleep because QProcess notices the child's exit through
    // the event loop.
    bool waitForEnd(int ms) {
        for (int waited = 0; waited < ms && process.state() != QProcess::NotRunning; waited += 10)
            QTest::qWait(10);
        return process.state() == QProcess::NotRunning;
    }
    // Opens the log afresh on each call, so polling sees lines added since. A log that cannot be
    // opened yet reads as empty.
    QByteArray commandLog() const {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Ends the child while the folder with its link and log still exists.
    ~SimulatedMeter() {
        process.terminate();
        process.waitForFinished(2000);
    }

    // Declared first and so destroyed last: the folder is removed only after `process` is gone.
    QTemporaryDir dir;
    QString link, log;
    QProcess process;
};

int openMeter(vx::PosixSerialPort& port, const QString& device) {
    return port.open(device.toStdString());
}

// Returns an empty vector both when nothing waits and when the port reports an error, so a caller
// that needs to tell them apart must ask the port itself.
std::vector<uint8_t> readWaiting(vx::PosixSerialPort& port) {
    std::vector<uint8_t> bytes;
    const int waiting = port.bytesWaiting();
    if (waiting <= 0) return bytes;
    bytes.resize(waiting);
    const int got = port.read(bytes.data(), waiting);
    bytes.resize(got < 0 ? 0 : got);
    return bytes;
}

// From the first good frame on, every frame must be whole and good; a frame cut
// at the end waits for the next read.
bool toFrames(const std::vector<uint8_t>& bytes, std::vector<Frame>& frames) {
    size_t p = 0;
    auto good = [&](size_t at) {
        // The length test comes first, so a frame cut at the end is rejected before its bytes are
        // indexed.
        return at + vx::kMeterFrameLength <= bytes.size() && bytes[at] == vx::kStartByte &&
               vx::check_byte(&bytes[at], 4) == bytes[at + 4];
    };
    while (p < bytes.size() && !good(p)) ++p;
    for (; p + vx::kMeterFrameLength <= bytes.size(); p += vx::kMeterFrameLength) {
        // No search for a new start here: once in step, one bad frame is a failure, and `frames`
        // keeps those before it.
        if (!good(p)) return false;
        frames.push_back({bytes[p + 1], bytes[p + 2], bytes[p + 3]});
    }
    // Also reached when no good frame was found at all; `frames` then stays empty and the caller
    // can go on reading.
    return true;
}

// Splits on the status type alone, so every other type counts as a reading. The order of arrival
// is kept.
std::vector<Frame> ofType(const std::vector<Frame>& frames, bool status) {
    std::vector<Frame> out;
    for (const auto& f : frames)
        if ((f.type == vx::FRAME_STATUS) == status) out.push_back(f);
    return out;
}

struct Received {
    std::vector<Frame> frames;
    bool framed = true;  // false: the bytes broke the framing
};

// The meter's frames read through the port until `enough` holds of them, the
// framing breaks, or the time is up.
Received readUntil(vx::PosixSerialPort& port, const std::function<bool(const std::vector<Frame>&)>& enough,
                   int ms = 5000) {
    std::vector<uint8_t> bytes;
    Received r;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const auto got = readWaiting(port);
        bytes.insert(bytes.end(), got.begin(), got.end());
        // All bytes since the start are parsed again on each pass, which completes a frame split
        // between two reads. toFrames appends, so without the clear earlier frames would be
        // counted twice.
        r.frames.clear();
        r.framed = toFrames(bytes, r.frames);
        // Running out of time returns the same way as success, so callers check the frames again
        // afterwards.
        if (!r.framed || enough(r.frames) || waited.elapsed() > ms) return r;
        QTest::qWait(20);
    }
}

}  // namespace

class SerialLinkTest : public QObject {
    Q_OBJECT

private slots:
    void framesArriveWholeWithGoodCheckBytes() {
        SimulatedMeter meter;
        QVERIFY(meter.start({"--counter"}));
        vx::PosixSerialPort port;
        QCOMPARE(openMeter(port, meter.link), 0);
        const Received r = readUntil(port, [](const std::vector<Frame>& frames) {
            return ofType(frames, false).size() >= 8 && ofType(frames, true).size() >= 2;
        });
        QVERIFY(r.framed);
        auto readings = ofType(r.frames, false), statuses = ofType(r.frames, true);
        QVERIFY2(readings.size() >= 8, qPrintable(QString::number(readings.size())));
        QVERIFY(statuses.size() >= 2);
        for (const auto& s : statuses) QCOMPARE(s.d1, vx::STATUS_POWER);
        // With --counter each reading is one more than the last, so a lost or repeated frame
        // shows: 41 followed by 43 fails.
        for (size_t i = 1; i < readings.size(); ++i)
            QCOMPARE(readings[i].reading(), readings[i - 1].reading() + 1);
    }

    void bytesFromBeforeOpeningAreDiscarded() {
        SimulatedMeter meter;
        QVERIFY(meter.start({"--counter"}));
        // Time for some fifteen readings to wait in the terminal; ten leave room
        // for a slow start.
        QTest::qWait(1500);
        vx::PosixSerialPort port;
        QCOMPARE(openMeter(port, meter.link), 0);
        // One reading is enough, since the counter tells its age: a first reading of 2 would have
        // been sent long before the port was opened.
        const Received r =
            readUntil(port, [](const std::vector<Frame>& frames) { return !ofType(frames, false).empty(); });
        QVERIFY(r.framed);
        auto readings = ofType(r.frames, false);
        QVERIFY(!readings.empty());
        QVERIFY2(readings.front().reading() >= 10, qPrintable(QString::number(readings.front().reading())));
    }

    void commandIsLoggedAndActedOn() {
        SimulatedMeter meter;
        QVERIFY(meter.start({"--counter"}));
        vx::PosixSerialPort port;
        QCOMPARE(openMeter(port, meter.link), 0);
        const uint8_t hold[] = {0x02, vx::CMD_HOLD, 0x3B};
        QCOMPARE(port.write(hold, 3), 3);
        QCOMPARE(port.drain(1000), 0);
        // The command reaches the simulator's log some time after the drain, so the log is read
        // again until the line is there.
        QTRY_VERIFY_WITH_TIMEOUT(meter.commandLog().contains(" 02 C2 3B  HOLD\n"), 2000);

        // The frames from the first status that shows the hold on.
        auto held = [](const std::vector<Frame>& frames) {
            // Frames sent before the hold took effect still carry rising readings, so they must be
            // left out of the comparison.
            auto first = std::find_if(frames.begin(), frames.end(), [](const Frame& f) {
                return f.type == vx::FRAME_STATUS && (f.d1 & vx::STATUS_HOLD);
            });
            // With no such status `first` equals the end and the result is empty, which keeps
            // readUntil waiting.
            return std::vector<Frame>(first, frames.end());
        };
        const Received r = readUntil(port, [&](const std::vector<Frame>& frames) {
            const auto h = held(frames);
            return ofType(h, true).size() >= 2 && ofType(h, false).size() >= 2;
        });
        QVERIFY(r.framed);
        auto statuses = ofType(held(r.frames), true), readings = ofType(held(r.frames), false);
        QVERIFY(statuses.size() >= 2 && readings.size() >= 2);
        for (const auto& s : statuses) QCOMPARE(s.d1, vx::STATUS_POWER | vx::STATUS_HOLD);
        // The counter would raise each reading, so equal ones show that the hold really acts and
        // is not just reported in the status.
        for (const auto& reading : readings) QCOMPARE(reading.reading(), readings.front().reading());
    }

    void lostMeterFailsTheFirstCallAfterIt_data() {
        QTest::addColumn<bool>("vanishes");
        QTest::newRow("vanishes like a pulled cable") << true;
        QTest::newRow("is stopped") << false;
    }

    void lostMeterFailsTheFirstCallAfterIt() {
        QFETCH(bool, vanishes);
        SimulatedMeter meter;
        QVERIFY(meter.start(vanishes ? QStringList{"--vanish-at", "0.8"} : QStringList{}));
        vx::PosixSerialPort port;
        QCOMPARE(openMeter(port, meter.link), 0);
        // Bytes must have arrived first, so that the failure below comes from losing a working
        // link.
        QTRY_VERIFY_WITH_TIMEOUT(port.bytesWaiting() > 0, 5000);
        if (!vanishes) meter.process.terminate();
        QVERIFY(meter.waitForEnd(3000));
        // exists() follows a symbolic link, so this holds once the path leads to no device.
        QVERIFY(!QFileInfo::exists(meter.link));

        // A lost meter must give -1, since 0 would look like a meter that is merely silent.
        QCOMPARE(port.bytesWaiting(), -1);
        uint8_t byte = 0;
        QCOMPARE(port.read(&byte, 1), -1);
        QVERIFY(!port.errorText().empty());
        port.close();
    }

    void simulatorRefusesABadStart_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("bad option") << QStringList{"--mode", "dc3"} << 2
                                    << "--mode: expected dc1, dc10 or ac, got 'dc3'";
        QTest::newRow("link path taken") << QStringList{} << 1 << "taken exists and is not a symbolic link";
    }

    void simulatorRefusesABadStart() {
        QFETCH(QStringList, options);
        QFETCH(int, status);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // An ordinary file sits where the link should go, in both rows.
        QString taken = dir.filePath("taken");
        QFile file(taken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QProcess sim;
        sim.start(VX_SIM_PATH, QStringList{"--link", taken} + options);
        QVERIFY(sim.waitForFinished(5000));
        QCOMPARE(sim.exitCode(), status);
        QVERIFY2(sim.readAllStandardError().contains(message.toUtf8()), qPrintable(message));
        // The refusal must leave the file already there in place.
        QVERIFY(QFileInfo(taken).isFile());
    }

    void missingDevicesFailWithTheirReason() {
        vx::PosixSerialPort port;
        QCOMPARE(port.bytesWaiting(), -1);
        QCOMPARE(port.errorText(), std::string("the port is not open"));
        QCOMPARE(port.open("/nonexistent/ttyVX"), -1);
        // rfind from position 0 tests for a prefix; the reason after the device's name is not
        // compared.
        QVERIFY2(port.errorText().rfind("/nonexistent/ttyVX: ", 0) == 0, port.errorText().c_str());
    }
};

// Gives the tests an event loop without a display, which qWait and QProcess rely on.
QTEST_GUILESS_MAIN(SerialLinkTest)
#include "serial_link_test.moc"
