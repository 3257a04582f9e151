/*
 * Starts chromedriver as a child process and drives one browser session through it over HTTP on
 * 127.0.0.1. start() has to succeed first: it sets the port, the child's pid and the session id
 * that the page requests put in their paths. Every request goes through call(), which folds a
 * failed connection, a status other than 200 and unreadable JSON into one empty result. stop()
 * ends the session and the child, and the destructor runs it too.
 */
#include "tests/support/web_driver.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace vx {
namespace {

std::string from_base64(const std::string& text) {
    std::string bytes(text.size() / 4 * 3 + 3, '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                       reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (length < 0) return "";
    std::size_t padding = 0;
    // EVP_DecodeBlock counts the zero bytes that padding decodes to: "TQ==" gives length 3, and
    // taking off its two '=' leaves the one real byte.
    for (auto c = text.rbegin(); c != text.rend() && *c == '='; ++c) ++padding;
    bytes.resize(static_cast<std::size_t>(length) - padding);
    return bytes;
}

}  // namespace

WebDriver::~WebDriver() { stop(); }

std::optional<nlohmann::json> WebDriver::call(const char* method, const std::string& path, const nlohmann::json& body) {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(60, 0);
    // A WebDriver POST needs a JSON object as its body even when there is nothing to say, so null
    // goes out as "{}".
    const std::string text = body.is_null() ? "{}" : body.dump();
    const std::string_view verb = method;
    httplib::Result result = verb == "GET"      ? client.Get(path)
                             : verb == "DELETE" ? client.Delete(path)
                                                : client.Post(path, text, "application/json");
    if (!result) return std::nullopt;
    // Parsing with exceptions off marks bad JSON as discarded, so it ends as an empty result like
    // the other failures.
    auto answer = nlohmann::json::parse(result->body, nullptr, false);
    if (answer.is_discarded() || result->status != 200) return std::nullopt;
    return answer["value"];
}

bool WebDriver::start(int port, const std::string& profileFolder, std::string& error) {
    port_ = port;
    const std::string portOption = "--port=" + std::to_string(port);
    char* const arguments[] = {const_cast<char*>("chromedriver"), const_cast<char*>(portOption.c_str()),
                               const_cast<char*>("--silent"), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "chromedriver", nullptr, nullptr, arguments, environ) != 0)
        return error = "chromedriver cannot be started (install chromium-driver)", false;
    // Kept before the waiting begins, so that stop() ends the child even when a later step of
    // start() fails.
    driverPid_ = pid;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The child needs a moment before it listens; until then the connection is refused and call()
    // returns nothing.
    while (!call("GET", "/status")) {
        if (std::chrono::steady_clock::now() > until) return error = "chromedriver does not answer", false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // As root Chromium needs --no-sandbox; the profile is the test's own.
    const nlohmann::json capabilities = {
        {"capabilities",
         {{"alwaysMatch",
           {{"browserName", "chrome"},
            {"goog:chromeOptions",
             {{"args", {"--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                        "--window-size=1920,1080", "--user-data-dir=" + profileFolder}}}}}}}}};
    const auto session = call("POST", "/session", capabilities);
    if (!session || !session->contains("sessionId")) return error = "Chromium did not start a session", false;
    session_ = (*session)["sessionId"];
    return true;
}

void WebDriver::stop() {
    // The session goes first, while the driver still answers, so that the browser is closed;
    // waitpid then reaps the child. Both members are reset, which makes a second stop() do
    // nothing.
    if (!session_.empty()) call("DELETE", "/session/" + session_);
    session_.clear();
    if (driverPid_ > 0) {
        ::kill(driverPid_, SIGTERM);
        ::waitpid(driverPid_, nullptr, 0);
        driverPid_ = 0;
    }
}

bool WebDriver::open(const std::string& url) {
    return call("POST", "/session/" + session_ + "/url", {{"url", url}}).has_value();
}

// The selector travels as a script argument, so quotes in it need no escaping. A missing element
// comes back as JSON null, which is not a string and gives none.
std::optional<std::string> WebDriver::text(const std::string& css) {
    // As the user sees it: innerText, what is rendered.
    const auto text = call("POST", "/session/" + session_ + "/execute/sync",
                           {{"script", "const e = document.querySelector(arguments[0]); return e ? e.innerText : null;"},
                            {"args", {css}}});
    if (!text || !text->is_string()) return std::nullopt;
    return text->get<std::string>();
}

// A failed call gives null, the same as a script that returns null.
nlohmann::json WebDriver::run(const std::string& script) {
    return call("POST", "/session/" + session_ + "/execute/sync", {{"script", script}, {"args", nlohmann::json::array()}})
        .value_or(nullptr);
}

// With no alert open the driver answers with an error status, which call() turns into none.
std::optional<std::string> WebDriver::alertText() {
    const auto text = call("GET", "/session/" + session_ + "/alert/text");
    if (!text || !text->is_string()) return std::nullopt;
    return text->get<std::string>();
}

std::string WebDriver::screenshot() {
    const auto picture = call("GET", "/session/" + session_ + "/screenshot");
    return picture && picture->is_string() ? from_base64(picture->get<std::string>()) : "";
}

}  // namespace vx
