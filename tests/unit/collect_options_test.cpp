// The collector's command line for a plant: a share group that would change
// the subscription's topic and credentials for a file are refused with the
// reason; a server's URL is told apart from a file.
#include <gtest/gtest.h>

#include "publish/collect_options.h"

namespace vx {
namespace {

// read_collect_options() returns the reason for a refusal, or an empty text when it accepts. A
// shared MQTT subscription is written $share/GROUP/FILTER, so a '/' in the group would move part
// of it into the filter, and wildcards are not allowed there.
TEST(CollectOptions, TakesAPlantsDatabaseAndGroupOrSaysWhyNot) {
    // Shared by the cases, so that a refusal comes from the arguments of the case itself.
    const std::vector<std::string> broker{"--broker", "mqtt://broker.lab"};
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string problem;
    } cases[] = {
        {"a server and a group", {"--database", "postgresql://db.lab/plant", "--share", "hall-1",
                                  "--database-credentials", "db.cred"}, ""},
        {"a group with a level of its own", {"--database", "postgresql://db.lab/plant", "--share", "a/b"},
         "--share: a group is letters, digits, '-' and '_', 1 to 64 of them, got 'a/b'"},
        {"a group of wildcards", {"--database", "postgresql://db.lab/plant", "--share", "#"},
         "--share: a group is letters, digits, '-' and '_', 1 to 64 of them, got '#'"},
        {"credentials for a file", {"--database", "results.db", "--database-credentials", "db.cred"},
         "--database-credentials: needs a postgresql:// --database"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = broker;
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Fresh for each case, so that no setting carries over from the one before.
        CollectOptions options;
        EXPECT_EQ(read_collect_options(args, options), c.problem) << c.name;
    }
}

// A loopback address needs nothing more. Any other address here needs a certificate with its key
// and also a rule on who may see the page, by credentials or by client certificates;
// --http-insecure waives both. The messages are compared whole, including the value they quote.
TEST(CollectOptions, ThePageStaysOnThisMachineUnlessSafeOrToldSo) {
    const std::vector<std::string> base{"--broker", "mqtt://broker.lab", "--database", "results.db"};
    // In the refused cases the empty address and port 0 only fill the fields. The brackets of
    // [::1]:8350 part the address's own colons from the one before the port, and are not kept in
    // the address.
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string problem, address;
        int port;
    } cases[] = {
        {"a port alone: loopback", {"--http", "8350"}, "", "127.0.0.1", 8350},
        {"an address and a port", {"--http", "127.0.0.2:9000"}, "", "127.0.0.2", 9000},
        {"IPv6 loopback", {"--http", "[::1]:8350"}, "", "::1", 8350},
        {"the plant network with TLS and a password",
         {"--http", "0.0.0.0:8350", "--http-cert", "p.crt", "--http-key", "p.key", "--http-credentials", "p.cred"}, "",
         "0.0.0.0", 8350},
        {"the plant network with client certificates",
         {"--http", "10.0.0.5:443", "--http-cert", "p.crt", "--http-key", "p.key", "--http-client-ca", "ca.crt"}, "",
         "10.0.0.5", 443},
        {"the plant network, told", {"--http", "0.0.0.0:8350", "--http-insecure"}, "", "0.0.0.0", 8350},
        {"the plant network in clear",
         {"--http", "0.0.0.0:8350"},
         "--http: 0.0.0.0 is reachable from other machines: give --http-cert and --http-key (and "
         "--http-credentials or --http-client-ca), or --http-insecure on a closed network", "", 0},
        {"TLS without an access rule",
         {"--http", "0.0.0.0:8350", "--http-cert", "p.crt", "--http-key", "p.key"},
         "--http: 0.0.0.0 is reachable from other machines: give --http-credentials or --http-client-ca to say who "
         "may see the page, or --http-insecure", "", 0},
        {"a certificate without its key", {"--http", "8350", "--http-cert", "p.crt"},
         "--http-cert and --http-key go together", "", 0},
        {"port 0", {"--http", "0"}, "--http: expected [ADDR:]PORT with a port from 1 to 65535, got '0'", "", 0},
        {"a port too large", {"--http", "host:70000"},
         "--http: expected [ADDR:]PORT with a port from 1 to 65535, got 'host:70000'", "", 0},
        {"no address before the colon", {"--http", ":8350"}, "--http: the address before ':' is empty, got ':8350'", "", 0},
        {"alarms without a page", {"--alarms", "alarms.conf"}, "--http-*, --alarms: need --http", "", 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = base;
        args.insert(args.end(), c.args.begin(), c.args.end());
        CollectOptions options;
        EXPECT_EQ(read_collect_options(args, options), c.problem) << c.name;
        // After a refusal the options are not looked at, only the reason.
        if (!c.problem.empty()) continue;
        EXPECT_EQ(options.httpAddress, c.address) << c.name;
        EXPECT_EQ(options.httpPort, c.port) << c.name;
    }
}

TEST(CollectOptions, TellsAServerFromAFile) {
    // The host may be empty, as here, where the query names a socket directory instead.
    EXPECT_TRUE(is_postgres_url("postgresql:///plant?host=/run/postgresql"));
    EXPECT_TRUE(is_postgres_url("postgres://db.lab/plant"));
    EXPECT_FALSE(is_postgres_url("results.db"));
    // A path that merely contains the scheme's name is still a file.
    EXPECT_FALSE(is_postgres_url("./postgresql:/x.db"));
}

}  // namespace
}  // namespace vx
