// What `cmake --install` puts in place: the two programs with their manual
// pages, the window's images, its own icon among them, where it looks for
// them from bin/, the window's modules where it loads them from, a desktop
// entry whose program and icon exist, and the udev rule for the meter's bridge.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "desktop/image_files.h"
#include "desktop/monitor_settings.h"
#include "window/images.h"
#include "window/window_table.h"

namespace vx {
namespace {

// The installed data folder as the program sees it from its own folder.
constexpr const char* kImagesFromBin = "/../share/vx350-monitor/icon";

// Names come from two sources: the window table's entries that have an image, and those listed by
// hand here. An image the window takes from neither has to be added to the list, or no test looks
// for it.
QStringList images_the_window_shows() {
    QStringList names;
    for (const auto& d : window_table())
        if (d.image) names << d.image;
    for (const char* name : {img::kPowerOn, img::kPowerOff, img::kTrigger, img::kTriggerLit, img::kRecordRunning,
                             img::kRecordIdle, img::kLimitsInOrder, img::kLimitsCrossed})
        names << name;
    names.removeDuplicates();
    return names;
}

}  // namespace

// One real install into a temporary folder feeds all the tests: initTestCase fills prefix once,
// and the others look into that tree through at(). The started program gets a home of its own, so
// its settings stay out of the tree.
class InstalledTreeTest : public QObject {
    Q_OBJECT
    QTemporaryDir prefix;

    // The path must be relative to the prefix: QTemporaryDir::filePath gives an empty string for
    // an absolute one.
    QString at(const QString& path) const { return prefix.filePath(path); }

private slots:
    // A failure here makes Qt Test skip the other tests, which would have no tree to look at.
    void initTestCase() {
        QVERIFY(prefix.isValid());
        const QString cmake = QStandardPaths::findExecutable("cmake");
        QVERIFY2(!cmake.isEmpty(), "cmake is not on PATH");
        QProcess install;
        // With stderr merged into stdout, the readAll() below reports cmake's errors too.
        install.setProcessChannelMode(QProcess::MergedChannels);
        // The build folder is taken to be the one that holds the built monitor, so VX_MONITOR_PATH
        // must point straight into it. The prefix given here replaces the configured one.
        install.start(cmake, {"--install", QFileInfo(VX_MONITOR_PATH).absolutePath(), "--prefix", prefix.path()});
        QVERIFY(install.waitForFinished(60000));
        QVERIFY2(install.exitCode() == 0, install.readAll().constData());
    }

    void programsAreInBinWithTheirManPages_data() {
        QTest::addColumn<QString>("program");
        QTest::newRow("the window") << "vx350-monitor";
        QTest::newRow("the recorder") << "vx350-record";
        QTest::newRow("the simulated meter") << "vx350-sim";
        QTest::newRow("the collector") << "vx350-collect";
    }

    void programsAreInBinWithTheirManPages() {
        QFETCH(QString, program);
        const QFileInfo installed(at("bin/" + program));
        QVERIFY(installed.isFile());
        QVERIFY(installed.isExecutable());
        // The manual page is looked for compressed and under the program's own name: vx350-sim
        // needs share/man/man1/vx350-sim.1.gz.
        QVERIFY(QFileInfo(at("share/man/man1/" + program + ".1.gz")).isFile());
    }

    void everyImageOfTheWindowReadsFromTheInstalledFolder() {
        // The installed folder is the sole one searched, reached from bin/ by the same relative
        // path the program uses.
        const QStringList folders{at("bin") + kImagesFromBin};
        for (const QString& name : images_the_window_shows()) {
            const QString file = find_image(name, folders);
            QVERIFY2(!file.isEmpty(), qPrintable(name + " is not installed"));
            // Reading decodes the pixels, so a truncated or empty file fails here although it was
            // found.
            QVERIFY2(!QImageReader(file).read().isNull(), qPrintable(file + " is no readable image"));
        }
    }

    // Icons found by the program's search are matched with the size folders of the hicolor theme
    // by count, so a size added to one place alone fails. The width comes from the decoded image:
    // one 48 pixels wide must be named vx350-monitor-48.png.
    void programIconReadsFromTheInstalledFolderInEverySize() {
        const QStringList icons = find_program_icons({at("bin") + kImagesFromBin});
        const QStringList sizes = QDir(at("share/icons/hicolor")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(icons.size(), sizes.size());
        for (const QString& file : icons) {
            const QImage image(file);
            QVERIFY2(!image.isNull(), qPrintable(file));
            QCOMPARE(QFileInfo(file).fileName(), QString("vx350-monitor-%1.png").arg(image.width()));
        }
    }

    // The trend, the captures and publishing are modules of the program's own,
    // loaded from the installed lib/ folder at their first use: the installed
    // program reopens the windows it left open, publishes, and keeps them to its end.
    void theInstalledProgramLoadsItsModulesFromItsLibFolder() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString config = home.filePath("config");
        // Set just around the call, so that the path is worked out for the same config folder the
        // started program is given below. The settings written here are then the ones it reads.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        const QString settings = monitor_settings_path();
        qunsetenv("XDG_CONFIG_HOME");
        MonitorSettings left;
        left.trendOpen = left.capturesOpen = true;
        // Port 1: nothing listens there; the messages wait in the outbox.
        left.publishing.url = "mqtt://127.0.0.1:1";
        left.publishing.broker = BrokerAddress{false, "127.0.0.1", 1};
        // The home is new and empty, so the settings' folder has to be made before the file can be
        // written.
        QVERIFY(QDir().mkpath(QFileInfo(settings).absolutePath()));
        QVERIFY(write_monitor_settings(settings, left));

        QProcess program;
        // The rest of the system's environment is kept; the home, temporary and config folders are
        // redirected, and VX350_PORT is removed so that a value from the caller's shell does not
        // reach the program.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home.path());
        environment.insert("TMPDIR", home.path());
        environment.insert("XDG_CONFIG_HOME", config);
        environment.remove("VX350_PORT");
        program.setProcessEnvironment(environment);
        // The offscreen platform lets the windows open on a machine without a display.
        program.start(at("bin/vx350-monitor"), {"--demo", "-platform", "offscreen"});
        QVERIFY(program.waitForStarted());
        // The kernel lists here the files mapped into the process. The path needs the process id,
        // hence the wait for the start first.
        QFile maps(QString("/proc/%1/maps").arg(program.processId()));
        // Matches the path at the end of a maps line. One folder level or more may follow lib/, as
        // in lib/x86_64-linux-gnu/libvx350-charts.so, which captures "charts". The same module
        // loaded from outside the prefix does not match.
        const QRegularExpression installed(" " + QRegularExpression::escape(at("lib/")) +
                                           "(.+/)?libvx350-(charts|publishing)\\.so$", QRegularExpression::MultilineOption);
        // Each call opens the file anew to see the mappings of that moment. A library is usually
        // mapped in several pieces, so the names go into a set: size 2 means both charts and
        // publishing are there, however many lines name them.
        const auto loaded = [&] {
            if (!maps.open(QIODevice::ReadOnly)) return false;
            QSet<QString> modules;
            for (const auto& match : installed.globalMatch(QString::fromLocal8Bit(maps.readAll())))
                modules << match.captured(2);
            maps.close();
            return modules.size() == 2;
        };
        QTRY_VERIFY_WITH_TIMEOUT(loaded(), 30000);
        // This sends SIGTERM. The program has to catch it and leave with code 0; being killed by
        // the signal would count as a crash exit below.
        program.terminate();
        QVERIFY(program.waitForFinished(30000));
        const QByteArray said = program.readAllStandardError();
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0, said.constData());
        QString problem;
        // Read after the program has ended, so closing its windows on the way out must not have
        // been saved as the user closing them.
        const MonitorSettings kept = read_monitor_settings(settings, problem);
        QVERIFY2(kept.trendOpen && kept.capturesOpen, said.constData());
        // The broker's port refuses connections, so the check is on what the program said, not on
        // a message delivered.
        QVERIFY2(!said.contains("nothing is published"), said.constData());
    }

    void desktopEntryStartsTheProgramWithItsIcon_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("exec");
        QTest::newRow("the monitor") << "vx350-monitor.desktop" << "VX-350lab Monitor" << "vx350-monitor";
        QTest::newRow("its demo") << "vx350-monitor-demo.desktop" << "VX-350lab monitor (demo)"
                                  << "vx350-monitor --demo";
    }

    void desktopEntryStartsTheProgramWithItsIcon() {
        QFETCH(QString, file);
        QFETCH(QString, name);
        QFETCH(QString, exec);
        // A desktop entry has the layout of an INI file, so QSettings can read it with the section
        // as its group.
        QSettings entry(at("share/applications/" + file), QSettings::IniFormat);
        entry.beginGroup("Desktop Entry");
        QCOMPARE(entry.value("Type").toString(), QString("Application"));
        QCOMPARE(entry.value("Name").toString(), name);
        QCOMPARE(entry.value("Exec").toString(), exec);
        // The first word is the program: "vx350-monitor --demo" gives "vx350-monitor", the file
        // that must be in bin/.
        const QString program = exec.section(' ', 0, 0);
        QVERIFY2(QFileInfo(at("bin/" + program)).isExecutable(), qPrintable("Exec names " + program));
        // Only words for what the program does: it shows no other unit than mT.
        QVERIFY(!entry.value("Keywords").toString().contains("gauss"));

        const QString icon = entry.value("Icon").toString();
        const QDir hicolor(at("share/icons/hicolor"));
        const QStringList sizes = hicolor.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // 48x48 is the size every icon theme falls back on.
        QVERIFY(sizes.contains("48x48"));
        // The folder's name is the expected size: the icon in 48x48/apps must measure 48 by 48. A
        // folder without the icon fails as well, since the theme's folders here hold this install
        // alone.
        for (const QString& size : sizes) {
            const QImage image(hicolor.filePath(size + "/apps/" + icon + ".png"));
            QVERIFY2(!image.isNull(), qPrintable(size + ": no " + icon + ".png"));
            QCOMPARE(QString("%1x%2").arg(image.width()).arg(image.height()), size);
        }
    }

    void udevRuleGivesTheSeatTheBridge() {
        // Exactly one rules file is expected, and its name decides when udev reads it. The
        // comparison below is by characters, as udev sorts: "70-x.rules" comes before "73", while
        // "73-x.rules" does not.
        const QStringList rules = QDir(at("lib/udev/rules.d")).entryList({"*.rules"}, QDir::Files);
        QCOMPARE(rules.size(), 1);
        // uaccess takes effect only in rules read before 73-seat-late.rules.
        QVERIFY2(rules.first() < "73", qPrintable(rules.first()));
        QFile file(at("lib/udev/rules.d/" + rules.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // Multiline anchors make one whole line match, so the tag must stand in the same rule as
        // the conditions; other lines in the file are free.
        const QRegularExpression rule(
            R"(^SUBSYSTEM=="tty", ATTRS\{idVendor\}=="10c4", ATTRS\{idProduct\}=="ea60", TAG\+="uaccess"$)",
            QRegularExpression::MultilineOption);
        QVERIFY2(rule.match(text).hasMatch(), qPrintable(text));
    }
};

}  // namespace vx

// No GUI application is needed: QImage decodes files without one, and the monitor runs as a
// process of its own.
QTEST_GUILESS_MAIN(vx::InstalledTreeTest)
#include "installed_tree_test.moc"
