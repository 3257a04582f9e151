// The collector's PostgreSQL store on a real server started for the test: a
// message delivered twice is stored once and outside text stays text, an
// earlier database is brought up to date keeping its rows, a newer or foreign
// one is refused untouched, two collectors starting at once both open one new
// database, and a server that goes away is "try again later", not an end.
#include <QTemporaryDir>
#include <QTest>

#include <future>

#include "line/alarm_records.h"
#include "line/message_values.h"
#include "store/postgres_store.h"
#include "tests/e2e/documented_queries.h"
#include "web/line_history.h"
#include "tests/e2e/postgres_server.h"

namespace vx::e2e {
namespace {

// Returns an empty list for a topic or payload that read_station_message does not accept, so a
// mistyped JSON literal in a test shows up as a wrong count or a missing row further on, not as a
// crash here.
std::vector<StationMessage> messages(const char* topic, const std::string& payload) {
    auto read = read_station_message(topic, payload);
    return read ? read->messages : std::vector<StationMessage>{};
}

// Takes the first message of the payload alone; a payload that carries several samples has to go
// through messages() instead. An unreadable payload gives a default StationMessage, which keeps
// the call usable inside a braced list.
StationMessage message(const char* topic, const std::string& payload) {
    auto read = messages(topic, payload);
    return read.empty() ? StationMessage{} : read.front();
}

}  // namespace

// One server is shared by the whole class, and a test gets its own database on it through
// newDatabase(), so rows left by one test cannot disturb the counts of another. Qt Test runs the
// private slots in the order of declaration, and that order matters here: the test that stops the
// server has to stay at the end. A typical test opens a store, hands it parsed messages, then
// checks both the StoreResult and the rows, which it reads through the server object and not
// through the store under test.
class PostgresStoreTest : public QObject {
    Q_OBJECT
    PostgresServer server;
    // Counted up before use, so the names run plant1, plant2 and so on. A data-driven test takes a
    // new number for each of its rows.
    int databases = 0;

    // A new, empty database on the server, and a store of it through the server's TCP port.
    QString newDatabase() {
        const QString name = QString("plant%1").arg(++databases);
        // The QVERIFY macros leave a function with a plain return, which does not compile in one
        // that returns a QString, hence qFatal: without its database a test has nothing to work
        // on.
        if (!server.createDatabase(name)) qFatal("%s", qPrintable(server.problem()));
        return name;
    }
    // Only constructs the store; the caller still has to call open() before storing. The password
    // can be replaced to try a login that the server refuses.
    std::unique_ptr<PostgresStore> storeOf(const QString& database, const char* password = PostgresServer::kPassword) {
        return std::make_unique<PostgresStore>(server.tcpUrl(database).toStdString(), PostgresServer::kUser, password);
    }

private slots:
    void initTestCase() {
        // A skip in initTestCase skips the whole class, so a machine without PostgreSQL reports
        // skipped tests, not failed ones.
        if (!server.start()) QSKIP(qPrintable("no PostgreSQL server here: " + server.problem()));
    }

    void keepsAMessageDeliveredTwiceOnceAndTakesOutsideTextAsText() {
        const QString database = newDatabase();
        auto store = storeOf(database);
        std::string error, note;
        QVERIFY2((store->open(error, note) == StoreStatus::Committed), error.c_str());
        // A new database gives no note; the note is for tables that were brought up from an
        // earlier version.
        QCOMPARE(note, std::string());
        // The part closes a string literal and a VALUES list and then drops the table. If it were
        // ever pasted into the statement's text, the query on samples further down would fail.
        const StationMessage sample = message(
            "vx350/a/sample",
            "{\"run\":\"r1\",\"seq\":1,\"value_mT\":-0.1,\"over_range\":false,\"part\":\"'); DROP TABLE samples; --\"}");
        const StationMessage online = message("vx350/a/status", R"({"online":true,"meter":"on"})");
        const StationMessage offline = message("vx350/a/status", R"({"online":false})");
        const StationMessage judgment = message(
            "vx350/a/judgment", "{\"run\":\"r1\",\"seq\":1,\"operator\":\"O'Brien\",\"judgment\":\"signed\",\"lower_mT\":-5.5}");
        // Six messages, of which four are counted: sample and judgment are stored once each (2)
        // and found again once each (2). The two status messages appear in neither number, because
        // status keeps one row per station that the later message replaces.
        const StoreResult first = store->store(std::vector{sample, sample, online, offline, judgment, judgment});
        QCOMPARE(first.status, StoreStatus::Committed);
        QCOMPARE(first.stored, 2);
        QCOMPARE(first.repeated, 2);
        // The same two messages in a later batch are recognised as well, so the check for repeats
        // does not depend on both copies arriving together.
        QCOMPARE(store->store(std::vector{sample, judgment}).repeated, 2);
        // The query helper joins a row's columns with | and shows NULL as -. The apostrophe in
        // O'Brien comes back unchanged, and old_judgment is NULL because no judgment came before
        // this one in the run.
        QCOMPARE(server.query(database, "SELECT operator, judgment, lower_mT, old_judgment FROM judgments"),
                 QStringList{"O'Brien|signed|-5.5|-"});
        // The README's question for the changes runs as it is; a run's first judgment is no change.
        const QString changes = documented_sql("README.md", "The changes of the judgment");
        // Makes sure a real query was taken from the README; an empty or wrong excerpt could
        // otherwise pass the check for an empty result.
        QVERIFY(changes.contains("FROM judgments"));
        // Executed on its own first, so that a query the server refuses fails here with the
        // server's message before its empty result is taken as the right answer.
        QVERIFY2(server.execute(database, changes), qPrintable(server.problem()));
        QCOMPARE(server.query(database, changes), QStringList{});
        // The quote and the semicolon are still in the part, and -0.1 is read back as the same
        // decimal. The boolean false is shown as f.
        QCOMPARE(server.query(database, "SELECT part, value_mT, over_range FROM samples"),
                 QStringList{"'); DROP TABLE samples; --|-0.1|f"});
        // The latest status of a station, whole: what the newest leaves out is no longer known.
        QCOMPARE(server.query(database, "SELECT station, online, meter FROM status"), QStringList{"a|f|-"});
        // Exactly one row, with the current version: opening a new database records the version it
        // was created with.
        QCOMPARE(server.query(database, "SELECT version FROM schema_version"),
                 QStringList{QString::number(kPostgresSchemaVersion)});
    }

    // Tables of an earlier version, with rows: made by an administrator from
    // the SQLite file's layout before versions were kept, one column short;
    // and version 1 as its collector made them.
    void bringsAnEarlierDatabaseUpToDateKeepingItsRows_data() {
        // Qt Test finds this slot by the _data ending and runs the test of the same name once for
        // each row. The column names and types must match the QFETCH lines there.
        QTest::addColumn<QString>("tables");
        QTest::addColumn<int>("version");
        // There is no schema_version table, which the store has to report as version 0. Only
        // samples exists, so the upgrade must create the other tables as well as add columns to
        // this one.
        QTest::newRow("made by hand") << "CREATE TABLE samples (station TEXT, run TEXT, seq BIGINT, time TEXT, "
                                         "data_file TEXT, sample_index BIGINT, value_mT DOUBLE PRECISION, pole TEXT, "
                                         "mode TEXT, over_range BOOLEAN, part TEXT, PRIMARY KEY (station, run, seq));"
                                      << 0;
        // The columns shared by samples and captures in version 1. They describe a layout that
        // existing databases have, so they stay as they are when the current schema changes. There
        // is no lot column yet, and the test later writes and reads one.
        const QString records = " (station TEXT, run TEXT, seq BIGINT, time TEXT, data_file TEXT, sample_index BIGINT, "
                                "value_mT DOUBLE PRECISION, pole TEXT, mode TEXT, over_range BOOLEAN, part TEXT, "
                                "verdict TEXT, file_number BIGINT, judgment TEXT, lower_mT DOUBLE PRECISION, "
                                "upper_mT DOUBLE PRECISION, PRIMARY KEY (station, run, seq));";
        // Version 1 has no judgments table; the upgrade has to create it, since the test stores a
        // judgment afterwards. The row in schema_version is what tells the store where to start
        // from.
        QTest::newRow("version 1")
            << "CREATE TABLE samples" + records + "CREATE TABLE captures" + records +
                   "CREATE TABLE files (station TEXT, run TEXT, name TEXT, samples BIGINT, mode TEXT, start TEXT, "
                   "time TEXT, file_number BIGINT, PRIMARY KEY (station, run, name));"
                   "CREATE TABLE status (station TEXT, online BOOLEAN, meter TEXT, mode TEXT, recording BOOLEAN, "
                   "time TEXT, PRIMARY KEY (station));"
                   "CREATE TABLE schema_version (version INTEGER NOT NULL); INSERT INTO schema_version VALUES (1);"
            << 1;
    }

    // The line's page reads its state back from the server as from the file: captures, judgments,
    // status and alarms, with a part ID that would be SQL kept as text.
    void theLinesStateComesBackFromTheServer() {
        const QString database = newDatabase();
        auto store = storeOf(database);
        std::string error, note;
        QVERIFY2((store->open(error, note) == StoreStatus::Committed), error.c_str());
        // A fixed day, not the clock's: the messages, the current moment and the start of the
        // history are all built from it, so the result does not depend on when the test runs.
        const std::string today = "2026-12-18";
        std::vector<StationMessage> batch;
        // Three captures one second apart, 09:00:01 to 09:00:03. The value 40.0 lies above the
        // upper limit of 30.0, in line with the verdict NG they carry. The seconds are built as 0
        // plus one digit, so the loop must not go beyond 9.
        for (int seq = 1; seq <= 3; ++seq)
            batch.push_back(message("vx350/a/capture",
                                    "{\"run\":\"r1\",\"seq\":" + std::to_string(seq) + ",\"time\":\"" + today +
                                        "T09:00:0" + std::to_string(seq) +
                                        ".000+01:00\",\"value_mT\":40.0,\"mode\":\"DCx1\",\"over_range\":false,"
                                        "\"part\":\"x'); DROP TABLE captures; --\",\"judgment\":\"signed\","
                                        "\"lower_mT\":10.0,\"upper_mT\":30.0,\"verdict\":\"NG\"}"));
        // Set at 08:59, before the first capture but after 08:51, where the history that is loaded
        // begins. An earlier time than 08:51 would change what this test covers.
        batch.push_back(message("vx350/a/judgment", "{\"run\":\"r1\",\"seq\":1,\"time\":\"" + today +
                                                        "T08:59:00.000+01:00\",\"mode\":\"DCx1\",\"judgment\":\"signed\","
                                                        "\"lower_mT\":10.0,\"upper_mT\":30.0}"));
        batch.push_back(message("vx350/a/status", R"({"online":true,"meter":"on","mode":"DCx1","recording":true})"));
        batch.push_back(alarm_message({"a", kNgStreakAlarm, "3 NG in a row", today + "T09:00:03.000+01:00", true}));
        QCOMPARE(store->store(batch).status, StoreStatus::Committed);
        LineState line;
        // One minute after the captures and ten minutes after the start of the history. The same
        // moment is given to the load and to the page, so both look at the same stretch of time.
        const Moment now{*epoch_seconds(today + "T09:01:00.000+01:00"), today + "T09:01:00.000+01:00"};
        // An empty string means the history was loaded; anything else is the error, which QCOMPARE
        // then prints.
        QCOMPARE(load_line_history(*store, line, now, today + "T08:51:00.000+01:00"), std::string());
        const auto page = line.station("a", now);
        QVERIFY(page.has_value());
        QCOMPARE((*page)["captures"].get<int>(), 3);
        // The part has gone into the server and out again into the page's JSON, and has to be the
        // same text at the end.
        QCOMPARE((*page)["ng_list"][0]["part"].get<std::string>(), std::string("x'); DROP TABLE captures; --"));
        QVERIFY((*page)["online"].get<bool>());
        QCOMPARE((*page)["judgments"].size(), std::size_t(1));
        QCOMPARE((*page)["judgments"][0]["upper_mT"].get<double>(), 30.0);
        QCOMPARE(line.activeAlarms("a").size(), std::size_t(1));
        // The alarm is active again but is not reported as a change: it was raised before the
        // load, and announcing it once more at each start would repeat old news.
        QVERIFY(line.takeAlarmChanges().empty());
    }

    // Tables an administrator made from the SQLite file's layout before this version, one column short, with rows.
    void bringsAnEarlierDatabaseUpToDateKeepingItsRows() {
        QFETCH(QString, tables);
        QFETCH(int, version);
        const QString database = newDatabase();
        // The row names only station, run and seq, which both layouts have, so one INSERT serves
        // both. Its run r0 is looked for after the upgrade.
        QVERIFY2(server.execute(database, tables + "INSERT INTO samples (station, run, seq) VALUES ('a', 'r0', 1)"),
                 qPrintable(server.problem()));
        auto store = storeOf(database);
        std::string error, note;
        QVERIFY2((store->open(error, note) == StoreStatus::Committed), error.c_str());
        // The note is compared whole, for example with the address, then "its tables, of version
        // 0, are now of version 2" for the tables made by hand.
        QCOMPARE(note, server.tcpUrl(database).toStdString() + ": its tables, of version " + std::to_string(version) +
                           ", are now of version " + std::to_string(kPostgresSchemaVersion));
        // Storing straight after open() shows that the upgraded tables take what the old ones had
        // no place for: lot in a sample, and a judgment at all.
        const StoreResult result = store->store(
            std::vector{message("vx350/a/sample", R"({"run":"r1","seq":1,"verdict":"OK","lot":"L7"})"),
                        message("vx350/a/judgment", R"({"run":"r1","seq":1,"judgment":"off","operator":"Ann"})")});
        QCOMPARE(result.status, StoreStatus::Committed);
        // The old row is kept, with NULL in the columns it did not have, next to the new row with
        // its values.
        QCOMPARE(server.query(database, "SELECT run, verdict, lot FROM samples ORDER BY run"),
                 (QStringList{"r0|-|-", "r1|OK|L7"}));
        QCOMPARE(server.query(database, "SELECT judgment, operator FROM judgments"), QStringList{"off|Ann"});
        QCOMPARE(server.query(database, "SELECT count(*) FROM captures"), QStringList{"0"});
        std::string again;
        // A second store on the same database finds the tables up to date and gives no note, so
        // the upgrade is done once and its version was recorded.
        QVERIFY(storeOf(database)->open(error, again) == StoreStatus::Committed);
        QCOMPARE(again, std::string());
    }

    void refusesADatabaseItCannotTakeAndLeavesItAsItIs() {
        // The reasons are complete texts with the versions written out: 3 is one above the current
        // 2. When kPostgresSchemaVersion is raised, the numbers in both the SQL and the reason
        // have to follow, or the first case is no longer a newer database.
        const struct {
            const char* name;
            const char* sql;
            std::string reason;
        } cases[] = {
            {"a newer collector's", "CREATE TABLE schema_version (version INTEGER NOT NULL); "
                                    "INSERT INTO schema_version VALUES (3)",
             ": its tables are of version 3, newer than version 2 that this vx350-collect writes; use a newer "
             "vx350-collect"},
            {"another program's table", "CREATE TABLE files (station TEXT, what TEXT)",
             ": its table files has no column run: it is no collector's database"},
        };
        for (const auto& c : cases) {
            const QString database = newDatabase();
            QVERIFY2(server.execute(database, c.sql), qPrintable(server.problem()));
            // The table names in one sorted string, taken before the store touches the database.
            // Comparing it with the same query afterwards shows that a refused open() left no
            // table of its own behind.
            const QString tablesBefore = server.query(database, "SELECT string_agg(table_name, ',' ORDER BY table_name) "
                                                                "FROM information_schema.tables WHERE table_schema = 'public'")
                                             .value(0);
            std::string error, note;
            QVERIFY2((storeOf(database)->open(error, note) != StoreStatus::Committed), c.name);
            QCOMPARE(error, server.tcpUrl(database).toStdString() + c.reason);
            QCOMPARE(server.query(database, "SELECT string_agg(table_name, ',' ORDER BY table_name) "
                                            "FROM information_schema.tables WHERE table_schema = 'public'")
                         .value(0),
                     tablesBefore);
        }
    }

    void twoCollectorsStartingAtOnceBothOpenOneNewDatabase() {
        const QString database = newDatabase();
        // Returns the error instead of checking it, since a QVERIFY on another thread could not
        // end the test. An empty string means the open succeeded. Each call makes its own store
        // and so its own connection.
        auto opening = [&] {
            auto store = storeOf(database);
            std::string error, note;
            return (store->open(error, note) == StoreStatus::Committed) ? std::string() : error;
        };
        // std::launch::async puts both on threads of their own; under the default policy they
        // might run one after the other inside get(), and nothing would be tested at once.
        auto first = std::async(std::launch::async, opening), second = std::async(std::launch::async, opening);
        const std::string firstError = first.get(), secondError = second.get();
        QVERIFY2(firstError.empty(), firstError.c_str());
        QVERIFY2(secondError.empty(), secondError.c_str());
        // One row means that the collector that came second found the version already recorded and
        // did not add it again.
        QCOMPARE(server.query(database, "SELECT count(*) FROM schema_version"), QStringList{"1"});
    }

    // No credentials file: the user from the URL, the password from the client library's own file.
    void takesThePasswordFromTheClientLibrarysPasswordFile() {
        const QString database = newDatabase();
        QTemporaryDir home;
        const QString passwords = home.path() + "/pgpass";
        QFile file(passwords);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The library's format is host:port:database:user:password, and * matches anything, so the
        // port the server happens to use need not be known here.
        file.write(QString("*:*:%1:%2:%3\n").arg(database, PostgresServer::kUser, PostgresServer::kPassword).toUtf8());
        file.close();
        // On Unix libpq ignores a password file that group or others can read, so the file is
        // narrowed to its owner before the store opens.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        qputenv("PGPASSFILE", passwords.toUtf8());
        const QString url = server.tcpUrl(database).replace("postgresql://", QString("postgresql://%1@").arg(PostgresServer::kUser));
        // Empty user and password stand for the absent credentials file; the user has just been
        // put into the URL.
        PostgresStore store(url.toStdString(), "", "");
        std::string error, note;
        const bool opened = (store.open(error, note) == StoreStatus::Committed);
        // Removed before the check, because a failing QVERIFY2 returns at once and would leave the
        // variable set for the tests that follow.
        qunsetenv("PGPASSFILE");
        QVERIFY2(opened, error.c_str());
    }

    void aWrongPasswordOrAMissingDatabaseIsOneLineAtOpen() {
        const QString database = newDatabase();
        std::string error, note;
        QVERIFY((storeOf(database, "not-the-password")->open(error, note) != StoreStatus::Committed));
        QVERIFY2(error.find("password authentication failed for user \"vx\"") != std::string::npos, error.c_str());
        // libpq ends its messages with a line break and may use several lines, while the
        // collector's error has to fit on one.
        QCOMPARE(error.find('\n'), std::string::npos);
        // Cleared so that the text of the first refusal cannot be mistaken for that of the second.
        error.clear();
        QVERIFY((storeOf("nowhere")->open(error, note) != StoreStatus::Committed));
        QVERIFY2(error.find("database \"nowhere\" does not exist") != std::string::npos, error.c_str());
        QCOMPARE(error.find('\n'), std::string::npos);
    }

    // A statement the server refuses: the whole batch is left out and not tried again.
    // A station's batch of samples: a row each, as if each had come alone; one
    // that came alone before is found stored.
    void storesEachSampleOfABatchAsARow() {
        const QString database = newDatabase();
        auto store = storeOf(database);
        std::string error, note;
        QVERIFY2((store->open(error, note) == StoreStatus::Committed), error.c_str());
        // Seq 2 arrives first on its own, without index or lot, so that the batch below meets a
        // row that is already there.
        QCOMPARE(store->store(std::vector{message("vx350/a/sample", R"({"run":"r1","seq":2,"value_mT":2.0})")}).stored, 1);
        const std::vector<StationMessage> batch =
            messages("vx350/a/samples", R"({"run":"r1","file_number":1,"lot":"L7","samples":[)"
                                        R"({"seq":1,"index":1,"value_mT":1.5},{"seq":2,"index":2,"value_mT":2.0},)"
                                        R"({"seq":3,"index":3,"value_mT":-3.25}]})");
        QCOMPARE(batch.size(), std::size_t{3});
        const StoreResult first = store->store(batch);
        QCOMPARE(first.status, StoreStatus::Committed);
        QCOMPARE(first.stored, 2);
        QCOMPARE(first.repeated, 1);
        QCOMPARE(store->store(batch).repeated, 3);
        // Seq 2 still has NULL for its index and lot although the batch carried both: a repeated
        // message does not overwrite or fill in the row stored before it.
        QCOMPARE(server.query(database, "SELECT seq, sample_index, value_mT, lot FROM samples ORDER BY seq"),
                 (QStringList{"1|1|1.5|L7", "2|-|2|-", "3|3|-3.25|L7"}));
    }

    void aBatchTheServerRefusesLeavesNoRowOfIt() {
        const QString database = newDatabase();
        auto store = storeOf(database);
        std::string error, note;
        QVERIFY2((store->open(error, note) == StoreStatus::Committed), error.c_str());
        // A constraint the store knows nothing of, which lets a test choose the message that
        // fails: seq 5000 breaks it, and seq 1 would not.
        QVERIFY(server.execute(database, "ALTER TABLE captures ADD CONSTRAINT below_1000 CHECK (seq < 1000)"));
        // The refused capture stands between two good samples, so the sample before it has already
        // been sent when the error comes and must be undone with the rest.
        const StoreResult refused = store->store(std::vector{message("vx350/a/sample", R"({"run":"r1","seq":1})"),
                                                             message("vx350/a/capture", R"({"run":"r1","seq":5000})"),
                                                             message("vx350/a/sample", R"({"run":"r1","seq":2})")});
        QCOMPARE(refused.status, StoreStatus::Failed);
        QVERIFY2(refused.reason.find("below_1000") != std::string::npos, refused.reason.c_str());
        QCOMPARE(server.query(database, "SELECT count(*) FROM samples"), QStringList{"0"});
        // The connection is fit for the next batch.
        QCOMPARE(store->store(std::vector{message("vx350/a/sample", R"({"run":"r1","seq":3})")}).stored, 1);
    }

    void aTableLockedByAnotherProgramIsTriedAgainLater() {
        const QString database = newDatabase();
        auto store = storeOf(database);
        std::string error, note;
        QVERIFY2((store->open(error, note) == StoreStatus::Committed), error.c_str());
        const QByteArray url = server.tcpUrl(database).toUtf8();
        const char* keywords[] = {"dbname", "user", "password", nullptr};
        // The URL goes in as dbname and is taken apart because the last argument is 1. User and
        // password come after it and so take precedence over the URL. Both arrays end with a null
        // pointer, as libpq requires.
        const char* values[] = {url.constData(), PostgresServer::kUser, PostgresServer::kPassword, nullptr};
        PGconn* other = PQconnectdbParams(keywords, values, 1);
        // The explicit BEGIN keeps the transaction open after PQexec returns. The lock conflicts
        // with every other access to samples and lasts until the COMMIT below.
        PQclear(PQexec(other, "BEGIN; LOCK TABLE samples IN ACCESS EXCLUSIVE MODE"));
        const std::vector batch{message("vx350/a/sample", R"({"run":"r1","seq":1})")};
        const StoreResult locked = store->store(batch);
        // RetryLater, not Failed: nothing is wrong with the batch, and the caller may offer the
        // same one again, as the last line does.
        QCOMPARE(locked.status, StoreStatus::RetryLater);
        QCOMPARE(locked.reason, std::string("a table is locked by another program"));
        PQclear(PQexec(other, "COMMIT"));
        PQfinish(other);
        QCOMPARE(store->store(batch).stored, 1);
    }

    // Last: the server is stopped for a while.
    void aServerThatGoesAwayIsTriedAgainLaterAndTakesTheSameBatchOnce() {
        const QString database = newDatabase();
        auto store = storeOf(database);
        std::string error, note;
        QVERIFY2((store->open(error, note) == StoreStatus::Committed), error.c_str());
        const std::vector first{message("vx350/a/capture", R"({"run":"r1","seq":1})")};
        QCOMPARE(store->store(first).status, StoreStatus::Committed);

        QVERIFY2(server.stop(), qPrintable(server.problem()));
        // Seq 2 is new and seq 1 was stored before the stop, so the batch shows after the restart
        // that both are told apart correctly.
        const std::vector batch{message("vx350/a/capture", R"({"run":"r1","seq":2})"),
                                message("vx350/a/capture", R"({"run":"r1","seq":1})")};
        const StoreResult away = store->store(batch);
        QCOMPARE(away.status, StoreStatus::RetryLater);
        QVERIFY2(away.reason.starts_with("the database server cannot be reached ("), away.reason.c_str());
        // The same words while it lasts, so that the collector says it once.
        QCOMPARE(store->store(batch).reason, away.reason);

        QVERIFY2(server.start(), qPrintable(server.problem()));
        // The store is not opened again; store() itself has to replace the connection that was
        // lost with the server. This relies on the server returning at the same address with its
        // data kept.
        const StoreResult back = store->store(batch);
        QCOMPARE(back.status, StoreStatus::Committed);
        QCOMPARE(back.stored, 1);
        QCOMPARE(back.repeated, 1);
        QCOMPARE(server.query(database, "SELECT seq FROM captures ORDER BY seq"), (QStringList{"1", "2"}));
    }
};

}  // namespace vx::e2e

// The class with Q_OBJECT is defined in this .cpp, so the moc output included below is needed for
// the build to link.
QTEST_MAIN(vx::e2e::PostgresStoreTest)
#include "postgres_store_test.moc"
