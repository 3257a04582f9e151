// The line's page under load: a database of a million captures, 30 stations
// capturing every 0.1 s through a real broker into the collector, and open
// pages on its Server-Sent Events. Prints each figure beside its floor:
// the overview's and a station page's first load, a capture on the open
// pages at p99 from its publishing, and what 20 open pages add to the
// collector's CPU and memory. Given collector programs (an earlier build),
// it measures each of them in turn on a copy of the same database and
// prints their figures side by side.
// Usage: page_bench [COLLECTOR...]   (the one built beside it by default)
#include <signal.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <climits>
#include <map>
#include <mutex>
#include <thread>

#include "child_program.h"
#include "posix/local_clock.h"
#include "publish/mqtt_connection.h"
#include "publish/station_messages.h"
#include "spawned_program.h"
#include "store/sqlite_store.h"
#include "tests/e2e/mqtt_broker.h"

namespace fs = std::filesystem;
using namespace vx::bench;

namespace {

constexpr int kStations = 30, kPages = 20, kHistory = 1000000, kLiveSeconds = 20;
constexpr double kOverviewFloorMs = 200, kStationFloorMs = 300, kLiveFloorMs = 1000, kCpuShareFloor = 0.20;

std::string station_name(int i) { return "station-" + std::to_string(i); }

// The history: a run a station a day for the 17 days before, every capture judged.
void fill_history(const std::string& path) {
    vx::SqliteStore store(path);
    std::string error, note;
    store.open(error, note);
    std::vector<vx::StationMessage> batch;
    const int perRun = kHistory / kStations / 17;
    for (int day = 1; day <= 17; ++day)
        for (int s = 1; s <= kStations; ++s) {
            char date[16];
            std::snprintf(date, sizeof date, "2026-11-%02d", day);
            for (int seq = 1; seq <= perRun; ++seq) {
                char json[320];
                std::snprintf(json, sizeof json,
                              "{\"run\":\"%sT06:00:00\",\"seq\":%d,\"time\":\"%sT%02d:%02d:%02d.000+00:00\","
                              "\"value_mT\":%.1f,\"mode\":\"DCx1\",\"over_range\":false,\"part\":\"P-%d\","
                              "\"judgment\":\"signed\",\"lower_mT\":10.0,\"upper_mT\":30.0,\"verdict\":\"%s\"}",
                              date, seq, date, 6 + seq / 3600 % 12, seq / 60 % 60, seq % 60, 20.0 + seq % 7, seq,
                              seq % 50 ? "OK" : "NG");
                auto read = vx::read_station_message("vx350/" + station_name(s) + "/capture", json);
                batch.push_back(std::move(read->messages.front()));
                if (batch.size() == 50000) store.store(batch), batch.clear();
            }
        }
    store.store(batch);
}

double get_ms(httplib::Client& client, const std::vector<std::string>& paths) {
    const int64_t start = monotonic_ns();
    for (const std::string& path : paths)
        if (auto got = client.Get(path); !got || got->status != 200) return -1;
    return (monotonic_ns() - start) / 1e6;
}

// CPU seconds and resident memory (MB) of a process, from /proc.
std::pair<double, double> usage_of(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::vector<std::string> f((std::istream_iterator<std::string>(fields)), {});
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    const double cpu = f.size() > 12 ? (std::stod(f[11]) + std::stod(f[12])) / ticks : 0;
    const double rss = f.size() > 21 ? std::stod(f[21]) * sysconf(_SC_PAGESIZE) / 1048576.0 : 0;
    return {cpu, rss};
}

// When each station's captures were published, in the order of the day's count, and from when the pages
// measure.
struct Published {
    std::mutex lock;
    std::vector<std::vector<int64_t>> times = std::vector<std::vector<int64_t>>(kStations + 1);
    int64_t measuredFrom = INT64_MAX;
};

struct Latencies {
    std::mutex lock;
    std::vector<double> ms;
};

// An open page as the page's script behaves: the event stream, and what each change event brings. An
// event that carries no tiles (a collector of before) is followed by a fetch of the overview, as that
// collector's script did. A capture counts as shown when a tile counts it among the day's.
class Page {
public:
    Page(int port, Published& published, Latencies& latencies)
        : thread_([=, this, &published, &latencies] {
              httplib::Client events("127.0.0.1", port), api("127.0.0.1", port);
              std::vector<std::size_t> seen(kStations + 1, 0);
              const auto count = [&](const nlohmann::json& tiles, int64_t shown) {
                  std::vector<double> mine;
                  {
                      std::lock_guard guard(published.lock);
                      for (const auto& tile : tiles) {
                          const auto s = static_cast<std::size_t>(std::stoi(tile["station"].get<std::string>().substr(8)));
                          const auto& times = published.times[s];
                          const std::size_t counted = std::min(tile["captures_today"].get<std::size_t>(), times.size());
                          for (std::size_t i = seen[s]; i < counted; ++i)
                              if (times[i] >= published.measuredFrom) mine.push_back((shown - times[i]) / 1e6);
                          seen[s] = std::max(seen[s], counted);
                      }
                  }
                  std::lock_guard guard(latencies.lock);
                  latencies.ms.insert(latencies.ms.end(), mine.begin(), mine.end());
              };
              std::string stream;
              events.Get("/api/events", [&](const char* data, size_t size) {
                  stream.append(data, size);
                  for (std::size_t end; (end = stream.find("\n\n")) != std::string::npos; stream.erase(0, end + 2)) {
                      const std::string_view event(stream.data(), end);
                      const std::size_t json = event.find("\ndata: ");
                      if (!event.starts_with("event: changed") || json == std::string_view::npos) continue;
                      const auto changed = nlohmann::json::parse(event.substr(json + 7), nullptr, false);
                      if (changed.contains("tiles")) {
                          count(changed["tiles"], monotonic_ns());
                      } else if (const auto got = api.Get("/api/stations")) {
                          const int64_t shown = monotonic_ns();
                          count(nlohmann::json::parse(got->body, nullptr, false), shown);
                      }
                  }
                  return !stop_;
              });
          }) {}
    ~Page() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

// The stations: a capture of each every 0.1 s in a run of their own, its publishing time kept for the
// pages to measure by.
void publish_for(vx::MqttConnection& connection, Published& published, double seconds, const std::string& run) {
    vx::LocalClock clock;
    static int seq = 0;
    const int64_t end = monotonic_ns() + static_cast<int64_t>(seconds * 1e9);
    for (int64_t tick = monotonic_ns(); tick < end; tick += 100000000) {
        ++seq;
        for (int s = 1; s <= kStations; ++s) {
            const std::string payload = "{\"run\":" + vx::json_text(run) + ",\"seq\":" + std::to_string(seq) +
                                        ",\"time\":" + vx::json_text(vx::iso_time_text(clock.now())) +
                                        ",\"value_mT\":20.5,\"mode\":\"DCx1\",\"over_range\":false,\"part\":\"L-" +
                                        std::to_string(seq) + "\",\"judgment\":\"signed\",\"lower_mT\":10.0,"
                                        "\"upper_mT\":30.0,\"verdict\":\"OK\"}";
            const std::string topic = vx::station_topic(station_name(s), "capture");
            {
                std::lock_guard guard(published.lock);
                published.times[static_cast<std::size_t>(s)].push_back(monotonic_ns());
            }
            std::string error;
            connection.send({topic, payload}, error);
        }
        std::this_thread::sleep_for(std::chrono::nanoseconds(tick + 100000000 - monotonic_ns()));
    }
}

// A run starts a lot: each phase begins with an empty one, so that both phases compute their figures over
// lots of the same sizes.
std::string new_run() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // run ids are to the second
    return vx::iso_time_text(vx::LocalClock().now()).substr(0, 19);
}

std::string load_average() {
    std::ifstream file("/proc/loadavg");
    std::string one, five;
    file >> one >> five;
    return one + " " + five;
}

struct Figures {
    double startSeconds = -1, overviewMs = -1, stationMs = -1, cpuWithout = 0, cpuWith = 0, rssWithout = 0,
           rssWith = 0, p50 = -1, p99 = -1;
    std::size_t shown = 0;
    std::string loadBefore, loadAfter;
    bool ended = false;
};

// One collector program on its own copy of the database: the first loads, then its CPU without pages and
// with them, and the captures' way to the pages.
Figures measure(const std::string& program, const std::string& database, const vx::e2e::Broker& broker,
                const std::string& errors) {
    Figures f;
    const int port = vx::e2e::free_port();
    int64_t start = monotonic_ns();
    Child collector({program, "--broker", broker.url().toStdString(), "--database", database, "--http",
                     std::to_string(port), "--quiet"},
                    Streams().errorsTo(errors));
    httplib::Client client("127.0.0.1", port);
    while (!client.Get("/api/stations")) {
        if (monotonic_ns() - start > 120e9) return std::fputs("page_bench: the page never came\n", stderr), f;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    f.startSeconds = (monotonic_ns() - start) / 1e9;

    vx::MqttConnection stations;
    vx::ConnectionSettings settings;
    std::string error;
    vx::read_broker_address(broker.url().toStdString(), settings.broker);
    settings.clientId = "page-bench-stations";
    if (!stations.open(settings, error)) return std::fprintf(stderr, "page_bench: %s\n", error.c_str()), f;
    Published published;
    publish_for(stations, published, 3, new_run());  // every station heard of, a lot begun

    std::vector<double> overview, station;
    const std::vector<std::string> overviewPaths{"/", "/static/line.js", "/static/line.css", "/api/stations"};
    const std::vector<std::string> stationPaths{"/station?name=station-7", "/static/line.js", "/api/station?name=station-7"};
    for (int i = 0; i < 20; ++i) {
        httplib::Client fresh("127.0.0.1", port);  // a first load: a connection of its own
        overview.push_back(get_ms(fresh, overviewPaths));
        station.push_back(get_ms(fresh, stationPaths));
    }
    f.overviewMs = median(overview);
    f.stationMs = median(station);

    const pid_t pid = collector.pid();
    f.loadBefore = load_average();
    const std::string quiet = new_run();
    publish_for(stations, published, 2, quiet);
    auto [cpu0, rss0] = usage_of(pid);
    publish_for(stations, published, kLiveSeconds, quiet);
    auto [cpu1, rss1] = usage_of(pid);
    Latencies latencies;
    {
        std::vector<std::unique_ptr<Page>> pages;
        for (int i = 0; i < kPages; ++i) pages.push_back(std::make_unique<Page>(port, published, latencies));
        const std::string watched = new_run();
        publish_for(stations, published, 2, watched);
        auto [cpu2, rss2] = usage_of(pid);
        {
            std::lock_guard guard(published.lock);
            published.measuredFrom = monotonic_ns();
        }
        publish_for(stations, published, kLiveSeconds, watched);
        auto [cpu3, rss3] = usage_of(pid);
        f.cpuWithout = cpu1 - cpu0;
        f.cpuWith = cpu3 - cpu2;
        f.rssWithout = rss1;
        f.rssWith = rss3;
    }
    f.loadAfter = load_average();
    std::sort(latencies.ms.begin(), latencies.ms.end());
    f.shown = latencies.ms.size();
    if (!latencies.ms.empty()) {
        f.p50 = latencies.ms[latencies.ms.size() / 2];
        f.p99 = latencies.ms[latencies.ms.size() * 99 / 100];
    }
    stations.close(std::chrono::seconds(1));
    collector.signal(SIGTERM);
    f.ended = ended_well(collector.finish(), "vx350-collect");
    return f;
}

const char* met(bool yes) { return yes ? "met" : "NOT met"; }

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<std::string> programs(argv + 1, argv + argc);
    if (programs.empty()) programs.push_back(VX_COLLECT_PATH);
    QTemporaryDir work;
    const std::string folder = work.path().toStdString();
    vx::e2e::Broker broker(work.path());
    if (!broker.start()) return std::fputs("page_bench: the broker did not start\n", stderr), 1;
    const std::string history = folder + "/history.sqlite";
    const int64_t start = monotonic_ns();
    fill_history(history);
    std::printf("a database of %d captures of %d stations made in %.1f s\n", kHistory, kStations,
                (monotonic_ns() - start) / 1e9);

    std::vector<Figures> measured;
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const std::string database = folder + "/line-" + std::to_string(i) + ".sqlite";
        fs::copy_file(history, database);
        measured.push_back(measure(programs[i], database, broker, folder + "/collect-" + std::to_string(i) + ".err"));
        fs::remove(database);
    }

    std::printf("%d stations capturing every 0.1 s, %d s without pages and %d s with %d open pages:\n", kStations,
                kLiveSeconds, kLiveSeconds, kPages);
    bool allEnded = true;
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const Figures& f = measured[i];
        const double added = f.cpuWithout > 0 ? f.cpuWith / f.cpuWithout - 1 : 0;
        allEnded = allEnded && f.ended;
        std::printf("%s (load average %s at its start, %s at its end)\n", programs[i].c_str(), f.loadBefore.c_str(),
                    f.loadAfter.c_str());
        std::printf("  the page served %.2f s after its start (the state read back from the database)\n",
                    f.startSeconds);
        std::printf("  the overview's first load:    %6.1f ms (floor %.0f ms): %s\n", f.overviewMs, kOverviewFloorMs,
                    met(f.overviewMs >= 0 && f.overviewMs < kOverviewFloorMs));
        std::printf("  a station page's first load:  %6.1f ms (floor %.0f ms): %s\n", f.stationMs, kStationFloorMs,
                    met(f.stationMs >= 0 && f.stationMs < kStationFloorMs));
        std::printf("  the collector's CPU: %.2f s without pages, %.2f s with %d: +%.0f %% (floor +%.0f %%): %s\n",
                    f.cpuWithout, f.cpuWith, kPages, 100 * added, 100 * kCpuShareFloor, met(added <= kCpuShareFloor));
        std::printf("  memory: %.1f MB without pages, %.1f MB with %d: %.2f MB a page\n", f.rssWithout, f.rssWith,
                    kPages, (f.rssWith - f.rssWithout) / kPages);
        std::printf("  a capture on every open page: p50 %.0f ms, p99 %.0f ms of %zu (floor %.0f ms at p99): %s\n",
                    f.p50, f.p99, f.shown, kLiveFloorMs, met(f.p99 >= 0 && f.p99 < kLiveFloorMs));
    }
    return allEnded ? 0 : 1;
}
