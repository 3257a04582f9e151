/*
 * Turns the collector's arguments into a CollectOptions and refuses combinations that do not make
 * a run. One table, kOptions, ties each option's name and help text to the member it fills, and
 * serves both the parser and the usage text. read_collect_options first copies the given values,
 * then checks them in order: broker, database, share group, the broker's TLS files, and last the
 * page's options through http_problem. The first problem found is returned, and an empty string
 * means success. The checks also fill derived members, namely address, httpAddress and httpPort.
 */
#include "publish/collect_options.h"

#include <algorithm>
#include <string_view>

#include "options/command_line.h"
#include "record/result_record.h"

namespace vx {
namespace {

// A row sets either `text` or `flag` and leaves the other null. A row with a flag has no argument
// name either, as its help shows none.
struct Option {
    OptionRow row;
    std::string CollectOptions::*text;
    bool CollectOptions::*flag;
};

// read_collect_options uses the index reported for a given option directly in this table, so
// option_rows() must keep the same order.
constexpr Option kOptions[] = {
    {{"broker", "URL", "the broker: mqtt://HOST[:PORT] or mqtts://HOST[:PORT]"}, &CollectOptions::broker, nullptr},
    {{"database", "FILE|URL", "the SQLite database the messages go into (made when missing), or a PostgreSQL server's postgresql://HOST[:PORT]/DB (postgresql:///DB?host=SOCKET-FOLDER for a local socket)"}, &CollectOptions::database, nullptr},
    {{"database-credentials", "FILE", "the PostgreSQL user name and password, from a file only its owner can read"}, &CollectOptions::databaseCredentialsFile, nullptr},
    {{"share", "GROUP", "take the stations' messages with the other collectors of GROUP, each message to one of them (MQTT 5 shared subscriptions)"}, &CollectOptions::shareGroup, nullptr},
    {{"broker-ca", "FILE", "the CA certificate an mqtts:// broker's certificate is checked against"}, &CollectOptions::caFile, nullptr},
    {{"broker-cert", "FILE", "the collector's client certificate"}, &CollectOptions::certFile, nullptr},
    {{"broker-key", "FILE", "the private key of --broker-cert"}, &CollectOptions::keyFile, nullptr},
    {{"credentials", "FILE", "the broker's user name and password, from a file only its owner can read"}, &CollectOptions::credentialsFile, nullptr},
    {{"client-id", "ID", "the collector's client id, the name of its session on the broker (default: from the host name)"}, &CollectOptions::clientId, nullptr},
    {{"http", "[ADDR:]PORT", "serve the line's live page and its JSON API at ADDR (default 127.0.0.1) and PORT"}, &CollectOptions::http, nullptr},
    {{"http-cert", "FILE", "the page's TLS certificate (PEM); needed off this machine's loopback"}, &CollectOptions::httpCert, nullptr},
    {{"http-key", "FILE", "the private key of --http-cert"}, &CollectOptions::httpKey, nullptr},
    {{"http-credentials", "FILE", "the user name and password a browser must give, from a file only its owner can read"}, &CollectOptions::httpCredentialsFile, nullptr},
    {{"http-client-ca", "FILE", "admit only browsers with a client certificate signed by this CA"}, &CollectOptions::httpClientCa, nullptr},
    {{"http-insecure", nullptr, "serve off loopback without TLS or an access rule (a closed network only)"}, nullptr, &CollectOptions::httpInsecure},
    {{"alarms", "FILE", "the alarms' thresholds (see vx350-collect(1)); default: built-in"}, &CollectOptions::alarmsFile, nullptr},
    {{"quiet", nullptr, "print errors only"}, nullptr, &CollectOptions::quiet},
    {{"help", nullptr, "print this text and exit (also -h)"}, nullptr, &CollectOptions::help},
    {{"version", nullptr, "print the version and exit"}, nullptr, &CollectOptions::version},
};

// Built on the first call and kept, so parsing and help share the same rows.
const std::vector<OptionRow>& option_rows() {
    static const std::vector<OptionRow> rows = rows_of(kOptions);
    return rows;
}

}  // namespace

bool is_loopback_address(const std::string& address) {
    return address == "localhost" || address == "::1" || address.starts_with("127.");
}

namespace {

// "8350", "0.0.0.0:8350", "[::1]:8350"
std::string read_http_address(CollectOptions& o) {
    std::string port = o.http;
    // The last colon separates the port, because an IPv6 address has colons of its own:
    // "[::1]:8350" gives "[::1]" and "8350", and the brackets are then removed. Without a colon
    // the whole text is the port and httpAddress keeps its default.
    if (const auto colon = o.http.rfind(':'); colon != std::string::npos) {
        std::string address = o.http.substr(0, colon);
        if (address.size() > 2 && address.front() == '[' && address.back() == ']')
            address = address.substr(1, address.size() - 2);
        if (address.empty()) return "--http: the address before ':' is empty, got '" + o.http + "'";
        o.httpAddress = address;
        port = o.http.substr(colon + 1);
    }
    // The tests for length and digits must come before std::stoi, which throws on text that is no
    // number or does not fit. Five digits give at most 99999, which fits an int, and the range
    // test then refuses 65536 and up.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(port) < 1 || std::stoi(port) > 65535)
        return "--http: expected [ADDR:]PORT with a port from 1 to 65535, got '" + o.http + "'";
    o.httpPort = std::stoi(port);
    return "";
}

// Checks the page's options as a group. The pairing rules come before the loopback test, so they
// hold on loopback too; the demand for TLS and an access rule applies only beyond it.
std::string http_problem(CollectOptions& o) {
    const bool any = !o.httpCert.empty() || !o.httpKey.empty() || !o.httpCredentialsFile.empty() ||
                     !o.httpClientCa.empty() || o.httpInsecure || !o.alarmsFile.empty();
    if (o.http.empty()) return any ? "--http-*, --alarms: need --http" : "";
    // Must run before is_loopback_address below, since it fills in httpAddress from the text.
    if (std::string problem = read_http_address(o); !problem.empty()) return problem;
    if (o.httpCert.empty() != o.httpKey.empty()) return "--http-cert and --http-key go together";
    if (!o.httpClientCa.empty() && o.httpCert.empty()) return "--http-client-ca needs --http-cert and --http-key";
    if (is_loopback_address(o.httpAddress) || o.httpInsecure) return "";
    if (o.httpCert.empty())
        return "--http: " + o.httpAddress + " is reachable from other machines: give --http-cert and --http-key "
               "(and --http-credentials or --http-client-ca), or --http-insecure on a closed network";
    if (o.httpCredentialsFile.empty() && o.httpClientCa.empty())
        return "--http: " + o.httpAddress + " is reachable from other machines: give --http-credentials or "
               "--http-client-ca to say who may see the page, or --http-insecure";
    return "";
}

}  // namespace

bool is_postgres_url(const std::string& database) {
    return database.starts_with("postgresql://") || database.starts_with("postgres://");
}

std::string read_collect_options(const std::vector<std::string>& args, CollectOptions& o) {
    // Starts from the defaults, so nothing from an earlier use of `o` remains.
    o = CollectOptions{};
    const CommandLine line = read_command_line(option_rows(), args);
    if (!line.error.empty()) return line.error;
    for (const GivenOption& given : line.given) {
        // A flag is set by its presence. Any other option needs a value that is not empty, so an
        // empty member can mean "not given" in the checks below.
        const Option& option = kOptions[given.option];
        if (option.flag) o.*option.flag = true;
        else if (given.value.empty()) return "--" + std::string(option.row.name) + ": expected " + option.row.argument + ", got nothing";
        else o.*option.text = given.value;
    }
    // Comes before the checks for required options, so that --help or --version works without
    // --broker and --database.
    if (o.help || o.version) return "";
    if (o.broker.empty()) return "--broker: is missing";
    if (const std::string problem = read_broker_address(o.broker, o.address); !problem.empty())
        return "--broker: " + problem + ", got '" + o.broker + "'";
    if (o.database.empty()) return "--database: is missing";
    if (!o.databaseCredentialsFile.empty() && !is_postgres_url(o.database))
        return "--database-credentials: needs a postgresql:// --database";
    if (!o.shareGroup.empty() && !station_problem(o.shareGroup).empty())
        return "--share: a group is letters, digits, '-' and '_', 1 to 64 of them, got '" + o.shareGroup + "'";
    if (!o.address.tls && (!o.caFile.empty() || !o.certFile.empty() || !o.keyFile.empty()))
        return "--broker-ca, --broker-cert and --broker-key need an mqtts:// broker";
    if (o.certFile.empty() != o.keyFile.empty()) return "--broker-cert and --broker-key go together";
    return http_problem(o);
}

std::string collect_usage() {
    std::string text =
        "usage: vx350-collect --broker URL --database FILE|URL [OPTIONS]\n"
        "Stores the samples, captures, files and status that VX-350 stations publish to an MQTT broker\n"
        "in one SQLite or PostgreSQL database, a table a kind; a message delivered twice is stored once.\n\n";
    text += options_help(option_rows(), 24);
    text +=
        "\nWith --http, the page is at http://ADDR:PORT/ (https:// with --http-cert); it only reads, and\n"
        "it is refused off loopback without TLS and an access rule unless --http-insecure is given.\n"
        "\nCtrl+C and SIGTERM end it with every message it took stored.\n"
        "Exit status: 0 done, 1 error, 2 wrong usage.\n";
    return text;
}

}  // namespace vx
