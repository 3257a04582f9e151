// The line's page as anyone on the plant network reaches it: a raw HTTP
// request, up to the first NUL byte, answered through the HTTP library's own
// reading of requests and the page's routes, without a socket; after that
// NUL, topic and payload pairs (each ending at a NUL) that stations sent
// before the request, on a line whose captures already carry hostile part
// IDs, runs, files and operators. Each request goes to a page open to all and
// to one that asks for a password. Every answer has a status the page gives;
// the password page lets in only the password, and then answers as the open
// one; an HTML page holds only the page's own elements, attributes, links and
// two scripts, so no outside text became markup; JSON parses; a CSV cell never
// starts as a formula; no header but the page's.
#include <httplib.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "publish/collector_messages.h"
#include "store/sqlite_store.h"
#include "tests/fuzz/fuzz_checks.h"
#include "web/line_server.h"

using vx::test::require;

namespace {

constexpr const char* kUser = "supervisor";
constexpr const char* kPassword = "fuzz-Pa55word";
constexpr const char* kCredentials = "c3VwZXJ2aXNvcjpmdXp6LVBhNTV3b3Jk";  // base64 of user:password

const vx::Moment kNow{1797584400.0, "2026-12-18T09:00:00.000+00:00"};

// What stations sent before: text fields that try to become markup, a formula or a header.
const std::vector<std::pair<std::string, std::string>> kHostileLine = {
    {"vx350/line-1/status", R"m({"online": true, "meter": "on", "mode": "DCx10", "recording": true})m"},
    {"vx350/line-1/capture",
     R"m({"time": "2026-12-18T08:59:00.000+00:00", "station": "line-1", "part": "<img src=x onerror=alert(1)>",
         "value_mT": 123.4, "pole": "N", "mode": "DCx1", "over_range": false, "judgment": "signed", "lower_mT": 10.0,
         "upper_mT": 150.0, "verdict": "OK", "data_file": "\"><script>alert(2)</script>.csv",
         "run": "r' onmouseover='alert(3)", "seq": 1, "operator": "Ann & \"Bob\"", "lot": "</td></table>"})m"},
    {"vx350/line-1/capture",
     R"m({"time": "2026-12-18T08:59:01.000+00:00", "station": "line-1", "part": "=HYPERLINK(\"http://x\")",
         "value_mT": -12.5, "pole": "S", "mode": "DCx1", "over_range": false, "judgment": "signed",
         "lower_mT": 10.0, "upper_mT": 150.0, "verdict": "NG", "data_file": "@SUM(1).csv", "run": "+1", "seq": 2})m"},
    {"vx350/st_2/capture",
     R"m({"time": "2026-12-18T08:59:02.000+00:00", "station": "st_2", "part": "-2+3", "value_mT": 99,
         "pole": "N", "mode": "AC", "over_range": true, "judgment": "off", "verdict": "", "run": "javascript:alert(4)",
         "seq": 1, "data_file": "&lt;amp&gt;.csv"})m"},
    {"vx350/st_2/file", R"m({"station": "st_2", "name": "<b>bold</b>.csv", "samples": 3, "mode": "AC", "run": "r1"})m"},
};

// One connection's bytes: the request read from memory, the answer kept. A streamed answer finds the
// connection closed at its first chunk, as when a page goes away, so no request waits for news.
class MemoryConnection : public httplib::Stream {
public:
    explicit MemoryConnection(std::string_view request) : request_(request) {}
    bool is_readable() const override { return true; }
    bool is_writable() const override { return !closed_; }
    ssize_t read(char* out, size_t size) override {
        const size_t n = std::min(size, request_.size() - read_);
        std::memcpy(out, request_.data() + read_, n);
        read_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* data, size_t size) override {
        if (closed_) return -1;
        if (answer_.find("\r\n\r\n") != std::string::npos && answer_.find("Transfer-Encoding: chunked") != std::string::npos)
            return closed_ = true, -1;
        answer_.append(data, size);
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { ip = "192.0.2.7", port = 50123; }
    void get_local_ip_and_port(std::string& ip, int& port) const override { ip = "192.0.2.1", port = 8350; }
    socket_t socket() const override { return INVALID_SOCKET; }
    const std::string& answer() const { return answer_; }

private:
    std::string_view request_;
    size_t read_ = 0;
    std::string answer_;
    bool closed_ = false;
};

// The page's server, answering a connection's request as it does one that came through its socket.
class AnsweringServer : public httplib::Server {
public:
    std::string answer(std::string_view request) {
        MemoryConnection connection(request);
        bool closed = false;
        process_request(connection, true, closed, nullptr);
        return connection.answer();
    }
};

struct Page {
    vx::LineState line;
    vx::LineServer server{line, [] { return kNow; }};
    AnsweringServer* http = nullptr;

    Page(const std::string& chartFolder, bool guarded) {
        vx::LineServerSettings settings;
        settings.chartFolder = chartFolder;
        if (guarded) settings.user = kUser, settings.password = kPassword;
        auto made = std::make_unique<AnsweringServer>();
        http = made.get();
        std::string error;
        require(server.serveWith(std::move(made), settings, error), "the page cannot be routed");
    }
};

struct Answer {
    int status = 0;
    std::multimap<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string header(const std::string& name) const {
        const auto found = headers.find(name);
        return found == headers.end() ? "" : found->second;
    }
};

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

Answer read_answer(std::string_view raw) {
    // A "100 Continue" comes before the answer when the request asked for it.
    while (raw.starts_with("HTTP/1.1 100 ")) raw.remove_prefix(raw.find("\r\n\r\n") + 4);
    require(raw.starts_with("HTTP/1.1 ") && raw.size() > 12, "an answer without a status line");
    Answer answer;
    answer.status = std::atoi(std::string(raw.substr(9, 3)).c_str());
    const size_t headEnd = raw.find("\r\n\r\n");
    require(headEnd != std::string_view::npos, "an answer whose head does not end");
    size_t at = raw.find("\r\n") + 2;
    while (at < headEnd) {
        const size_t end = raw.find("\r\n", at);
        const std::string_view line = raw.substr(at, end - at);
        const size_t colon = line.find(": ");
        require(colon != std::string_view::npos && colon > 0, "a header line without a name");
        answer.headers.emplace(lower(std::string(line.substr(0, colon))), std::string(line.substr(colon + 2)));
        at = end + 2;
    }
    answer.body = std::string(raw.substr(headEnd + 4));
    return answer;
}

// The page's own markup: what each of its pages is made of.
void check_html(const std::string& page) {
    static const std::set<std::string, std::less<>> tags = {
        "html", "head", "meta", "title", "link", "script", "body", "header", "h1", "h2", "a", "nav", "form", "label",
        "input", "span", "main", "p", "table", "thead", "tbody", "tr", "th", "td", "select", "option", "button"};
    static const std::set<std::string, std::less<>> attributes = {
        "lang", "charset", "name", "content", "rel", "href", "src", "defer", "id", "class", "action", "method",
        "type", "value", "formaction", "aria-live", "data-page", "data-station"};
    static const std::set<std::string, std::less<>> links = {"href", "src", "action", "formaction"};
    static const std::set<std::string, std::less<>> scripts = {"/static/dygraph.min.js", "/static/line.js"};
    static const std::string doctype = "<!DOCTYPE html>";
    require(page.starts_with(doctype), "a page without its doctype");
    int scriptCount = 0;
    for (size_t at = doctype.size(); at < page.size();) {
        const char c = page[at];
        if (c == '&') {
            bool known = false;
            for (const char* entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&#39;"})
                known = known || page.compare(at, std::strlen(entity), entity) == 0;
            require(known, "a bare '&' in a page");
            ++at;
            continue;
        }
        require(c != '>', "a bare '>' in a page's text");
        if (c != '<') {
            ++at;
            continue;
        }
        ++at;
        const bool closing = at < page.size() && page[at] == '/';
        if (closing) ++at;
        const size_t nameEnd = page.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789", at);
        require(nameEnd != std::string::npos, "a tag that does not end");
        const std::string tag = page.substr(at, nameEnd - at);
        require(tags.count(tag) == 1, "an element the page does not make");
        at = nameEnd;
        std::string src;
        for (;;) {
            require(at < page.size(), "a tag that does not end");
            if (page[at] == '>') break;
            require(page[at] == ' ' && !closing, "a tag the page does not write");
            ++at;
            const size_t attributeEnd = page.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", at);
            require(attributeEnd != std::string::npos, "a tag that does not end");
            const std::string attribute = page.substr(at, attributeEnd - at);
            require(attributes.count(attribute) == 1, "an attribute the page does not write");
            at = attributeEnd;
            if (page[at] != '=') continue;
            require(page.compare(at, 2, "=\"") == 0, "an attribute value without its quotes");
            const size_t valueEnd = page.find('"', at + 2);
            require(valueEnd != std::string::npos, "an attribute value that does not end");
            const std::string value = page.substr(at + 2, valueEnd - at - 2);
            require(value.find_first_of("<>") == std::string::npos, "markup in an attribute value");
            if (links.count(attribute)) require(value.starts_with("/") && !value.starts_with("//"), "a link off the page");
            if (attribute == "src") src = value;
            at = valueEnd + 1;
        }
        ++at;
        if (tag == "script" && !closing) {
            ++scriptCount;
            require(scripts.count(src) == 1 && page.compare(at, 9, "</script>") == 0, "a script not the page's own");
        }
    }
    require(scriptCount == 2, "a page without its two scripts, or with more");
}

// Every cell of a CSV answer as the spreadsheet reads it, without its quotes.
std::vector<std::string> csv_cells(const std::string& text) {
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') cells.back() += '"', ++i;
            else if (c == '"') quoted = false;
            else cells.back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',' || c == '\n') {
            cells.emplace_back();
        } else if (c != '\r') {
            cells.back() += c;
        }
    }
    return cells;
}

void check_csv(const std::string& text) {
    for (const std::string& cell : csv_cells(text)) {
        if (cell.empty()) continue;
        require(cell.front() != '=' && cell.front() != '@' && cell.front() != '\t', "a CSV cell read as a formula");
        if (cell.front() == '+' || cell.front() == '-') {
            char* end = nullptr;
            std::strtod(cell.c_str(), &end);
            require(*end == '\0', "a CSV cell read as a formula");
        }
    }
}

void check(const std::string& request, const Answer& a) {
    static const std::set<int> statuses = {200, 206, 400, 401, 404, 405, 413, 414, 416};
    static const std::set<std::string, std::less<>> headers = {
        "content-security-policy", "x-content-type-options", "referrer-policy", "content-type", "content-length",
        "cache-control", "www-authenticate", "allow", "content-disposition", "connection", "keep-alive",
        "transfer-encoding", "accept-ranges", "content-range"};
    require(statuses.count(a.status) == 1, "a status the page does not give");
    for (const auto& [name, value] : a.headers) require(headers.count(name) == 1, "a header the page does not send");
    const std::string type = a.header("content-type");
    if (a.status != 400 && a.status != 413 && a.status != 414 && a.status != 416)  // the library's own, before the page
        require(a.header("x-content-type-options") == "nosniff" &&
                    a.header("content-security-policy").starts_with("default-src 'none'"),
                "an answer without the page's policy");
    if (const std::string disposition = a.header("content-disposition"); !disposition.empty()) {
        static const std::string start = "attachment; filename=\"captures-";
        require(disposition.starts_with(start) && disposition.ends_with("\"") &&
                    disposition.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.",
                                                  start.size()) == disposition.size() - 1,
                "a file name that is more than a station and dates");
    }
    require(a.body.find(kPassword) == std::string::npos || request.find(kPassword) != std::string::npos,
            "the password in an answer");
    // A part of a page, or a HEAD's empty body, is not a page to check whole.
    if (a.status != 200 || a.body.empty()) return;
    if (type.starts_with("text/html")) check_html(a.body);
    if (type.starts_with("application/json"))
        require(!nlohmann::json::parse(a.body, nullptr, false).is_discarded(), "JSON that does not parse");
    if (type.starts_with("text/csv")) check_csv(a.body);
}

// Answers on a thread of its own, as the server's threads do, while the caller runs the database reads a
// request waits for, as the collector's thread does.
class Answerer {
public:
    Answerer() : thread_([this] { run(); }) {}

    std::string answer(Page& page, vx::ResultsStore& store, std::string_view request) {
        std::packaged_task<std::string()> task([&] { return page.http->answer(request); });
        auto answered = task.get_future();
        {
            std::lock_guard lock(lock_);
            task_ = std::move(task);
        }
        given_.notify_one();
        while (answered.wait_for(std::chrono::microseconds(200)) != std::future_status::ready)
            page.server.serveReads(store);
        return answered.get();
    }

private:
    void run() {
        for (;;) {
            std::packaged_task<std::string()> task;
            {
                std::unique_lock lock(lock_);
                given_.wait(lock, [&] { return task_.valid(); });
                task = std::move(task_);
            }
            task();
        }
    }

    std::mutex lock_;
    std::condition_variable given_;
    std::packaged_task<std::string()> task_;
    std::thread thread_;
};

// Stand-ins for the packaged charting library's two files, for as long as the fuzzer runs.
struct ChartFolder {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("vx350-page-fuzz-" + std::to_string(::getpid()));
    ChartFolder() {
        std::filesystem::create_directories(path);
        std::ofstream(path / "dygraph.min.js") << "var Dygraph = {};\n";
        std::ofstream(path / "dygraph.min.css") << ".dygraph-legend {}\n";
    }
    ~ChartFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vx::SqliteStore* store = [] {
        auto* s = new vx::SqliteStore(":memory:");
        std::string error, note;
        require(s->open(error, note) == vx::StoreStatus::Committed, "the in-memory database does not open");
        return s;
    }();
    static const vx::LineState hostile = [] {
        vx::LineState line;
        for (const auto& [topic, payload] : kHostileLine) {
            const auto read = vx::read_station_message(topic, payload);
            if (!read || read->messages.empty()) std::fprintf(stderr, "%s: %s\n", topic.c_str(), read ? read->fault.c_str() : "");
            require(read && !read->messages.empty(), "a message of the hostile line is refused");
            for (const auto& message : read->messages) line.take(message, kNow);
            require(store->store(read->messages).status == vx::StoreStatus::Committed, "the database failed");
        }
        return line;
    }();
    static const ChartFolder charts;
    static Page* open = new Page(charts.path.string(), false);
    static Page* guarded = new Page(charts.path.string(), true);
    static Answerer* answerer = new Answerer;

    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string request = input.substr(0, split);
    std::vector<vx::StationMessage> sent;
    for (size_t at = split; at != std::string::npos && at < input.size();) {
        const size_t topicEnd = input.find('\0', at + 1);
        if (topicEnd == std::string::npos) break;
        const size_t payloadEnd = input.find('\0', topicEnd + 1);
        const auto read = vx::read_station_message(input.substr(at + 1, topicEnd - at - 1),
                                                   input.substr(topicEnd + 1, payloadEnd - topicEnd - 1));
        if (read) sent.insert(sent.end(), read->messages.begin(), read->messages.end());
        at = payloadEnd;
    }
    int statuses[2] = {0, 0};
    std::string answers[2];
    for (Page* page : {open, guarded}) {
        // The hostile line and what was sent, as if nothing came before this input.
        page->server.change([&](vx::LineState& line) {
            line = hostile;
            for (const vx::StationMessage& message : sent) line.take(message, kNow);
        });
        const std::string raw = answerer->answer(*page, *store, request);
        answers[page == guarded] = raw;
        if (std::getenv("VX_PAGE_FUZZ_SHOW")) std::fprintf(stderr, "%s\n----\n", raw.c_str());  // when replaying a finding
        if (raw.empty()) continue;  // the request ended before it was whole
        const Answer a = read_answer(raw);
        statuses[page == guarded] = a.status;
        check(request, a);
        if (page == open) require(a.status != 401, "the open page asks for a password");
        else if (a.status == 401) require(!a.header("www-authenticate").empty(), "a refusal that does not say what it wants");
        else if (std::set{200, 206, 404}.count(a.status))  // past the door: a page, or none at that path
            require(request.find(kCredentials) != std::string::npos, "the password page let in a stranger");
    }
    // With the password, the guarded page answers as the open one; a workbook holds its time of making and
    // parts of a page their own random boundary.
    if (statuses[1] != 401 && answers[1].find("spreadsheetml") == std::string::npos &&
        answers[1].find("multipart/byteranges") == std::string::npos)
        require(answers[0] == answers[1], "the password page answers otherwise than the open one");
    return 0;
}
