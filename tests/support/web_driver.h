#pragma once
// A real headless Chromium for the tests, driven through chromium-driver's
// WebDriver protocol (JSON over HTTP): a session of its own with a temporary
// profile, pages opened, elements read, scripts run, screenshots taken.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vx {

class WebDriver {
public:
    WebDriver() = default;
    WebDriver(const WebDriver&) = delete;
    WebDriver& operator=(const WebDriver&) = delete;
    ~WebDriver();

    // Starts chromium-driver on `port` and a browser session with its profile in `profileFolder`.
    bool start(int port, const std::string& profileFolder, std::string& error);
    void stop();

    bool open(const std::string& url);
    // The text of the first element `css` selects; none when there is none.
    std::optional<std::string> text(const std::string& css);
    // What the script returns: `return document.title`.
    nlohmann::json run(const std::string& script);
    // The text of an open alert, none when no alert is open.
    std::optional<std::string> alertText();
    // The window's picture as PNG bytes.
    std::string screenshot();

private:
    std::optional<nlohmann::json> call(const char* method, const std::string& path, const nlohmann::json& body = {});

    int port_ = 0;
    int driverPid_ = 0;
    std::string session_;
};

}  // namespace vx
