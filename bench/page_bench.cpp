// The line's page under load: a database of a million captures, 30 stations
// capturing every 0.1 s through a real broker into the collector, and open
// pages on its Server-Sent Events. Prints each figure beside its floor:
// the overview's and a station page's first load, a capture on the open
// pages at p99 from its publishing, and what 20 open pages add to the
// collector's CPU and memory.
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

// When each station's captures were published, by seq, and from when the pages measure.
struct Published {
    std::mutex lock;
    std::vector<std::vector<int64_t>> times = std::vector<std::vector<int64_t>>(kStations + 1);
    int64_t measuredFrom = INT64_MAX;
};

// An open page: the event stream, and a fetch of the overview for each change, as the page's script
// does; a capture counts as shown when a fetched tile counts it.
class Page {
public:
    Page(int port, Published& published, std::vector<double>& latencies, std::mutex& latenciesLock)
        : thread_([=, this, &published, &latencies, &latenciesLock] {
              httplib::Client events("127.0.0.1", port), api("127.0.0.1", port);
              std::vector<std::size_t> seen(kStations + 1, 0);
              events.Get("/api/events", [&](const char* data, size_t size) {
                  if (std::string_view(data, size).find("event: changed") == std::string_view::npos) return !stop_;
                  const auto got = api.Get("/api/stations");
                  const int64_t shown = monotonic_ns();
                  if (!got) return !stop_;
                  const auto tiles = nlohmann::json::parse(got->body, nullptr, false);
                  std::vector<double> mine;
                  {
                      std::lock_guard guard(published.lock);
                      for (const auto& tile : tiles) {
                          const int s = std::stoi(tile["station"].get<std::string>().substr(8));
                          const auto& times = published.times[static_cast<std::size_t>(s)];
                          const std::size_t counted = std::min(tile["lot_captures"].get<std::size_t>(), times.size());
                          for (std::size_t i = seen[s]; i < counted; ++i)
                              if (times[i] >= published.measuredFrom) mine.push_back((shown - times[i]) / 1e6);
                          seen[s] = std::max(seen[s], counted);
                      }
                  }
                  std::lock_guard guard(latenciesLock);
                  latencies.insert(latencies.end(), mine.begin(), mine.end());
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

// The stations: a capture of each every 0.1 s, its publishing time kept for the pages to measure by.
void publish_for(vx::MqttConnection& connection, Published& published, double seconds) {
    vx::LocalClock clock;
    static int seq = 0;
    const int64_t end = monotonic_ns() + static_cast<int64_t>(seconds * 1e9);
    for (int64_t tick = monotonic_ns(); tick < end; tick += 100000000) {
        ++seq;
        for (int s = 1; s <= kStations; ++s) {
            const std::string payload = "{\"run\":\"live\",\"seq\":" + std::to_string(seq) + ",\"time\":" +
                                        vx::json_text(vx::iso_time_text(clock.now())) +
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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    vx::e2e::Broker broker(work.path());
    if (!broker.start()) return std::fputs("page_bench: the broker did not start\n", stderr), 1;
    const std::string database = work.path().toStdString() + "/line.sqlite";
    int64_t start = monotonic_ns();
    fill_history(database);
    std::printf("a database of %d captures of %d stations made in %.1f s\n", kHistory, kStations,
                (monotonic_ns() - start) / 1e9);
    const int port = vx::e2e::free_port();
    start = monotonic_ns();
    Child collector({VX_COLLECT_PATH, "--broker", broker.url().toStdString(), "--database", database, "--http",
                     std::to_string(port), "--quiet"},
                    Streams().errorsTo(work.path().toStdString() + "/collect.err"));
    httplib::Client client("127.0.0.1", port);
    while (!client.Get("/api/stations")) {
        if (monotonic_ns() - start > 120e9) return std::fputs("page_bench: the page never came\n", stderr), 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::printf("the collector served its page %.2f s after its start (the state read back from the database)\n",
                (monotonic_ns() - start) / 1e9);

    vx::MqttConnection stations;
    vx::ConnectionSettings settings;
    std::string error;
    vx::read_broker_address(broker.url().toStdString(), settings.broker);
    settings.clientId = "page-bench-stations";
    if (!stations.open(settings, error)) return std::fprintf(stderr, "page_bench: %s\n", error.c_str()), 1;
    Published published;
    publish_for(stations, published, 3);  // every station heard of, a lot begun

    std::vector<double> overview, station;
    const std::vector<std::string> overviewPaths{"/", "/static/line.js", "/static/line.css", "/api/stations"};
    const std::vector<std::string> stationPaths{"/station?name=station-7", "/static/line.js", "/api/station?name=station-7"};
    for (int i = 0; i < 20; ++i) {
        httplib::Client fresh("127.0.0.1", port);  // a first load: a connection of its own
        overview.push_back(get_ms(fresh, overviewPaths));
        station.push_back(get_ms(fresh, stationPaths));
    }
    const double overviewMs = median(overview), stationMs = median(station);
    std::printf("with %d captures in the database and %d stations live (medians of 20 loads):\n", kHistory, kStations);
    std::printf("  the overview's first load:  %6.1f ms (floor %.0f ms): %s\n", overviewMs, kOverviewFloorMs,
                overviewMs >= 0 && overviewMs < kOverviewFloorMs ? "met" : "NOT met");
    std::printf("  a station page's first load: %6.1f ms (floor %.0f ms): %s\n", stationMs, kStationFloorMs,
                stationMs >= 0 && stationMs < kStationFloorMs ? "met" : "NOT met");

    const pid_t pid = collector.pid();
    auto [cpu0, rss0] = usage_of(pid);
    publish_for(stations, published, kLiveSeconds);
    auto [cpu1, rss1] = usage_of(pid);
    std::vector<double> latencies;
    std::mutex latenciesLock;
    {
        std::vector<std::unique_ptr<Page>> pages;
        for (int i = 0; i < kPages; ++i) pages.push_back(std::make_unique<Page>(port, published, latencies, latenciesLock));
        publish_for(stations, published, 2);
        auto [cpu2, rss2] = usage_of(pid);
        {
            std::lock_guard guard(published.lock);
            published.measuredFrom = monotonic_ns();
        }
        publish_for(stations, published, kLiveSeconds);
        auto [cpu3, rss3] = usage_of(pid);
        const double without = cpu1 - cpu0, with = cpu3 - cpu2;
        const double added = without > 0 ? with / without - 1 : 0;
        std::printf("%d stations capturing every 0.1 s, %d s each way:\n", kStations, kLiveSeconds);
        std::printf("  the collector's CPU: %.2f s without pages, %.2f s with %d open pages: +%.0f %% (floor +%.0f %%): %s\n",
                    without, with, kPages, 100 * added, 100 * kCpuShareFloor, added <= kCpuShareFloor ? "met" : "NOT met");
        std::printf("  memory: %.1f MB without pages, %.1f MB with %d: %.2f MB a page\n", rss1, rss3, kPages,
                    (rss3 - rss1) / kPages);
    }
    std::sort(latencies.begin(), latencies.end());
    const double p99 = latencies.empty() ? -1 : latencies[latencies.size() * 99 / 100];
    std::printf("  a capture on every open page: p50 %.0f ms, p99 %.0f ms of %zu (floor %.0f ms at p99): %s\n",
                latencies.empty() ? -1 : latencies[latencies.size() / 2], p99, latencies.size(), kLiveFloorMs,
                p99 >= 0 && p99 < kLiveFloorMs ? "met" : "NOT met");
    stations.close(std::chrono::seconds(1));
    collector.signal(SIGTERM);
    return ended_well(collector.finish(), "vx350-collect") ? 0 : 1;
}
