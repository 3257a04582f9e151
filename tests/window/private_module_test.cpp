// The program's private modules as its loader finds them: the one the
// program links, and the clear reason when a module is missing, broken or
// lacks its entry.
#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <string>

#include "desktop/chart_windows.h"
#include "desktop/private_module.h"

namespace vx {

class PrivateModuleTest : public QObject {
    Q_OBJECT

private slots:
    void theChartsModuleHandsOutEveryMaker() {
        std::string error;
        // The symbol comes back as a bare address, so the cast alone states its signature; it has
        // to match the module's entry, as no compiler checks it.
        auto* entry = reinterpret_cast<const ChartWindowMakers* (*)()>(
            private_module_symbol(kChartsModule, kChartsEntry, error));
        QVERIFY2(entry, error.c_str());
        const ChartWindowMakers* make = entry();
        QVERIFY(make && make->trend && make->captures && make->dataFile);
    }

    void aModuleThatCannotServeSaysWhy_data() {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QByteArray>("bytes");  // of a file beside the program; none when empty
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("reason");
        QTest::newRow("nowhere") << "libvx350-nowhere.so" << QByteArray() << "vx_entry"
                                 << "libvx350-nowhere.so is neither beside the program nor in " +
                                        QCoreApplication::applicationDirPath() + "/../lib/";
        // Only the module's name is expected here, leaving the wording of the load error open.
        QTest::newRow("no shared object") << "libvx350-broken.so" << QByteArray("not a library\n") << "vx_entry"
                                          << "libvx350-broken.so";
        // Uses the real module, so bytes must stay empty: with content, the test would overwrite
        // and then delete the module if it lies beside the program.
        QTest::newRow("without the entry") << kChartsModule << QByteArray() << "vx_no_such_entry"
                                           << QString(kChartsModule) + " has no vx_no_such_entry";
    }

    void aModuleThatCannotServeSaysWhy() {
        QFETCH(QString, module);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, symbol);
        QFETCH(QString, reason);
        QFile beside(QCoreApplication::applicationDirPath() + "/" + module);
        if (!bytes.isEmpty()) {
            QVERIFY(beside.open(QIODevice::WriteOnly));
            beside.write(bytes);
            beside.close();
        }
        std::string error;
        void* address = private_module_symbol(module.toUtf8().constData(), symbol.toUtf8().constData(), error);
        // Removed before the checks, since a failed QVERIFY returns at once and would leave the
        // broken file beside the program.
        if (!bytes.isEmpty()) beside.remove();
        QVERIFY(!address);
        QVERIFY2(QString::fromStdString(error).contains(reason), error.c_str());
    }
};

}  // namespace vx

// Runs the private slots, each _data slot feeding the test of the same name; the .moc include
// below is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(vx::PrivateModuleTest)
#include "private_module_test.moc"
