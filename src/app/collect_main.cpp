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
#include "line/alarm_records.h"
#include "publish/station_messages.h"
#include "web/line_history.h"
#include "web/line_server.h"
#include "posix/host_station.h"
#include "publish/collect_options.h"
#include "publish/credentials_file.h"
#include "publish/sample_batch.h"
#include "store/postgres_store.h"
#include "store/sqlite_store.h"
#include "store/store_retry.h"

namespace {

using namespace vx;
using Clock = std::chrono::steady_clock;

// A start that cannot be completed, a database that failed for good and messages left unstored end
// with 1; a command line that cannot be used ends with 2. An end by signal with nothing left
// unstored gives 0.
constexpr int kExitError = 1, kExitUsage = 2;
// Messages are stored as they arrive, in one transaction at most every 10 ms:
// a flood makes larger transactions, not more of them, and an acknowledgement
// follows its commit within that.
constexpr auto kStoreGap = std::chrono::milliseconds(10);
// How long the loop waits for a message before it looks at the connection's news and the signals.
constexpr auto kIdleWait = std::chrono::milliseconds(50);

// Declared ahead because start_page and tell_alarms use it before its definition.
void say(const std::string& line);

// Where Debian's package puts the charting library the page is drawn with.
constexpr const char* kChartFolder = "/usr/share/javascript/dygraphs";
// start_page subtracts this from the present to get the cut-off time it hands to
// load_line_history.
constexpr auto kLiveMinutes = std::chrono::minutes(10);

// Gives one instant in two forms: seconds since the epoch with their fraction, and ISO text in the
// host's local time with its offset from UTC. The milliseconds are the remainder of the count
// since the epoch, so 1700000000123 ms gives 123.
Moment moment_at(std::chrono::system_clock::time_point at) {
    const auto since = at.time_since_epoch();
    const time_t seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    tm local{};
    // localtime_r writes into the tm given here, so calls from several threads do not share a
    // buffer.
    localtime_r(&seconds, &local);
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    const LocalTime time{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                         local.tm_sec,
                         static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count() % 1000),
                         static_cast<int>(local.tm_gmtoff)};
    return {std::chrono::duration<double>(since).count(), iso_time_text(time)};
}

Moment moment_now() { return moment_at(std::chrono::system_clock::now()); }

// An empty result does not tell a failure, since an empty file gives the same: the caller looks at
// `error`. It is set when the file cannot be opened and left as it was otherwise, so it has to
// come in empty.
std::string file_contents(const std::string& path, std::string& error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    // The comma sets `error` first and then returns the empty string. The returns that begin with
    // say work the same way: the message goes out, then the value after the comma is returned.
    if (!file) return error = path + ": cannot be read", "";
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    std::fclose(file);
    return text;
}

// The line's page: its state brought back from the database, then served.
bool start_page(const CollectOptions& options, ResultsStore& store, LineState& line, LineServer& page) {
    std::string error;
    AlarmSettings alarms;
    if (!options.alarmsFile.empty()) {
        const std::string text = file_contents(options.alarmsFile, error);
        if (!error.empty()) return say("--alarms: " + error), false;
        if (const std::string problem = read_alarm_settings(text, alarms); !problem.empty())
            return say("--alarms: " + options.alarmsFile + ": " + problem), false;
    }
    // This replaces the whole state, so it has to come before the history is loaded, which it
    // would wipe out. It is assigned to the caller's object because the page was made with that
    // one.
    line = LineState(alarms);
    const Moment now = moment_now();
    // Loaded before the page starts: a history that cannot be read ends the start with nothing
    // served yet.
    if (std::string problem = load_line_history(store, line, now, moment_at(std::chrono::system_clock::now() - kLiveMinutes).text);
        !problem.empty())
        return say(problem), false;
    LineServerSettings settings;
    settings.address = options.httpAddress;
    settings.port = options.httpPort;
    settings.certFile = options.httpCert;
    settings.keyFile = options.httpKey;
    settings.clientCaFile = options.httpClientCa;
    settings.chartFolder = kChartFolder;
    // Without a credentials file, user and password keep the defaults of LineServerSettings.
    if (!options.httpCredentialsFile.empty()) {
        Credentials access;
        if (!read_credentials_file(options.httpCredentialsFile, access, error))
            return say("--http-credentials: " + error), false;
        settings.user = access.username;
        settings.password = access.password;
    }
    if (!page.start(settings, error)) return say("--http: " + error), false;
    say("the line's page is at " + page.url());
    return true;
}

// The alarms raised or cleared: stored with the next batch, and each station's alarms in force
// published, retained, on vx350/<station>/alarm.
void tell_alarms(LineServer& page, Collector& collector, MqttConnection& connection, bool checkTime) {
    // Both lists are filled inside page.change and used after it, so that queueing for the
    // database and sending to the broker happen outside the change to the state.
    std::vector<AlarmChange> changes;
    std::vector<std::pair<std::string, std::string>> published;
    const Moment now = moment_now();
    page.change([&](LineState& line) {
        if (checkTime) line.check(now);
        // Taken after the check, so that alarms raised or cleared by the time alone are among
        // them.
        changes = line.takeAlarmChanges();
        // One entry for each change: a station with two changes gets two, both built from the
        // state after the two changes.
        for (const AlarmChange& change : changes)
            published.emplace_back(change.station, alarm_payload(change.station, line.activeAlarms(change.station), now.text));
    });
    // These join the collector's batch. The next turn then finds the batch not empty and stores it
    // before it takes newly arrived messages.
    for (const AlarmChange& change : changes) collector.keep(alarm_message(change));
    for (const auto& [station, payload] : published) {
        std::string error;
        const std::string topic = station_topic(station, "alarm");
        // A failed send is reported and not repeated here; the change itself is already in the
        // collector's batch.
        if (!connection.send({topic, payload, 1, true}, error)) say("cannot publish on " + topic + ": " + error);
    }
}

void say(const std::string& line) { std::fprintf(stderr, "vx350-collect: %s\n", line.c_str()); }

// A running line of counters on standard error. On a terminal show rewrites the same line in
// place, so whoever prints something else calls clear first, or the text would land behind the
// counters. Into a file each line ends with a newline.
class StatusLine {
public:
    explicit StatusLine(bool quiet) : quiet_(quiet), terminal_(::isatty(STDERR_FILENO) == 1) {}

    // Once a second on a terminal, every ten seconds into a file.
    void show(Clock::time_point now, int64_t stored, int64_t repeated, int64_t refused, size_t stations) {
        if (quiet_) return;
        const auto every = terminal_ ? std::chrono::seconds(1) : std::chrono::seconds(10);
        if (now - last_ < every) return;
        const double seconds = std::chrono::duration<double>(now - last_).count();
        // The first line has no earlier count to compare with and shows 0.0. Later the rate covers
        // the time since the last line shown: 250 more messages in 10 seconds give 25.0.
        const double rate = last_ == Clock::time_point{} ? 0.0 : static_cast<double>(stored - lastStored_) / seconds;
        // On a terminal the erase at the end removes what a longer line before this one would
        // leave visible.
        std::fprintf(stderr, "%s%.1f messages/s | %zu stations | %lld stored, %lld repeated, %lld refused%s",
                     terminal_ ? "\r" : "", rate, stations, static_cast<long long>(stored),
                     static_cast<long long>(repeated), static_cast<long long>(refused), terminal_ ? "\033[K" : "\n");
        last_ = now;
        lastStored_ = stored;
    }
    // A message on its own line.
    void clear() {
        // Only a terminal has an unfinished line to remove; in a file these control characters
        // would be left in the text.
        if (terminal_ && !quiet_) std::fputs("\r\033[K", stderr);
    }

private:
    bool quiet_, terminal_;
    Clock::time_point last_{};
    // The count at the last line shown, from which the next rate is taken.
    int64_t lastStored_ = 0;
};

// Opens the database, then the connection to the broker, then the page if one is asked for, and
// loops until a signal comes or the database fails for good. The store comes before the
// connection, so that messages have somewhere to go once they arrive. Returns the program's exit
// status.
int collect(const CollectOptions& options) {
    // Blocked before the client's threads start, so that only the main loop takes them.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    // Threads inherit the mask of the thread that starts them. A blocked signal stays pending
    // until sigtimedwait takes it, so one that comes during a transaction does not interrupt it
    // and is found at the next look.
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
    // Committed leaves the loop, Failed ends the program with an error, and a signal during the
    // pause ends it with 0. Any other status leads to another attempt after the pause.
    for (StoreStatus status; (status = store.open(error, note)) != StoreStatus::Committed;) {
        if (status == StoreStatus::Failed) return say(error), kExitError;
        if (const std::string line = opening.failed(error, 0, Clock::now()); !line.empty())
            say("cannot open " + error + "; trying again in growing pauses");
        // timespec wants whole seconds and the rest in nanoseconds: 2500000000 becomes 2 and
        // 500000000.
        const auto pause = std::chrono::duration_cast<std::chrono::nanoseconds>(opening.next() - Clock::now()).count();
        const timespec wait{static_cast<time_t>(pause / 1000000000), static_cast<long>(pause % 1000000000)};
        // The wait is the pause itself: it returns the signal's number at once when one comes, and
        // -1 when the time has run out. A plain sleep would not notice the blocked signals.
        if (sigtimedwait(&ending, nullptr, &wait) >= 0) return say("ended before the database could be opened"), 0;
    }
    if (const std::string line = opening.succeeded(Clock::now()); !line.empty()) say(line);
    if (!note.empty() && !options.quiet) say(note);
    ConnectionSettings settings;
    settings.broker = options.address;
    // The broker finds a kept session again by this id, so it has to be the same at the next
    // start. The same id is the name in the acknowledgements.
    settings.clientId = options.clientId.empty() ? "vx350-collect-" + host_station() : options.clientId;
    settings.caFile = options.caFile;
    settings.certFile = options.certFile;
    settings.keyFile = options.keyFile;
    if (!options.credentialsFile.empty() &&
        !read_credentials_file(options.credentialsFile, settings.credentials, error))
        return say("--credentials: " + error), kExitError;
    const auto subscribe = [&](std::string_view topicKind, bool latestOnly) {
        // Every collector of a group keeps every station's latest status: the broker sends none of
        // the retained ones to a shared subscription.
        const bool shared = !options.shareGroup.empty() && !latestOnly;
        // The + stands for one topic level, the station. With the group "hall" and a kind "x" this
        // gives $share/hall/vx350/+/x, without a group vx350/+/x.
        settings.subscriptions.push_back((shared ? "$share/" + options.shareGroup + "/" : std::string()) + "vx350/+/" +
                                         std::string(topicKind));
    };
    for (const MessageKind& kind : collected_kinds())
        if (!kind.collectorMade) subscribe(kind.topicKind, kind.latestOnly);
    subscribe(kSampleBatchKind, false);
    // In a share group the broker can give the messages to the other members while this one is
    // away; a collector on its own needs the session to get what was sent meanwhile.
    settings.keepSession = options.shareGroup.empty();
    // Shared subscriptions are part of MQTT 5 and not of 3.1.1.
    settings.mqtt5 = true;
    settings.largestPacket = kLargestPacket;
    settings.largestPayload = kLargestPayload;
    settings.arrivedBound = kArrivedBound;
    MqttConnection connection;
    // The subscriptions go in with the settings, so the list has to be complete by now.
    if (!connection.open(settings, error)) return say(error), kExitError;

    StatusLine status(options.quiet);
    // The callback refers to the status line, which is declared before the collector and so
    // outlives it.
    Collector collector(connection, store, settings.clientId, [&](const std::string& line) {
        status.clear();
        say(line);
    });
    LineState line;
    LineServer page(line, moment_now);
    const bool serving = !options.http.empty();
    if (serving) {
        if (!start_page(options, store, line, page)) return connection.close(std::chrono::seconds(1)), kExitError;
        // Set after the history is loaded and before the first turn, so that the page's state
        // takes up each batch the loop stores. All messages of a batch get the same arrival time.
        collector.onStored([&](std::span<const StationMessage> stored) {
            const Moment now = moment_now();
            page.change([&](LineState& state) {
                for (const StationMessage& message : stored) state.take(message, now);
            });
        });
    }
    int exitStatus = 0;
    bool running = true;
    Clock::time_point lastStore{};
    while (running) {
        connection.waitForMessages(kIdleWait);
        // Returns at once when the last turn ended 10 ms ago or more. If it ended at 100 ms and a
        // message comes at 103, the next turn runs at 110 and takes what has arrived by then.
        std::this_thread::sleep_until(lastStore + kStoreGap);
        const timespec now{0, 0};
        // The zero time makes this a look, not a wait. After a signal the rest of this pass still
        // runs, so messages already here get their turn before finish.
        running = sigtimedwait(&ending, nullptr, &now) < 0;
        for (const std::string& line : connection.takeNews().lines) {
            status.clear();
            // Quiet still lets through the lines that tell of trouble, known by how they begin.
            if (!options.quiet || line.starts_with("cannot") || line.starts_with("lost")) say(line);
        }
        // False means that the database failed for good; finish below then makes no further
        // attempt with this batch.
        if (!collector.turn(Clock::now())) {
            exitStatus = kExitError;
            break;
        }
        // Taken after the turn, so the gap counts from the end of a store and not from its start.
        lastStore = Clock::now();
        if (serving) {
            // After the turn, so that alarms raised by the batch just stored go out in the same
            // pass. Those of the last pass are stored by finish.
            tell_alarms(page, collector, connection, true);
            // The page gets the store here, between two turns of the collector.
            page.serveReads(store);
        }
        status.show(lastStore, collector.stored(), collector.repeated(), collector.refused(), collector.stations());
    }
    // The page stops first, but finish can still store a batch and call onStored, which changes
    // the page's state. Page and state therefore have to live until collect returns.
    page.stop();
    // An exit status already set by a failed turn stays; messages left over here set it as well.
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
    // VX_VERSION has to be a string literal, since it is joined to the text before it at compile
    // time.
    if (options.version) return std::puts("vx350-collect " VX_VERSION), 0;
    // A faulty URL is found before anything is opened and so counts as a usage error, not as a
    // database that cannot be reached.
    if (is_postgres_url(options.database))
        if (const std::string url = postgres_url_problem(options.database); !url.empty()) {
            say("--database: " + url);
            std::fputs("Try 'vx350-collect --help'.\n", stderr);
            return kExitUsage;
        }
    return collect(options);
}
