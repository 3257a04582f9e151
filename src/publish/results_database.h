#pragma once
// The collector's database: every station's samples, captures, files and
// latest status in one SQLite file, a table a kind. A message delivered
// twice is stored once: station, run and seq (a file: its name) are the key.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "publish/mqtt_connection.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vx {

struct StoreOutcome {
    int stored = 0;     // rows that were new
    int repeated = 0;   // messages stored before
    std::vector<std::string> problems;  // messages left out, one line each
};

class ResultsDatabase {
public:
    ResultsDatabase() = default;
    ResultsDatabase(const ResultsDatabase&) = delete;
    ResultsDatabase& operator=(const ResultsDatabase&) = delete;
    ~ResultsDatabase();

    // Opens or makes the file with its tables; false with the reason.
    bool open(const std::string& path, std::string& error);
    // The messages in one transaction, on the disk when it returns; false
    // (nothing stored) with the reason when the database fails.
    bool store(const std::vector<ArrivedMessage>& messages, StoreOutcome& outcome, std::string& error);
    // The stations that have sent anything since the database was opened.
    const std::set<std::string, std::less<>>& stationsSeen() const { return stations_; }

private:
    bool storeOne(const ArrivedMessage& message, StoreOutcome& outcome, std::string& error);
    bool execute(const char* sql, std::string& error);

    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> inserts_;  // one a kind, in the order of the kinds
    std::set<std::string, std::less<>> stations_;
};

}  // namespace vx
