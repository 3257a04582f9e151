#pragma once
// Twenty stations' sample messages, as the recorder makes them, published at
// once at QoS 1 as fast as the broker takes them, and mosquitto_sub as the
// reference consumer: what the collectors' benchmarks measure against.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "child_program.h"
#include "posix/local_clock.h"
#include "publish/station_messages.h"
#include "spawned_program.h"
#include "tests/e2e/mqtt_broker.h"

namespace vx::bench {

constexpr int kStations = 20;

// Each station's sample messages as the recorder makes them, a line each, for mosquitto_pub -l.
inline std::vector<std::filesystem::path> station_messages(const std::filesystem::path& work, int messages) {
    vx::LocalClock clock;
    const std::string run = "2026-12-15T10:00:00.000+00:00";
    std::vector<std::filesystem::path> files;
    for (int station = 1; station <= kStations; ++station) {
        files.push_back(work / ("station-" + std::to_string(station) + ".txt"));
        std::ofstream out(files.back());
        for (int seq = 1; seq <= messages; ++seq) {
            vx::ResultRecord record;
            record.kind = vx::RecordKind::Sample;
            record.time = clock.now();
            record.station = "station-" + std::to_string(station);
            record.run = run;
            record.seq = seq;
            record.fileNumber = 1;
            record.index = seq;
            const vx::ShownReading reading{1234 + seq % 500, 0, false};
            vx::set_judgment(record, vx::Judgment{});
            vx::set_reading(record, reading, vx::pole_of(reading), vx::Verdict::None);
            out << vx::record_payload(record) << '\n';
        }
    }
    return files;
}

// The 20 stations at once, each mosquitto_pub sending its file at QoS 1 as fast as the broker takes it;
// the time all have finished.
inline int64_t publish_all(const vx::e2e::Broker& broker, const std::vector<std::filesystem::path>& files) {
    std::vector<std::unique_ptr<Child>> publishers;
    for (size_t i = 0; i < files.size(); ++i)
        publishers.push_back(std::make_unique<Child>(
            std::vector<std::string>{vx::e2e::mosquitto_program("mosquitto_pub").toStdString(), "-h", "127.0.0.1", "-p",
                                     std::to_string(broker.port()), "-q", "1", "-t",
                                     "vx350/station-" + std::to_string(i + 1) + "/sample", "-l"},
            Streams().inputFrom(files[i].string())));
    for (auto& publisher : publishers) ended_well(publisher->finish(), "mosquitto_pub");
    return monotonic_ns();
}

// mosquitto_sub at QoS 1 on every station's samples, ending after `count` messages.
inline std::unique_ptr<Child> start_subscriber(const vx::e2e::Broker& broker, int count, const char* sessionId) {
    std::vector<std::string> args{vx::e2e::mosquitto_program("mosquitto_sub").toStdString(), "-h", "127.0.0.1", "-p",
                                  std::to_string(broker.port()), "-q", "1", "-t", "vx350/+/sample", "-C",
                                  std::to_string(count), "-c", "-i", sessionId};
    return std::make_unique<Child>(args, Streams().outputTo("/dev/null"));
}

}  // namespace vx::bench
