#include "publish/broker_address.h"

#include <charconv>

#include "record/echoed_text.h"

namespace vx {
namespace {

bool host_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

}  // namespace

std::string read_broker_address(std::string_view url, BrokerAddress& address) {
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) return "expected mqtt://HOST[:PORT] or mqtts://HOST[:PORT]";
    const std::string_view scheme = url.substr(0, schemeEnd);
    if (scheme != "mqtt" && scheme != "mqtts")
        return "unknown scheme " + quoted(scheme) + ", expected mqtt:// or mqtts://";
    BrokerAddress read;
    read.tls = scheme == "mqtts";
    std::string_view rest = url.substr(schemeEnd + 3);
    // One slash at the end is dropped; a second one stays and fails the host or port check.
    if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    // The first colon ends the host, so a bracketed IPv6 address leaves "[" as the host and is
    // refused.
    const auto colon = rest.find(':');
    const std::string_view host = rest.substr(0, colon);
    if (host.empty()) return "the URL names no host";
    for (const char c : host)
        if (!host_character(c)) return "a host name takes letters, digits, '-', '_' and '.' only";
    read.host = host;
    read.port = read.tls ? kMqttTlsPort : kMqttPort;
    if (colon != std::string_view::npos) {
        const std::string_view port = rest.substr(colon + 1);
        int number = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
        // from_chars stops at the first character that is no digit, so "1883x" is caught by end,
        // while "70000" parses and fails the range.
        if (port.empty() || error != std::errc{} || end != port.data() + port.size() || number < 1 || number > 65535)
            return "the port " + quoted(port) + " is not a number from 1 to 65535";
        read.port = number;
    }
    address = read;
    return "";
}

// The port is always written, so a URL read without one comes back with the scheme's default.
std::string broker_url(const BrokerAddress& address) {
    return (address.tls ? "mqtts://" : "mqtt://") + address.host + ":" + std::to_string(address.port);
}

}  // namespace vx
