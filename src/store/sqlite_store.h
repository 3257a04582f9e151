#pragma once
// The results in one SQLite file, a table a kind: the embedded store. A
// message delivered twice is stored once: station, run and seq (a file: its
// name) are the key. The file records the version of its tables
// (PRAGMA user_version); an older file is brought up to date when opened,
// a newer one refused.
#include <string>
#include <vector>

#include "store/results_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vx {

// The version of the tables this program writes. 0 is a file of a collector
// that recorded no version: the tables of version 1.
// 2: samples and captures name their file by file_number, with the judgment
// and limits they were judged by; the view capture_files.
// 3: samples, captures and files with operator, meter, calibration_due and
// lot; the table judgments.
constexpr int kSqliteSchemaVersion = 3;

class SqliteStore : public ResultsStore {
public:
    explicit SqliteStore(std::string path) : path_(std::move(path)) {}
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;
    ~SqliteStore() override { close(); }

    StoreStatus open(std::string& error, std::string& note) override;
    StoreResult store(std::span<const StationMessage> messages) override;
    bool read(const std::string& sql, std::span<const std::string> parameters,
              const std::function<bool(const Row&)>& row, std::string& error) override;
    const std::string& name() const override { return path_; }

private:
    void close();
    bool execute(const std::string& sql, std::string& error);
    bool checkIntact(std::string& error);
    bool bringTablesUpToDate(std::string& error, std::string& note);
    StoreResult failure(int code);

    std::string path_;
    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> inserts_;  // one a kind, in the order of the kinds
    int lastFailure_ = 0;                 // the code of the last statement that failed
};

}  // namespace vx
