#pragma once
// The collector's page: a read-only web server of the line's live state and
// its JSON API, live through Server-Sent Events that carry what changed, so
// that an open page asks for nothing. The HTTP library's threads read the
// state under a lock; the collector's loop changes it, tells the open pages,
// and runs the database reads the pages ask for (find a part, export)
// between its turns, so that the store is only ever used by that one thread.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "line/line_state.h"
#include "store/results_store.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}

namespace vx {

struct LineServerSettings {
    std::string address = "127.0.0.1";
    int port = 8350;
    std::string certFile, keyFile, clientCaFile;
    std::string user, password;  // empty: no password asked
    std::string chartFolder;     // the packaged charting library's files
};

// The most pages open at once, and the events (and their bytes) one may fall behind by before it is
// dropped.
inline constexpr std::size_t kMostLiveClients = 64, kMostQueuedEvents = 256, kMostQueuedBytes = 16 << 20;
// Changes are told to the pages together, at most this often: one event for many stations' captures,
// a capture shown well within a second, and each open page woken twice a second, not ten times (a page
// costs the collector the waking and the writing more than the making of what it is told).
inline constexpr auto kEventGap = std::chrono::milliseconds(500);
// Every station is told again this often: times move on without news (the readings' window, the day's
// counts).
inline constexpr auto kRetellGap = std::chrono::seconds(10);

class LineServer {
public:
    using Now = std::function<Moment()>;
    LineServer(LineState& state, Now now);
    ~LineServer();

    // Binds and serves in threads of its own. False with the reason when it cannot.
    bool start(const LineServerSettings& settings, std::string& error);
    // The page's routes and access rule on `server`, without listening: start() binds it after, and a
    // test answers requests through it directly. False with the reason when the charting library is missing.
    bool serveWith(std::unique_ptr<httplib::Server> server, const LineServerSettings& settings, std::string& error);
    void stop();
    std::string url() const;

    // On the collector's thread: a change to the state, then told to the open pages it concerns (with
    // those before it, once kEventGap has passed since the last telling).
    void change(const std::function<void(LineState&)>& apply);
    // On the collector's thread: the database reads the pages wait for.
    void serveReads(ResultsStore& store);

    std::size_t liveClients() const;

private:
    struct LiveClient;
    using Event = std::shared_ptr<const std::string>;
    void route();
    void serveEvents(const httplib::Request& request, httplib::Response& response);
    // Runs on the collector's thread; false when it did not answer in time.
    bool onCollector(const std::function<void(ResultsStore&)>& job);
    // Under stateLock_ and clientsLock_: the events of these stations' changes.
    void tell(const std::vector<std::string>& stations, const Moment& now);
    void keepTiles(const std::vector<std::string>& stations, const Moment& now);
    Event overviewEvent(const std::vector<std::string>& stations) const;
    Event stationEvent(const std::string& station, const Moment& now) const;
    static void queue(LiveClient& client, const Event& event);

    LineState& state_;
    Now now_;
    LineServerSettings settings_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    mutable std::mutex stateLock_;
    // The overview as the pages fetch it, made once for all of them after each change.
    std::uint64_t version_ = 0, overviewVersion_ = ~std::uint64_t(0);
    double overviewAt_ = 0.0;
    std::string overview_;
    // The stations changed since the pages were last told: told at most every kEventGap.
    std::vector<std::string> untold_;
    std::chrono::steady_clock::time_point lastTold_{}, lastRetold_{};
    // The tiles as last told, as JSON text, and their ranks for the order of them all; whole while an
    // overview is open.
    std::map<std::string, std::string> tileTexts_;
    std::map<std::string, int> tileRanks_;

    std::mutex readsLock_;
    std::deque<std::packaged_task<void(ResultsStore&)>> reads_;

    mutable std::mutex clientsLock_;
    std::vector<std::shared_ptr<LiveClient>> clients_;
    bool stopping_ = false;
};

}  // namespace vx
