// A data folder that cannot take a file, end to end on the real backends: no
// run into it, the window's save dialog at the stop, the journal's catch-up
// once the disk has room again.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <signal.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>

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
    // Every byte taken: not even one more record fits.
    bool fillUp() {
        if (!fillUpToLastPage()) return false;
        const int fd = ::open((path_ + "/last-page").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        while (fd >= 0 && ::write(fd, "x", 1) == 1) {
        }
        const bool full = errno == ENOSPC;
        if (fd >= 0) ::close(fd);
        return full;
    }
    long freeBytes() const {
        struct statvfs info {};
        return statvfs(path_.c_str(), &info) == 0 ? static_cast<long>(info.f_bavail * info.f_frsize) : -1;
    }
    void empty() {
        ::unlink(filler_.c_str());
        ::unlink((path_ + "/last-page").c_str());
    }

private:
    std::string path_, filler_;
    bool mounted_ = false;
};

}  // namespace

class FaultDiskTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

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

    // The disk fills during a run: at the stop the window asks where to save
    // the samples, in a folder that can take them; a cancel asks again, and
    // the chosen file holds every sample.
    void fullDiskDuringARunAsksWhereToSave() {
        FullDisk disk;
        QString why;
        if (!disk.mount(subfolder(dir, "full/disk"), why)) QSKIP(qPrintable("no full disk to test with: " + why));
        const QString data = subfolder(dir, "full/disk/VX-350lab");
        SimMeter meter(subfolder(dir, "full/meter"));
        QVERIFY(meter.start({"--value", "123.4"}));
        LiveMonitor monitor(data);
        QVERIFY(monitor.start(meter.link()));
        QVERIFY(meter_ready(monitor));

        // A trigger-only run of 250 captures: the disk fills after the first 20.
        monitor.click(CHECK_TRIG_ONLY);
        monitor.click(SW_RECORD);
        for (int i = 0; i < 20; ++i) monitor.key(Qt::Key_F9);
        QVERIFY(disk.fillUpToLastPage());
        for (int i = 0; i < 230; ++i) monitor.key(Qt::Key_F9);
        QCOMPARE(monitor.text(DISPLAY_DATA_COUNT), "250");
        const QString fileName = monitor.text(DISPLAY_FILE_NAME);

        // The user cancels the first dialog, keeps the samples when asked, and
        // saves them in the second.
        const QString chosen = subfolder(dir, "full/chosen") + "/saved.csv";
        QStringList dialogFolders;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, &user, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                if (!dialog || !dialog->isVisible()) continue;
                dialogFolders << dialog->directory().absolutePath();
                if (dialogFolders.size() == 1) {
                    dialog->reject();
                } else {
                    // Typed as the user would: the whole path into the name field.
                    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
                    if (!name) return;
                    name->setText(chosen);
                    QMetaObject::invokeMethod(dialog, "accept");
                }
            }
        });
        user.start(20);
        QVERIFY(monitor.stopRecording());
        user.stop();

        QCOMPARE(dialogFolders, QStringList(2, QDir::homePath()));
        const QString all = monitor.popups.join("\n");
        QVERIFY2(all.contains("File error|The data file " + data + "/" + fileName + " could not be written."),
                 qPrintable(all));
        QVERIFY2(all.contains("Samples not saved|The 250 samples of " + fileName + " are not saved anywhere yet."),
                 qPrintable(all));
        const QList<DataFile> saved = data_files(QFileInfo(chosen).path());
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved[0].name, QString("saved.csv"));
        QVERIFY(saved[0].complete());
        QCOMPARE(saved[0].field(2), QStringList(250, "123.4"));
        QCOMPARE(saved[0].field(4), QStringList(250, "T"));
        QVERIFY2(!folder_entries(data).join(" ").contains(".journal"), qPrintable(folder_entries(data).join(" ")));
        QCOMPARE(monitor.text(CAPTION_RECORD_ACTION), "START");
        QVERIFY(monitor.ui.timerActive());
    }

    // A 0.1 s run on a disk without a free byte, from its first sample on:
    // no journal can be made. The disk has room again: within a second the
    // journal holds every sample from the first, so a kill loses none.
    // (A journal already begun only runs out at its next page; the unit tests
    // take that case on the in-memory files.)
    void fullDiskFreedThenKilledLosesNoSample() {
        FullDisk disk;
        QString why;
        if (!disk.mount(subfolder(dir, "freed/disk"), why)) QSKIP(qPrintable("no full disk to test with: " + why));
        const QString data = subfolder(dir, "freed/disk/VX-350lab");
        SimMeter meter(subfolder(dir, "freed/meter"));
        QVERIFY(meter.start({"--counter"}));
        QVERIFY(disk.fillUp());
        QProcess recorder;
        recorder.start(VX_RECORD_PATH, {"--port", meter.link(), "--dir", data, "--cycle", "0.1"});
        QVERIFY(recorder.waitForStarted());
        QByteArray said;
        QVERIFY(QTest::qWaitFor([&] { return (said += recorder.readAllStandardError()).contains("cannot be written"); },
                                30000));
        QTest::qWait(1000);  // the fault itself: some ten more readings that cannot go to a journal
        QVERIFY(QDir(data).entryList({"*.journal"}, QDir::Files).isEmpty());
        disk.empty();
        // Caught up and synced: more samples than the full disk saw.
        QVERIFY(QTest::qWaitFor([&] { return journal_records(data) >= 12; }, 30000));
        QCOMPARE(QDir(data).entryList({"*.journal"}, QDir::Files).size(), 1);
        ::kill(static_cast<pid_t>(recorder.processId()), SIGKILL);
        QVERIFY(recorder.waitForFinished(5000));
        meter.stop();

        // The next start saves every sample of the journal, in order, with no gap.
        QProcess next;
        next.start(VX_RECORD_PATH, {"--port", "/nonexistent/port", "--dir", data});
        QVERIFY(next.waitForFinished(10000));
        const QList<DataFile> files = data_files(data);
        QCOMPARE(files.size(), 1);
        QVERIFY(files[0].complete());
        const QStringList values = files[0].field(2);
        QVERIFY2(values.size() >= 12, qPrintable(QString::number(values.size())));
        for (int i = 1; i < values.size(); ++i)
            QVERIFY2(qRound(values[i].toDouble() * 10) == qRound(values[i - 1].toDouble() * 10) + 1,
                     qPrintable(QString("sample %1: %2 after %3").arg(i + 1).arg(values[i], values[i - 1])));
    }
};

}  // namespace vx::e2e

QTEST_MAIN(vx::e2e::FaultDiskTest)
#include "fault_disk_test.moc"
