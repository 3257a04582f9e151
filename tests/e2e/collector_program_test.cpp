// The collector on a real broker and a real SQLite file, driven by
// mosquitto_pub as a station speaking the acknowledgement protocol would: it
// acknowledges only what its database has committed, waits out a database
// locked by another program without losing or acknowledging anything early,
// refuses a damaged database at start, and tells bad messages by kind.
#include <signal.h>
#include <sqlite3.h>

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "tests/e2e/fault_rig.h"
#include "tests/e2e/mqtt_broker.h"
#include "tests/e2e/sqlite_file.h"

namespace vx::e2e {
namespace {

// Also the deadline for the first acknowledgements and notices, not just for programs to start.
constexpr int kStartMs = 5000;
// Goes into every receipt that sample() writes and is compared in acknowledged(), so
// acknowledgements for another outbox do not count.
constexpr const char* kOutbox = "5e1f0c4d2a9b8e7f";

// A sample of station st1 as a station sends it, with its receipt: seq and msg are `n`.
QByteArray sample(int n, const QString& extra = {}) {
    // arg() replaces every place of its marker, so sample(7) has 7 as seq, index and msg. `extra`
    // stands just before the closing brace and must therefore begin with a comma, such as
    // ,"part":"x".
    return QString("{\"station\":\"st1\",\"run\":\"r1\",\"seq\":%1,\"index\":%1,\"value_mT\":1.5,\"outbox\":\"%2\",\"msg\":%1%3}")
        .arg(n)
        .arg(kOutbox)
        .arg(extra)
        .toUtf8();
}

// mosquitto_pub at QoS 1, one message a line, to one topic.
bool publish(const Broker& broker, const QString& topic, const QList<QByteArray>& payloads) {
    // With -l the program sends each line of its input as one message, hence the newline after
    // each payload; a payload that held a newline itself would arrive as two messages.
    QProcess pub;
    pub.start(mosquitto_program("mosquitto_pub"),
              {"-h", "127.0.0.1", "-p", QString::number(broker.port()), "-q", "1", "-t", topic, "-l"});
    if (!pub.waitForStarted(kStartMs)) return false;
    for (const QByteArray& payload : payloads) pub.write(payload + "\n");
    // The end of the input is what makes the program finish; without it the wait below would run
    // into its 30 s.
    pub.closeWriteChannel();
    return pub.waitForFinished(30000) && pub.exitCode() == 0;
}

// With -f the whole file is one message, whatever bytes it holds. The longer wait leaves time for
// a payload of 100 MB.
bool publish_file(const Broker& broker, const QString& topic, const QString& file) {
    QProcess pub;
    pub.start(mosquitto_program("mosquitto_pub"),
              {"-h", "127.0.0.1", "-p", QString::number(broker.port()), "-q", "1", "-t", topic, "-f", file});
    return pub.waitForFinished(60000) && pub.exitCode() == 0;
}

// The msg numbers acknowledged for kOutbox on st1 so far.
QSet<int> acknowledged(Subscriber& acks, QSet<int>* refused = nullptr) {
    // Acknowledgements come as ranges with both ends included: [[1,3],[5,5]] adds 1, 2, 3 and 5.
    // The set is built anew from the messages at each call, so callers can poll it. A caller that
    // wants the refused numbers passes a set for them.
    QSet<int> numbers;
    for (const Message& m : acks.of("stored")) {
        if (m.topic != "vx350/st1/stored" || m.payload["outbox"].toString() != kOutbox) continue;
        for (const QString member : {"msgs", "refused"})
            for (const QJsonValue range : m.payload[member].toArray())
                for (int n = range[0].toInt(); n <= range[1].toInt(); ++n)
                    (member == QString("msgs") ? numbers : *refused) += n;
    }
    return numbers;
}

// The seqs of st1's samples in the database, read as another program would.
QSet<int> stored_seqs(const QString& database) {
    // Opened read-only, so that looking cannot create or change the database. When the file cannot
    // be opened or the query not prepared, the set is empty, and a caller that polls simply tries
    // again.
    QSet<int> seqs;
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT seq FROM samples WHERE station = 'st1'", -1, &statement, nullptr) == SQLITE_OK)
        while (sqlite3_step(statement) == SQLITE_ROW) seqs += sqlite3_column_int(statement, 0);
    // Both calls accept a null pointer, and a handle must be closed even when opening it failed,
    // so they run on every path.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return seqs;
}

// Both ends belong to the range; with `first` above `last` it is empty.
QSet<int> range_of(int first, int last) {
    QSet<int> numbers;
    for (int n = first; n <= last; ++n) numbers += n;
    return numbers;
}

// The collector as a child process, together with everything it has written to its error output.
// An object serves for one process: after a kill the tests make a new one, so that count() begins
// at zero again.
class CollectorProcess {
public:
    bool start(const Broker& broker, const QString& database) {
        // Counted before the start, so that subscriptions already made, such as the test's own to
        // the acknowledgements, are not taken for the collector's: with 1 before, the wait is for
        // 6. Returning earlier could let messages be published before the collector hears them.
        // The wait also stops when the process ends, and the last running() then makes the result
        // false.
        const int before = broker.subscriptions();
        proc_.start(VX_COLLECT_PATH, {"--broker", broker.url(), "--database", database, "--client-id", "collector-1"});
        return proc_.waitForStarted(kStartMs) &&
               QTest::qWaitFor([&] { return broker.subscriptions() >= before + 5 || !running(); }, kStartMs) &&
               running();
    }
    bool running() const { return proc_.state() == QProcess::Running; }
    const QString& errors() {
        // Reading empties the process's buffer, so the text is gathered here; otherwise a line
        // seen by one check would be gone for the next.
        errors_ += QString::fromUtf8(proc_.readAllStandardError());
        return errors_;
    }
    // Counts in the whole output since the start, not in what is new.
    int count(const QString& text) { return static_cast<int>(errors().count(text)); }
    bool ended(int& status) {
        // Asks the process to stop, SIGTERM on Unix, and does not force it: a process that dies of
        // the signal instead of handling it counts as crashed and gives false.
        if (running()) proc_.terminate();
        const bool done = proc_.waitForFinished(15000);
        // Takes in what was written while the process was stopping, such as the final counts.
        errors();
        status = proc_.exitCode();
        return done && proc_.exitStatus() == QProcess::NormalExit;
    }
    // Zero once the process has ended, so it has to be read while the process runs.
    qint64 pid() const { return proc_.processId(); }
    QProcess& process() { return proc_; }

private:
    QProcess proc_;
    QString errors_;
};

// The peak resident memory of a process, in kB.
long peak_memory_kb(qint64 pid) {
    // Linux keeps the figure in a line such as "VmHWM:    5120 kB": the label is cut off, the
    // blanks trimmed and the first word, 5120, is the result. Without the file or the line it is
    // -1, which no real peak can be.
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// A station's side of the protocol: it sends again, now and then, every
// message that no collector has acknowledged, until all are.
bool send_again_until_acknowledged(const Broker& broker, Subscriber& acks, const QSet<int>& all, int ms) {
    QElapsedTimer waited;
    waited.start();
    // The deadline is tested between rounds only, so a round that has begun is finished and the
    // whole may take longer than `ms`.
    while (waited.elapsed() < ms) {
        // Worked out anew in each round, so what was acknowledged meanwhile is not sent again:
        // with 2100 of 3000 acknowledged, 900 go out.
        const QSet<int> missing = all - acknowledged(acks);
        if (missing.isEmpty()) return true;
        QList<int> numbers(missing.begin(), missing.end());
        // A QSet has no order; sorted, the samples go out by rising seq.
        std::sort(numbers.begin(), numbers.end());
        QList<QByteArray> payloads;
        for (const int n : numbers) payloads << sample(n);
        if (!publish(broker, "vx350/st1/sample", payloads)) return false;
        // Leaves the collector up to 3 s to answer before the rest is sent once more.
        if (QTest::qWaitFor([&] { return (all - acknowledged(acks)).isEmpty(); }, 3000)) return true;
    }
    return false;
}

}  // namespace

// The test functions share one temporary folder but each works in a subfolder of its own, so no
// broker or database is met by two of them.
class CollectorProgramTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    // Another program holds the database's write lock for 10 s while the station sends on.
    void aLockedDatabaseIsWaitedOutAndNothingIsAcknowledgedBeforeItsCommit() {
        const QString folder = subfolder(dir, "locked");
        Broker broker(folder);
        QVERIFY(broker.start());
        Subscriber acks;
        QVERIFY(acks.start(broker, "vx350/+/stored"));
        const QString database = folder + "/results.db";
        CollectorProcess collector;
        QVERIFY(collector.start(broker, database));

        QList<QByteArray> first;
        for (int n = 1; n <= 20; ++n) first << sample(n);
        QVERIFY(publish(broker, "vx350/st1/sample", first));
        // These twenty are committed and acknowledged before the lock, and are the fixed set that
        // the checks during the lock compare with.
        QVERIFY2(QTest::qWaitFor([&] { return acknowledged(acks) == range_of(1, 20); }, kStartMs),
                 qPrintable(collector.errors()));
        QCOMPARE(stored_seqs(database), range_of(1, 20));

        sqlite3* other = other_program(database, "BEGIN EXCLUSIVE");
        // Autocommit is off only inside a transaction, so this proves that the lock was really
        // taken; without it the test could pass with nothing locked.
        QVERIFY(!sqlite3_get_autocommit(other));
        QElapsedTimer locked;
        locked.start();
        QList<QByteArray> during;
        for (int n = 21; n <= 120; ++n) during << sample(n);
        // Samples 21 to 70 make the collector run into the lock; 71 to 120 follow once it has said
        // so, and thus reach it while it is already waiting.
        QVERIFY(publish(broker, "vx350/st1/sample", during.mid(0, 50)));
        QVERIFY2(QTest::qWaitFor([&] { return collector.count("locked by another program") > 0; }, kStartMs),
                 qPrintable(collector.errors()));
        QVERIFY(publish(broker, "vx350/st1/sample", during.mid(50)));
        // Every acknowledgement while locked is one of what was committed before.
        while (locked.elapsed() < 10000) {
            QTest::qWait(200);
            // Equality checks both ways: nothing new is acknowledged while the lock is held, and
            // nothing from before it goes missing.
            QCOMPARE(acknowledged(acks), range_of(1, 20));
            QVERIFY(collector.running());
        }
        // The transaction wrote nothing; ending it just frees the lock.
        QCOMPARE(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);

        // Everything after, each acknowledgement with its row in the database.
        const bool all = QTest::qWaitFor(
            [&] {
                // The acknowledgements are read first. A commit between the two reads can then
                // only add rows; the other way round, a sample committed and acknowledged in
                // between would look like one acknowledged too early.
                const QSet<int> acked = acknowledged(acks), stored = stored_seqs(database);
                // The lambda returns a bool, so the QVERIFY macros, which leave with a plain
                // return, cannot be used in it. The failure is recorded and the polling goes on.
                if (!stored.contains(acked)) QTest::qFail("an acknowledgement before its commit", __FILE__, __LINE__);
                return acked == range_of(1, 120);
            },
            20000);
        QVERIFY2(all, qPrintable(collector.errors()));
        QCOMPARE(stored_seqs(database), range_of(1, 120));
        int status = -1;
        QVERIFY(collector.ended(status));
        QCOMPARE(status, 0);
        // One line for the whole wait and, below, one for its end, however often the collector
        // tried in between.
        QCOMPARE(collector.count("cannot store into"), 1);
        QCOMPARE(collector.count("takes messages again"), 1);
    }

    // Killed in a flood, and killed while its database is locked: what it
    // acknowledged is in the database each time, and what it did not its
    // station sends again, so that in the end everything is there once.
    void aCollectorKilledAtAnyMomentLosesNothingItsStationsStillHold() {
        const QString folder = subfolder(dir, "killed");
        Broker broker(folder);
        QVERIFY(broker.start());
        Subscriber acks;
        QVERIFY(acks.start(broker, "vx350/+/stored"));
        const QString database = folder + "/results.db";
        // Held by pointer because the test goes through three collectors, one after the other, on
        // the same database and broker.
        auto collector = std::make_unique<CollectorProcess>();
        QVERIFY(collector->start(broker, database));

        QList<QByteArray> flood;
        for (int n = 1; n <= 3000; ++n) flood << sample(n);
        // This publisher outlives the first collector: its input stays open over the kill, so the
        // second part of the flood comes from the same process.
        QProcess station;
        station.start(mosquitto_program("mosquitto_pub"),
                      {"-h", "127.0.0.1", "-p", QString::number(broker.port()), "-q", "1", "-t", "vx350/st1/sample", "-l"});
        QVERIFY(station.waitForStarted(kStartMs));
        // flood[n] holds sample n + 1: samples 1 to 2000 go out here and 2001 to 3000 during the
        // lock.
        for (int n = 0; n < 2000; ++n) station.write(flood[n] + "\n");
        // At least 200 rows show that storing is under way when the kill comes. SIGKILL cannot be
        // caught, so the collector gets no chance to finish anything.
        QVERIFY(QTest::qWaitFor([&] { return stored_seqs(database).size() >= 200; }, 20000));
        ::kill(static_cast<pid_t>(collector->pid()), SIGKILL);
        QVERIFY(collector->process().waitForFinished(kStartMs));
        QTest::qWait(500);  // acknowledgements on their way arrive
        // A subset, not equality: a row may be committed whose acknowledgement was never sent, but
        // not the reverse.
        QVERIFY(stored_seqs(database).contains(acknowledged(acks)));

        // Locked, the rest of the flood, killed while it waits.
        collector = std::make_unique<CollectorProcess>();
        QVERIFY(collector->start(broker, database));
        sqlite3* other = other_program(database, "BEGIN EXCLUSIVE");
        QVERIFY(!sqlite3_get_autocommit(other));
        for (int n = 2000; n < 3000; ++n) station.write(flood[n] + "\n");
        station.closeWriteChannel();
        QVERIFY(station.waitForFinished(30000));
        QVERIFY(QTest::qWaitFor([&] { return collector->count("locked by another program") > 0; }, kStartMs));
        // Taken before the kill and compared after it: the samples held back by the lock must not
        // have been acknowledged on the way down.
        const QSet<int> before = acknowledged(acks);
        ::kill(static_cast<pid_t>(collector->pid()), SIGKILL);
        QVERIFY(collector->process().waitForFinished(kStartMs));
        // Freed only after the process is gone, so it could not commit in its last moments what it
        // was waiting with.
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        QCOMPARE(acknowledged(acks), before);

        collector = std::make_unique<CollectorProcess>();
        QVERIFY(collector->start(broker, database));
        const QSet<int> all = range_of(1, 3000);
        // No matter which samples the two kills lost, all 3000 count as outstanding until
        // acknowledged; some may be sent although their row is already there.
        QVERIFY2(send_again_until_acknowledged(broker, acks, all, 60000), qPrintable(collector->errors()));
        QCOMPARE(stored_seqs(database), all);
        int status = -1;
        QVERIFY(collector->ended(status));
        QCOMPARE(status, 0);
    }

    // The database's disk full while messages come: the collector waits for room.
    void aFullDiskIsWaitedOut() {
        const QString folder = subfolder(dir, "full");
        const QString disk = folder + "/disk";
        QDir().mkpath(disk);
        QProcess mount;
        // A file system of 4 MB in memory is quickly filled and leaves the machine's own disk
        // alone. Where mounting is not allowed the test is skipped, not failed.
        mount.start("mount", {"-t", "tmpfs", "-o", "size=4m", "tmpfs", disk});
        if (!mount.waitForFinished(kStartMs) || mount.exitCode() != 0)
            QSKIP("a small file system for a full disk needs mount (root)");
        // Declared before the broker and the collector, it runs after they are destroyed, also
        // when a check leaves the function early. The -l lets the unmount succeed even if
        // something still has a file open there.
        const auto unmount = qScopeGuard([&] { QProcess::execute("umount", {"-l", disk}); });
        Broker broker(folder);
        QVERIFY(broker.start());
        Subscriber acks;
        QVERIFY(acks.start(broker, "vx350/+/stored"));
        // Only the database lies on the small disk; the broker's folder is outside it, so the
        // broker does not run out of room as well.
        const QString database = disk + "/results.db";
        CollectorProcess collector;
        QVERIFY(collector.start(broker, database));
        // One sample is stored while there is room, so the later checks have an acknowledged set
        // to compare with.
        QVERIFY(publish(broker, "vx350/st1/sample", {sample(1)}));
        QVERIFY(QTest::qWaitFor([&] { return acknowledged(acks) == QSet<int>{1}; }, kStartMs));
        // Every byte left taken by another file.
        QFile filler(disk + "/filler");
        QVERIFY(filler.open(QIODevice::WriteOnly));
        // The flush after each block hands it to the file system at once, so a full disk ends the
        // loop; left in QFile's buffer, a block could seem written.
        while (filler.write(QByteArray(4096, 'f')) == 4096 && filler.flush()) {}
        // Removing a file frees its blocks only when nobody has it open, so it is closed before it
        // is removed below.
        filler.close();

        QList<QByteArray> payloads;
        // Each sample carries 500 extra characters, some 200 kB for the 399 of them, so they
        // cannot all fit into pages the database already has.
        for (int n = 2; n <= 400; ++n) payloads << sample(n, QString(",\"part\":\"%1\"").arg(QString(500, 'p')));
        QVERIFY(publish(broker, "vx350/st1/sample", payloads));
        QVERIFY2(QTest::qWaitFor([&] { return collector.count("the disk is full") > 0; }, 10000),
                 qPrintable(collector.errors()));
        // Time in which a collector that gave up, or that acknowledged without storing, would show
        // itself in the two checks below.
        QTest::qWait(3000);
        QVERIFY(collector.running());
        QCOMPARE(acknowledged(acks), QSet<int>{1});
        QVERIFY(filler.remove());
        QVERIFY2(QTest::qWaitFor([&] { return acknowledged(acks) == range_of(1, 400); }, 20000),
                 qPrintable(collector.errors()));
        QCOMPARE(stored_seqs(database), range_of(1, 400));
        int status = -1;
        QVERIFY(collector.ended(status));
        QCOMPARE(status, 0);
        QCOMPARE(collector.count("cannot store into"), 1);
        QCOMPARE(collector.count("takes messages again"), 1);
    }

    void aDamagedDatabaseIsRefusedAtStartAndLeftAsItIs() {
        const QString folder = subfolder(dir, "damaged");
        const QString database = folder + "/results.db";
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(database.toUtf8().constData(), &db), SQLITE_OK);
        // The 2000 rows with parts of 50 digits make well over 100 kB, so the table spreads over
        // many pages and the bytes overwritten below fall inside it.
        QCOMPARE(sqlite3_exec(db,
                              "CREATE TABLE samples (station TEXT, run TEXT, seq INTEGER, part TEXT, "
                              "PRIMARY KEY (station, run, seq));"
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                              "INSERT INTO samples SELECT 'a', 'r', i, printf('%050d', i) FROM n",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
        // Bytes in the middle of a page of the table's tree overwritten, as a failing disk would.
        QFile file(database);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Byte 12388, in the fourth page at SQLite's usual page size of 4096. The first page with
        // the file's header stays whole, so the file still opens as a database and the damage has
        // to be found by a check.
        QVERIFY(file.seek(3 * 4096 + 100));
        file.write(QByteArray(300, 'Z'));
        file.close();
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The damaged bytes as the collector will find them, read back after the close has written
        // them out.
        const QByteArray before = file.readAll();
        file.close();

        Broker broker(folder);  // not started: the database is checked first
        QProcess collector;
        collector.start(VX_COLLECT_PATH, {"--broker", broker.url(), "--database", database});
        QVERIFY(collector.waitForFinished(15000));
        // The collector must end by itself with status 1; one that went on despite the damage
        // would fail the wait above.
        QCOMPARE(collector.exitCode(), 1);
        const QString errors = QString::fromUtf8(collector.readAllStandardError());
        // At the very start of the output, so nothing else was reported before the damage.
        QVERIFY2(errors.startsWith("vx350-collect: " + database + ": the database is damaged (quick_check: "),
                 qPrintable(errors));
        QVERIFY2(errors.contains("it is left as it is: give another --database, or restore a copy"), qPrintable(errors));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Byte for byte the same: no repair was tried and nothing was added.
        QCOMPARE(file.readAll(), before);
    }

    // Every kind of bad message, many times: a line for the first of each
    // kind and a count for the rest, the memory bounded even by a 100 MB payload.
    void badMessagesAreRefusedAndCountedByKind() {
        const QString folder = subfolder(dir, "bad");
        Broker broker(folder);
        QVERIFY(broker.start());
        Subscriber acks;
        QVERIFY(acks.start(broker, "vx350/+/stored"));
        const QString database = folder + "/results.db";
        CollectorProcess collector;
        QVERIFY(collector.start(broker, database));

        // The name is shown when publishing fails, and the fault is the text the collector must
        // report. Five payloads share the fault "no JSON". Only the one with seq 0 carries an
        // outbox and a msg, so it alone can be answered by number.
        const struct {
            const char* name;
            QByteArray payload;
            QString fault;
        } kinds[] = {
            {"no JSON", "seq=1", "the payload is no JSON"},
            {"NaN", "{\"run\":\"r1\",\"seq\":NaN}", "the payload is no JSON"},
            {"a leading zero", "{\"run\":\"r1\",\"seq\":01}", "the payload is no JSON"},
            {"a lone surrogate", "{\"run\":\"\\ud800\",\"seq\":1}", "the payload is no JSON"},
            {"a raw 0xFF byte", "{\"run\":\"r\xFF\",\"seq\":1}", "the payload is no JSON"},
            {"seq 0", QString("{\"station\":\"st1\",\"run\":\"r1\",\"seq\":0,\"outbox\":\"%1\",\"msg\":500}").arg(kOutbox).toUtf8(),
             "its seq is wrong"},
            {"a control character in the station", "{\"station\":\"st\\u00011\",\"run\":\"r1\",\"seq\":1}",
             "its station holds a control character"},
            {"a control character in the run", "{\"run\":\"r\\u001b[2J\",\"seq\":1}", "its run holds a control character"},
        };
        // The five payloads that are no JSON make 5 * 30 = 150 messages: one is reported at once
        // and 149 are counted, the number expected at the end.
        constexpr int kRepeats = 30;
        QStringList faults;
        for (const auto& kind : kinds) {
            QList<QByteArray> payloads;
            for (int i = 0; i < kRepeats; ++i) payloads << kind.payload;
            QVERIFY2(publish(broker, "vx350/st1/sample", payloads), kind.name);
            // Each fault once, as the collector counts by fault and not by payload: four from the
            // table, and the size makes five.
            if (!faults.contains(kind.fault)) faults << kind.fault;
        }
        // Larger than the collector reads, and larger than the broker may send it.
        const QString large = folder + "/large", huge = folder + "/huge";
        for (const auto& [name, bytes] : {std::pair{large, 30000}, std::pair{huge, 100 * 1000 * 1000}}) {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Written in pieces of at most 1 MB, so the test never holds the 100 MB itself; the
            // 30000 bytes go in one piece.
            for (int left = bytes; left > 0; left -= 1000000) file.write(QByteArray(std::min(left, 1000000), 'x'));
        }
        // Sent twice, so that after the first report one is left for the count line.
        QVERIFY(publish_file(broker, "vx350/st1/sample", large));
        QVERIFY(publish_file(broker, "vx350/st1/sample", large));
        QVERIFY(publish_file(broker, "vx350/st1/sample", huge));
        faults << "the payload is larger than 16384 bytes";
        // And a good one after them all.
        QVERIFY(publish(broker, "vx350/st1/sample", {sample(1)}));
        // Exactly one row: the good sample is still taken after the bad ones, and none of those
        // was stored.
        QVERIFY2(QTest::qWaitFor([&] { return stored_seqs(database) == QSet<int>{1}; }, 10000),
                 qPrintable(collector.errors()));
        QSet<int> refused;
        QVERIFY(QTest::qWaitFor([&] { return acknowledged(acks, &refused).contains(500); }, kStartMs));
        QVERIFY(collector.running());
        // Read while the process still runs; its entry under /proc goes with it.
        const long peak = peak_memory_kb(collector.pid());
        // 60 MB, well below the 100 MB payload, which therefore cannot have been held in memory
        // whole. The test for above 0 turns an unreadable figure into a failure.
        QVERIFY2(peak > 0 && peak < 60 * 1024, qPrintable(QString::number(peak) + " kB"));

        int status = -1;
        QVERIFY(collector.ended(status));
        QCOMPARE(status, 0);
        // Taken after the end, because the counts of the repeated faults are written then.
        const QString errors = collector.errors();
        const QStringList lines = errors.split('\n');
        for (const QString& fault : faults) {
            // The first at once, and the rest counted in one line at the end.
            QCOMPARE(lines.filter("vx350-collect: refused a message on 'vx350/st1/sample': " + fault + ";").size(), 1);
            // The "messages?" fits both "1 more message" and larger counts.
            QCOMPARE(lines.filter(QRegularExpression("refused \\d+ more messages? since the last count: " +
                                                     QRegularExpression::escape(fault) + " ")).size(),
                     1);
        }
        // Two lines for each of the five faults, 10 in all, so there is no refusal the checks
        // above did not expect.
        QCOMPARE(lines.filter("vx350-collect: refused ").size(), 2 * faults.size());
        QVERIFY2(lines.filter(QRegularExpression("refused 149 more messages since the last count: the payload is no "
                                                 "JSON \\(the last on 'vx350/st1/sample'\\)"))
                         .size() == 1,
                 qPrintable(errors));
        // The refused seq 0 was acknowledged as refused, by its number: its station may forget it.
        QCOMPARE(refused, QSet<int>{500});
    }
};

}  // namespace vx::e2e

// Supplies main() with an application object, whose events the waiting functions process. The
// class is declared in this source file, so its generated .moc has to be included after it.
QTEST_MAIN(vx::e2e::CollectorProgramTest)
#include "collector_program_test.moc"
