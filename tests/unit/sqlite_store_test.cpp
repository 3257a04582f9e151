// The collector's SQLite store on real files: a message delivered twice is
// stored once, a file of an earlier collector is brought up to date, a newer
// or foreign one is refused with the reason, and a database locked by another
// program is "try again later", not an end.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>

#include "store/sqlite_store.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

class SqliteStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes that run side by side out of each
        // other's files; what an earlier process of the same id left is removed first.
        folder = fs::temp_directory_path() / ("sqlite_store_test_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        path = (folder / "results.db").string();
    }
    void TearDown() override { fs::remove_all(folder); }

    // Another program's connection to the file.
    void execute(const std::string& sql) {
        // Opened at first use, since some tests want the file made by the store and others want it
        // made here, before the store sees it.
        if (!other) {
            ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
        }
        ASSERT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
    }
    // Gives the first column of the first row as text. A statement that fails, a missing row and a
    // NULL each give an empty string, so a broken query shows up as a failed comparison.
    std::string scalar(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        std::string value;
        if (!other) sqlite3_open(path.c_str(), &other);
        if (sqlite3_prepare_v2(other, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        return value;
    }
    // gtest runs TearDown before this destructor, so the connection is closed after the folder is
    // gone. Closing null, in a test that never opened it, does nothing.
    ~SqliteStoreTest() override { sqlite3_close(other); }

    // Goes through the collector's own reader, so the store gets messages as read from a topic and
    // payload. If nothing can be read the vector is empty, and message() then gives a default one.
    static std::vector<StationMessage> messages(const char* topic, const std::string& payload) {
        auto read = read_station_message(topic, payload);
        return read ? read->messages : std::vector<StationMessage>{};
    }
    static StationMessage message(const char* topic, const std::string& payload) {
        auto read = messages(topic, payload);
        return read.empty() ? StationMessage{} : read.front();
    }

    fs::path folder;
    std::string path;
    sqlite3* other = nullptr;
};

TEST_F(SqliteStoreTest, KeepsAMessageDeliveredTwiceOnceAndTakesOutsideTextAsText) {
    SqliteStore store(path);
    std::string error, note;
    ASSERT_EQ(store.open(error, note), StoreStatus::Committed) << error;
    EXPECT_EQ(note, "");
    const StationMessage sample =
        message("vx350/a/sample", R"({"run":"r1","seq":1,"part":"'; DROP TABLE samples; --"})");
    const StationMessage status = message("vx350/a/status", R"({"online":true})");
    const StationMessage judgment =
        message("vx350/a/judgment", R"({"run":"r1","seq":1,"operator":"O'Brien","judgment":"signed","lower_mT":-5.5})");
    // Five messages: the first sample and the first judgment are stored, their copies are
    // repeated, and the status counts as neither, which makes 2 and 2.
    const StoreResult first = store.store(std::vector{sample, sample, status, judgment, judgment});
    EXPECT_EQ(first.status, StoreStatus::Committed);
    EXPECT_EQ(first.stored, 2);
    EXPECT_EQ(first.repeated, 2);
    // A repeat is also recognised in a later call, not just within one.
    EXPECT_EQ(store.store(std::vector{sample, judgment}).repeated, 2);
    // The quote and the DROP are kept as plain content; had they been run as SQL, this query would
    // find no table.
    EXPECT_EQ(scalar("SELECT part FROM samples"), "'; DROP TABLE samples; --");
    // ifnull is needed because joining a NULL with || makes the entire result NULL; the absent
    // old_judgment then reads as a dash.
    EXPECT_EQ(scalar("SELECT operator || ' ' || judgment || ' ' || lower_mT || ' ' || ifnull(old_judgment, '-') "
                     "FROM judgments"),
              "O'Brien signed -5.5 -");
    EXPECT_EQ(scalar("PRAGMA user_version"), std::to_string(kSqliteSchemaVersion));
}

// A batch's samples are rows of their own, as if each had come alone; one
// that came alone before is found stored.
TEST_F(SqliteStoreTest, StoresEachSampleOfABatchAsARow) {
    SqliteStore store(path);
    std::string error, note;
    ASSERT_EQ(store.open(error, note), StoreStatus::Committed) << error;
    ASSERT_EQ(store.store(std::vector{message("vx350/a/sample", R"({"run":"r1","seq":2,"value_mT":2.0})")}).stored, 1);
    const std::vector<StationMessage> batch =
        messages("vx350/a/samples", R"({"run":"r1","file_number":1,"lot":"L7","samples":[)"
                                    R"({"seq":1,"index":1,"value_mT":1.5},{"seq":2,"index":2,"value_mT":2.0},)"
                                    R"({"seq":3,"index":3,"value_mT":-3.25}]})");
    ASSERT_EQ(batch.size(), 3u);
    const StoreResult first = store.store(batch);
    EXPECT_EQ(first.status, StoreStatus::Committed);
    // Samples 1 and 3 are new and 2 is already there: 2 stored, 1 repeated. The second delivery of
    // the batch finds all 3.
    EXPECT_EQ(first.stored, 2);
    EXPECT_EQ(first.repeated, 1);
    EXPECT_EQ(store.store(batch).repeated, 3);
    // Row 2 still has a dash for index and lot: the repeat from the batch did not fill in what the
    // first delivery lacked. The lot given once for the batch, L7, was copied to rows 1 and 3.
    EXPECT_EQ(scalar("SELECT group_concat(seq || ':' || ifnull(sample_index, '-') || ':' || value_mT || ':' || "
                     "ifnull(lot, '-'), ' ') FROM (SELECT * FROM samples ORDER BY seq)"),
              "1:1:1.5:L7 2:-:2.0:- 3:3:-3.25:L7");
}

// The tables as a collector that wrote no version made them, less a column a later one added.
TEST_F(SqliteStoreTest, BringsAFileOfAnEarlierCollectorUpToDateKeepingItsRows) {
    // A database whose user_version was never set reads 0, which is the version named in the note.
    // The missing column is verdict.
    execute("CREATE TABLE samples (station TEXT, run TEXT, seq INTEGER, time TEXT, data_file TEXT, "
            "sample_index INTEGER, value_mT REAL, pole TEXT, mode TEXT, over_range INTEGER, part TEXT, "
            "PRIMARY KEY (station, run, seq));"
            "INSERT INTO samples (station, run, seq) VALUES ('a', 'r0', 1)");
    SqliteStore store(path);
    std::string error, note;
    ASSERT_EQ(store.open(error, note), StoreStatus::Committed) << error;
    EXPECT_EQ(note, path + ": its tables, of version 0, are now of version " + std::to_string(kSqliteSchemaVersion));
    const StoreResult result =
        store.store(std::vector{message("vx350/a/sample", R"({"run":"r1","seq":1,"verdict":"OK"})")});
    EXPECT_EQ(result.status, StoreStatus::Committed);
    // The old row stays, without a verdict; the new row's OK could not be kept without the added
    // column.
    EXPECT_EQ(scalar("SELECT group_concat(run || ':' || ifnull(verdict, '-')) FROM samples"), "r0:-,r1:OK");
}

TEST_F(SqliteStoreTest, RefusesAFileItCannotTakeWithTheReason) {
    const struct {
        const char* name;
        std::string contents;  // SQL run first, or the file's bytes after "bytes:"
        std::string reason;
    } cases[] = {
        {"a newer collector's", "PRAGMA user_version = 4",
         ": its tables are of version 4, newer than version 3 that this vx350-collect writes; use a newer "
         "vx350-collect"},
        {"another program's table", "CREATE TABLE files (station TEXT, what TEXT)",
         ": its table files has no column run: it is no collector's database"},
        {"no database", "bytes:this is a text file, not a database, long enough to be read as one.........",
         ": is no SQLite database (file is not a database); it is left as it is: give another --database, or "
         "restore a copy"},
    };
    for (const auto& c : cases) {
        // Without the reset to null, execute() in the next round would use a closed connection
        // instead of opening the new file.
        sqlite3_close(std::exchange(other, nullptr));
        fs::remove(path);
        if (c.contents.starts_with("bytes:")) {
            FILE* file = std::fopen(path.c_str(), "w");
            // Skips the 6 characters of the marker and writes the rest as it stands.
            std::fputs(c.contents.c_str() + 6, file);
            std::fclose(file);
        } else {
            execute(c.contents);
        }
        // Measured after the preparation and before the store opens the file, so a different size
        // afterwards would mean that a refused file was written to.
        const auto before = fs::file_size(path);
        SqliteStore store(path);
        std::string error, note;
        EXPECT_EQ(store.open(error, note), StoreStatus::Failed) << c.name;
        EXPECT_EQ(error, path + c.reason) << c.name;
        EXPECT_EQ(fs::file_size(path), before) << c.name;
    }
}

TEST_F(SqliteStoreTest, ADatabaseLockedByAnotherProgramIsTriedAgainLater) {
    SqliteStore store(path);
    std::string error, note;
    ASSERT_EQ(store.open(error, note), StoreStatus::Committed) << error;
    const std::vector batch{message("vx350/a/capture", R"({"run":"r1","seq":1})")};
    // Holds the file from the test's own connection until COMMIT. The first store was opened
    // before this, so it is its write that meets the lock.
    execute("BEGIN EXCLUSIVE");
    const StoreResult locked = store.store(batch);
    EXPECT_EQ(locked.status, StoreStatus::RetryLater);
    EXPECT_EQ(locked.reason, "the database is locked by another program");
    // Also when it is opened while locked.
    SqliteStore second(path);
    EXPECT_EQ(second.open(error, note), StoreStatus::RetryLater);
    // The reason is looked for within the message, whereas the reason from store() is compared
    // whole.
    EXPECT_NE(error.find("the database is locked by another program"), std::string::npos) << error;
    execute("COMMIT");
    const StoreResult later = store.store(batch);
    EXPECT_EQ(later.status, StoreStatus::Committed);
    // Stored and not repeated: the locked attempt left nothing of the message behind.
    EXPECT_EQ(later.stored, 1);
}

}  // namespace
}  // namespace vx
