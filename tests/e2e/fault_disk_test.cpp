// A data file that cannot be written, end to end on the real backends: the
// "File error" popup, no partial file, and the program goes on.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tests/e2e/fault_rig.h"

namespace vx::e2e {
namespace {

constexpr long kPage = 4096;

// A tmpfs of its own, filled by one file up to its last page.
class FullDisk {
public:
    ~FullDisk() {
        if (mounted_) umount2(path_.c_str(), MNT_DETACH);
    }
    // False with the reason when this machine does not let the test mount it.
    bool mount(const QString& at, QString& why) {
        path_ = at.toStdString();
        if (::mount("vx350-full-disk", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=64k") != 0) {
            why = QString("cannot mount a small tmpfs, which needs root: ") + std::strerror(errno);
            return false;
        }
        mounted_ = true;
        return true;
    }
    bool fillUpToLastPage() {
        filler_ = path_ + "/filler";
        const int fd = ::open(filler_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) return false;
        const std::string page(kPage, 'x');
        while (::write(fd, page.data(), page.size()) > 0) {
        }
        struct stat info {};
        const bool filled = errno == ENOSPC && fstat(fd, &info) == 0 && ftruncate(fd, info.st_size / kPage * kPage - kPage) == 0;
        ::close(fd);
        return filled;
    }
    long freeBytes() const {
        struct statvfs info {};
        return statvfs(path_.c_str(), &info) == 0 ? static_cast<long>(info.f_bavail * info.f_frsize) : -1;
    }
    void empty() { ::unlink(filler_.c_str()); }

private:
    std::string path_, filler_;
    bool mounted_ = false;
};

}  // namespace

class FaultDiskTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // What is wrong after the failed write, if anything: a notice when the
    // journal could not be written and the run went on, then one for the
    // data file (added to the first while that still shows), each naming its
    // file and the system's reason, the second also what the journal kept;
    // the File Name box is to name no file, and the window is to be back to
    // its idle look with the tick running, so that the program goes on.
    static QString reportFault(LiveMonitor& monitor, const QString& fileName, const QString& reason,
                               const QString& kept) {
        // Notices: they show while the program goes on.
        const auto both = [&] { return monitor.popups.join("\n").contains("The data file "); };
        monitor.waitFor(both, 3000);
        const QString all = monitor.popups.join("\n");
        const int dataFileAt = all.indexOf("The data file ");
        const QStringList popups = {all.left(dataFileAt), "File error|" + all.mid(dataFileAt)};
        const QString journal = fileName + ".journal cannot be written.\n";
        if (popups.size() != 2 || !popups[0].startsWith("File error|The journal ") || !popups[0].contains(journal) ||
            !popups[0].contains(reason) || !popups[0].contains("The recording goes on") ||
            !popups[1].startsWith("File error|The data file ") || !popups[1].contains(fileName) ||
            !popups[1].contains(reason) || (kept.isEmpty() ? popups[1].contains("kept") : !popups[1].contains(kept)))
            return "popups: " + popups.join(" / ");
        if (!monitor.text(DISPLAY_FILE_NAME).trimmed().isEmpty()) return "file name box " + monitor.text(DISPLAY_FILE_NAME);
        if (monitor.text(CAPTION_RECORD_ACTION) != "START") return "record caption " + monitor.text(CAPTION_RECORD_ACTION);
        if (!monitor.ui.timerActive() || !monitor.enabled(SW_RECORD)) return "the window does not go on";
        return {};
    }

private slots:
    void dataDirectoryThatCannotBeMade() {
        SimMeter meter(subfolder(dir, "blocked"));
        QVERIFY(meter.start({"--value", "123.4"}));
        const QString home = subfolder(dir, "blocked/home");
        const QString data = home + "/VX-350lab";
        QFile plain(data);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("not a folder\n");
        plain.close();

        LiveMonitor monitor(data);
        QVERIFY(monitor.start(meter.link()));
        QVERIFY(meter_ready(monitor));
        // REC starts no run into a folder that cannot take a file, and says which and why.
        monitor.click(SW_RECORD);
        QVERIFY(monitor.waitFor([&] { return !monitor.popups.isEmpty(); }, 3000));
        QCOMPARE(monitor.popups, QStringList{"Data folder not usable|No recording was started: the data folder " +
                                             data + " cannot take a file.\nNot a directory\nMake it a folder you "
                                             "may write in, or free space on its disk, and press REC again."});
        QCOMPARE(monitor.text(CAPTION_RECORD_ACTION), "START");
        QVERIFY(!monitor.session->recording());
        QCOMPARE(folder_entries(home), QStringList{"VX-350lab"});
        QVERIFY(plain.open(QIODevice::ReadOnly));
        QCOMPARE(plain.readAll(), QByteArray("not a folder\n"));
        plain.close();
        // With a folder there, a run starts as ever.
        QVERIFY(plain.remove());
        monitor.click(SW_RECORD);
        QCOMPARE(monitor.text(CAPTION_RECORD_ACTION), "STOP");
        QCOMPARE(monitor.popups.size(), 1);
    }

    void fullDisk() {
        FullDisk disk;
        QString why;
        if (!disk.mount(subfolder(dir, "full/disk"), why)) QSKIP(qPrintable("no full disk to test with: " + why));
        const QString data = subfolder(dir, "full/disk/VX-350lab");
        QVERIFY(disk.fillUpToLastPage());
        QVERIFY2(disk.freeBytes() > 0 && disk.freeBytes() <= kPage, qPrintable(QString::number(disk.freeBytes())));
        SimMeter meter(subfolder(dir, "full/meter"));
        QVERIFY(meter.start({"--value", "123.4"}));
        auto first = std::make_unique<LiveMonitor>(data);
        LiveMonitor& monitor = *first;
        QVERIFY(monitor.start(meter.link()));
        QVERIFY(meter_ready(monitor));

        // A trigger-only run of 250 captures: a file larger than the room left.
        monitor.click(CHECK_TRIG_ONLY);
        monitor.click(SW_RECORD);
        for (int i = 0; i < 250; ++i) monitor.key(Qt::Key_F9);
        QCOMPARE(monitor.text(DISPLAY_DATA_COUNT), "250");
        const QString fileName = monitor.text(DISPLAY_FILE_NAME);
        QVERIFY(monitor.stopRecording());

        const QString journal = fileName + ".journal";
        const QString fault = reportFault(monitor, fileName, "No space left on device",
                                          " of its 250 samples are kept in the journal " + data + "/" + journal);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(folder_entries(data), QStringList{journal});
        const QString notices = monitor.popups.join("\n");
        const int kept = notices.section("The first ", 1).section(' ', 0, 0).toInt();
        QVERIFY2(kept > 0 && kept < 250, qPrintable(notices));
        const qsizetype noticesSeen = monitor.popups.size();
        // With room again, the next run's file is written whole.
        disk.empty();
        monitor.click(SW_RECORD);
        monitor.key(Qt::Key_F9);
        QVERIFY(monitor.stopRecording());
        const QList<DataFile> files = data_files(data);
        QCOMPARE(files.size(), 1);
        QVERIFY(files[0].complete());
        QCOMPARE(monitor.popups.size(), noticesSeen);
        first.reset();

        // The next start saves what the journal kept, as the run would have
        // named it: after the second run's file when that one took the name.
        const QString name = files[0].name == fileName ? fileName.chopped(4) + "_2.csv" : fileName;
        LiveMonitor next(data);
        QVERIFY(next.start(meter.link()));
        QCOMPARE(next.popups, QStringList{"Recordings recovered|A recording that did not end was saved from its "
                                          "journal in " + data + ":\n" + name + ": " + QString::number(kept) +
                                          " samples"});
        QCOMPARE(folder_entries(data).size(), 2);
        const QList<DataFile> after = data_files(data);
        const DataFile recovered = after[0].name == name ? after[0] : after[1];
        QCOMPARE(recovered.name, name);
        QVERIFY(recovered.complete());
        QCOMPARE(recovered.dataCount(), kept);
        QCOMPARE(recovered.field(2), QStringList(kept, "123.4"));
        QCOMPARE(recovered.field(4), QStringList(kept, "T"));
    }
};

}  // namespace vx::e2e

QTEST_MAIN(vx::e2e::FaultDiskTest)
#include "fault_disk_test.moc"
