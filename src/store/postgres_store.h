#pragma once
// The results in a PostgreSQL database, the plant's server store: the same
// tables, keys and meaning as the SQLite file, for several collectors at once.
// A message delivered twice, or to two collectors, is stored once (INSERT ...
// ON CONFLICT DO NOTHING on the key). The database records the version of
// its tables in a table `schema_version`; an older database is brought up to
// date in one transaction when opened, a newer one refused. A server that
// went away is "try again later": the connection is made anew at the next
// attempt.
#include <string>
#include <vector>

#include "store/results_store.h"

struct pg_conn;
struct pg_result;
typedef struct pg_result PGresult;

namespace vx {

// The version of the tables this program writes; 0 is tables without a
// version (made by hand from the SQLite file's layout): the tables of version 1.
// 2: samples, captures and files with operator, meter, calibration_due and
// lot; the table judgments.
constexpr int kPostgresSchemaVersion = 2;

// Why a postgresql:// URL cannot be used as it is ("" when it can): not
// readable by the client library, or holding a password in clear.
std::string postgres_url_problem(const std::string& url);

class PostgresStore : public ResultsStore {
public:
    // `user` and `password` from a credentials file; empty: the URL's user,
    // and the client library's own password file (~/.pgpass, PGPASSFILE).
    PostgresStore(std::string url, std::string user, std::string password);
    PostgresStore(const PostgresStore&) = delete;
    PostgresStore& operator=(const PostgresStore&) = delete;
    ~PostgresStore() override;

    // A server that cannot be reached, a wrong password or a missing database is for good at start.
    StoreStatus open(std::string& error, std::string& note) override;
    StoreResult store(std::span<const StationMessage> messages) override;
    bool read(const std::string& sql, std::span<const std::string> parameters,
              const std::function<bool(const Row&)>& row, std::string& error) override;
    const std::string& name() const override { return url_; }

private:
    bool connect(std::string& error);
    bool prepareInserts(std::string& error);
    bool bringTablesUpToDate(std::string& error, std::string& note);
    StoreResult failed(const PGresult* answer);

    std::string url_, user_, password_;
    std::string lostCause_;  // why the connection went, while it is away
    pg_conn* db_ = nullptr;
};

}  // namespace vx
