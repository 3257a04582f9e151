// What the meter's bytes can do to the monitor, end to end on the termios
// port: a frame split across two reads, bytes that never make a frame, and
// a flood while a popup holds the tick.
#include <pty.h>
#include <unistd.h>

#include <algorithm>

#include <QFile>

#include "tests/e2e/live_monitor.h"

namespace vx::e2e {
namespace {

long resident_kib() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// A meter played by the test on the far end of a pseudo-terminal.
class HandPlayedMeter {
public:
    HandPlayedMeter() { openpty(&master_, &slave_, name_, nullptr, nullptr); }
    ~HandPlayedMeter() {
        ::close(master_);
        ::close(slave_);
    }
    QString device() const { return QString::fromLocal8Bit(name_); }
    void send(const std::vector<uint8_t>& bytes) {
        QVERIFY(::write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
    }

private:
    int master_ = -1, slave_ = -1;
    char name_[128] = {};
};


}  // namespace

class InputBoundsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void frameSplitAcrossTwoReadsIsTaken() {
        HandPlayedMeter meter;
        LiveMonitor monitor(dir.filePath("split"));
        QVERIFY(monitor.start(meter.device()));
        meter.send(test::statusFrame(STATUS_POWER));
        QVERIFY(monitor.waitFor([&] { return monitor.enabled(SW_RECORD); }));

        const auto frame = test::readingFrame(1234);
        meter.send({frame.begin(), frame.begin() + 3});
        const int ticks = monitor.watch.ticks();
        // Two ticks later a read tick has taken the first three bytes.
        QVERIFY(monitor.waitFor([&] { return monitor.watch.ticks() >= ticks + 2; }));
        QCOMPARE(monitor.session->link().carried, 3);
        meter.send({frame.begin() + 3, frame.end()});
        QVERIFY(monitor.waitFor([&] { return monitor.text(DISPLAY_READING) == "123.4"; }));
        QCOMPARE(monitor.session->link().carried, 0);
    }

    // A wrong device or a wrong rate: bytes that never make a frame end the
    // link like silence, and a running recording is saved first.
    void garbageOnlyLinkEndsWithTheRunSaved() {
        QVERIFY(QDir().mkpath(dir.filePath("garbage")));
        SimMeter meter(dir.filePath("garbage"));
        QVERIFY(meter.start({"--counter", "--garbage", "500@2"}));
        LiveMonitor monitor(dir.filePath("garbage/data"));
        QVERIFY(monitor.start(meter.link()));
        QVERIFY(monitor.waitFor([&] { return monitor.enabled(SW_RECORD); }));
        monitor.click(SW_RECORD);
        QVERIFY(monitor.waitFor([&] { return !monitor.popups.isEmpty(); }, 6000));
        QCOMPARE(monitor.popups, QStringList{kConnectError + "\nThe link to the meter was lost: no valid frame.\n" +
                                             kRecordingWaits + "\n" + kPortTriedAgain});
        QCOMPARE(QString::fromStdString(monitor.session->linkLoss()), QString("no valid frame"));
        QCOMPARE(monitor.dataFiles().size(), 1);
        const QStringList lines = monitor.fileLines(monitor.dataFiles().first());
        QVERIFY(lines.size() > 14);
        QVERIFY(lines[6].startsWith("Data Counts:,"));
    }

    // The kernel's input queue holds what comes while no tick runs, and
    // nothing else does: memory stays flat under a flood. The popup stays
    // open until the queue has been full for a second, or memory has grown,
    // or half a minute has passed.
    void floodWhileConnectErrorIsOpenKeepsMemoryFlat() {
        constexpr long kGrowthKib = 5 * 1024;
        constexpr int kFullSamples = 4;  // of 250 ms each
        QVERIFY(QDir().mkpath(dir.filePath("flood")));
        SimMeter meter(dir.filePath("flood"));
        QVERIFY(meter.start({"--garbage", "2000000@2"}));
        LiveMonitor monitor(dir.filePath("flood/data"));
        QVERIFY(monitor.start(meter.link()));
        QVERIFY(monitor.waitFor([&] { return monitor.enabled(SW_RECORD); }));
        const long before = resident_kib();
        long highest = before;
        QList<int> waiting;  // the bytes in the queue, every 250 ms with the popup open
        QElapsedTimer held;
        QTimer sample;
        QObject::connect(&sample, &QTimer::timeout, [&] {
            highest = std::max(highest, resident_kib());
            if (!test::shown_message_box()) return;
            if (waiting.isEmpty()) held.start();
            waiting << monitor.port.bytesWaiting();
        });
        sample.start(250);
        const auto queueFull = [&] {
            return waiting.size() >= kFullSamples && waiting.last() > 0 &&
                   std::all_of(waiting.end() - kFullSamples, waiting.end(), [&](int n) { return n == waiting.last(); });
        };
        const auto longEnough = [&] { return held.isValid() && held.elapsed() >= 30000; };
        monitor.holdPopup = [&] { return !queueFull() && highest - before < kGrowthKib && !longEnough(); };
        QVERIFY(monitor.waitFor([&] { return !monitor.popups.isEmpty(); }, 60000));
        qInfo("resident: %ld KiB before the flood, %ld KiB at most with the popup open %.1f s and %d bytes queued",
              before, highest, held.elapsed() / 1000.0, waiting.value(waiting.size() - 1));
        QCOMPARE(monitor.popups,
                 QStringList{kConnectError + "\nThe link to the meter was lost: no valid frame.\n" + kPortTriedAgain});
        QVERIFY2(highest - before < kGrowthKib, qPrintable(QString::number(highest - before) + " KiB more"));
    }
};

}  // namespace vx::e2e

QTEST_MAIN(vx::e2e::InputBoundsTest)
#include "input_bounds_test.moc"
