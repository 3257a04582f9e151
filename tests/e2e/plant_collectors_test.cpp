// Collectors of a plant on a real broker and a real PostgreSQL server, both
// started by the test: two collectors of one share group, one of them killed
// while a station sends at 0.1 s, store every message once; a server restarted
// while collecting is waited out with one line and nothing lost; a wrong
// password or a missing database is one line and status 1 at start. The
// station is a test publisher that speaks the acknowledgement protocol
// (resending what no collector acknowledged), as a real station does.
#include <signal.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <map>

#include "tests/e2e/documented_queries.h"
#include "tests/e2e/fault_rig.h"
#include "tests/e2e/mqtt_broker.h"
#include "tests/e2e/postgres_server.h"
#include "tests/e2e/resending_station.h"

namespace vx::e2e {
namespace {

constexpr int kStartMs = 10000;
constexpr const char* kOutbox = "0a1b2c3d4e5f60718293";

class Collector {
public:
    // Started once the broker has taken its subscription to samples.
    bool start(const Broker& broker, const QStringList& arguments) {
        const QString subscription = arguments.contains("--share") ? "$share/" : " 1 vx350/+/sample";
        const int before = subscriptions(broker, subscription);
        proc_.start(VX_COLLECT_PATH, QStringList{"--broker", broker.url()} + arguments);
        return proc_.waitForStarted(kStartMs) &&
               QTest::qWaitFor([&] { return subscriptions(broker, subscription) > before || !running(); }, kStartMs) &&
               running();
    }
    bool running() const { return proc_.state() == QProcess::Running; }
    const QString& errors() {
        errors_ += QString::fromUtf8(proc_.readAllStandardError());
        return errors_;
    }
    int count(const QString& text) { return static_cast<int>(errors().count(text)); }
    // Ended as a service is stopped; its exit status, or -1 when it did not end by itself.
    int end() {
        if (running()) proc_.terminate();
        const bool done = proc_.waitForFinished(15000) && proc_.exitStatus() == QProcess::NormalExit;
        errors();
        return done ? proc_.exitCode() : -1;
    }
    void kill() {
        ::kill(static_cast<pid_t>(proc_.processId()), SIGKILL);
        proc_.waitForFinished(kStartMs);
    }

private:
    static int subscriptions(const Broker& broker, const QString& text) {
        QFile log(broker.folder() + "/broker.log");
        return log.open(QIODevice::ReadOnly) ? static_cast<int>(QString::fromUtf8(log.readAll()).count(text)) : 0;
    }

    QProcess proc_;
    QString errors_;
};

// Publishes at 0.1 s for `seconds`, doing each event after the message of its number, then waits for
// every acknowledgement.
bool send_for(ResendingStation& station, int seconds, const std::map<int, std::function<void()>>& events) {
    QElapsedTimer clock;
    clock.start();
    for (int n = 1; n <= seconds * 10; ++n) {
        station.publishNext();
        if (const auto event = events.find(n); event != events.end()) event->second();
        while (clock.elapsed() < n * 100) {
            station.tick();
            QTest::qWait(10);
        }
    }
    return QTest::qWaitFor([&] { return station.tick(), station.waiting() == 0; }, 60000);
}

// Each record of station st1 in the database: "count|distinct seqs|first|last".
QString records_of_st1(PostgresServer& server, const QString& database) {
    return server
        .query(database, "SELECT count(*), count(DISTINCT seq), min(seq), max(seq) FROM "
                         "(SELECT seq FROM samples WHERE station = 'st1' "
                         "UNION ALL SELECT seq FROM captures WHERE station = 'st1') AS records")
        .value(0);
}

}  // namespace

class PlantCollectorsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    PostgresServer server;

private slots:
    void initTestCase() {
        if (!server.start()) QSKIP(qPrintable("no PostgreSQL server here: " + server.problem()));
        QVERIFY2(server.createDatabase("plant"), qPrintable(server.problem()));
    }

    void twoCollectorsOfAGroupStoreEveryMessageOnceWhileOneIsKilled() {
        const QString folder = subfolder(dir, "share");
        Broker broker(folder);
        QVERIFY(broker.start());
        const QStringList common{"--database", server.socketUrl("plant"), "--database-credentials",
                                 server.credentialsFile(folder), "--share", "plant"};
        Collector first, second;
        QVERIFY2(first.start(broker, common + QStringList{"--client-id", "collector-1"}), qPrintable(first.errors()));
        QVERIFY2(second.start(broker, common + QStringList{"--client-id", "collector-2"}), qPrintable(second.errors()));
        ResendingStation station("st1", kOutbox);
        QVERIFY(station.open(broker));

        int secondBeforeKill = 0;
        const bool acknowledged = send_for(station, 12, {{60, [&] {
                                                              secondBeforeKill = station.acknowledgedBy("collector-2");
                                                              first.kill();
                                                          }}});
        QVERIFY2(acknowledged, qPrintable(QString("%1 unacknowledged; %2 %3")
                                              .arg(station.waiting())
                                              .arg(first.errors(), second.errors())));
        // Both took their share; the one left took the rest.
        QVERIFY2(station.acknowledgedBy("collector-1") > 10, qPrintable(first.errors()));
        QVERIFY(secondBeforeKill > 10);
        QVERIFY(station.acknowledgedBy("collector-2") > secondBeforeKill + 40);
        // Each message went to one collector of the group: only one sent again is acknowledged twice.
        QVERIFY2(station.acknowledgements() <= station.published() + station.resent(),
                 qPrintable(QString("%1 acknowledgements of %2 messages, %3 sent again")
                                .arg(station.acknowledgements())
                                .arg(station.published())
                                .arg(station.resent())));
        QCOMPARE(records_of_st1(server, "plant"), QString("120|120|1|120"));
        QCOMPARE(server.query("plant", "SELECT count(*) FROM captures WHERE station = 'st1'"), QStringList{"12"});
        QCOMPARE(second.end(), 0);

        // The documented check for holes finds none, and finds those taken out, on this store too.
        const QString holes = documented_holes_query();
        QVERIFY(holes.contains("lag(seq"));
        QCOMPARE(server.query("plant", holes), QStringList{});
        QVERIFY(server.execute("plant", "DELETE FROM samples WHERE seq IN (1, 7, 8)"));
        QCOMPARE(server.query("plant", holes), (QStringList{"st1|r1|1|1", "st1|r1|7|8"}));
        // And the README's questions in their PostgreSQL form run as they are.
        const QStringList questions = statements_of(documented_sql("README.md", "The same questions to PostgreSQL"));
        QCOMPARE(questions.size(), 3);
        for (const QString& question : questions)
            QVERIFY2(server.execute("plant", question), qPrintable(question + ": " + server.problem()));
        QCOMPARE(server.query("plant", questions.last()), QStringList{});
    }

    void aServerRestartedWhileCollectingIsWaitedOutAndNothingIsLost() {
        const QString folder = subfolder(dir, "restart");
        Broker broker(folder);
        QVERIFY(broker.start());
        QVERIFY(server.createDatabase("restart"));
        Collector collector;
        QVERIFY2(collector.start(broker, {"--database", server.tcpUrl("restart"), "--database-credentials",
                                          server.credentialsFile(folder), "--client-id", "collector-r"}),
                 qPrintable(collector.errors()));
        ResendingStation station("st1", kOutbox);
        QVERIFY(station.open(broker));
        // Four seconds away, the station sending on.
        bool stopped = false, said = false;
        const bool acknowledged = send_for(station, 10, {{30, [&] { stopped = server.stop(); }},
                                                         {70, [&] {
                                                              said = collector.count("cannot store into") == 1;
                                                              server.start();
                                                          }}});
        QVERIFY2(stopped && said, qPrintable(server.problem() + collector.errors()));
        QVERIFY2(acknowledged, qPrintable(collector.errors()));
        QCOMPARE(records_of_st1(server, "restart"), QString("100|100|1|100"));
        QVERIFY(collector.running());
        QCOMPARE(collector.end(), 0);
        QCOMPARE(collector.count("cannot store into"), 1);
        QVERIFY2(collector.errors().contains(QRegularExpression("cannot store into [^\n]*: the database server cannot be "
                                                               "reached \\([^\n]*\\); \\d+ messages wait in memory")),
                 qPrintable(collector.errors()));
        QCOMPARE(collector.count("takes messages again"), 1);
    }

    void aDatabaseItCannotUseIsOneLineAndStatusOneAtStart() {
        const QString folder = subfolder(dir, "refused");
        Broker broker(folder);
        QVERIFY(broker.start());
        const QString credentials = server.credentialsFile(folder), wrong = server.credentialsFile(folder, "wrong");
        const QString open = folder + "/open.cred";
        QFile::copy(credentials, open);
        QFile::setPermissions(open, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        const struct {
            const char* name;
            QStringList arguments;
            int status;
            QString line;
        } cases[] = {
            {"a wrong password", {"--database", server.tcpUrl("plant"), "--database-credentials", wrong}, 1,
             "password authentication failed for user \"vx\""},
            {"a missing database", {"--database", server.socketUrl("nowhere"), "--database-credentials", credentials},
             1, "database \"nowhere\" does not exist"},
            // The client library's TLS settings pass through the URL's query.
            {"TLS asked of a server without it",
             {"--database", server.tcpUrl("plant") + "?sslmode=require", "--database-credentials", credentials}, 1,
             "server does not support SSL, but SSL was required"},
            {"credentials others can read", {"--database", server.tcpUrl("plant"), "--database-credentials", open}, 1,
             "others than its owner can read it (mode 0644); chmod 600 it first"},
            {"a password in the URL",
             {"--database", QString("postgresql://vx:%1@127.0.0.1/plant").arg(PostgresServer::kPassword)}, 2,
             "the URL holds a password"},
        };
        for (const auto& c : cases) {
            QProcess collector;
            collector.start(VX_COLLECT_PATH, QStringList{"--broker", broker.url()} + c.arguments);
            QVERIFY2(collector.waitForFinished(kStartMs), c.name);
            const QString errors = QString::fromUtf8(collector.readAllStandardError());
            QCOMPARE(collector.exitCode(), c.status);
            QVERIFY2(errors.contains(c.line), qPrintable(QString(c.name) + ": " + errors));
            QVERIFY2(!errors.contains(PostgresServer::kPassword), c.name);
            // One line, and a hint to the options after a wrong usage.
            QCOMPARE(errors.count('\n'), c.status == 2 ? 2 : 1);
        }
    }
};

}  // namespace vx::e2e

QTEST_MAIN(vx::e2e::PlantCollectorsTest)
#include "plant_collectors_test.moc"
