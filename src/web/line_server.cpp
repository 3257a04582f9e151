#include "web/line_server.h"

#include <httplib.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include "line/page_text.h"
#include "web/captures_export.h"
#include "web/connection_queue.h"
#include "web/line_pages.h"
#include "web/page_assets.h"

namespace vx {
namespace {

using Json = nlohmann::json;

// Only the page's own files: no inline script or style, nothing from elsewhere, no frames.
constexpr const char* kContentPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
    "base-uri 'none'; form-action 'self'; frame-ancestors 'none'";
constexpr auto kKeepAlive = std::chrono::seconds(15);
// Open connections served at once: the live pages and many times more.
constexpr std::size_t kMostConnections = 512;

std::string file_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return "";
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Compared in a time that does not tell how much of it matched.
bool same_secret(const std::string& given, const std::string& expected) {
    unsigned char difference = given.size() == expected.size() ? 0 : 1;
    for (std::size_t i = 0; i < given.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ expected[i % (expected.size() ? expected.size() : 1)]);
    return difference == 0;
}

std::string base64(const std::string& bytes) {
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

void send_json(httplib::Response& response, const Json& json) {
    response.set_header("Cache-Control", "no-store");
    response.set_content(json.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
}

void send_problem(httplib::Response& response, int status, const std::string& problem) {
    response.status = status;
    response.set_content(problem + "\n", "text/plain; charset=utf-8");
}

std::string json_text(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

// One line of JSON: a newline in a value is escaped in it.
std::string event_text(const std::string& json) { return "event: changed\ndata: " + json + "\n\n"; }

CaptureFilter filter_of(const httplib::Request& request) {
    return {request.get_param_value("station"), request.get_param_value("from"), request.get_param_value("to"),
            request.get_param_value("part")};
}

}  // namespace

struct LineServer::LiveClient {
    std::string station;  // empty: the overview's stream
    std::mutex lock;
    std::condition_variable news;
    std::deque<Event> events;  // shared with the other pages told the same
    std::size_t queuedBytes = 0;
    bool dropped = false;
};

LineServer::LineServer(LineState& state, Now now) : state_(state), now_(std::move(now)) {}

LineServer::~LineServer() { stop(); }

std::string LineServer::url() const {
    const bool v6 = settings_.address.find(':') != std::string::npos;
    return std::string(settings_.certFile.empty() ? "http" : "https") + "://" + (v6 ? "[" : "") + settings_.address +
           (v6 ? "]" : "") + ":" + std::to_string(settings_.port) + "/";
}

bool LineServer::start(const LineServerSettings& settings, std::string& error) {
    std::unique_ptr<httplib::Server> server;
    if (settings.certFile.empty()) {
        server = std::make_unique<httplib::Server>();
    } else {
        auto secure = std::make_unique<httplib::SSLServer>(settings.certFile.c_str(), settings.keyFile.c_str(),
                                                          settings.clientCaFile.empty() ? nullptr
                                                                                        : settings.clientCaFile.c_str());
        if (!secure->is_valid())
            return error = "--http-cert, --http-key or --http-client-ca cannot be read or do not match", false;
        server = std::move(secure);
    }
    if (!serveWith(std::move(server), settings, error)) return false;
    const int bound = server_->bind_to_port(settings.address.c_str(), settings.port);
    if (!bound)
        return error = "cannot serve the page at " + settings.address + ":" + std::to_string(settings.port) +
                       " (the port is taken, or the address is not this machine's)",
               false;
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    return true;
}

bool LineServer::serveWith(std::unique_ptr<httplib::Server> server, const LineServerSettings& settings,
                           std::string& error) {
    settings_ = settings;
    const std::string chart = file_text(settings.chartFolder + "/dygraph.min.js");
    const std::string chartStyle = file_text(settings.chartFolder + "/dygraph.min.css");
    if (chart.empty() || chartStyle.empty())
        return error = "the charting library is missing from " + settings.chartFolder + " (install libjs-dygraphs)",
               false;
    server_ = std::move(server);
    server_->new_task_queue = [] { return new ConnectionQueue(kMostConnections); };
    server_->set_write_timeout(5, 0);
    server_->set_payload_max_length(64 * 1024);
    const std::string expected = settings.user.empty() ? "" : "Basic " + base64(settings.user + ":" + settings.password);
    server_->set_pre_routing_handler([expected](const httplib::Request& request, httplib::Response& response) {
        response.set_header("Content-Security-Policy", kContentPolicy);
        response.set_header("X-Content-Type-Options", "nosniff");
        response.set_header("Referrer-Policy", "no-referrer");
        if (request.method != "GET" && request.method != "HEAD") {
            send_problem(response, 405, "this page only reads");
            response.set_header("Allow", "GET, HEAD");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (!expected.empty() && !same_secret(request.get_header_value("Authorization"), expected)) {
            response.set_header("WWW-Authenticate", "Basic realm=\"vx350 line\", charset=\"UTF-8\"");
            send_problem(response, 401, "a user name and password are needed");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server_->Get("/static/dygraph.min.js", [chart](const httplib::Request&, httplib::Response& response) {
        response.set_content(chart, "text/javascript");
    });
    server_->Get("/static/dygraph.min.css", [chartStyle](const httplib::Request&, httplib::Response& response) {
        response.set_content(chartStyle, "text/css");
    });
    route();
    return true;
}

void LineServer::route() {
    server_->Get("/static/line.js", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(page_script()), "text/javascript");
    });
    server_->Get("/static/line.css", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(page_style()), "text/css");
    });
    server_->Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(overview_page(), "text/html; charset=utf-8");
    });
    server_->Get("/station", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(station_page(request.get_param_value("name")), "text/html; charset=utf-8");
    });
    server_->Get("/api/stations", [this](const httplib::Request&, httplib::Response& response) {
        const Moment now = now_();
        std::lock_guard lock(stateLock_);
        // Made again after a change, and each second for the times in it.
        if (overviewVersion_ != version_ || now.seconds - overviewAt_ >= 1.0) {
            overview_ = state_.overview(now).dump(-1, ' ', false, Json::error_handler_t::replace);
            overviewVersion_ = version_;
            overviewAt_ = now.seconds;
        }
        response.set_header("Cache-Control", "no-store");
        response.set_content(overview_, "application/json");
    });
    server_->Get("/api/station", [this](const httplib::Request& request, httplib::Response& response) {
        const Moment now = now_();
        std::lock_guard lock(stateLock_);
        const auto page = state_.station(request.get_param_value("name"), now);
        if (!page) return send_problem(response, 404, "no such station");
        send_json(response, *page);
    });
    server_->Get("/find", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string part = request.get_param_value("part");
        std::vector<StationMessage> captures;
        std::string problem = part.empty() ? "Give a part ID." : capture_filter_problem({{}, {}, {}, part});
        if (problem.empty() && !onCollector([&](ResultsStore& store) {
                if (!read_captures(store, {{}, {}, {}, part}, captures, problem)) problem = "Cannot read: " + problem;
            }))
            problem = "The database did not answer in time.";
        response.set_content(find_page(part, captures, problem), "text/html; charset=utf-8");
    });
    server_->Get("/api/parts", [this](const httplib::Request& request, httplib::Response& response) {
        const CaptureFilter filter{{}, {}, {}, request.get_param_value("part")};
        std::string problem = filter.part.empty() ? "part: is missing" : capture_filter_problem(filter);
        std::vector<StationMessage> captures;
        if (problem.empty() && !onCollector([&](ResultsStore& store) { read_captures(store, filter, captures, problem); }))
            problem = "the database did not answer in time";
        if (!problem.empty()) return send_problem(response, 400, problem);
        Json rows = Json::array();
        for (const StationMessage& capture : captures) {
            Json row = Json::object();
            for (std::size_t i = 0; i < capture.values.size(); ++i)
                std::visit([&](const auto& value) {
                    using V = std::decay_t<decltype(value)>;
                    if constexpr (std::is_same_v<V, std::monostate>) row[capture.kind->fields[i].column] = nullptr;
                    else row[capture.kind->fields[i].column] = value;
                }, capture.values[i]);
            rows.push_back(std::move(row));
        }
        send_json(response, rows);
    });
    server_->Get("/export", [this](const httplib::Request&, httplib::Response& response) {
        const Moment now = now_();
        std::vector<std::string> stations;
        {
            std::lock_guard lock(stateLock_);
            stations = state_.stationNames();
        }
        response.set_content(export_page(stations, now.text.substr(0, 10)), "text/html; charset=utf-8");
    });
    for (const bool workbook : {false, true}) {
        server_->Get(workbook ? "/export.xlsx" : "/export.csv", [this, workbook](const httplib::Request& request,
                                                                                   httplib::Response& response) {
            const CaptureFilter filter = filter_of(request);
            std::string problem = capture_filter_problem(filter), bytes;
            if (problem.empty() && !onCollector([&](ResultsStore& store) {
                    std::vector<StationMessage> captures;
                    if (!read_captures(store, filter, captures, problem)) return;
                    bytes = workbook ? captures_xlsx(captures, problem) : captures_csv(captures);
                }))
                problem = "the database did not answer in time";
            if (!problem.empty()) return send_problem(response, 400, problem);
            const std::string name = "captures-" + (filter.station.empty() ? "all" : filter.station) + "-" +
                                     (filter.from.empty() ? "start" : filter.from) + "-" +
                                     (filter.to.empty() ? "now" : filter.to) + (workbook ? ".xlsx" : ".csv");
            response.set_header("Content-Disposition", "attachment; filename=\"" + name + "\"");
            response.set_content(std::move(bytes), workbook ? "application/vnd.openxmlformats-officedocument."
                                                              "spreadsheetml.sheet"
                                                            : "text/csv; charset=utf-8");
        });
    }
    server_->Get("/api/events", [this](const httplib::Request& request, httplib::Response& response) {
        serveEvents(request, response);
    });
}

void LineServer::serveEvents(const httplib::Request& request, httplib::Response& response) {
    auto client = std::make_shared<LiveClient>();
    client->station = request.get_param_value("station");
    {
        // The state as it is now, then each change after it: a new page or one that reconnects shows
        // what the others show.
        const Moment now = now_();
        std::lock_guard lock(stateLock_);
        std::lock_guard clientsLock(clientsLock_);
        if (clients_.size() >= kMostLiveClients) return send_problem(response, 503, "too many pages are open");
        queue(*client, std::make_shared<const std::string>("event: hello\ndata: {}\n\n"));
        if (client->station.empty()) {
            const std::vector<std::string> stations = state_.stationNames();
            tileTexts_.clear();
            tileRanks_.clear();
            keepTiles(stations, now);
            queue(*client, overviewEvent(stations));
        } else if (Event event = stationEvent(client->station, now)) {
            queue(*client, event);
        }
        clients_.push_back(client);
    }
    response.set_header("Cache-Control", "no-store");
    response.set_chunked_content_provider(
        "text/event-stream",
        [client](std::size_t, httplib::DataSink& sink) {
            std::unique_lock lock(client->lock);
            client->news.wait_for(lock, kKeepAlive, [&] { return !client->events.empty() || client->dropped; });
            if (client->dropped) return false;
            const std::deque<Event> due = std::exchange(client->events, {});
            client->queuedBytes = 0;
            lock.unlock();
            constexpr std::string_view kStillHere = ": still here\n\n";
            if (due.empty()) return sink.write(kStillHere.data(), kStillHere.size());
            for (const Event& event : due)
                if (!sink.write(event->data(), event->size())) return false;
            return true;
        },
        [this, client](bool) {
            std::lock_guard lock(clientsLock_);
            std::erase(clients_, client);
        });
}

void LineServer::stop() {
    if (!server_) return;
    {
        std::lock_guard lock(readsLock_);
        stopping_ = true;
        reads_.clear();
    }
    {
        std::lock_guard lock(clientsLock_);
        for (const auto& client : clients_) {
            std::lock_guard clientLock(client->lock);
            client->dropped = true;
            client->news.notify_all();
        }
    }
    server_->stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
}

void LineServer::queue(LiveClient& client, const Event& event) {
    {
        std::lock_guard lock(client.lock);
        if (client.dropped) return;
        // A page that stopped reading is dropped, not buffered for without end; it reconnects and is
        // told the whole state again.
        if (client.events.size() >= kMostQueuedEvents || client.queuedBytes + event->size() > kMostQueuedBytes) {
            client.dropped = true;
        } else {
            client.events.push_back(event);
            client.queuedBytes += event->size();
        }
    }
    client.news.notify_one();
}

void LineServer::keepTiles(const std::vector<std::string>& stations, const Moment& now) {
    for (const auto& [name, tile] : state_.tiles(stations, now)) {
        tileTexts_[name] = json_text(tile);
        tileRanks_[name] = attention_rank(tile);
    }
}

LineServer::Event LineServer::overviewEvent(const std::vector<std::string>& stations) const {
    std::string tiles;
    for (const std::string& station : stations)
        if (const auto found = tileTexts_.find(station); found != tileTexts_.end())
            tiles.append(tiles.empty() ? "" : ",").append(found->second);
    return std::make_shared<const std::string>(event_text("{\"stations\":" + json_text(stations) + ",\"tiles\":[" +
                                                          tiles + "],\"order\":" +
                                                          json_text(attention_order(tileRanks_)) + "}"));
}

LineServer::Event LineServer::stationEvent(const std::string& station, const Moment& now) const {
    auto page = state_.station(station, now);
    if (!page) return nullptr;
    return std::make_shared<const std::string>(
        event_text(json_text({{"stations", Json::array({station})}, {"station", std::move(*page)}})));
}

void LineServer::tell(const std::vector<std::string>& stations, const Moment& now) {
    // Each event is made once, and only when a page is told it.
    Event overview;
    std::map<std::string, Event> stationEvents;
    for (const auto& client : clients_) {
        Event event;
        if (client->station.empty()) {
            if (!overview) {
                keepTiles(stations, now);
                overview = overviewEvent(stations);
            }
            event = overview;
        } else if (std::find(stations.begin(), stations.end(), client->station) != stations.end()) {
            auto [made, added] = stationEvents.try_emplace(client->station);
            if (added) made->second = stationEvent(client->station, now);
            event = made->second;
        }
        if (event) queue(*client, event);
    }
}

void LineServer::change(const std::function<void(LineState&)>& apply) {
    std::lock_guard lock(stateLock_);
    apply(state_);
    const std::vector<std::string> changed = state_.takeChangedStations();
    if (!changed.empty()) ++version_;
    for (const std::string& station : changed)
        if (std::find(untold_.begin(), untold_.end(), station) == untold_.end()) untold_.push_back(station);
    const auto now = std::chrono::steady_clock::now();
    if (!server_ || now - lastTold_ < kEventGap) return;
    if (now - lastRetold_ >= kRetellGap) untold_ = state_.stationNames(), lastRetold_ = now;
    if (untold_.empty()) return;
    lastTold_ = now;
    const std::vector<std::string> stations = std::exchange(untold_, {});
    std::lock_guard clientsLock(clientsLock_);
    if (!clients_.empty()) tell(stations, now_());
}

std::size_t LineServer::liveClients() const {
    std::lock_guard lock(clientsLock_);
    return clients_.size();
}

bool LineServer::onCollector(const std::function<void(ResultsStore&)>& job) {
    std::packaged_task<void(ResultsStore&)> task(job);
    auto done = task.get_future();
    {
        std::lock_guard lock(readsLock_);
        if (stopping_) return false;
        reads_.push_back(std::move(task));
    }
    // Waited for whole: the job holds the request's own variables. A stop drops it unrun.
    try {
        done.get();
        return true;
    } catch (const std::future_error&) {
        return false;
    }
}

void LineServer::serveReads(ResultsStore& store) {
    std::deque<std::packaged_task<void(ResultsStore&)>> due;
    {
        std::lock_guard lock(readsLock_);
        due.swap(reads_);
    }
    for (auto& task : due) task(store);
}

}  // namespace vx
