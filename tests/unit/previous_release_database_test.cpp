// Results files that earlier releases' collectors made, with the statements
// they ran, opened by this one: marked with this version, their rows kept,
// their keys still keeping a message once, the columns and tables added since
// there for new messages and empty for the old rows.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>

#include "store/sqlite_store.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// What the first release ran on a new file, word for word; it recorded no version.
constexpr const char* kFirstRelease =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE IF NOT EXISTS samples (station TEXT, run TEXT, seq INTEGER, time TEXT, data_file TEXT, "
    "sample_index INTEGER, value_mT REAL, pole TEXT, mode TEXT, over_range INTEGER, part TEXT, verdict TEXT, "
    "PRIMARY KEY (station, run, seq));"
    "CREATE TABLE IF NOT EXISTS captures (station TEXT, run TEXT, seq INTEGER, time TEXT, data_file TEXT, "
    "sample_index INTEGER, value_mT REAL, pole TEXT, mode TEXT, over_range INTEGER, part TEXT, verdict TEXT, "
    "PRIMARY KEY (station, run, seq));"
    "CREATE TABLE IF NOT EXISTS files (station TEXT, run TEXT, name TEXT, samples INTEGER, mode TEXT, start TEXT, "
    "time TEXT, PRIMARY KEY (station, run, name));"
    "CREATE TABLE IF NOT EXISTS status (station TEXT, online INTEGER, meter TEXT, mode TEXT, recording INTEGER, "
    "time TEXT, PRIMARY KEY (station));"
    "INSERT INTO samples (station, run, seq, value_mT) VALUES ('a', 'r1', 1, 1.5);"
    "INSERT INTO captures (station, run, seq, part, verdict) VALUES ('a', 'r1', 2, 'P-1', 'OK');"
    "INSERT INTO files (station, run, name, samples) VALUES ('a', 'r1', 'R261215-1027-41.csv', 1);"
    "INSERT INTO status (station, online) VALUES ('a', 0)";

// The tables of version 2, as its collector left a new file.
constexpr const char* kVersion2 =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE samples (station TEXT, run TEXT, seq INTEGER, time TEXT, data_file TEXT, sample_index INTEGER, "
    "value_mT REAL, pole TEXT, mode TEXT, over_range INTEGER, part TEXT, verdict TEXT, file_number INTEGER, "
    "judgment TEXT, lower_mT REAL, upper_mT REAL, PRIMARY KEY (station, run, seq));"
    "CREATE TABLE captures (station TEXT, run TEXT, seq INTEGER, time TEXT, data_file TEXT, sample_index INTEGER, "
    "value_mT REAL, pole TEXT, mode TEXT, over_range INTEGER, part TEXT, verdict TEXT, file_number INTEGER, "
    "judgment TEXT, lower_mT REAL, upper_mT REAL, PRIMARY KEY (station, run, seq));"
    "CREATE TABLE files (station TEXT, run TEXT, name TEXT, samples INTEGER, mode TEXT, start TEXT, time TEXT, "
    "file_number INTEGER, PRIMARY KEY (station, run, name));"
    "CREATE TABLE status (station TEXT, online INTEGER, meter TEXT, mode TEXT, recording INTEGER, time TEXT, "
    "PRIMARY KEY (station));"
    "CREATE VIEW capture_files AS SELECT c.station, c.run, c.seq, c.part, c.file_number, c.sample_index, "
    "f.name AS file_name FROM captures c LEFT JOIN files f ON f.station = c.station AND f.run = c.run AND "
    "f.file_number = c.file_number;"
    "PRAGMA user_version = 2;"
    "INSERT INTO samples (station, run, seq, value_mT) VALUES ('a', 'r1', 1, 1.5);"
    "INSERT INTO captures (station, run, seq, part, verdict, file_number) VALUES ('a', 'r1', 2, 'P-1', 'OK', 1);"
    "INSERT INTO files (station, run, name, samples, file_number) VALUES ('a', 'r1', 'R261215-1027-41.csv', 1, 1);"
    "INSERT INTO status (station, online) VALUES ('a', 0)";

std::string rows(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    std::string text;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_exec(
        db, sql,
        [](void* into, int count, char** values, char**) {
            auto& out = *static_cast<std::string*>(into);
            for (int i = 0; i < count; ++i) out += std::string(values[i] ? values[i] : "-") + (i + 1 < count ? "|" : ";");
            return 0;
        },
        &text, nullptr);
    sqlite3_close(db);
    return text;
}

TEST(PreviousReleaseDatabase, IsMarkedWithThisVersionAndKeepsItsRowsAndKeys) {
    const struct {
        const char* name;
        const char* statements;
        int version;
    } releases[] = {{"the first release", kFirstRelease, 0}, {"version 2", kVersion2, 2}};
    const fs::path folder = fs::temp_directory_path() / ("previous_release_test_" + std::to_string(::getpid()));
    for (const auto& release : releases) {
        SCOPED_TRACE(release.name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        const std::string path = (folder / "results.db").string();
        sqlite3* made = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &made), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(made, release.statements, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(made);
        sqlite3_close(made);

        SqliteStore store(path);
        std::string error, note;
        ASSERT_EQ(store.open(error, note), StoreStatus::Committed) << error;
        EXPECT_EQ(note, path + ": its tables, of version " + std::to_string(release.version) + ", are now of version " +
                            std::to_string(kSqliteSchemaVersion));
        EXPECT_EQ(rows(path, "PRAGMA user_version"), std::to_string(kSqliteSchemaVersion) + ";");

        auto read = [](const char* topic, const char* payload) { return read_station_message(topic, payload)->messages.front(); };
        const StoreResult result =
            store.store(std::vector{read("vx350/a/sample", R"({"run":"r1","seq":1,"value_mT":9})"),
                                    read("vx350/a/sample", R"({"run":"r1","seq":3,"value_mT":2,"operator":"Ann"})"),
                                    read("vx350/a/judgment", R"({"run":"r1","seq":1,"judgment":"off","lot":"L7"})")});
        EXPECT_EQ(result.status, StoreStatus::Committed);
        EXPECT_EQ(result.stored, 2);
        EXPECT_EQ(result.repeated, 1);
        EXPECT_EQ(rows(path, "SELECT seq, value_mT, operator FROM samples ORDER BY seq"), "1|1.5|-;3|2.0|Ann;");
        EXPECT_EQ(rows(path, "SELECT part, verdict, lot FROM captures"), "P-1|OK|-;");
        EXPECT_EQ(rows(path, "SELECT name, samples, meter FROM files"), "R261215-1027-41.csv|1|-;");
        EXPECT_EQ(rows(path, "SELECT run, seq, judgment, lot FROM judgments"), "r1|1|off|L7;");
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace vx
