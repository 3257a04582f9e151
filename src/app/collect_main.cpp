// vx350-collect: every station's messages from the broker into one database.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/collector.h"
#include "posix/host_station.h"
#include "publish/collect_options.h"
#include "publish/credentials_file.h"
#include "store/postgres_store.h"
#include "store/sqlite_store.h"
#include "store/store_retry.h"

namespace {

using namespace vx;
using Clock = std::chrono::steady_clock;

constexpr int kExitError = 1, kExitUsage = 2;
// Messages are stored as they arrive, in one transaction at most every 10 ms:
// a flood makes larger transactions, not more of them, and an acknowledgement
// follows its commit within that.
constexpr auto kStoreGap = std::chrono::milliseconds(10);
// How long the loop waits for a message before it looks at the connection's news and the signals.
constexpr auto kIdleWait = std::chrono::milliseconds(50);

void say(const std::string& line) { std::fprintf(stderr, "vx350-collect: %s\n", line.c_str()); }

class StatusLine {
public:
    explicit StatusLine(bool quiet) : quiet_(quiet), terminal_(::isatty(STDERR_FILENO) == 1) {}

    // Once a second on a terminal, every ten seconds into a file.
    void show(Clock::time_point now, int64_t stored, int64_t repeated, int64_t refused, size_t stations) {
        if (quiet_) return;
        const auto every = terminal_ ? std::chrono::seconds(1) : std::chrono::seconds(10);
        if (now - last_ < every) return;
        const double seconds = std::chrono::duration<double>(now - last_).count();
        const double rate = last_ == Clock::time_point{} ? 0.0 : static_cast<double>(stored - lastStored_) / seconds;
        std::fprintf(stderr, "%s%.1f messages/s | %zu stations | %lld stored, %lld repeated, %lld refused%s",
                     terminal_ ? "\r" : "", rate, stations, static_cast<long long>(stored),
                     static_cast<long long>(repeated), static_cast<long long>(refused), terminal_ ? "\033[K" : "\n");
        last_ = now;
        lastStored_ = stored;
    }
    // A message on its own line.
    void clear() {
        if (terminal_ && !quiet_) std::fputs("\r\033[K", stderr);
    }

private:
    bool quiet_, terminal_;
    Clock::time_point last_{};
    int64_t lastStored_ = 0;
};

int collect(const CollectOptions& options) {
    // Blocked before the client's threads start, so that only the main loop takes them.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);

    std::string error, note;
    std::unique_ptr<ResultsStore> opened;
    if (is_postgres_url(options.database)) {
        Credentials database;
        if (!options.databaseCredentialsFile.empty() &&
            !read_credentials_file(options.databaseCredentialsFile, database, error))
            return say("--database-credentials: " + error), kExitError;
        opened = std::make_unique<PostgresStore>(options.database, database.username, database.password);
    } else {
        opened = std::make_unique<SqliteStore>(options.database);
    }
    ResultsStore& store = *opened;
    // A database that cannot be opened now (locked, its disk full) is waited for, as while running.
    StoreRetry opening(options.database);
    for (StoreStatus status; (status = store.open(error, note)) != StoreStatus::Committed;) {
        if (status == StoreStatus::Failed) return say(error), kExitError;
        if (const std::string line = opening.failed(error, 0, Clock::now()); !line.empty())
            say("cannot open " + error + "; trying again in growing pauses");
        const auto pause = std::chrono::duration_cast<std::chrono::nanoseconds>(opening.next() - Clock::now()).count();
        const timespec wait{static_cast<time_t>(pause / 1000000000), static_cast<long>(pause % 1000000000)};
        if (sigtimedwait(&ending, nullptr, &wait) >= 0) return say("ended before the database could be opened"), 0;
    }
    if (const std::string line = opening.succeeded(Clock::now()); !line.empty()) say(line);
    if (!note.empty() && !options.quiet) say(note);
    ConnectionSettings settings;
    settings.broker = options.address;
    settings.clientId = options.clientId.empty() ? "vx350-collect-" + host_station() : options.clientId;
    settings.caFile = options.caFile;
    settings.certFile = options.certFile;
    settings.keyFile = options.keyFile;
    if (!options.credentialsFile.empty() &&
        !read_credentials_file(options.credentialsFile, settings.credentials, error))
        return say("--credentials: " + error), kExitError;
    for (const MessageKind& kind : collected_kinds()) {
        // Every collector of a group keeps every station's latest status: the broker sends none of
        // the retained ones to a shared subscription.
        const bool shared = !options.shareGroup.empty() && !kind.latestOnly;
        settings.subscriptions.push_back((shared ? "$share/" + options.shareGroup + "/" : std::string()) + "vx350/+/" +
                                         std::string(kind.topicKind));
    }
    settings.keepSession = options.shareGroup.empty();
    settings.mqtt5 = true;
    settings.largestPacket = kLargestPacket;
    settings.largestPayload = kLargestPayload;
    settings.arrivedBound = kArrivedBound;
    MqttConnection connection;
    if (!connection.open(settings, error)) return say(error), kExitError;

    StatusLine status(options.quiet);
    Collector collector(connection, store, settings.clientId, [&](const std::string& line) {
        status.clear();
        say(line);
    });
    int exitStatus = 0;
    bool running = true;
    Clock::time_point lastStore{};
    while (running) {
        connection.waitForMessages(kIdleWait);
        std::this_thread::sleep_until(lastStore + kStoreGap);
        const timespec now{0, 0};
        running = sigtimedwait(&ending, nullptr, &now) < 0;
        for (const std::string& line : connection.takeNews().lines) {
            status.clear();
            if (!options.quiet || line.starts_with("cannot") || line.starts_with("lost")) say(line);
        }
        if (!collector.turn(Clock::now())) {
            exitStatus = kExitError;
            break;
        }
        lastStore = Clock::now();
        status.show(lastStore, collector.stored(), collector.repeated(), collector.refused(), collector.stations());
    }
    if (!collector.finish(Clock::now())) exitStatus = kExitError;
    status.clear();
    say(std::to_string(collector.stored()) + " messages stored from " + std::to_string(collector.stations()) +
        " stations into " + options.database);
    return exitStatus;
}

}  // namespace

int main(int argc, char** argv) {
    CollectOptions options;
    const std::string problem = read_collect_options(std::vector<std::string>(argv + 1, argv + argc), options);
    if (!problem.empty()) {
        say(problem);
        std::fputs("Try 'vx350-collect --help'.\n", stderr);
        return kExitUsage;
    }
    if (options.help) return std::fputs(collect_usage().c_str(), stdout), 0;
    if (options.version) return std::puts("vx350-collect " VX_VERSION), 0;
    if (is_postgres_url(options.database))
        if (const std::string url = postgres_url_problem(options.database); !url.empty()) {
            say("--database: " + url);
            std::fputs("Try 'vx350-collect --help'.\n", stderr);
            return kExitUsage;
        }
    return collect(options);
}
