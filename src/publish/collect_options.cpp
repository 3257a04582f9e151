#include "publish/collect_options.h"

#include <algorithm>
#include <string_view>

#include "options/command_line.h"
#include "record/result_record.h"

namespace vx {
namespace {

struct Option {
    OptionRow row;
    std::string CollectOptions::*text;
    bool CollectOptions::*flag;
};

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
    {{"quiet", nullptr, "print errors only"}, nullptr, &CollectOptions::quiet},
    {{"help", nullptr, "print this text and exit (also -h)"}, nullptr, &CollectOptions::help},
    {{"version", nullptr, "print the version and exit"}, nullptr, &CollectOptions::version},
};

const std::vector<OptionRow>& option_rows() {
    static const std::vector<OptionRow> rows = rows_of(kOptions);
    return rows;
}

}  // namespace

bool is_postgres_url(const std::string& database) {
    return database.starts_with("postgresql://") || database.starts_with("postgres://");
}

std::string read_collect_options(const std::vector<std::string>& args, CollectOptions& o) {
    o = CollectOptions{};
    const CommandLine line = read_command_line(option_rows(), args);
    if (!line.error.empty()) return line.error;
    for (const GivenOption& given : line.given) {
        const Option& option = kOptions[given.option];
        if (option.flag) o.*option.flag = true;
        else if (given.value.empty()) return "--" + std::string(option.row.name) + ": expected " + option.row.argument + ", got nothing";
        else o.*option.text = given.value;
    }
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
    return "";
}

std::string collect_usage() {
    std::string text =
        "usage: vx350-collect --broker URL --database FILE|URL [OPTIONS]\n"
        "Stores the samples, captures, files and status that VX-350 stations publish to an MQTT broker\n"
        "in one SQLite or PostgreSQL database, a table a kind; a message delivered twice is stored once.\n\n";
    text += options_help(option_rows(), 24);
    text +=
        "\nCtrl+C and SIGTERM end it with every message it took stored.\n"
        "Exit status: 0 done, 1 error, 2 wrong usage.\n";
    return text;
}

}  // namespace vx
