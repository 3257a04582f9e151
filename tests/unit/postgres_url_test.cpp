// What a postgresql:// URL may hold: anything the client library reads, but
// no password, wherever in the URL it hides.
#include <gtest/gtest.h>

#include "store/postgres_store.h"

namespace vx {
namespace {

TEST(PostgresUrl, RefusesAPasswordAndWhatTheClientCannotRead) {
    const std::string password = "the URL holds a password";
    const struct {
        const char* url;
        std::string problem;  // the start of the reason; "" for none
    } cases[] = {
        {"postgresql://db.lab/plant", ""},
        {"postgresql:///plant?host=/run/postgresql", ""},
        {"postgresql://collector@db.lab:5433/plant?sslmode=verify-full&sslrootcert=/etc/ssl/ca.pem", ""},
        {"postgresql://collector:secret@db.lab/plant", password},
        {"postgresql://db.lab/plant?password=secret", password},
        {"postgresql://db.lab/plant?colour=blue", "cannot read the URL: invalid URI query parameter: \"colour\""},
    };
    for (const auto& c : cases) {
        const std::string problem = postgres_url_problem(c.url);
        EXPECT_EQ(problem.substr(0, c.problem.size()), c.problem) << c.url;
        EXPECT_EQ(problem.empty(), c.problem.empty()) << c.url;
        EXPECT_EQ(problem.find("secret"), std::string::npos) << c.url;
    }
}

}  // namespace
}  // namespace vx
