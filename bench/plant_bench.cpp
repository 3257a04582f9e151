// A plant's collectors on a real broker and a real PostgreSQL server (its
// defaults, fsync on): the messages a second one collector stores into
// PostgreSQL next to those mosquitto_sub receives with 20 stations, while they
// publish and from a backlog; and two collectors of one share group next to
// one collector of a group, with each collector's CPU.
// Usage: plant_bench [--messages M]   (M a station, 2000 by default)
#include <libpq-fe.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstring>
#include <thread>

#include "child_program.h"
#include "spawned_program.h"
#include "station_flood.h"
#include "tests/e2e/postgres_server.h"

namespace {

namespace fs = std::filesystem;
using namespace vx::bench;

// Goals are ratios and affect only the printed verdict: here the collector's rate over
// mosquitto_sub's, below it two collectors' rate over one's. Missing one leaves the exit status at
// 0.
constexpr double kRateShareGoal = 0.5;
constexpr double kShareGainGoal = 1.6;

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// One collector process into the server's database `database`.
class Collector {
public:
    // The client id also names the error file, so collectors that run together in one work folder
    // need different ids. An empty `group` leaves out --share, which makes the collector subscribe
    // on its own.
    Collector(const vx::e2e::Broker& broker, vx::e2e::PostgresServer& server, const fs::path& work,
              const std::string& database, const std::string& clientId, const std::string& group)
        : errors_(work / (clientId + ".err")) {
        std::vector<std::string> args{VX_COLLECT_PATH, "--broker", broker.url().toStdString(), "--database",
                                      server.socketUrl(QString::fromStdString(database)).toStdString(),
                                      "--database-credentials",
                                      server.credentialsFile(QString::fromStdString(work.string())).toStdString(),
                                      "--client-id", clientId, "--quiet"};
        if (!group.empty()) args.insert(args.end(), {"--share", group});
        child_ = std::make_unique<Child>(args, Streams().errorsTo(errors_.string()));
    }
    // The CPU seconds it took, once it ended well; -1 otherwise.
    double stop() {
        // The signal has to come first: finish() reads the output to its end and then waits, so it
        // would block for as long as the collector keeps running. A second call finds no process
        // and gives -1.
        child_->signal(SIGTERM);
        const Finished finished = child_->finish();
        return ended_well(finished, "vx350-collect") ? finished.cpuSeconds() : -1;
    }

private:
    fs::path errors_;
    std::unique_ptr<Child> child_;
};

// Rows in the samples table, read over one connection.
class RowCount {
public:
    explicit RowCount(vx::e2e::PostgresServer& server, const std::string& database) {
        const std::string url = server.socketUrl(QString::fromStdString(database)).toStdString();
        const char* keywords[] = {"dbname", "user", "password", nullptr};
        const char* values[] = {url.c_str(), vx::e2e::PostgresServer::kUser, vx::e2e::PostgresServer::kPassword,
                                nullptr};
        // The last argument lets libpq expand a connection string given as dbname, which is how
        // the whole URL fits into that one value. The result is not checked here; on a failed
        // connection now() returns -1.
        db_ = PQconnectdbParams(keywords, values, 1);
    }
    ~RowCount() { PQfinish(db_); }
    // Runs any query whose first column of its first row is a whole number. A query that fails
    // gives -1, which no count can be, so callers can tell it from an empty table.
    int64_t now(const char* sql = "SELECT count(*) FROM samples") {
        PGresult* result = PQexec(db_, sql);
        const int64_t rows = PQresultStatus(result) == PGRES_TUPLES_OK ? std::atoll(PQgetvalue(result, 0, 0)) : -1;
        PQclear(result);
        return rows;
    }
    // Every station's seqs 1..M, each once.
    bool eachOnce(int messages) {
        // The four conditions together leave only the full sequence. With M = 3, seqs 1, 2, 2 fail
        // on the distinct count, 1, 2, 4 fail on the maximum, and 1, 2, 3, 3 fail on the row
        // count. A failed query gives -1 and so counts as not complete.
        const std::string sql = "SELECT count(*) FROM (SELECT station FROM samples GROUP BY station HAVING count(*) = " +
                                std::to_string(messages) + " AND count(DISTINCT seq) = " + std::to_string(messages) +
                                " AND min(seq) = 1 AND max(seq) = " + std::to_string(messages) + ") AS complete";
        return now(sql.c_str()) == kStations;
    }

private:
    PGconn* db_ = nullptr;
};

// Waits until the table holds `total` rows, or nothing more comes for 10 s; the time it did, or -1.
int64_t wait_stored(RowCount& count, int64_t total) {
    // Starting at -1 makes a failing query look like no change, so a database that never answers
    // also ends the wait after 10 s.
    int64_t last = -1, lastChange = monotonic_ns();
    for (;;) {
        const int64_t stored = count.now();
        // Duplicates count towards `total` too, so reaching it does not prove that every message
        // is there; eachOnce() checks that afterwards. The time is taken after the query returned,
        // so it can be late by one pause and one query.
        if (stored >= total) return monotonic_ns();
        if (stored != last) last = stored, lastChange = monotonic_ns();
        if (monotonic_ns() - lastChange > 10'000'000'000) return -1;
        sleep_ms(5);
    }
}

// The CPU seconds the server's processes have taken: the postmaster, its children that ended
// (which it waited for), and those that run now.
double server_cpu_seconds(const vx::e2e::PostgresServer& server) {
    QFile pidFile(server.folder() + "/data/postmaster.pid");
    // The first line of postmaster.pid is the postmaster's process id. If the file can't be read
    // the id stays empty, no process matches, and the sum is 0.
    const QByteArray postmaster = pidFile.open(QIODevice::ReadOnly) ? pidFile.readLine().trimmed() : QByteArray();
    const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
    double seconds = 0;
    for (const QString& pid : QDir("/proc").entryList({"[0-9]*"}, QDir::Dirs)) {
        QFile stat("/proc/" + pid + "/stat");
        // A process may end between the listing of /proc and this open; it is then passed over.
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // The command's name may itself hold spaces or parentheses, so the split starts after the
        // last ')' and the space behind it. That makes the state fields[0], the parent's id
        // fields[1] and utime fields[11].
        const QByteArray line = stat.readAll();
        // The fields after the command's name in parentheses: state, ppid, ..., utime (12th), stime, cutime, cstime.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 15) continue;
        const bool isPostmaster = pid.toUtf8() == postmaster;
        if (!isPostmaster && fields[1] != postmaster) continue;
        // Times are in clock ticks: at 100 ticks a second, 150 of utime and 50 of stime make 2 s.
        seconds += (fields[11].toDouble() + fields[12].toDouble()) / tick;
        // When a server process ends and is waited for, its time moves into the postmaster's
        // cutime and cstime. Adding these keeps it in the sum, so the difference of two readings
        // does not lose connections that closed in between.
        if (isPostmaster) seconds += (fields[13].toDouble() + fields[14].toDouble()) / tick;
    }
    return seconds;
}

// Times are in nanoseconds: 40,000 messages in 2'000'000'000 ns are 20,000 a second. An end that
// is not after the start, such as one left at 0, gives 0 instead of a division by zero.
double rate(int total, int64_t start, int64_t end) {
    return end > start ? total / (static_cast<double>(end - start) / 1e9) : 0.0;
}

// What the runs share. It only refers to the broker and the server, which must outlive it.
struct Setup {
    fs::path work;
    vx::e2e::Broker& broker;
    vx::e2e::PostgresServer& server;
    int messages;
    int databases = 0;

    // A new name for each run, bench1, bench2 and so on, keeps the rows of earlier runs out of its
    // counts. A failure is only reported here; the name is returned all the same.
    std::string newDatabase() {
        const std::string name = "bench" + std::to_string(++databases);
        if (!server.createDatabase(QString::fromStdString(name)))
            std::fprintf(stderr, "plant_bench: %s\n", qPrintable(server.problem()));
        return name;
    }
};

// One collector and mosquitto_sub, live or from a backlog; false when something did not run.
bool versus_mosquitto_sub(Setup& s, bool backlog) {
    const int total = kStations * s.messages;
    const std::string database = s.newDatabase(), name = backlog ? "backlog" : "live";
    const std::vector<fs::path> files = station_messages(s.work, s.messages);
    // Read before either subscriber starts, so that the wait below counts only what these two add.
    // Publishing before they have subscribed would lose messages for them.
    const int before = s.broker.subscriptions();
    auto collector = std::make_unique<Collector>(s.broker, s.server, s.work, database, "plant-" + name, "");
    auto subscriber = start_subscriber(s.broker, total, ("plant-sub-" + name).c_str());
    if (!QTest::qWaitFor([&] { return s.broker.subscriptions() >= before + 5; }, 10000))
        return std::fputs("plant_bench: the subscribers did not subscribe\n", stderr), false;
    int64_t start = monotonic_ns(), published = 0;
    if (backlog) {
        // Their sessions stay on the broker, which keeps what comes for them.
        if (collector->stop() < 0) return false;
        subscriber->signal(SIGTERM);
        subscriber->finish();
        // Both are stopped while this runs, so neither can work off part of the backlog early. The
        // clock restarts only afterwards and the same client ids are used again, which leads the
        // broker back to the kept sessions; the rates therefore include both programs' start-up.
        published = publish_all(s.broker, files);
        start = monotonic_ns();
        collector = std::make_unique<Collector>(s.broker, s.server, s.work, database, "plant-" + name, "");
        subscriber = start_subscriber(s.broker, total, ("plant-sub-" + name).c_str());
    }
    int64_t received = 0;
    // finish() blocks until mosquitto_sub ends, so it gets a thread of its own; this thread can
    // poll the table meanwhile, and each side's end is timed by itself.
    std::thread subscriberWait([&] {
        ended_well(subscriber->finish(), "mosquitto_sub");
        received = monotonic_ns();
    });
    std::thread publishing([&] {
        if (!backlog) published = publish_all(s.broker, files);
    });
    RowCount count(s.server, database);
    const int64_t stored = wait_stored(count, total);
    publishing.join();
    // Without all rows stored, messages may be missing for mosquitto_sub as well, and the join
    // below could then wait forever. `received` and `published` are read only after both joins.
    if (stored < 0) subscriber->signal(SIGTERM);
    subscriberWait.join();
    // The CPU time covers the collector's whole life, start-up included; from a backlog it is that
    // of the second process alone.
    const double cpu = collector->stop();
    const double subscriberRate = rate(total, start, received), collectorRate = stored < 0 ? 0 : rate(total, start, stored);
    std::printf("%s, %d stations x %d sample messages = %d:\n",
                backlog ? "from a backlog waiting on the broker for both" : "while the stations publish", kStations,
                s.messages, total);
    if (!backlog) std::printf("  the 20 publishers:               %7.0f messages/s\n", rate(total, start, published));
    std::printf("  mosquitto_sub received:          %7.0f messages/s\n", subscriberRate);
    std::printf("  vx350-collect into PostgreSQL:   %7.0f messages/s (committed; %.2f s of CPU)\n", collectorRate, cpu);
    const double share = subscriberRate > 0 ? collectorRate / subscriberRate : 0;
    std::printf("  %.0f %% of mosquitto_sub's rate (goal >= %.0f %%): %s; every message stored once: %s\n",
                100 * share, 100 * kRateShareGoal, share >= kRateShareGoal ? "met" : "NOT met",
                count.eachOnce(s.messages) ? "yes" : "NO");
    for (const fs::path& file : files) fs::remove(file);
    // Only a collector that ended badly makes this false; a low rate or missing rows are just
    // printed.
    return cpu >= 0;
}

// `collectors` of one share group while the stations publish: their rate, and the CPU of each.
double share_group_rate(Setup& s, int collectors, std::vector<double>& cpu, double& serverCpu, bool& eachOnce) {
    const int total = kStations * s.messages;
    const std::string database = s.newDatabase();
    const std::vector<fs::path> files = station_messages(s.work, s.messages);
    std::vector<std::unique_ptr<Collector>> group;
    const QString log = s.broker.folder() + "/broker.log";
    // Counts how often the shared filter appears in the broker's log, as the sign that the group's
    // members have subscribed. The log also holds earlier runs, hence the count taken before the
    // collectors start.
    auto shared = [&] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? static_cast<int>(file.readAll().count("$share/plant/vx350/+/sample")) : 0;
    };
    const int before = shared();
    // The ids carry the group's size and the member's number, such as plant-2-1 and plant-2-2. Two
    // members under one id would not do: a broker drops the older connection when its client id
    // connects again.
    for (int i = 1; i <= collectors; ++i)
        group.push_back(std::make_unique<Collector>(s.broker, s.server, s.work, database,
                                                    "plant-" + std::to_string(collectors) + "-" + std::to_string(i),
                                                    "plant"));
    // On this way out `cpu` stays empty and `eachOnce` unchanged, so the caller must check the
    // size before it reads an element.
    if (!QTest::qWaitFor([&] { return shared() >= before + collectors; }, 10000)) return 0;
    const int64_t start = monotonic_ns();
    const double serverBefore = server_cpu_seconds(s.server);
    std::thread publishing([&] { publish_all(s.broker, files); });
    RowCount count(s.server, database);
    const int64_t stored = wait_stored(count, total);
    // Read before the collectors are stopped and before eachOnce() runs, so that neither their
    // shutdown nor that query counts as the cost of storing.
    serverCpu = server_cpu_seconds(s.server) - serverBefore;
    publishing.join();
    for (auto& collector : group) cpu.push_back(collector->stop());
    eachOnce = count.eachOnce(s.messages);
    for (const fs::path& file : files) fs::remove(file);
    return stored < 0 ? 0 : rate(total, start, stored);
}

int run(const fs::path& work, int messages) {
    vx::e2e::Broker broker(QString::fromStdString(work.string()));
    vx::e2e::PostgresServer server;
    server.settings = "";
    if (!broker.start()) return std::fputs("plant_bench: the broker did not start\n", stderr), 1;
    if (!server.start()) return std::fprintf(stderr, "plant_bench: %s\n", qPrintable(server.problem())), 1;
    std::printf("mosquitto on 127.0.0.1:%d; PostgreSQL with its defaults on a Unix socket; load average now %s\n",
                broker.port(), qPrintable(QString::fromUtf8([] {
                    QFile load("/proc/loadavg");
                    return load.open(QIODevice::ReadOnly) ? load.readAll().split(' ').value(0) : QByteArray("?");
                }())));
    Setup setup{work, broker, server, messages};
    if (!versus_mosquitto_sub(setup, false) || !versus_mosquitto_sub(setup, true)) return 1;
    std::vector<double> oneCpu, twoCpu;
    double oneServer = 0, twoServer = 0;
    bool oneOnce = false, twoOnce = false;
    // The first initializer is complete before the second starts, so the two runs never compete
    // for the machine.
    const double one = share_group_rate(setup, 1, oneCpu, oneServer, oneOnce),
                 two = share_group_rate(setup, 2, twoCpu, twoServer, twoOnce);
    std::printf("one share group while the stations publish (CPU: each collector's, and the server's until all were stored):\n");
    std::printf("  one collector:   %7.0f messages/s (CPU %.2f s; server %.2f s); every message once: %s\n", one,
                oneCpu.empty() ? 0 : oneCpu[0], oneServer, oneOnce ? "yes" : "NO");
    std::printf("  two collectors:  %7.0f messages/s (CPU %.2f s and %.2f s; server %.2f s); every message once: %s\n",
                two, twoCpu.size() > 0 ? twoCpu[0] : 0, twoCpu.size() > 1 ? twoCpu[1] : 0, twoServer,
                twoOnce ? "yes" : "NO");
    // For example, 18,000 a second with one collector and 30,000 with two give 1.67, which meets
    // 1.6. If the single collector has no rate, the gain is 0.
    const double gain = one > 0 ? two / one : 0;
    std::printf("  two store %.2f x what one stores (goal >= %.1f x): %s\n", gain, kShareGainGoal,
                gain >= kShareGainGoal ? "met" : "NOT met");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int messages = 2000;
    // Arguments are taken in pairs, so an option without a value at the end is ignored. Text that
    // is no number becomes 0 and is raised to 1.
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--messages") == 0) messages = std::max(1, std::atoi(argv[i + 1]));
    // The folder is removed when `work` goes, after run() has returned and its broker and server
    // objects are gone.
    QTemporaryDir work(QDir::tempPath() + "/vx350-plant-bench-XXXXXX");
    return work.isValid() ? run(work.path().toStdString(), messages) : 1;
}
