// The line's page's live events from its server on real sockets: what the
// overview's and a station's streams carry, and a page that stops reading
// dropped while a page that reads goes on being told.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QTest>

#include <atomic>
#include <mutex>
#include <thread>

#include "publish/station_messages.h"
#include "tests/e2e/mqtt_broker.h"
#include "web/line_server.h"

namespace vx::e2e {
namespace {

using Json = nlohmann::json;

// The upper limit of a single wait. qWaitFor returns as soon as its condition holds, so a long
// limit costs time just when a test fails.
constexpr int kWaitMs = 60000;
constexpr const char* kChartFolder = "/usr/share/javascript/dygraphs";

// Qt prints a local time without its offset. Converting to a fixed offset first makes the text end
// in one, as in 2024-05-01T12:00:00.250+02:00, so it names one instant.
QString time_text(const QDateTime& time) { return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs); }

// Both forms come from a single clock reading and so name the same instant; the number is in
// seconds with milliseconds as its fraction, 1500 ms being 1.5.
Moment moment_now() {
    const QDateTime now = QDateTime::currentDateTime();
    return {static_cast<double>(now.toMSecsSinceEpoch()) / 1000.0, time_text(now).toStdString()};
}

// Builds a message through the program's own reader, from a topic such as vx350/a/status. JSON it
// does not accept gives an empty StationMessage, so a mistake in a text below shows up later, as a
// wait that runs out.
StationMessage message(const std::string& station, const std::string& kind, const std::string& json) {
    auto read = read_station_message("vx350/" + station + "/" + kind, json);
    return read && !read->messages.empty() ? read->messages.front() : StationMessage{};
}

StationMessage online(const std::string& station) {
    return message(station, "status", "{\"online\":true,\"meter\":\"on\",\"mode\":\"DCx1\",\"recording\":true}");
}

StationMessage capture(const std::string& station, int seq, bool ok) {
    return message(station, "capture",
                   "{\"run\":\"r1\",\"seq\":" + std::to_string(seq) + ",\"time\":" +
                       json_text(time_text(QDateTime::currentDateTime()).toStdString()) + ",\"value_mT\":" +
                       (ok ? "20.5" : "31.5") + ",\"mode\":\"DCx1\",\"over_range\":false,\"part\":\"P-" +
                       std::to_string(seq) + "\",\"judgment\":\"signed\",\"lower_mT\":10.0,\"upper_mT\":30.0,"
                       "\"verdict\":\"" + (ok ? "OK" : "NG") + "\"}");
}

// The time is the caller's, so that a test can lay down readings that are already minutes old.
StationMessage sample(const std::string& station, int seq, const QDateTime& time) {
    return message(station, "sample",
                   "{\"run\":\"r1\",\"seq\":" + std::to_string(seq) + ",\"index\":" + std::to_string(seq) +
                       ",\"time\":" + json_text(time_text(time).toStdString()) +
                       ",\"value_mT\":20.25,\"mode\":\"DCx1\",\"over_range\":false}");
}

// A page's stream, read as it comes by a thread of its own: the data of each `changed` event.
class Stream {
public:
    // The request runs on thread_ until the stream is stopped. The thread uses the other members
    // from its first moment, so thread_ must stay declared last.
    Stream(int port, std::string path)
        : client_("127.0.0.1", port), thread_([this, path] {
              std::string text;
              client_.Get(path, [&](const char* data, size_t size) {
                  text.append(data, size);
                  // A blank line ends an event, but data arrives in pieces of any size. Whole
                  // events are taken off the front, and a rest such as "event: ch" waits in text
                  // for the next piece.
                  for (std::size_t end; (end = text.find("\n\n")) != std::string::npos; text.erase(0, end + 2)) {
                      const std::string event = text.substr(0, end);
                      if (!event.starts_with("event: changed\ndata: ")) continue;
                      std::lock_guard lock(lock_);
                      // The JSON starts 7 characters after the first line break's position: the
                      // break itself and the six of "data: ". Parsing without exceptions gives a
                      // discarded value for bad JSON, as a throw on this thread could end the
                      // whole test program.
                      changed_.push_back(Json::parse(event.substr(event.find('\n') + 7), nullptr, false));
                  }
                  // Returning false would cancel the request and end the stream.
                  return true;
              });
          }) {}
    // Stopping the client makes the blocked Get return; without that the join would wait for as
    // long as the server keeps the stream open.
    ~Stream() {
        client_.stop();
        thread_.join();
    }
    // Returns a copy, so callers can walk through it while the thread goes on appending.
    std::vector<Json> changed() {
        std::lock_guard lock(lock_);
        return changed_;
    }

private:
    std::mutex lock_;
    std::vector<Json> changed_;
    httplib::Client client_;
    std::thread thread_;
};

}  // namespace

// The test's thread plays the collector: it changes the state through the server and the streams
// hear of it. Each test has its own server, and its Stream objects are local, so they are gone
// before cleanup() stops the server.
class LineEventsTest : public QObject {
    Q_OBJECT

    LineState state_;
    // Built on state_ and declared after it, so it is destroyed first.
    std::unique_ptr<LineServer> server_;
    int port_ = 0;

    // The whole batch goes in as one change with one arrival time, however many messages it has.
    void take(const std::vector<StationMessage>& messages) {
        const Moment now = moment_now();
        server_->change([&](LineState& line) {
            for (const StationMessage& m : messages) line.take(m, now);
        });
    }
    // As the collector's loop does between its turns: what is still untold is told once its time has come.
    void turn() { server_->change([](LineState&) {}); }

private slots:
    void init() {
        state_ = LineState();
        server_ = std::make_unique<LineServer>(state_, moment_now);
        port_ = free_port();
        LineServerSettings settings;
        settings.port = port_;
        settings.chartFolder = kChartFolder;
        std::string error;
        QVERIFY2(server_->start(settings, error), error.c_str());
    }
    void cleanup() { server_->stop(); }

    void theEventsCarryWhatChanged() {
        take({online("a"), online("b")});
        auto overview = std::make_unique<Stream>(port_, "/api/events");
        auto station = std::make_unique<Stream>(port_, "/api/events?station=b");
        // First the whole state.
        QVERIFY(QTest::qWaitFor([&] { return !overview->changed().empty() && !station->changed().empty(); }, kWaitMs));
        const Json first = overview->changed().front();
        QVERIFY(first["stations"] == Json::array({"a", "b"}));
        QCOMPARE(first["tiles"].size(), std::size_t(2));
        QVERIFY(first["order"] == Json::array({"a", "b"}));
        QVERIFY(station->changed().front()["station"]["station"] == Json("b"));

        // An NG of b: its tile alone, b now first; b's page with the capture on its chart.
        take({capture("b", 1, false)});
        // Finds the event about b alone whose given part mentions P-1, or gives null while there
        // is none. The key is looked up just after the stations match, and has to be one this
        // stream carries: "tiles" for the overview, "station" for a station's page.
        const auto told = [](Stream& stream, const std::string& key) {
            for (const Json& event : stream.changed())
                if (event["stations"] == Json::array({"b"}) && event[key].dump().find("P-1") != std::string::npos) return event;
            return Json();
        };
        // No collector loop runs here, so each poll takes a turn itself; otherwise a change held
        // back by the server might stay untold.
        QVERIFY(QTest::qWaitFor([&] { return turn(), !told(*overview, "tiles").is_null(); }, kWaitMs));
        const Json tiles = told(*overview, "tiles");
        QCOMPARE(tiles["tiles"].size(), std::size_t(1));
        QVERIFY(tiles["tiles"][0]["station"] == Json("b"));
        QVERIFY(tiles["tiles"][0]["ng"] == Json(1));
        QVERIFY(tiles["order"] == Json::array({"b", "a"}));
        QVERIFY(QTest::qWaitFor([&] { return turn(), !told(*station, "station").is_null(); }, kWaitMs));
        const Json page = told(*station, "station")["station"];
        QCOMPARE(page["chart"]["points"].size(), std::size_t(1));
        QVERIFY(page["ng_list"][0]["part"] == Json("P-1"));
        // A change of a alone is not b's page's news.
        take({capture("a", 1, true)});
        // The overview hearing of a shows that the change has gone out, so b's stream is checked
        // after there was something it could wrongly have carried.
        QVERIFY(QTest::qWaitFor([&] { return turn(), overview->changed().back()["stations"] == Json::array({"a"}); }, kWaitMs));
        for (const Json& event : station->changed()) QVERIFY(event["stations"] == Json::array({"b"}));
    }

    void aPageThatStopsReadingIsDropped() {
        // Ten minutes of readings: each event of the station's page is large.
        std::vector<StationMessage> readings;
        // 5900 readings 100 ms apart, starting 590 s ago: the last falls at 589.9 s, just before
        // now.
        const QDateTime start = QDateTime::currentDateTime().addSecs(-590);
        for (int i = 0; i < 5900; ++i) readings.push_back(sample("big", i + 1, start.addMSecs(i * 100)));
        take(readings);
        auto reading = std::make_unique<Stream>(port_, "/api/events?station=big");
        // A page that asks for its events and then reads nothing, with the smallest buffer the system gives.
        const int stuck = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(stuck >= 0);
        // Set before connecting, because the receive window offered to the server is settled from
        // then on.
        const int small = 1024;
        ::setsockopt(stuck, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port_));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QVERIFY(::connect(stuck, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        const std::string request = "GET /api/events?station=big HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        QVERIFY(::send(stuck, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size()));
        // Both pages must be counted before the sending starts, or the wait for a count of 1 below
        // could succeed before the stuck page had joined.
        QVERIFY(QTest::qWaitFor([&] { return server_->liveClients() == 2; }, kWaitMs));

        // Starts well above the 5900 already used, so new readings do not repeat a number.
        int seq = 10000;
        // Each poll adds a reading, giving the server more to send. The stuck page's buffers fill
        // up until the server gives it up and the count falls from 2 to 1.
        QVERIFY(QTest::qWaitFor([&] {
            take({sample("big", ++seq, QDateTime::currentDateTime())});
            return server_->liveClients() == 1;
        }, kWaitMs));
        // The page that reads is still told.
        const std::size_t before = reading->changed().size();
        // The count alone does not tell which page was dropped; a further event arriving here
        // shows that the one left is the reader.
        QVERIFY(QTest::qWaitFor([&] {
            take({sample("big", ++seq, QDateTime::currentDateTime())});
            return reading->changed().size() > before;
        }, kWaitMs));
        QCOMPARE(server_->liveClients(), std::size_t(1));
        ::close(stuck);
    }
};

}  // namespace vx::e2e

QTEST_GUILESS_MAIN(vx::e2e::LineEventsTest)
#include "line_events_test.moc"
