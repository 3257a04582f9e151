// The collector's command line for a plant: a share group that would change
// the subscription's topic and credentials for a file are refused with the
// reason; a server's URL is told apart from a file.
#include <gtest/gtest.h>

#include "publish/collect_options.h"

namespace vx {
namespace {

TEST(CollectOptions, TakesAPlantsDatabaseAndGroupOrSaysWhyNot) {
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
        CollectOptions options;
        EXPECT_EQ(read_collect_options(args, options), c.problem) << c.name;
    }
}

TEST(CollectOptions, TellsAServerFromAFile) {
    EXPECT_TRUE(is_postgres_url("postgresql:///plant?host=/run/postgresql"));
    EXPECT_TRUE(is_postgres_url("postgres://db.lab/plant"));
    EXPECT_FALSE(is_postgres_url("results.db"));
    EXPECT_FALSE(is_postgres_url("./postgresql:/x.db"));
}

}  // namespace
}  // namespace vx
