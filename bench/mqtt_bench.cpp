// Publishing on the real programs with a real broker on 127.0.0.1: the CPU a
// 0.1 s recording takes with and without --publish; the time from a capture
// triggered until its row is in the collector's database, and until the
// collector's acknowledgement of it is back at the station; and the messages a
// second the collector stores next to those mosquitto_sub receives, with 20
// stations publishing, while they publish and from a backlog.
// Usage: mqtt_bench [--seconds S] [--rounds R] [--captures N] [--messages M] [--compare RECORDER]
// RECORDER: the vx350-record of another build, publishing beside this one's in the CPU rounds.
#include <sqlite3.h>
#include <time.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <thread>

#include "child_program.h"
#include "posix/posix_results_log.h"
#include "publish/mqtt_connection.h"
#include "publish/station_messages.h"
#include "publish/stored_acknowledgement.h"
#include "spawned_program.h"
#include "station_flood.h"
#include "tests/e2e/mqtt_broker.h"

namespace {

namespace fs = std::filesystem;
using namespace vx::bench;

// The publishing recorder meets the goal up to and including 1.25 times the CPU of the plain one:
// 0.25 s against 0.20 s still passes.
constexpr double kCpuRatioGoal = 1.25;
// Both latency goals are bounds on the 99th percentile, and print_percentiles holds them met only
// when no capture was lost as well.
constexpr double kLatencyGoalMs = 100;
constexpr double kAcknowledgementGoalMs = 200;
// Smallest share of mosquitto_sub's message rate the collector must reach; 0.5 lets it take twice
// as long for the same messages.
constexpr double kRateShareGoal = 0.5;

// The numbers are at least 1 once main has read the options, so the medians and rounds[0] further
// down have a value to work on.
struct Settings {
    int seconds = 30, rounds = 5, captures = 150, messages = 2000;
    std::string compare;  // another build's recorder, or none
};

std::string text(const QString& s) { return s.toStdString(); }

void sleep_ms(double ms) {
    const timespec wait{static_cast<time_t>(ms / 1000), static_cast<long>(std::fmod(ms, 1000.0) * 1e6)};
    nanosleep(&wait, nullptr);
}

double since_ms(int64_t start) { return static_cast<double>(monotonic_ns() - start) / 1e6; }

// A file that cannot be opened reads as an empty string, so said() may start looking before the
// program has written anything.
std::string file_text(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Waits until the program's standard error in `errors` says `what`.
bool said(const fs::path& errors, const std::string& what, int ms = 10000) {
    // The file is read before the limit is tested, so `ms` = 0 still gives one look. The limit
    // adds up the 20 ms sleeps, not the time spent reading.
    for (int waited = 0;; waited += 20, sleep_ms(20)) {
        if (file_text(errors).find(what) != std::string::npos) return true;
        if (waited >= ms) break;
    }
    std::fprintf(stderr, "mqtt_bench: %s never said \"%s\":\n%s\n", errors.c_str(), what.c_str(),
                 file_text(errors).c_str());
    return false;
}

// A read-only look into the collector's database, one query prepared.
class DatabaseQuery {
public:
    // Opening read-only creates no database, and preparing needs the tables, so both must exist by
    // now; the callers first wait for a collector to subscribe. A failure is only reported:
    // statement_ stays null and rows() then finds nothing.
    DatabaseQuery(const fs::path& database, const char* sql) {
        if (sqlite3_open_v2(database.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db_, sql, -1, &statement_, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "mqtt_bench: %s: %s\n", database.c_str(), sqlite3_errmsg(db_));
    }
    ~DatabaseQuery() {
        // The statement goes first, since sqlite3_close refuses a connection that still has one.
        // Finalizing a null statement does nothing.
        sqlite3_finalize(statement_);
        sqlite3_close(db_);
    }
    // The rows, their columns as integers; `text` bound to the first parameter.
    std::vector<std::vector<int64_t>> rows(const std::string& text = {}) {
        std::vector<std::vector<int64_t>> found;
        if (!statement_) return found;
        // An empty `text` binds nothing, which suits the queries without a parameter.
        // SQLITE_TRANSIENT makes SQLite take its own copy of the string.
        if (!text.empty()) sqlite3_bind_text(statement_, 1, text.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(statement_) == SQLITE_ROW) {
            found.emplace_back();
            for (int i = 0; i < sqlite3_column_count(statement_); ++i)
                found.back().push_back(sqlite3_column_int64(statement_, i));
        }
        // The reset ends the read, so the next call sees what the collector has committed since,
        // and it lets the parameter be bound again. Polling with one prepared statement depends on
        // it.
        sqlite3_reset(statement_);
        return found;
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
};

// The collector on the broker, with a session of its own; up once it has subscribed.
class Collector {
public:
    // The members are initialised in the order they are declared: the error file's name and the
    // broker's count must be there before child_ starts the program, or its own subscriptions
    // could already be in before_.
    Collector(const vx::e2e::Broker& broker, const fs::path& database, const std::string& clientId)
        : errors_(database.string() + ".err"),
          before_(broker.subscriptions()),
          child_({VX_COLLECT_PATH, "--broker", text(broker.url()), "--database", database.string(), "--client-id",
                  clientId},
                 Streams().errorsTo(errors_.string())),
          broker_(broker) {}
    bool subscribed() const {
        // Ready means the broker counts four subscriptions more than before the program started;
        // false after 10 s without them.
        return QTest::qWaitFor([&] { return broker_.subscriptions() >= before_ + 4; }, 10000);
    }
    bool stop() {
        // Asks the program to end and waits until it has, so the database gets nothing more from
        // it once this returns.
        child_.signal(SIGTERM);
        return ended_well(child_.finish(), "vx350-collect");
    }
    std::string errors() const { return file_text(errors_); }

private:
    fs::path errors_;
    int before_;
    Child child_;
    // Held by reference: the broker must outlive the collector.
    const vx::e2e::Broker& broker_;
};

// The arguments all recorders share. The callers add --duration for a run that ends by itself, or
// leave it out and end the recorder with SIGTERM, and add --publish where it is to publish.
std::vector<std::string> recorder_args(const fs::path& link, const fs::path& data, const std::string& station,
                                       const std::string& program = VX_RECORD_PATH) {
    return {program, "--port", link.string(), "--dir", data.string(), "--cycle", "0.1", "--station", station};
}

// ---- CPU of a recording with and without publishing

struct CpuRound {
    // The compared figures stay 0 without --compare; they are collected all the same, but not
    // printed.
    double plain = 0, published = 0, compared = 0;
    long plainSamples = 0, publishedSamples = 0, comparedSamples = 0;
};

// A collector's acknowledgements with the least work of its own, so that the
// recorder's CPU is the figure: each kept message's outbox and msg, acknowledged
// as it arrives. A process group of its own, ended as one.
class Acknowledger {
public:
    // mosquitto_sub prints each payload, sed turns one that ends in "outbox":"3f","msg":7} into an
    // acknowledgement of outbox 3f with msgs [[7,7]], and mosquitto_pub sends each line as a
    // message. The wildcard brings the acknowledgements back too, but they end in msgs, so sed
    // drops them. setsid keeps `kill 0` from reaching the benchmark, and the pipeline runs in the
    // background because a shell runs its trap during `wait`, but not while a foreground command
    // lasts.
    Acknowledger(const vx::e2e::Broker& broker, const std::string& station, const fs::path& errors)
        : child_({"/usr/bin/setsid", "/bin/sh", "-c",
                  "trap 'kill 0' TERM; at='-h 127.0.0.1 -p " + std::to_string(broker.port()) + " -q 1'; "
                  "mosquitto_sub $at -t 'vx350/" + station + "/+' | "
                  "sed -u -n 's/.*\"outbox\":\"\\([0-9a-f]*\\)\",\"msg\":\\([0-9]*\\)}$/"
                  "{\"collector\":\"bench\",\"outbox\":\"\\1\",\"msgs\":[[\\2,\\2]]}/p' | "
                  "mosquitto_pub $at -l -t 'vx350/" + station + "/stored' & wait"},
                 Streams().errorsTo(errors.string())) {}
    ~Acknowledger() {
        // The signal goes to the shell, whose trap passes it on to the whole pipeline.
        child_.signal(SIGTERM);
        child_.finish();
    }

private:
    Child child_;
};

// A recorder publishing with an acknowledger of its own, subscribed before it starts.
class PublishingRecorder {
public:
    // Starts the acknowledger but only prepares the recorder, so that the caller can wait for
    // acknowledgerReady() and then start all recorders together.
    PublishingRecorder(const fs::path& work, const vx::e2e::Broker& broker, const fs::path& meter,
                       const std::string& station, const std::string& program, int seconds)
        : data_(work / station), errors_(work / (station + ".err")), station_(station), broker_(broker),
          before_(broker.subscriptions()), acknowledger_(broker, station, work / (station + "-acknowledger.err")) {
        // Every round uses the same station name, so the files of the round before must go or
        // samples_written would count them too.
        fs::remove_all(data_), fs::create_directories(data_);
        args_ = recorder_args(meter, data_, station, program);
        args_.insert(args_.end(), {"--duration", std::to_string(seconds), "--publish", text(broker.url())});
    }
    bool acknowledgerReady() const {
        // The count covers all clients of the broker, so cpu_round waits here for one acknowledger
        // before it makes the next.
        return QTest::qWaitFor([&] { return broker_.subscriptions() > before_; }, 10000) ||
               (std::fprintf(stderr, "mqtt_bench: the acknowledger of %s did not subscribe\n", station_.c_str()), false);
    }
    void start() { child_ = std::make_unique<Child>(args_, Streams().errorsTo(errors_.string())); }
    // Ended well, connected, and every message acknowledged: the figure of a station with a collector.
    bool finish(double& cpuSeconds, long& samples) {
        // The program has ended by the time its errors are read, so a single look (0 ms) is enough
        // for said().
        const Finished f = child_->finish();
        if (!ended_well(f, station_.c_str()) || !said(errors_, "publishing: connected to the broker", 0)) return false;
        // This phrase in the recorder's errors fails the round: the CPU figure is to stand for a
        // station whose messages were all acknowledged.
        if (file_text(errors_).find("for a collector's acknowledgement") != std::string::npos)
            return std::fprintf(stderr, "mqtt_bench: %s left messages unacknowledged\n", station_.c_str()), false;
        cpuSeconds = f.cpuSeconds();
        samples = samples_written(data_);
        return true;
    }

private:
    fs::path data_, errors_;
    std::string station_;
    const vx::e2e::Broker& broker_;
    // Declared before acknowledger_, so that the count is taken before the acknowledger can
    // subscribe.
    int before_;
    Acknowledger acknowledger_;
    std::vector<std::string> args_;
    std::unique_ptr<Child> child_;
};

// The recorders side by side, each on its own simulated meter, so that all see the same machine.
bool cpu_round(const fs::path& work, const vx::e2e::Broker& broker, const std::vector<fs::path>& meters,
               const Settings& s, CpuRound& round) {
    const fs::path plainData = work / "cpu-plain";
    fs::remove_all(plainData), fs::create_directories(plainData);
    std::vector<std::string> plainArgs = recorder_args(meters[0], plainData, "cpu-plain");
    plainArgs.insert(plainArgs.end(), {"--duration", std::to_string(s.seconds)});
    // Differs from the plain recorder in its meter, station and folder, and in --publish, so the
    // CPU ratio shows what publishing adds.
    PublishingRecorder published(work, broker, meters[1], "cpu-published", VX_RECORD_PATH, s.seconds);
    if (!published.acknowledgerReady()) return false;
    // Needs meters[2], which measure_cpu makes on the same condition.
    std::unique_ptr<PublishingRecorder> compared;
    if (!s.compare.empty()) {
        compared = std::make_unique<PublishingRecorder>(work, broker, meters[2], "cpu-compared", s.compare, s.seconds);
        if (!compared->acknowledgerReady()) return false;
    }
    // Nothing records until here: the waits for the acknowledgers are over, so the recorders start
    // one right after the other and overlap for nearly their whole run.
    Child plain(plainArgs, Streams().errorsTo((work / "cpu-plain.err").string()));
    published.start();
    if (compared) compared->start();
    // All of them run for the same --duration, so waiting for them in turn holds none of them up.
    const Finished p = plain.finish();
    if (!ended_well(p, "the recorder") || !published.finish(round.published, round.publishedSamples) ||
        (compared && !compared->finish(round.compared, round.comparedSamples)))
        return false;
    round.plain = p.cpuSeconds();
    round.plainSamples = samples_written(plainData);
    return true;
}

// The median is taken over the ratios of single rounds, not as a ratio of two medians, because the
// recorders of one round ran under the same load. Rounds of 1.10, 1.20 and 1.40 give 1.20, which
// meets the goal.
void print_ratios(const char* what, const std::vector<double>& ratios) {
    std::printf("  ratio %s %.2f (rounds:", what, median(ratios));
    for (double r : ratios) std::printf(" %.2f", r);
    std::printf("), goal <= %.2f: %s\n", kCpuRatioGoal, median(ratios) <= kCpuRatioGoal ? "met" : "NOT met");
}

bool measure_cpu(const fs::path& work, const vx::e2e::Broker& broker, const Settings& s) {
    std::vector<std::unique_ptr<SimulatedMeter>> meters;
    std::vector<fs::path> links;
    for (const char* name : {"meter-plain", "meter-published", "meter-compared"}) {
        // The third meter serves only the compared recorder.
        if (meters.size() == 2 && s.compare.empty()) break;
        meters.push_back(std::make_unique<SimulatedMeter>(VX_SIM_PATH, work, name));
        if (!meters.back()->ready()) return std::fputs("mqtt_bench: no simulated meter\n", stderr), false;
        links.push_back(meters.back()->link());
    }
    std::vector<CpuRound> rounds(static_cast<size_t>(s.rounds));
    std::vector<double> plain, published, compared, ratios, comparedRatios;
    // The meters keep running from round to round, while each round starts its recorders and
    // acknowledgers afresh.
    for (CpuRound& round : rounds) {
        if (!cpu_round(work, broker, links, s, round)) return false;
        plain.push_back(round.plain), published.push_back(round.published), compared.push_back(round.compared);
        ratios.push_back(round.published / round.plain);
        comparedRatios.push_back(round.compared / round.plain);
    }
    std::printf("CPU of vx350-record, a run at 0.1 s for %d s on the simulated meter, median of %d rounds side by side:\n",
                s.seconds, s.rounds);
    // The share is CPU time over the length of the run: 0.15 s in 30 s is 0.5 % of one core. The
    // sample count is that of the first round alone.
    std::printf("  without --publish (%ld samples):          %7.3f s = %.3f %% of one core\n",
                rounds[0].plainSamples, median(plain), 100 * median(plain) / s.seconds);
    std::printf("  with --publish mqtt://127.0.0.1, acknowledged (%ld samples): %7.3f s = %.3f %% of one core\n",
                rounds[0].publishedSamples, median(published), 100 * median(published) / s.seconds);
    if (!s.compare.empty())
        std::printf("  the same, by %s (%ld samples): %7.3f s = %.3f %% of one core\n", s.compare.c_str(),
                    rounds[0].comparedSamples, median(compared), 100 * median(compared) / s.seconds);
    print_ratios("of this build", ratios);
    if (!s.compare.empty()) print_ratios("of the compared recorder", comparedRatios);
    return true;
}

// ---- A capture's way into the collector's database

// The nearest-rank percentile of sorted values.
double percentile(const std::vector<double>& sorted, double p) {
    // With 150 values, p = 0.99 gives 148.5, rounded up to rank 149, which is index 148; p = 0.5
    // gives rank 75, index 74.
    const size_t rank = static_cast<size_t>(std::ceil(p * static_cast<double>(sorted.size())));
    // The clamp keeps p = 0 on the first value. The list must not be empty; measure_latency turns
    // back before that can happen.
    return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

// A client beside the station on the broker, taking what the station takes: the
// acknowledgements of its outbox; and its captures, for their outbox numbers.
class StationWatch {
public:
    bool open(const vx::e2e::Broker& broker, const std::string& station) {
        vx::ConnectionSettings settings;
        vx::read_broker_address(text(broker.url()), settings.broker);
        settings.clientId = "bench-watch-" + station;
        settings.subscriptions = {vx::station_topic(station, "capture"), vx::station_topic(station, "stored")};
        std::string error;
        const int before = broker.subscriptions();
        return connection_.open(settings, error) &&
               QTest::qWaitFor([&] { return connection_.takeNews(), broker.subscriptions() > before; }, 10000);
    }
    // Takes what arrived: true once the capture with `part` has come, and an acknowledgement of it.
    bool acknowledged(const std::string& part) {
        // What arrives is kept in msgs_ and acknowledged_ across calls, so it does not matter
        // whether a capture or its acknowledgement comes first, or which call takes them.
        for (const vx::ArrivedMessage& m : connection_.takeMessages()) {
            vx::StoredAcknowledgement ack;
            std::string problem;
            if (m.topic.ends_with("/stored") && vx::read_stored_acknowledgement(m.payload, ack, problem))
                acknowledged_.insert(acknowledged_.end(), ack.ranges.begin(), ack.ranges.end());
            const QJsonObject capture = QJsonDocument::fromJson(QByteArray::fromStdString(m.payload)).object();
            if (m.topic.ends_with("/capture")) msgs_[text(capture["part"].toString())] = capture["msg"].toInteger();
        }
        const auto msg = msgs_.find(part);
        // Until the capture itself has arrived its msg number is unknown, so no range can be
        // matched to it.
        if (msg == msgs_.end()) return false;
        // Ranges include both their ends: msg 7 is covered by 5 to 9 and by 7 to 7.
        return std::any_of(acknowledged_.begin(), acknowledged_.end(), [&](const auto& range) {
            return range.first <= static_cast<uint64_t>(msg->second) && static_cast<uint64_t>(msg->second) <= range.second;
        });
    }

private:
    vx::MqttConnection connection_;
    std::map<std::string, int64_t> msgs_;
    std::vector<std::pair<uint64_t, uint64_t>> acknowledged_;
};

// Sorts the caller's values in place and needs at least one. Lost captures have no time and so are
// missing from the percentiles, which is why the goal also demands that none was lost.
void print_percentiles(std::vector<double>& values, const char* what, int lost, double goalMs) {
    std::sort(values.begin(), values.end());
    const double p99 = percentile(values, 0.99);
    std::printf("  %s: min %.1f ms, p50 %.1f ms, p90 %.1f ms, p99 %.1f ms, max %.1f ms (%d not there within 5 s); "
                "goal p99 < %.0f ms: %s\n",
                what, values.front(), percentile(values, 0.5), percentile(values, 0.9), p99, values.back(), lost,
                goalMs, p99 < goalMs && lost == 0 ? "met" : "NOT met");
}

bool measure_latency(const fs::path& work, const vx::e2e::Broker& broker, const Settings& s) {
    SimulatedMeter meter(VX_SIM_PATH, work, "meter-latency");
    const fs::path database = work / "latency.db", data = work / "latency-data", errors = work / "latency.err";
    fs::create_directories(data);
    // The collector and the watching client subscribe before the recorder starts, so that the
    // first capture already finds both listening.
    Collector collector(broker, database, "bench-latency-collector");
    StationWatch watch;
    // The order counts: the watching client waits for a rise in the broker's subscriptions, so
    // those of the collector must be in before it starts.
    if (!meter.ready() || !collector.subscribed() || !watch.open(broker, "latency"))
        return std::fputs("mqtt_bench: no meter, collector or watching client\n", stderr), false;
    std::vector<std::string> args = recorder_args(meter.link(), data, "latency");
    args.insert(args.end(), {"--publish", text(broker.url())});
    Child recorder(args, Streams().errorsTo(errors.string()).writtenTo());
    // Waits for both the recording and the connection, so that no capture's time includes the
    // recorder's start.
    if (!said(errors, "recording into") || !said(errors, "publishing: connected")) return false;

    DatabaseQuery stored(database, "SELECT 1 FROM captures WHERE station = 'latency' AND part = ?1");
    // The fixed seed gives every run of the same program the same pauses.
    std::mt19937 random(23);
    std::vector<double> latencies, acknowledgements;
    int lost = 0, unacknowledged = 0;
    for (int i = 0; i < s.captures; ++i) {
        const std::string part = "L-" + std::to_string(i);
        // Taken before the line is written, so the time covers the recorder's reading of it as
        // well.
        const int64_t triggered = monotonic_ns();
        recorder.write(part + "\n");
        double storedMs = -1, acknowledgedMs = -1;
        // -1 stands for not seen yet. Both arrivals are awaited in one loop, each timed at the
        // first look that finds it, and the capture is given up after 5 s. A time can be late by
        // the 1 ms sleep and the length of the looks themselves.
        while ((storedMs < 0 || acknowledgedMs < 0) && since_ms(triggered) < 5000) {
            if (storedMs < 0 && !stored.rows(part).empty()) storedMs = since_ms(triggered);
            if (acknowledgedMs < 0 && watch.acknowledged(part)) acknowledgedMs = since_ms(triggered);
            sleep_ms(1);
        }
        if (storedMs < 0) ++lost;
        else latencies.push_back(storedMs);
        if (acknowledgedMs < 0) ++unacknowledged;
        else acknowledgements.push_back(acknowledgedMs);
        // Not in step with the collector's batches.
        sleep_ms(std::uniform_real_distribution<double>(20, 120)(random));
    }
    // The recorder ends first, while the collector is still there to take its last messages.
    recorder.signal(SIGTERM);
    if (!ended_well(recorder.finish(), "the recorder") || !collector.stop()) return false;
    if (latencies.empty() || acknowledgements.empty())
        return std::fputs("mqtt_bench: no capture reached the database, or none was acknowledged\n", stderr), false;
    std::printf("a capture from the line on the recorder's standard input, %d captures, looked for every 1 ms:\n",
                s.captures);
    print_percentiles(latencies, "to its row in the database", lost, kLatencyGoalMs);
    print_percentiles(acknowledgements, "to its acknowledgement back at the station (a client beside it)",
                      unacknowledged, kAcknowledgementGoalMs);
    return true;
}

// ---- The collector's rate next to mosquitto_sub's

struct Rates {
    // A publishersS of 0 means the sending was not timed, as with a backlog; a collectorS of 0
    // means not everything was stored. print_rates goes by both.
    double publishersS = 0, subscriberS = 0, collectorS = 0;
    int64_t stored = 0;
    bool eachOnce = false;
};

// Waits until the database holds `total` samples, or nothing more comes for 10 s; the time it did.
int64_t wait_stored(DatabaseQuery& count, int64_t total, int64_t& stored) {
    // Starting from -1 makes the first count a change, even one of 0, so the 10 s of silence run
    // from the first look.
    int64_t last = -1, lastChange = monotonic_ns();
    for (;;) {
        const auto rows = count.rows();
        stored = rows.empty() ? 0 : rows[0][0];
        if (stored >= total) return monotonic_ns();
        if (stored != last) last = stored, lastChange = monotonic_ns();
        // Every change of the count starts the 10 s anew, so a slow collector is not cut off as
        // long as rows keep coming. `stored` keeps the last count for the report.
        if (since_ms(lastChange) > 10000) return -1;
        sleep_ms(5);
    }
}

// Every station's seqs 1..M, each once.
bool each_once(const fs::path& database, int messages) {
    // For M = 2000 a station must show 2000 rows, 2000 different seqs, lowest 1 and highest 2000,
    // which leaves no room for a gap; a message stored twice gives 2001 rows. A station with
    // nothing stored has no group at all, which the number of rows reveals.
    DatabaseQuery perStation(database,
                             "SELECT count(*), count(DISTINCT seq), min(seq), max(seq) FROM samples GROUP BY station");
    const auto rows = perStation.rows();
    return rows.size() == kStations && std::all_of(rows.begin(), rows.end(), [&](const std::vector<int64_t>& r) {
               return r[0] == messages && r[1] == messages && r[2] == 1 && r[3] == messages;
           });
}

// `backlog` false: both subscribers take the messages as the stations publish them. True: the
// stations publish while both are away, then both come back at once to what waits for them.
bool measure_rates(const fs::path& work, const vx::e2e::Broker& broker, const Settings& s, bool backlog,
                   Rates& rates) {
    // The name keeps the two measurements apart: each has its own database and its own client ids,
    // so neither takes up a session of the other.
    const std::string name = backlog ? "backlog" : "live";
    const fs::path database = work / (name + ".db");
    const int total = kStations * s.messages;
    // The messages are written to files beforehand, so that making them is not part of the time
    // measured.
    const std::vector<fs::path> files = station_messages(work, s.messages);
    const std::string collectorId = "bench-collector-" + name, subscriberId = "bench-sub-" + name;
    auto collector = std::make_unique<Collector>(broker, database, collectorId);
    auto subscriber = start_subscriber(broker, total, subscriberId.c_str());
    const int before = broker.subscriptions();
    if (!collector->subscribed() || !QTest::qWaitFor([&] { return broker.subscriptions() > before; }, 10000))
        return std::fputs("mqtt_bench: the subscribers did not subscribe\n", stderr), false;
    // In the live case the clock starts here, with both subscribers in place and nothing published
    // yet.
    int64_t start = monotonic_ns(), published = 0;
    if (backlog) {
        // Their sessions stay on the broker, which keeps what comes for them.
        if (!collector->stop()) return false;
        // The first collector is gone before another starts with the same client id and database;
        // the same id is what brings it back to its waiting messages.
        collector.reset();
        subscriber->signal(SIGTERM);
        subscriber->finish();
        published = publish_all(broker, files);
        // The clock starts before the two programs do, so both times include starting up and
        // connecting again.
        start = monotonic_ns();
        collector = std::make_unique<Collector>(broker, database, collectorId);
        subscriber = start_subscriber(broker, total, subscriberId.c_str());
    }
    // Written by the waiting thread and read only after its join. The subscriber needs a thread of
    // its own because this one is busy polling the database.
    int64_t subscriberDone = 0;
    std::thread subscriberWait([&] {
        ended_well(subscriber->finish(), "mosquitto_sub");
        subscriberDone = monotonic_ns();
    });
    // With a backlog everything has been published already, so the thread ends at once.
    std::thread publishing([&] {
        if (!backlog) published = publish_all(broker, files);
    });
    DatabaseQuery count(database, "SELECT count(*) FROM samples");
    const int64_t stored = wait_stored(count, total, rates.stored);
    publishing.join();
    // When the collector falls short, the subscriber may be waiting for messages that will not
    // come either; without the signal the join below could hang.
    if (stored < 0) subscriber->signal(SIGTERM);
    subscriberWait.join();
    if (!collector->stop()) return false;
    const auto seconds = [&](int64_t end) { return static_cast<double>(end - start) / 1e9; };
    // A backlog is published before `start`, so its time would come out negative; 0 leaves the
    // line out of the report.
    rates.publishersS = backlog ? 0 : seconds(published);
    rates.subscriberS = seconds(subscriberDone);
    rates.collectorS = stored < 0 ? 0 : seconds(stored);
    // Checked after the collector has stopped, so that a message stored late or twice is seen as
    // well.
    rates.eachOnce = each_once(database, s.messages);
    for (const fs::path& file : files) fs::remove(file);
    return true;
}

void print_rates(const Rates& r, int total) {
    // A time of 0 stands for no result and gives a rate of 0 rather than a division by zero.
    const auto rate = [&](double s) { return s > 0 ? total / s : 0.0; };
    if (r.publishersS > 0)
        std::printf("  the 20 publishers sent all:          %7.2f s = %6.0f messages/s\n", r.publishersS,
                    rate(r.publishersS));
    std::printf("  mosquitto_sub received all:          %7.2f s = %6.0f messages/s\n", r.subscriberS,
                rate(r.subscriberS));
    if (r.collectorS > 0)
        std::printf("  vx350-collect stored all (committed): %6.2f s = %6.0f messages/s\n", r.collectorS,
                    rate(r.collectorS));
    else
        std::printf("  vx350-collect stored %lld of %d, then nothing more for 10 s\n", static_cast<long long>(r.stored),
                    total);
    // Both took the same number of messages, so the share of the rates is the inverse of the
    // times: 4 s for mosquitto_sub and 5 s for the collector make 80 %. A collector that did not
    // store everything gets 0 and misses the goal.
    const double share = r.collectorS > 0 ? r.subscriberS / r.collectorS : 0;
    std::printf("  the collector's rate %.0f %% of mosquitto_sub's (goal >= %.0f %%): %s; every message stored "
                "once: %s\n",
                100 * share, 100 * kRateShareGoal, share >= kRateShareGoal ? "met" : "NOT met",
                r.eachOnce ? "yes" : "NO");
}

// The status is 1 only when a measurement could not be made; a missed goal is printed and leaves
// it at 0. The broker is shared by all measurements and the first failure ends the run.
int run(const fs::path& work, const Settings& s) {
    vx::e2e::Broker broker(QString::fromStdString(work.string()));
    if (!broker.start()) return std::fputs("mqtt_bench: the broker did not start\n", stderr), 1;
    std::printf("mosquitto on 127.0.0.1:%d, its session store in the benchmark's folder\n", broker.port());
    if (!measure_cpu(work, broker, s) || !measure_latency(work, broker, s)) return 1;
    const int total = kStations * s.messages;
    Rates live, backlog;
    if (!measure_rates(work, broker, s, false, live)) return 1;
    std::printf("%d stations publishing %d sample messages each at QoS 1 (mosquitto_pub -l), %d in all:\n", kStations,
                s.messages, total);
    print_rates(live, total);
    if (!measure_rates(work, broker, s, true, backlog)) return 1;
    std::printf("the same %d messages waiting on the broker for both, taken by both at once:\n", total);
    print_rates(backlog, total);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // QTest::qWaitFor handles Qt's events while it waits, which takes an application object.
    QCoreApplication app(argc, argv);
    Settings s;
    // Options come in pairs of name and value. An unknown name is skipped together with its value,
    // and a name left without a value at the end is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        // Anything that is not a number counts as 1, as do 0 and negative numbers. For --compare
        // the argument is taken as text and this number goes unused.
        const int value = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--compare") == 0) s.compare = argv[i + 1];
        else if (std::strcmp(argv[i], "--seconds") == 0) s.seconds = value;
        else if (std::strcmp(argv[i], "--rounds") == 0) s.rounds = value;
        else if (std::strcmp(argv[i], "--captures") == 0) s.captures = value;
        else if (std::strcmp(argv[i], "--messages") == 0) s.messages = value;
    }
    // The folder holds the databases, recordings and error files, and is deleted with this object
    // after run() has returned and its broker is gone.
    QTemporaryDir work(QDir::tempPath() + "/vx350-mqtt-bench-XXXXXX");
    return work.isValid() ? run(work.path().toStdString(), s) : 1;
}
